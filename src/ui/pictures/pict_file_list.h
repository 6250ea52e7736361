// TPictFileList: the picture viewer's vertical strip of thumbnails, with an up and a down arrow
// that scroll it (by a click, and every 200 ms while the mouse rests on one) and a counter of
// the selected picture and the folder's pictures. The thumbnails are made off the main thread
// and drawn as they arrive; a picture that cannot be read shows as a missing thumbnail.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "core/pictures/picture_rules.h"
#include "ui/pictures/picture_loader.h"

class QLabel;

namespace miravon {

class TVxImage;

// One 80 x 60 thumbnail place (hint "双击查看").
class TPictSlot : public QWidget {
  Q_OBJECT

 public:
  enum class Look { kEmpty, kLoading, kPicture, kMissing };

  explicit TPictSlot(QWidget* parent = nullptr);

  void Clear();
  void SetPath(const std::string& path, int item_number);
  void ShowLoading();
  void ShowPicture(const QImage& image);
  void ShowMissing(const QString& why);

  const std::string& path() const { return path_; }
  int item_number() const { return item_number_; }
  Look look() const { return look_; }
  const QImage& image() const { return image_; }
  // The thumbnail of the picture shown: framed in the selection colour.
  void SetMarked(bool marked);
  bool marked() const { return marked_; }

 signals:
  // A single left click chooses the thumbnail, as a double click does.
  void clicked();
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::string path_;
  int item_number_ = 0;
  Look look_ = Look::kEmpty;
  QImage image_;
  bool marked_ = false;
};

class TPictFileList : public QWidget {
  Q_OBJECT

 public:
  explicit TPictFileList(QWidget* parent = nullptr);
  ~TPictFileList() override;

  // Clears the files, reads the folder, and shows its top.
  void ShowFolder(const std::string& path);
  // Redisplays from first + delta (-1, 0 or +1).
  void Scroll(int delta);
  // Called with the chosen slot on a thumbnail double-click.
  void SetSelectionCallback(std::function<void(TPictSlot&)> callback) {
    on_select_ = std::move(callback);
  }
  // A click or double click on the slot'th thumbnail: it is chosen, shown and marked.
  void SlotDoubleClicked(int slot);
  // Frames the selected slot's thumbnail, and no other.
  void MarkSelected();
  // The arrow pictures again from the skin.
  void Dress();

  // Auto-scroll while the mouse rests on an arrow.
  void UpArrowEntered();
  void DownArrowEntered();
  void ArrowLeft();

  const PictStripState& state() const { return state_; }
  int visible_count() const;
  TPictSlot* slot(int k) const { return slots_[static_cast<std::size_t>(k)]; }
  TPictSlot* selected_slot() const { return selected_slot_; }
  QString counter_text() const;
  QLabel* counter() const { return counter_; }
  TVxImage* up_arrow() const { return up_; }
  TVxImage* down_arrow() const { return down_; }
  QTimer& up_timer() { return up_timer_; }
  QTimer& down_timer() { return down_timer_; }
  PictureLoader& loader() { return loader_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void PlaceArrows();
  void UpdateCounter();
  void ThumbnailReady(const std::string& path);
  void ShowThumbnail(TPictSlot& slot);

  PictStripState state_;
  PictureLoader loader_;
  TVxImage* up_ = nullptr;
  TVxImage* down_ = nullptr;
  QLabel* counter_ = nullptr;
  std::array<TPictSlot*, kStripSlots> slots_{};
  TPictSlot* selected_slot_ = nullptr;
  QTimer up_timer_;
  QTimer down_timer_;
  int down_margin_ = 8;  // 15 once a thumbnail has been double-clicked
  bool redisplaying_ = false;
  std::function<void(TPictSlot&)> on_select_;
};

}  // namespace miravon
