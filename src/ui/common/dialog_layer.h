// Where the program's dialogs and questions open: over the window that opened them, and never
// behind one of the program's windows that stay on top (the sync window, the compact playlist,
// the mini bar).
//
// Threads: the main thread only, as every widget.
#pragma once

#include <QPointer>
#include <QWidget>

class QApplication;

namespace miravon {

// While it lives, the questions the program asks belong to window (unless a dialog is open,
// whose own questions go over it): a window that asks from work it left running (the sync
// window's overwrite question) claims them for that time, whichever window is active.
class DialogOwnerClaim {
 public:
  explicit DialogOwnerClaim(QWidget* window);
  ~DialogOwnerClaim();
  DialogOwnerClaim(const DialogOwnerClaim&) = delete;
  DialogOwnerClaim& operator=(const DialogOwnerClaim&) = delete;

 private:
  QPointer<QWidget> window_;
};

// The window a dialog opened now belongs to: the open modal dialog, else the window of the
// newest claim that is on the screen, else the active window; nullptr when there is none.
QWidget* DialogOwner();

// True when a top-level window of the program that stays on top is on the screen, not counting
// except (nor a window inside it).
bool StayOnTopWindowShown(const QWidget* except = nullptr);

// Marks one of the program's own faces (the main and normal windows): they keep their place
// among the desktop's windows and are never lifted.
void KeepOwnLayer(QWidget& window);

// Installed once on the application: a dialog (a question, a file dialog, the back-picture
// dialog...) or a page window shown while a window of the program stays on top stays on top
// too, so that it opens above it instead of behind it; shown again later without one, it is an
// ordinary window again. Faces marked with KeepOwnLayer are left alone.
void InstallDialogLayering(QApplication& app);

// Whether the window system is told to keep window (shown or about to be) above the others.
bool KeptOnTop(const QWidget& window);

}  // namespace miravon
