#include "app/application.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>

#include "app/resource_seed.h"
#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/library/database.h"
#include "core/ports/event_pump.h"
#include "ui/common/qt_prompter.h"
#include "ui/main/main_window.h"

namespace miravon {
namespace {

int signal_pipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
}

}  // namespace

Application::Application(int argc, char** argv) {
  if (argc > 1)
    command_line_file_ = argv[1];
  // Tests run the real program with answers on standard error instead of message boxes.
  const char* prompts = std::getenv("MIRAVON_PROMPTS");
  if (!prompts || std::string(prompts) != "stderr") {
    prompter_ = std::make_unique<QtPrompter>();
    InstallPrompter(prompter_.get());
  }
  InstallEventPump([] { QCoreApplication::processEvents(); });
}

Application::~Application() {
  // Shut-down: the windows and the data module go, then the prompter.
  main_window_.reset();
  dm_.reset();
  InstallEventPump(nullptr);
  if (prompter_)
    InstallPrompter(nullptr);
}

int Application::Run() {
  // The data folder is needed before the identity library loads from it.
  SetAppPaths(AppPaths::ForDataFolder(DefaultDataFolder()));
  CreateFolderPath(Paths().AppDir);
  SeedDataFolder(ShippedResourceFolder(), Paths().AppDir);

  identity_.Load(Paths().AppDir);
  QApplication::setApplicationName(QStringLiteral("Miravon"));
  QApplication::setApplicationDisplayName(QStringLiteral("Miravon"));
  QApplication::setQuitOnLastWindowClosed(true);

  // Creation order: the main window (its FormCreate runs now), the data module; the FLV movie
  // window and the playlist window follow them once they exist.
  main_window_ = std::make_unique<TFrmMain>(identity_, command_line_file_);
  dm_ = std::make_unique<TDm>(Paths().AppDir);

  WatchTerminationSignals();
  main_window_->show();
  const int status = QApplication::exec();
  identity_.Release();
  return status;
}

void Application::WatchTerminationSignals() {
  // A logout or kill asks the main window to close, so the shut-down order runs as for the close
  // button.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0)
    return;
  signal_notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
  connect(signal_notifier_, &QSocketNotifier::activated, this, [this] {
    char byte;
    [[maybe_unused]] const ssize_t n = ::read(signal_pipe[0], &byte, 1);
    if (main_window_)
      main_window_->close();
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace miravon
