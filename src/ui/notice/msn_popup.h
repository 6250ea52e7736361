// TMSNPopUp: the slide-up notice. Each notice is a small window in a corner of the desktop's
// work area that slides out of the task bar side, stays TimeOut seconds and slides back; notices
// opened while others are shown stack beside them until the work area is full.
//
// The timers only call the step methods (ScrollInStep, ExitFired, ScrollOutStep), which the
// tests call directly.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace miravon {

enum class TaskbarEdge { kUnknown, kLeft, kTop, kRight, kBottom };
enum class GradientOrientation { mbHorizontal, mbVertical };
enum class BackgroundDrawMethod { dmActualSize, dmTile, dmFit };

// The side of the screen the task bar (panel) takes: the side where the work area stops short
// of the screen; unknown when the work area is the whole screen.
TaskbarEdge TaskbarEdgeOf(const QRect& screen, const QRect& work_area);
// Whether one more notice of this size fits beside those taking offset pixels.
bool NoticeFits(TaskbarEdge edge, const QRect& work, int offset, int width, int height, int start_x,
                int start_y);
// The full-size place of a notice with offset pixels of notices before it.
QRect NoticePlace(TaskbarEdge edge, const QRect& work, int offset, int width, int height,
                  int start_x, int start_y);
// Line i of n of the background gradient: per channel c1 + (c2 − c1) × i ÷ n, rounded.
QColor GradientLine(const QColor& c1, const QColor& c2, int i, int n);

class TMSNPopUp;

// One notice window.
class TfrmMSNPopUp : public QWidget {
  Q_OBJECT

 public:
  TfrmMSNPopUp(TMSNPopUp& owner, const QRect& full, TaskbarEdge edge);
  ~TfrmMSNPopUp() override;

  // The scroll-in timer's step: grows by ScrollSpeed towards the full size; at full size the
  // exit timer starts.
  void ScrollInStep();
  // The exit timer: starts sliding back.
  void ExitFired();
  // The scroll-out timer's step: shrinks by ScrollSpeed; closes when nothing would be left.
  void ScrollOutStep();
  // Starts showing: sliding in, or at full size with the exit timer running.
  void Begin();

  QRect fullPlace() const { return full_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }
  bool exitTimerRunning() const { return exit_.isActive(); }
  bool scrollingIn() const { return scroll_in_.isActive(); }
  bool scrollingOut() const { return scroll_out_.isActive(); }
  bool inClick() const { return in_click_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The notice's place when it shows extent pixels along the direction it slides.
  QRect PlaceAt(int extent) const;
  int FullExtent() const;
  void Resize();
  void Clicked();

  TMSNPopUp& owner_;
  QRect full_;
  TaskbarEdge edge_;
  int extent_ = 1;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QTimer exit_, scroll_in_, scroll_out_;
  bool in_click_ = false;
};

// The notice component; the window that owns it sets its properties.
class TMSNPopUp : public QObject {
  Q_OBJECT

 public:
  explicit TMSNPopUp(QObject* parent = nullptr);
  ~TMSNPopUp() override;

  QString Text = QStringLiteral("text");
  int TimeOut = 10;  // seconds
  int Width = 200, Height = 100;
  QColor GradientColor1 = QColor(0x99, 0xCC, 0xFF);  // 0xFFCC99 as blue-green-red
  QColor GradientColor2 = Qt::white;
  GradientOrientation Orientation = GradientOrientation::mbVertical;
  int ScrollSpeed = 9;  // 1 to 50
  QFont Font, HoverFont, TitleFont;
  QString Title = QStringLiteral("title");
  bool CascadePopups = true;
  bool AllowScroll = true;
  Qt::Alignment TextAlignment = Qt::AlignHCenter;
  BackgroundDrawMethod DrawMethod = BackgroundDrawMethod::dmActualSize;
  int PopupMarge = 2;
  int PopupStartX = 16, PopupStartY = 2;
  QPixmap BackgroundImage;
  std::function<void()> OnClick;

  // Where the notices go; none: the primary screen's geometry and work area.
  std::function<QRect()> screen_rect;
  std::function<QRect()> work_area;

  // Opens one notice; false when there is no room for it.
  bool ShowNotice();
  // Closes every open notice.
  void CloseNotices();

  int count() const { return count_; }
  int offset() const { return offset_; }
  // The open notices, oldest first.
  std::vector<TfrmMSNPopUp*> notices() const;

 private:
  friend class TfrmMSNPopUp;
  void Closed(TfrmMSNPopUp* notice);

  int count_ = 0;
  int offset_ = 0;
  TaskbarEdge last_edge_ = TaskbarEdge::kUnknown;
  std::vector<QPointer<TfrmMSNPopUp>> open_;
};

}  // namespace miravon
