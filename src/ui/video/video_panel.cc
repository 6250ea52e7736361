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
}

std::uintptr_t TVideoPanel::NativeOwner() {
  if (!surface_) {
    surface_ = new TVideoSurface();
    surface_->setFlags(Qt::FramelessWindowHint);
    winId();  // the panel becomes a native window, the surface's parent
    surface_->setParent(windowHandle());
    connect(surface_, &TVideoSurface::doubleClicked, this, &TVideoPanel::doubleClicked);
    connect(surface_, &TVideoSurface::escapePressed, this, &TVideoPanel::escapePressed);
    connect(surface_, &TVideoSurface::rightPressed, this, &TVideoPanel::rightPressed);
    connect(surface_, &TVideoSurface::placeChanged, this, &TVideoPanel::placeChanged);
    PlaceSurface();
  }
  return static_cast<std::uintptr_t>(surface_->winId());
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
  if (on) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    surface_->setParent(nullptr);
    surface_->setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    if (screen)
      surface_->setGeometry(screen->geometry());
    surface_->showFullScreen();
    surface_->requestActivate();
  } else {
    surface_->setFlags(Qt::FramelessWindowHint);
    surface_->setWindowState(Qt::WindowNoState);
    surface_->setParent(windowHandle());
    PlaceSurface();
  }
  emit placeChanged();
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
