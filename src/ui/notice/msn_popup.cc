/*
 * Shows desktop notices stacked beside the task bar. TaskbarEdgeOf finds the task bar edge from
 * the gap between the screen and its work area, and NoticeFits and NoticePlace decide whether, and
 * where, the next notice goes at the current cascade offset. TMSNPopUp::ShowNotice makes one
 * TfrmMSNPopUp per notice. The notice grows from the task bar side by ScrollSpeed every 25 ms,
 * waits TimeOut seconds, shrinks and closes. Closing deletes it, and its destructor reports back
 * through Closed, which uncounts it and drops it from the list.
 */
#include "ui/notice/msn_popup.h"
#include "ui/common/plain_text.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace miravon {

// The edges are tested bottom, top, left, right, and the first gap wins; a work area equal to the
// screen gives kUnknown. Example: a screen 768 high with a work area 728 high gives kBottom.
TaskbarEdge TaskbarEdgeOf(const QRect& screen, const QRect& work) {
  if (work.bottom() < screen.bottom())
    return TaskbarEdge::kBottom;
  if (work.top() > screen.top())
    return TaskbarEdge::kTop;
  if (work.left() > screen.left())
    return TaskbarEdge::kLeft;
  if (work.right() < screen.right())
    return TaskbarEdge::kRight;
  return TaskbarEdge::kUnknown;
}

// Work-area "right" and "bottom" are the coordinates just past the area, as a desktop rectangle
// gives them.
bool NoticeFits(TaskbarEdge edge, const QRect& work, int offset, int width, int height, int start_x,
                int start_y) {
  const int right = work.x() + work.width();
  const int bottom = work.y() + work.height();
  switch (edge) {
    case TaskbarEdge::kLeft:
      return right >= offset + width + start_x;
    case TaskbarEdge::kTop:
      return bottom >= offset + height + start_y;
    case TaskbarEdge::kRight:
      return right - offset - height - start_y >= 0;
    case TaskbarEdge::kBottom:
    case TaskbarEdge::kUnknown:
      break;
  }
  // Bottom and unknown edges fit while the stack stays inside the work area. Example: a bottom of
  // 728, offset 300, height 116 and start_y 0 gives 312, which fits.
  return bottom - offset - height - start_y >= 0;
}

QRect NoticePlace(TaskbarEdge edge, const QRect& work, int offset, int width, int height,
                  int start_x, int start_y) {
  // Example for the bottom edge: work (0, 0, 1024, 728), a 200 x 116 notice and no start shift
  // gives (824, 612, 200, 116); at offset 126 the next one is at y 486.
  const int right = work.x() + work.width();
  const int bottom = work.y() + work.height();
  switch (edge) {
    case TaskbarEdge::kLeft:
      return {work.x() + start_x, bottom - start_y - height - offset, width, height};
    case TaskbarEdge::kTop:
      return {right - width - start_x, work.y() + start_y + offset, width, height};
    default:
      return {right - width - start_x, bottom - start_y - height - offset, width, height};
  }
}

// Channel i of n lies i/n of the way from c1 to c2, rounded. Example: 0 to 255 at i 1 of 2 gives
// 127.5, which rounds to 128. Zero or negative n gives c1.
QColor GradientLine(const QColor& c1, const QColor& c2, int i, int n) {
  if (n <= 0)
    return c1;
  auto channel = [&](int a, int b) {
    return static_cast<int>(std::lround(a + (b - a) * static_cast<double>(i) / n));
  };
  return QColor(channel(c1.red(), c2.red()), channel(c1.green(), c2.green()),
                channel(c1.blue(), c2.blue()));
}

// ---------------------------------------------------------------- one notice

TfrmMSNPopUp::TfrmMSNPopUp(TMSNPopUp& owner, const QRect& full, TaskbarEdge edge)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      owner_(owner),
      full_(full),
      edge_(edge) {
  // The notice is shown without taking focus from the active window; WA_DeleteOnClose turns every
  // close() into deletion.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("TfrmMSNPopUp"));
  setCursor(Qt::ArrowCursor);

  title_ = NewPlainLabel(owner.Title, this);
  title_->setFont(owner.TitleFont);
  title_->move(8, 8);
  title_->adjustSize();
  text_ = NewPlainLabel(owner.Text, this);
  text_->setFont(owner.Font);
  text_->setWordWrap(true);
  text_->setAlignment(owner.TextAlignment | Qt::AlignVCenter);
  // The text fills the full height, centred vertically, 15 pixels narrower than the notice to
  // leave margins.
  text_->setGeometry(8, 0, full.width() - 15, full.height());
  for (QLabel* label : {title_, text_}) {
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->installEventFilter(this);
  }

  // The exit timer is only started once the notice is fully shown.
  exit_.setInterval(owner.TimeOut * 1000);
  scroll_in_.setInterval(25);
  scroll_out_.setInterval(25);
  connect(&exit_, &QTimer::timeout, this, &TfrmMSNPopUp::ExitFired);
  connect(&scroll_in_, &QTimer::timeout, this, &TfrmMSNPopUp::ScrollInStep);
  connect(&scroll_out_, &QTimer::timeout, this, &TfrmMSNPopUp::ScrollOutStep);
}

TfrmMSNPopUp::~TfrmMSNPopUp() {
  // Closing through WA_DeleteOnClose and deleting from CloseNotices both pass through here, so the
  // owner's count and list stay in step.
  owner_.Closed(this);
}

// The extent runs along the axis facing away from the task bar: width for the side edges, height
// otherwise.
int TfrmMSNPopUp::FullExtent() const {
  return (edge_ == TaskbarEdge::kLeft || edge_ == TaskbarEdge::kRight) ? full_.width()
                                                                       : full_.height();
}

// Example: full (824, 612, 200, 116) on the bottom edge at extent 10 gives (824, 718, 200, 10),
// anchored at 728.
QRect TfrmMSNPopUp::PlaceAt(int extent) const {
  switch (edge_) {
    case TaskbarEdge::kLeft:  // grows to the right from the left side
      return {full_.x(), full_.y(), extent, full_.height()};
    case TaskbarEdge::kTop:  // grows down
      return {full_.x(), full_.y(), full_.width(), extent};
    case TaskbarEdge::kRight:  // grows to the left
      return {full_.right() + 1 - extent, full_.y(), extent, full_.height()};
    default:  // grows up from the bottom
      return {full_.x(), full_.bottom() + 1 - extent, full_.width(), extent};
  }
}

void TfrmMSNPopUp::Resize() {
  const QRect shown = PlaceAt(extent_);
  setGeometry(shown);
  // The labels keep their full-size places; the window shows the part at the task bar side.
  title_->move(8 + full_.x() - shown.x(), 8 + full_.y() - shown.y());
  text_->move(8 + full_.x() - shown.x(), full_.y() - shown.y());
}

void TfrmMSNPopUp::Begin() {
  if (owner_.AllowScroll) {
    // With scrolling the notice starts one pixel deep; without it the notice appears fully and its
    // timeout starts at once.
    extent_ = 1;
    Resize();
    scroll_in_.start();
  } else {
    extent_ = FullExtent();
    Resize();
    exit_.start();
  }
  show();
  raise();
}

void TfrmMSNPopUp::ScrollInStep() {
  // The extent is capped at the full size, so the last step may be shorter than ScrollSpeed.
  extent_ = std::min(FullExtent(), extent_ + owner_.ScrollSpeed);
  Resize();
  if (extent_ >= FullExtent()) {
    scroll_in_.stop();
    exit_.start();
  }
}

void TfrmMSNPopUp::ExitFired() {
  exit_.stop();
  scroll_in_.stop();
  scroll_out_.start();
}

void TfrmMSNPopUp::ScrollOutStep() {
  const int next = extent_ - owner_.ScrollSpeed;
  // The notice closes before any step would bring it to zero or below, so every shown extent is at
  // least 1.
  if (next <= 0) {
    scroll_out_.stop();
    close();
    return;
  }
  extent_ = next;
  Resize();
}

void TfrmMSNPopUp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The contents keep their full-size places; the window shows the part at the task bar side.
  const QRect shown = geometry();
  painter.translate(full_.x() - shown.x(), full_.y() - shown.y());
  const int w = full_.width(), h = full_.height();
  if (owner_.BackgroundImage.isNull()) {
    const bool rows = owner_.Orientation == GradientOrientation::mbVertical;
    const int n = rows ? h : w;
    // The loop draws n + 1 lines, from 0 to n inclusive, so the last line is exactly
    // GradientColor2.
    for (int i = 0; i <= n; ++i) {
      painter.setPen(GradientLine(owner_.GradientColor1, owner_.GradientColor2, i, n));
      if (rows)
        painter.drawLine(0, i, w, i);
      else
        painter.drawLine(i, 0, i, h);
    }
  } else if (owner_.DrawMethod == BackgroundDrawMethod::dmTile) {
    painter.drawTiledPixmap(QRect(0, 0, w, h), owner_.BackgroundImage);
  } else if (owner_.DrawMethod == BackgroundDrawMethod::dmFit) {
    painter.drawPixmap(QRect(0, 0, w, h), owner_.BackgroundImage);
  } else {
    painter.drawPixmap(0, 0, owner_.BackgroundImage);
  }
  // The lowered one-pixel bevel.
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(0, 0, w - 1, 0);
  painter.drawLine(0, 0, 0, h - 1);
  painter.setPen(Qt::white);
  painter.drawLine(0, h - 1, w - 1, h - 1);
  painter.drawLine(w - 1, 0, w - 1, h - 1);
}

void TfrmMSNPopUp::Clicked() {
  // in_click_ makes nested clicks do nothing and tells CloseNotices to hide this notice, not
  // delete it, while OnClick runs.
  if (in_click_)
    return;
  in_click_ = true;
  if (owner_.OnClick)
    owner_.OnClick();
  in_click_ = false;
  // The notice closes after the handler, which also closes a notice that CloseNotices only hid
  // during the click.
  close();
}

void TfrmMSNPopUp::mouseReleaseEvent(QMouseEvent*) {
  Clicked();
}

bool TfrmMSNPopUp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && (watched == title_ || watched == text_)) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The text answers the left button only; the title any button.
    if (watched == title_ || mouse->button() == Qt::LeftButton) {
      Clicked();
    }
    // Other buttons on the text do nothing (and do not reach the background).
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the component

TMSNPopUp::TMSNPopUp(QObject* parent) : QObject(parent) {
  // HoverFont starts underlined and TitleFont bold.
  HoverFont.setUnderline(true);
  TitleFont.setBold(true);
}

TMSNPopUp::~TMSNPopUp() {
  // Each remaining notice is deleted and reports back to this component while it still exists.
  CloseNotices();
}

std::vector<TfrmMSNPopUp*> TMSNPopUp::notices() const {
  std::vector<TfrmMSNPopUp*> out;
  // Entries that have become null are skipped.
  for (const auto& notice : open_) {
    if (notice)
      out.push_back(notice.data());
  }
  return out;
}

bool TMSNPopUp::ShowNotice() {
  QRect screen, work;
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    screen = primary->geometry();
    work = primary->availableGeometry();
  }
  // Injected rectangles override the primary screen's; with no screen and no hooks both stay
  // empty.
  if (screen_rect)
    screen = screen_rect();
  if (work_area)
    work = work_area();

  const TaskbarEdge edge = TaskbarEdgeOf(screen, work);
  // A move of the task bar starts the stack again from the edge.
  if (edge != last_edge_) {
    last_edge_ = edge;
    count_ = 0;
    offset_ = 0;
  }
  // The first notice is always placed at offset 0 with no fit check; a later one that does not fit
  // is refused and ShowNotice returns false.
  if (count_ == 0)
    offset_ = 0;
  else if (!NoticeFits(edge, work, offset_, Width, Height, PopupStartX, PopupStartY))
    return false;

  const QRect place = NoticePlace(edge, work, offset_, Width, Height, PopupStartX, PopupStartY);
  ++count_;
  auto* notice = new TfrmMSNPopUp(*this, place, edge);
  open_.emplace_back(notice);
  // Example: Height 116 and PopupMarge 10 put the next notice 126 pixels further from the edge;
  // without cascading each one takes the same place.
  offset_ = CascadePopups ? offset_ + Height + PopupMarge : 0;
  notice->Begin();
  return true;
}

void TMSNPopUp::CloseNotices() {
  // A notice whose click is being answered is only hidden; it closes when the click returns.
  for (TfrmMSNPopUp* notice : notices()) {
    if (notice->inClick())
      notice->hide();
    else
      delete notice;  // its destructor uncounts it
  }
}

void TMSNPopUp::Closed(TfrmMSNPopUp* notice) {
  // The count never goes below zero, since it is reset to zero when the edge changes while notices
  // can still be open.
  if (count_ > 0)
    --count_;
  open_.erase(std::remove(open_.begin(), open_.end(), notice), open_.end());
}

}  // namespace miravon
