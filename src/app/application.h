// The composition root: creates, owns and wires every long-lived piece of the program in the
// start-up order, and takes them down in the shut-down order.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "platform/device_identity.h"

class QSocketNotifier;

namespace miravon {

class TFrmMain;
class TDm;
class Prompter;

class Application : public QObject {
  Q_OBJECT

 public:
  Application(int argc, char** argv);
  ~Application() override;

  // Runs process entry steps 4 to 9: returns the exit status.
  int Run();

 private:
  void WatchTerminationSignals();

  std::string command_line_file_;
  std::unique_ptr<Prompter> prompter_;
  DeviceIdentityLibrary identity_;
  std::unique_ptr<TFrmMain> main_window_;
  std::unique_ptr<TDm> dm_;
  QSocketNotifier* signal_notifier_ = nullptr;
};

}  // namespace miravon
