// Process entry: signals first, then one copy per user, then the application.
#include <QApplication>
#include <cstdlib>

#include "app/application.h"
#include "platform/playbin_factory.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  // Before anything that can wait: a signal from here on closes the program in order.
  miravon::Application::CatchTerminationSignals();
  // A second copy ends here: no window, no message, its argument not passed on.
  auto guard = miravon::SingleInstanceLock::Acquire("PelorinPlayer.exe");
  if (!guard)
    return 0;

  // The program places its own windows, which Wayland does not allow: prefer X11 (XWayland).
  if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  // The web engine module, loaded when the first service page is shown, shares its GL contexts
  // with the program's; the attribute must be set before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The player needs GStreamer only for the first song: it starts beside the window's making.
  miravon::StartGstreamerInBackground();
  QApplication qt(argc, argv);
  miravon::Application app(argc, argv);
  return app.Run();
}
