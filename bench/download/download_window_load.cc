// The download queue running three real transfers, with or without the download window showing
// them, in a process of its own so that its CPU time is only the player's side. Run by
// bench_download; by hand:
//
//   download_window_load URL window|engines [SKIN_FILE [SCREENSHOT.png]]
//
// URL is fetched three times (as URL?n=1..3, three tasks) into a temporary data folder that also
// holds the shipped skins; two finished tasks are listed beside them. "window" shows the
// download window dressed in SKIN_FILE (default Skin.ini) at the size of the main window's
// content panel; "engines" runs the same queue with nothing shown. With SCREENSHOT.png, the
// window is saved once while all three transfers run (each a fifth done or more) and once, with
// the finished list shown, when they are done (as SCREENSHOT-done.png). At the end one line: "wall
// SECONDS cpu SECONDS", the CPU time being the whole process's (user and system, every thread).
#include <sys/resource.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/base/app_paths.h"
#include "core/download/download_engine.h"
#include "core/download/download_queue.h"
#include "core/library/database.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/qt_timer.h"
#include "ui/download/frm_download.h"
#include "ui/skin/skin.h"

namespace {

namespace fs = std::filesystem;
using namespace miravon;

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s URL window|engines [SKIN_FILE [SCREENSHOT.png]]\n", argv[0]);
    return 2;
  }
  const std::string url = argv[1];
  const bool with_window = std::string(argv[2]) == "window";
  const std::string skin = argc > 3 ? argv[3] : "Skin.ini";
  const QString shot = argc > 4 ? QString::fromUtf8(argv[4]) : QString();
  QApplication app(argc, argv);

  const fs::path home = fs::temp_directory_path() / ("download-window-" + std::to_string(getpid()));
  fs::create_directories(home);
  fs::copy(MIRAVON_SOURCE_SKINS, home, fs::copy_options::recursive);
  SetAppPaths(AppPaths::ForDataFolder(home.string()));
  if (!LoadSkin((home / skin).string(), true)) {
    std::fprintf(stderr, "the skin %s did not load\n", skin.c_str());
    return 1;
  }
  int status = 1;
  {
    TDm dm(home.string());
    // Two finished downloads from before, read back into the finished list.
    for (const char* name : {"晴天.mp3", "Yesterday.mp3"}) {
      const std::int32_t id = dm.AddDownloadTask("http://earlier/" + std::string(name), name, "0",
                                                 "", "", ".mp3", (home / name).string());
      dm.MarkDownloadState(id, kTaskFinished, 4'200'000, 4'200'000);
    }
    std::unique_ptr<TFrmDownload> window;
    if (with_window) {
      DownloadWindowLinks links;
      // No promotion page: the service is not there, and the web engine is not measured.
      links.make_web_view = [](QWidget*) -> WebView* { return nullptr; };
      // As in the program's download view: the queue's notices are not shown there.
      links.showing_downloads = [] { return true; };
      links.main_window_active = [] { return true; };
      window = std::make_unique<TFrmDownload>(nullptr, std::move(links));
      window->resize(908, 546);  // the main window's content panel in the shipped skins
    }
    DownloadQueueSetup setup;
    setup.dm = &dm;
    setup.make_engine = []() -> std::unique_ptr<DownloadEngine> {
      return std::make_unique<TDownLoad>(QtMainThreadQueue::Instance());
    };
    setup.make_timer = QtTimerFactory();
    setup.view = window.get();
    TDownloadQueue queue(std::move(setup));
    if (window) {
      window->Attach(&queue);
      window->show();
    }
    const auto began = std::chrono::steady_clock::now();
    const double cpu_began = CpuSeconds();
    for (int n = 1; n <= 3; ++n) {
      const std::string name = "track " + std::to_string(n) + ".mp3";
      queue.AddTask(url + "?n=" + std::to_string(n), (home / name).string(), "0", "", name);
    }
    bool shot_taken = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (window && !shot.isEmpty() && !shot_taken) {
        int running = 0;
        for (const TDownTask* task : queue.InProgress.Tasks())
          running += task->State == kTaskDownloading && task->Speed > 0 &&
                             task->Download * 5 >= task->FileSize
                         ? 1
                         : 0;
        if (running == 3) {
          shot_taken = true;
          window->grab().save(shot);
        }
      }
      if (queue.InProgress.Count() == 0) {
        status = queue.Finished.Count() == 5 ? 0 : 1;
        app.quit();
      }
      if (std::chrono::steady_clock::now() - began > std::chrono::minutes(5))
        app.exit(1);
    });
    poll.start();
    app.exec();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double cpu = CpuSeconds() - cpu_began;
    if (window && !shot.isEmpty()) {
      // The finished list: the two from before and the three just fetched.
      window->TVClick(2);
      QApplication::processEvents();
      QString done = shot;
      done.replace(QStringLiteral(".png"), QStringLiteral("-done.png"));
      window->grab().save(done);
    }
    for (int n = 1; n <= 3; ++n)
      fs::remove(home / ("track " + std::to_string(n) + ".mp3"));
    std::printf("wall %.3f cpu %.3f\n", wall, cpu);
    std::fflush(stdout);
    if (window)
      window->Attach(nullptr);
  }
  fs::remove_all(home);
  return status;
}
