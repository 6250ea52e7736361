// Pieces shared by the normal window and the mini bar: the lyric box that shows the lyric
// bitmap, a picture box, what a reduced face forwards to the main window and the handling both
// faces give their buttons, keys and labels.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QCloseEvent;
class QKeyEvent;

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

// Clicks on sender run actions.*member when it is set. actions must live as long as sender.
template <typename Sender>
void ForwardClicks(Sender* sender, const FaceActions& actions,
                   std::function<void()> FaceActions::*member) {
  QObject::connect(sender, &Sender::clicked, sender, [&actions, member] {
    if (actions.*member)
      (actions.*member)();
  });
}

// Space, not repeated by the keyboard, runs actions.space when it is set: true when it did.
bool FaceSpaceKey(const QKeyEvent* event, const FaceActions& actions);
// Closing a face from the desktop is its close button: the main window's close decides.
void FaceCloseEvent(QCloseEvent* event, const FaceActions& actions);
// Play shows while not playing, pause while playing; the one showing is on top.
void ShowPlayOrPause(QWidget* play, QWidget* pause, bool playing);
// The "添加歌词" label shows over the lyric box.
void ShowAddLyricsLabel(QWidget* label, bool visible);
// The lyric box shows or hides; a showing "添加歌词" label stays above it.
void ShowLyricBox(QWidget* box, QWidget* add_lyrics_label, bool visible);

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
