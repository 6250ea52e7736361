#include "ui/video/video_panel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace miravon {

void TVideoSurface::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    emit doubleClicked();
}

void TVideoSurface::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton)
    emit rightPressed(event->globalPosition().toPoint());
}

void TVideoSurface::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    emit escapePressed();
}

void TVideoSurface::resizeEvent(QResizeEvent* event) {
  QWindow::resizeEvent(event);
  emit placeChanged();
}

void TVideoSurface::exposeEvent(QExposeEvent* event) {
  QWindow::exposeEvent(event);
  if (isExposed())
    emit placeChanged();
}

TVideoPanel::TVideoPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Panel1"));
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
}

TVideoPanel::~TVideoPanel() {
  if (surface_) {
    // The media framework may still draw into the surface for a moment after the player went
    // (its pipeline stops on a thread of its own): the native window is left alive, hidden and
    // out of the panel, rather than pulled from under it.
    surface_->hide();
    surface_->setParent(nullptr);
  }
  delete full_window_;
}

std::uintptr_t TVideoPanel::NativeOwner() {
  if (!surface_) {
    surface_ = new TVideoSurface();
    surface_->setFlags(Qt::FramelessWindowHint);
    winId();  // the panel becomes a native window, the surface's parent
    surface_->setParent(windowHandle());
    ForwardInput(surface_);
    connect(surface_, &TVideoSurface::placeChanged, this, &TVideoPanel::placeChanged);
    PlaceSurface();
  }
  return static_cast<std::uintptr_t>(surface_->winId());
}

void TVideoPanel::ForwardInput(TVideoSurface* from) {
  connect(from, &TVideoSurface::doubleClicked, this, &TVideoPanel::doubleClicked);
  connect(from, &TVideoSurface::escapePressed, this, &TVideoPanel::escapePressed);
  connect(from, &TVideoSurface::rightPressed, this, &TVideoPanel::rightPressed);
}

QSize TVideoPanel::PictureSize() const {
  if (full_screen_ && surface_)
    return surface_->size();
  return size();
}

void TVideoPanel::SetFullScreen(bool on) {
  if (on == full_screen_)
    return;
  full_screen_ = on;
  if (!surface_)
    return;
  // The surface itself never becomes a top-level window: a window manager would frame it,
  // keep the full-screen size it gave it and take it back to the root window after it came
  // back into the panel, which then showed nothing. A window of its own holds it in full
  // screen; the surface only changes parent between child places, which no manager sees.
  if (on) {
    if (!full_window_) {
      full_window_ = new TVideoSurface();
      full_window_->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
      ForwardInput(full_window_);
      connect(full_window_, &TVideoSurface::placeChanged, this, &TVideoPanel::FitFullWindow);
    }
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
      full_window_->setGeometry(screen->geometry());
    surface_->setParent(full_window_);
    FitFullWindow();
    surface_->show();
    full_window_->showFullScreen();
    full_window_->requestActivate();
  } else {
    surface_->setParent(windowHandle());
    PlaceSurface();
    if (full_window_)
      full_window_->hide();
  }
  emit placeChanged();
}

void TVideoPanel::FitFullWindow() {
  if (full_screen_ && surface_ && full_window_ && surface_->parent() == full_window_)
    surface_->setGeometry(QRect(QPoint(0, 0), full_window_->size()));
}

void TVideoPanel::PlaceSurface() {
  if (!surface_ || full_screen_)
    return;
  surface_->setGeometry(rect());
  surface_->show();
}

void TVideoPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceSurface();
  emit placeChanged();
}

void TVideoPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    emit doubleClicked();
}

void TVideoPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton)
    emit rightPressed(event->globalPosition().toPoint());
  QWidget::mousePressEvent(event);
}

}  // namespace miravon
