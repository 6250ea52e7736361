// Pieces shared by the normal window and the mini bar: the lyric box that shows the lyric
// bitmap, a picture box, and what a reduced face forwards to the main window.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace miravon {

// What the buttons of a reduced face do: each runs the main window's own handler. An empty
// member does nothing.
struct FaceActions {
  std::function<void()> play, pause, stop, next, previous, play_type, voice;
  std::function<void(int position)> volume;  // the main window's volume bar, then its handler
  std::function<void(int position)> seek;    // the same for the progress bar
  std::function<void()> space;               // the main window's key handler's Space
  std::function<void()> close;               // the main window's close button
  std::function<void()> minimise;            // minimises the application
  std::function<void()> to_full;             // "完整界面"
  std::function<void()> add_lyrics;          // the playlist window's add-lyrics command
  std::function<void(int tag)> star;         // the normal window's star k (1 to 6)
  // Files dropped on the mini bar: the main window's drop handling.
  std::function<void(const std::vector<std::string>&)> drop;
};

// LrcBox: paints the lyric bitmap at (0, 0) over the background colour.
class FaceLyricBox : public QWidget {
 public:
  explicit FaceLyricBox(QWidget* parent);
  // Not owned; painted as it is at each repaint.
  void SetBitmap(const QImage* bitmap);
  void SetBackground(const QColor& colour);
  // The bitmap is drawn this many pixels lower (negative: higher).
  void SetBitmapTop(int top);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage* bitmap_ = nullptr;
  int bitmap_top_ = 0;
  QColor background_{0x1D, 0x1D, 0x1D};
};

// A picture drawn unscaled from its top-left corner, cut at the box's edges.
class FacePictureBox : public QWidget {
 public:
  explicit FacePictureBox(QWidget* parent);
  void SetPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace miravon
