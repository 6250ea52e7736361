// Process entry: signals first, then one copy per user, then the application.
#include <fontconfig/fontconfig.h>
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "platform/single_instance.h"
#include "ui/mpris/hand_over.h"

namespace {

constexpr char kUsage[] =
    "usage: miravon [FILE...]\n"
    "       miravon --help | --version\n"
    "\n"
    "Starts the player and plays FILE (a song or video file, or an http:// address). When a copy\n"
    "is already running, the FILEs are handed to it and its window comes forward.\n";

}  // namespace

int main(int argc, char** argv) {
  // Only as the whole command line, so that a file of that name can still be opened.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("miravon %s\n", MIRAVON_VERSION);
    return 0;
  }
  // Before anything that can wait: a signal from here on closes the program in order.
  miravon::Application::CatchTerminationSignals();
  // A second copy ends here, with no window and no message; the files it was given (opened
  // from the file manager) are handed to the running copy first, whose window comes forward.
  auto guard = miravon::SingleInstanceLock::Acquire("PelorinPlayer.exe");
  if (!guard) {
    if (argc > 1) {
      QCoreApplication bus_client(argc, argv);
      const std::vector<std::string> files(argv + 1, argv + argc);
      miravon::HandOverToRunningPlayer(miravon::HandOverUris(files, QDir::currentPath()));
    }
    return 0;
  }

  // The program places its own windows, which Wayland does not allow: prefer X11 (XWayland).
  if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  // The OpenGL context the web engine module shares with the program is made when the first
  // service page is shown (ServicePages), not here: made with the application, it would load the
  // OpenGL driver on every start.
  // The windows' text is Chinese in the Noto Sans CJK SC face (SongFont). Text in Qt's default
  // font falls back to a CJK face chosen by fontconfig for the locale's language: in a C or
  // English locale that is the JP face of the same file, a second face loaded for the same
  // characters (about 5 MiB). Unless the user chose a language for fontconfig, it is told the
  // program's own, so both fall on the one face. Fontconfig reads the language once and keeps
  // it; the variable is taken back at once, so programs started from here choose their own.
  if (!std::getenv("FC_LANG")) {
    setenv("FC_LANG", "zh-cn", 1);
    FcStrSetDestroy(FcGetDefaultLangs());
    unsetenv("FC_LANG");
  }
  // Fontconfig reads its configuration and its font caches (several ms of XML and file maps) on
  // a thread of its own while Qt starts; the window's first text then finds them loaded.
  // Fontconfig's set-up is safe to race: a second caller uses the first finished result.
  std::jthread fontconfig_ready([] { FcInit(); });
  QApplication qt(argc, argv);
  miravon::Application app(argc, argv);
  app.SetReleaseGuard([&guard] { guard->Release(); });
  return app.Run();
}
