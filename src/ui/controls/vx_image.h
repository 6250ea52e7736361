// TVxImage: an image button with three pictures (normal, second state, under the mouse) and a
// state number whose parity picks the normal or the second-state picture.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <string>

#include "ui/controls/control_state.h"

namespace miravon {

class TVxImage : public QWidget {
  Q_OBJECT

 public:
  explicit TVxImage(QWidget* parent = nullptr);

  // Copies the picture in and shows the picture of the current state.
  void setVxPicture(const QPixmap& picture);
  void setVxPicture1(const QPixmap& picture);
  // Copies the picture in; the shown picture does not change.
  void setVxPicture2(const QPixmap& picture);
  const QPixmap& vxPicture() const { return vx_picture_; }
  const QPixmap& vxPicture1() const;
  const QPixmap& vxPicture2() const;

  // An odd state shows VxPicture1, an even one VxPicture. Setting the current value changes
  // nothing.
  void setImageStyle(std::uint32_t style);
  std::uint32_t imageStyle() const { return image_style_; }

  // The picture now shown.
  const QPixmap& picture() const { return picture_; }

  // Like a picture control's AutoSize: the control takes the size of each picture it shows.
  void setAutoSize(bool on);
  bool autoSize() const { return auto_size_; }

  // The three pictures from skin files, each only when its file exists (else kept). The
  // normal picture is decoded now; the second-state and hover pictures, which most buttons
  // never show in a session, when they are first shown or asked for.
  void loadTriple(const std::string& normal, const std::string& second, const std::string& hover);

  QSize sizeHint() const override;

 signals:
  void clicked();
  void doubleClicked();
  void pressed(Qt::MouseButton button, QPoint pos);
  void mouseEntered();
  void mouseLeft();
  // The shown picture was (re)loaded.
  void pictureChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Show(const QPixmap& picture);
  void ShowStatePicture();

  // A skin file not decoded yet stands for the picture beside it; a file that fails to decode
  // leaves the picture as it was.
  static void DecodePending(std::string& pending_file, QPixmap& picture);

  QPixmap vx_picture_;
  mutable QPixmap vx_picture1_, vx_picture2_;
  mutable std::string pending_file1_, pending_file2_;
  QPixmap picture_;
  std::uint32_t image_style_ = 0;
  bool auto_size_ = false;
  LeftClickTracker click_;
};

}  // namespace miravon
