// The composition root: chooses the adapters (GStreamer, the FLV movie, the Flash presence
// test), creates, owns and wires every long-lived piece of the program in the start-up order,
// and takes them down in the shut-down order. The player session is the one player: the main
// window's transport bar, the playlist window (through its link) and the desktop's media
// controls observe it and call it; it reaches the windows only through the providers given
// here (the video place, the lyric displays, the FLV movie window). The service client and
// the windows made on first use each have an owner of their own (service_client.h,
// view_windows.h).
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

class BackgroundAnswer;
class DeviceWatcherLinux;
class DriveTracker;
class FlashWindowProvider;
class LyricDisplayProvider;
class InstalledEventPump;
class InstalledPrompter;
class MainWindowHookup;
class MediaFramework;
class MprisService;
class OpenUriBatch;
class PlaybackMpris;
class PlayerSession;
class PlayerStateKeeper;
class PlaylistSessionLink;
class ServiceClient;
class StartupPrompts;
class StartupSteps;
class TDm;
class TFrmMain;
class TFrmMusicLst;
class TaskRunner;
class ViewWindows;
class WindowModes;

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
  void ConnectServicePlay();
  // The device watcher and the drive list (KnownDrives, the arrival poll, SyncDevice).
  void ConnectDevices();
  void ConnectMediaKeys();
  // The normal window and the mini bar: the main window's switches to them, and the close
  // question's Cancel that shows the normal window again.
  void ConnectWindowModes();
  // The windows made on first use, and the compact playlist's buttons on the normal window.
  void ConnectViewWindows();
  void ConnectAccountAndDownloads();
  // The main window's hooks and its close question, given once everything they reach exists.
  void HookUpMainWindow();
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

  // Declared in creation order, so that teardown is the reverse; the exceptions say why.
  std::string command_line_file_;
  // The background jobs' threads: made first, so every part made after may post to it; stopped
  // and joined first of all by background_stop_ below.
  std::unique_ptr<TaskRunner> background_;
  DeviceIdentityLibrary identity_;
  std::unique_ptr<InstalledPrompter> prompter_;
  std::unique_ptr<InstalledEventPump> event_pump_;
  // Over the prompter: the start-up messages wait for the main window to be shown.
  std::unique_ptr<StartupPrompts> startup_prompts_;
  // Made after the main window, but kept to the end: the stored lists are written back as the
  // playlist window and the download queue go, and the shared block that tells a second start
  // this copy runs is given up once everything else has gone.
  std::unique_ptr<TDm> dm_;
  std::unique_ptr<StartupSteps> startup_steps_;
  // The player and what it plays with; they outlive every window that observes the player.
  std::unique_ptr<MediaFramework> framework_;
  std::unique_ptr<LyricDisplayProvider> lyric_displays_;
  std::unique_ptr<FlashWindowProvider> flash_window_;
  std::unique_ptr<PlayerSession> session_;
  std::unique_ptr<TFrmMain> main_window_;
  std::unique_ptr<TFrmMusicLst> music_window_;
  std::unique_ptr<PlaylistSessionLink> playlist_link_;
  // Made before the playlist window (its echo test and the start-up requests go first), but its
  // links reach into the main and playlist windows and write to the data module: it goes before
  // those windows.
  std::unique_ptr<ServiceClient> service_;
  std::unique_ptr<DriveTracker> drives_;
  // After the drive list, so that it goes first: nothing it posted reaches the list after this.
  std::unique_ptr<DeviceWatcherLinux> device_watcher_;
  std::unique_ptr<OpenUriBatch> open_batch_;  // the files handed over by OpenUri, as one drop
  std::unique_ptr<PlaybackMpris> mpris_player_;
  std::unique_ptr<MprisService> mpris_;
  std::unique_ptr<WindowModes> window_modes_;
  std::unique_ptr<ViewWindows> views_;
  std::unique_ptr<MainWindowHookup> main_window_hookup_;
  // Made before the data module, but it goes first of all: the volume and play mode are kept as
  // the user leaves them, before any window that shows them goes.
  std::unique_ptr<PlayerStateKeeper> player_state_;
  QSocketNotifier* signal_notifier_ = nullptr;
  bool running_ = false;
  std::function<void()> release_guard_;
  bool shutting_down_ = false;
  bool background_started_ = false;
  // The Flash presence answers asked for before the background work started.
  std::vector<std::function<void(bool)>> early_flash_answers_;
  // Its answers call into the members above: it goes before them.
  std::unique_ptr<BackgroundAnswer> flash_presence_;
  // Last, so it goes first of all: no job is posted from here on, and the running ones end and
  // are joined before any window, queue or player they could report to goes.
  struct StopBackgroundFirst {
    TaskRunner* runner = nullptr;
    ~StopBackgroundFirst();
  } background_stop_;
};

}  // namespace miravon
