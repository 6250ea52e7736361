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
class TFrmMusicLst;
class TDm;
class Prompter;
class MprisService;
class PlaybackMpris;

class Application : public QObject {
  Q_OBJECT

 public:
  Application(int argc, char** argv);
  ~Application() override;

  // Runs process entry steps 4 to 9: returns the exit status.
  int Run();
  // Call first thing: termination signals are held until the main window can close.
  static void CatchTerminationSignals();

 private:
  void ConnectMusicWindow();
  void ConnectMediaKeys();
  void WatchTerminationSignals();

  std::string command_line_file_;
  std::unique_ptr<Prompter> prompter_;
  DeviceIdentityLibrary identity_;
  std::unique_ptr<TFrmMain> main_window_;
  std::unique_ptr<TDm> dm_;
  std::unique_ptr<TFrmMusicLst> music_window_;
  std::unique_ptr<PlaybackMpris> mpris_player_;
  std::unique_ptr<MprisService> mpris_;
  std::string mpris_track_path_;
  QSocketNotifier* signal_notifier_ = nullptr;
};

}  // namespace miravon
