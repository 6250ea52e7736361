// The video area of the video window (Panel1): a black panel that hosts the native window the
// media framework draws the picture into. That window is made the first time the player asks
// for it; it follows the panel's size, and for full screen it moves into a frameless window
// that covers the screen and comes back afterwards, keeping its native handle, so the picture
// goes on without the player being told anything but the new size.
#pragma once

#include <QWidget>
#include <QWindow>
#include <cstdint>

namespace miravon {

// The window the picture is drawn into. Mouse and keys aimed at it are the panel's.
class TVideoSurface : public QWindow {
  Q_OBJECT

 public:
  using QWindow::QWindow;

 signals:
  void doubleClicked();
  void escapePressed();
  void rightPressed(QPoint global_pos);
  // The surface was resized or exposed: the picture is placed again.
  void placeChanged();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;
};

class TVideoPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TVideoPanel(QWidget* parent = nullptr);
  ~TVideoPanel() override;

  // The native window the picture goes to (made on first use).
  std::uintptr_t NativeOwner();
  bool has_surface() const { return surface_ != nullptr; }
  TVideoSurface* surface() const { return surface_; }
  // The window covering the screen in full screen (null before the first).
  TVideoSurface* full_window() const { return full_window_; }
  // The size the picture has now: the screen's in full screen, else the panel's.
  QSize PictureSize() const;

  void SetFullScreen(bool on);
  bool full_screen() const { return full_screen_; }

 signals:
  void doubleClicked();
  void escapePressed();
  void rightPressed(QPoint global_pos);
  void placeChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void PlaceSurface();
  // Mouse and keys aimed at from are the panel's.
  void ForwardInput(TVideoSurface* from);
  // In full screen the surface fills the full-screen window.
  void FitFullWindow();

  TVideoSurface* surface_ = nullptr;
  // The top-level window holding the surface in full screen (made the first time).
  TVideoSurface* full_window_ = nullptr;
  bool full_screen_ = false;
};

}  // namespace miravon
