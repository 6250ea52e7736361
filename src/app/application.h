// The composition root: chooses the adapters (GStreamer, the FLV movie, the Flash presence
// test), creates, owns and wires every long-lived piece of the program in the start-up order,
// and takes them down in the shut-down order. The player session is the one player: the main
// window's transport bar, the playlist window (through its link) and the desktop's media
// controls observe it and call it; it reaches the windows only through the providers given
// here (the video place, the lyric displays, the FLV movie window).
//
// Threads: everything here runs on the main thread except OnTerminationSignal, the signal
// handler, which only writes a byte to the non-blocking self-pipe; the pipe is read on the main
// thread by the socket notifier. The root owns the background runner (background_), whose
// threads run the short jobs of the player, the windows and the start-up (the updater's reaper,
// the Flash presence test); it is stopped and joined first when the root goes, before the
// windows and the player its jobs report to.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_identity.h"

class QSocketNotifier;

namespace miravon {

class FlashWindowProvider;
class MediaFramework;
class LyricDisplayProvider;
class PlayerSession;
class PlayerStateKeeper;
class PlaylistSessionLink;
class AccountLink;
class DownloadLink;
class ServiceLink;
class ServicePlayLink;
class TFrmDownload;
class TFrmVideo;
class TFrmMain;
class TFrmMusicLst;
class TDm;
class WebLink;
class WindowModes;
class CompactListSlot;
class Prompter;
class MprisService;
class PlaybackMpris;
class OpenUriBatch;
class StartupPrompts;
class StartupSteps;
class BackgroundAnswer;
class TaskRunner;

class DeviceWatcherLinux;
class DriveTracker;
class TFrmSync;
class DeviceBonusLink;

class Application : public QObject {
  Q_OBJECT

 public:
  // The QApplication exists: termination signals are watched from here on.
  Application(int argc, char** argv);
  ~Application() override;

  // Runs process entry steps 4 to 9: returns the exit status.
  int Run();
  // Called once when closing begins (the close is allowed and the window goes): gives up the
  // one-copy guard, so that a start made while this copy finishes closing opens a window of its
  // own instead of handing its files to a copy that is going.
  void SetReleaseGuard(std::function<void()> release) { release_guard_ = std::move(release); }
  // Call on the first line of main: termination signals wait in a pipe until the event loop can
  // act on them, instead of killing the process half started.
  static void CatchTerminationSignals();

 private:
  void CreatePlayer();
  void ConnectMusicWindow();
  void ConnectMediaKeys();
  void ConnectServicePlay();
  void ConnectAccount();
  // The normal window and the mini bar: the main window's switches to them, and the close
  // question's Cancel that shows the normal window again.
  void ConnectWindowModes();
  // The compact playlist beside the normal window, made when first opened.
  void ConnectCompactList();
  // The windows of the video, picture and download views, made on first use; each is made once.
  void MakeVideoWindow();
  void MakePictureWindow();
  void MakeDownloadWindow();
  // The device watcher and the drive list (KnownDrives, the arrival poll, SyncDevice).
  void ConnectDevices();
  // The sync window, made on first use from the main window's sync button.
  void ConnectSyncWindow();
  // The device bonus points: the start-up key requests, the arrival check, the charge window
  // and the device skin.
  void ConnectDeviceBonus();
  void WatchTerminationSignals();
  // A termination signal: any open box is dismissed, then the main window closes through the
  // shut-down order (at once when it is running, else as soon as start-up has made it).
  void RequestShutdown();
  void ShowStartupMessages();
  // Starts the Flash presence test off the UI thread; returns how the main window asks it.
  std::function<void(int, std::function<void(bool)>)> StartFlashPresenceTest();
  void AskFlashPresence(std::function<void(bool)> answer);
  // The first turn of the event loop, once the main window is on the screen: the work that
  // opens GStreamer starts on its threads, then the held start-up messages follow.
  void StartBackgroundWork();

  std::string command_line_file_;
  // The background jobs' threads: made first, stopped (and joined) first in the destructor.
  std::unique_ptr<TaskRunner> background_;
  std::unique_ptr<Prompter> prompter_;
  std::unique_ptr<StartupPrompts> startup_prompts_;
  DeviceIdentityLibrary identity_;
  // The player and what it plays with; they outlive every window that observes the player.
  std::unique_ptr<MediaFramework> framework_;
  std::unique_ptr<FlashWindowProvider> flash_window_;
  std::unique_ptr<LyricDisplayProvider> lyric_displays_;
  std::unique_ptr<PlayerSession> session_;
  std::unique_ptr<PlayerStateKeeper> player_state_;
  std::unique_ptr<TFrmMain> main_window_;
  std::unique_ptr<StartupSteps> startup_steps_;
  std::unique_ptr<ServiceLink> service_link_;
  std::unique_ptr<TDm> dm_;
  std::unique_ptr<TFrmMusicLst> music_window_;
  std::unique_ptr<PlaylistSessionLink> playlist_link_;
  // Play lists and lyrics of the service: after the playlist window, before the media keys.
  std::unique_ptr<ServicePlayLink> service_play_;
  std::unique_ptr<DriveTracker> drives_;
  std::unique_ptr<DeviceWatcherLinux> device_watcher_;
  std::unique_ptr<TFrmSync> sync_window_;
  std::unique_ptr<PlaybackMpris> mpris_player_;
  std::unique_ptr<MprisService> mpris_;
  std::unique_ptr<OpenUriBatch> open_batch_;  // the files handed over by OpenUri, as one drop
  std::unique_ptr<WebLink> web_link_;
  std::unique_ptr<AccountLink> account_link_;
  std::unique_ptr<TFrmDownload> download_window_;
  std::unique_ptr<TFrmVideo> video_window_;
  std::unique_ptr<DownloadLink> download_link_;
  std::unique_ptr<WindowModes> window_modes_;
  std::unique_ptr<CompactListSlot> compact_list_;
  std::unique_ptr<DeviceBonusLink> device_bonus_;
  QSocketNotifier* signal_notifier_ = nullptr;
  bool running_ = false;
  std::function<void()> release_guard_;
  bool shutting_down_ = false;
  bool background_started_ = false;
  // The Flash presence answers asked for before the background work started.
  std::vector<std::function<void(bool)>> early_flash_answers_;
  // Last, so it goes first: its answers call into the members above.
  std::unique_ptr<BackgroundAnswer> flash_presence_;
};

}  // namespace miravon
