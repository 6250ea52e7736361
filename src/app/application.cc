#include "app/application.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "app/background_answer.h"
#include "app/device_bonus_link.h"
#include "app/download_link.h"
#include "app/installed_ports.h"
#include "app/main_window_hookup.h"
#include "app/resource_seed.h"
#include "app/service_client.h"
#include "app/service_link.h"
#include "app/service_play_link.h"
#include "app/startup_prompts.h"
#include "app/startup_steps.h"
#include "app/view_windows.h"
#include "app/web_link.h"
#include "app/window_startup.h"
#include "core/base/app_paths.h"
#include "core/base/command_line.h"
#include "core/base/file_association.h"
#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/run_state.h"
#include "core/base/settings.h"
#include "core/library/database.h"
#include "core/playback/player_session.h"
#include "core/playback/player_state_keeper.h"
#include "core/playback/session_playlist_playback.h"
#include "core/ports/prompter.h"
#include "core/ports/task_runner.h"
#include "core/sync/drive_scan.h"
#include "core/sync/drive_tracker.h"
#include "platform/device_watcher_linux.h"
#include "platform/media_module_loader.h"
#include "ui/common/dialog_layer.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/qt_prompter.h"
#include "ui/common/qt_timer.h"
#include "ui/common/qt_translations.h"
#include "ui/compact/compact_list_link.h"
#include "ui/controls/cjk_font.h"
#include "ui/lyrics/lyric_display_provider.h"
#include "ui/main/flash_play_window.h"
#include "ui/main/main_window.h"
#include "ui/mpris/hand_over.h"
#include "ui/mpris/mpris_service.h"
#include "ui/mpris/playback_mpris.h"
#include "ui/normal/frm_normal.h"
#include "ui/normal/window_modes.h"
#include "ui/playlist/music_lst.h"
#include "ui/playlist/playlist_session_link.h"
#include "ui/sync/frm_sync.h"
#include "ui/video/frm_video.h"
#include "ui/web/service_pages.h"

namespace miravon {
namespace {

// Files that reach OpenUri less than this apart are one hand-over, made one drop.
constexpr int kHandOverQuietMs = 300;

int signal_pipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  // Both ends are non-blocking: with the pipe full a byte is already waiting, and the write
  // fails at once instead of hanging the handler.
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

Application::Application(int argc, char** argv)
    : background_(std::make_unique<TaskRunner>()), background_stop_{background_.get()} {
  // Qt's buttons and dialogs speak Chinese like the rest of the program, and its own dialogs
  // (not the desktop's) are used, so that they take the skin's colours.
  InstallQtChineseTranslations(*QCoreApplication::instance());
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // Dialogs open above the program's windows that stay on top, never behind them.
  InstallDialogLayering(*qApp);
  if (argc > 1)
    command_line_file_ = argv[1];
  // Tests run the real program with answers on standard error instead of message boxes.
  const char* prompts = std::getenv("MIRAVON_PROMPTS");
  std::unique_ptr<Prompter> prompter;
  if (!prompts || std::string(prompts) != "stderr")
    prompter = std::make_unique<QtPrompter>();
  prompter_ = std::make_unique<InstalledPrompter>(std::move(prompter));
  event_pump_ = std::make_unique<InstalledEventPump>([] { QCoreApplication::processEvents(); });
  // Over it, the start-up messages wait for the main window to be shown.
  startup_prompts_ = std::make_unique<StartupPrompts>();
  // A name the program cannot play gives one message saying why, shown over the main window;
  // the windows then start as without an argument.
  if (const std::string problem = CommandLineFileProblem(command_line_file_); !problem.empty()) {
    CurrentPrompter().Ask({"提示", problem, PromptIcon::kWarning, PromptButtons::kOk});
    command_line_file_.clear();
  }
  if (!command_line_file_.empty())
    startup_prompts_->set_subject(command_line_file_);
  WatchTerminationSignals();
}

// Shut-down is the reverse of the members' declaration (application.h): the background jobs are
// stopped and joined, then go the kept volume and play mode, the main window's hooks, the windows
// made on first use, the normal and mini windows, the desktop's controls, the device watcher and
// the drive list, the service client, the playlist window, the main window, the player, the data
// module and the shared block, the prompter.
Application::~Application() = default;

Application::StopBackgroundFirst::~StopBackgroundFirst() {
  if (runner)
    runner->Stop();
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

  CreatePlayer();
  MainWindowParts parts;
  parts.session = session_.get();
  parts.background = background_.get();
  parts.has_flash_player = [this](int version) {
    // Without a movie to play with there is no Flash player, whatever the presence test says.
    return flash_window_->can_make() && MediaHasFlashPlayer(version);
  };
  parts.ask_flash_player = StartFlashPresenceTest();

  // Creation order: the main window (its FormCreate runs now, then the start-up steps it is
  // dressed by), the data module, the playlist window.
  main_window_ = std::make_unique<TFrmMain>(command_line_file_, std::move(parts));
  StartupHooks startup_hooks = WindowStartupHooks(*main_window_);
  startup_hooks.reaper = background_.get();
  startup_hooks.associate_file_types = [] {
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    if (!AssociateFileTypes(AssociationPlaces::ForUser(Paths().AppDir, program),
                            Paths().AppDir + kSystemIni)) {
      WriteLogQuietly("the file associations could not be written; tried again at next start");
    }
  };
  startup_steps_ = std::make_unique<StartupSteps>(identity_, std::move(startup_hooks));
  startup_steps_->Run();
  // The service client: the echo test starts now, and the start-up requests wait in its queue.
  service_ =
      std::make_unique<ServiceClient>(*main_window_, identity_, *background_,
                                      startup_steps_->last_step() == StartupSteps::kLastStep);
  connect(main_window_.get(), &TFrmMain::firstShown, this,
          [this] { service_->service().OnMainWindowShown(); });
  connect(main_window_.get(), &TFrmMain::closing, this, [this] {
    // First of all: off the bus and the guard given up, so that a start made from here on is
    // the running copy (its files are not handed to this one, which is going).
    if (mpris_)
      mpris_->Unregister();
    if (release_guard_)
      std::exchange(release_guard_, nullptr)();
    service_->service().OnMainWindowClose(AppRunState().StartTick);
  });
  // The settings are read now: the player takes up the volume and mode of the last run.
  player_state_ = std::make_unique<PlayerStateKeeper>(*session_, Paths().AppDir + kSystemIni,
                                                      AppSettings().Volume, AppSettings().PlayMode);
  // A damaged library is offered to be set aside once the main window shows, in one question.
  dm_ = std::make_unique<TDm>(Paths().AppDir, TDm::DamagedFile::kOfferLater);
  ConnectMusicWindow();
  ConnectServicePlay();
  ConnectDevices();
  ConnectMediaKeys();
  ConnectWindowModes();
  ConnectViewWindows();
  ConnectAccountAndDownloads();
  HookUpMainWindow();

  // The messages held during start-up appear over the main window once it is on the screen.
  connect(main_window_.get(), &TFrmMain::firstShown, this, [this] {
    service_->play()->OnMainWindowShown();
    // The window's first show runs before it is mapped: what opens GStreamer waits for the
    // event loop, so that its threads do not compete with the window for the two cores and the
    // dynamic linker's lock.
    QTimer::singleShot(0, this, &Application::StartBackgroundWork);
  });
  int status = 0;
  if (!shutting_down_)
    main_window_->show();
  running_ = true;
  if (shutting_down_) {
    // A signal came while the program was starting: straight to the shut-down order.
    main_window_->close();
  } else {
    status = QApplication::exec();
  }
  identity_.Release();
  return status;
}

void Application::StartBackgroundWork() {
  background_started_ = true;
  // The player needs GStreamer only for the first song: its module opens and GStreamer starts
  // on a thread of their own (at once, when a song was given to play).
  StartMediaInBackground();
  std::vector<std::function<void(bool)>> answers = std::move(early_flash_answers_);
  early_flash_answers_.clear();
  for (auto& answer : answers)
    AskFlashPresence(std::move(answer));
  ShowStartupMessages();
}

void Application::ShowStartupMessages() {
  if (!startup_prompts_)
    return;
  // The Flash presence message is one of them: they wait for its answer.
  if (flash_presence_ && !flash_presence_->known()) {
    flash_presence_->WhenKnown([this] { ShowStartupMessages(); });
    return;
  }
  startup_prompts_->Release([this] { return shutting_down_; });
  startup_prompts_.reset();
  // A new library is empty, as the lists shown without one are: nothing needs reloading.
  if (dm_ && !shutting_down_)
    dm_->OfferFreshLibrary();
}

void Application::CreatePlayer() {
  // The adapters the player plays with: chosen here, and only here.
  framework_ = MakeMediaFramework(QtMainThreadQueue::Instance());
  lyric_displays_ = std::make_unique<LyricDisplayProvider>(SongFont(12));
  // The FLV movie window is made on the first FLV song: it costs a pipeline and most runs never
  // need it.
  flash_window_ = std::make_unique<FlashWindowProvider>(FlvMovieMaker());

  PlayerSessionParts parts;
  parts.framework = framework_.get();
  parts.timers = QtTimerFactory();
  parts.main_thread = &QtMainThreadQueue::Instance();
  parts.background = background_.get();
  // Video goes to the main window's content panel; its native window is made only when a video
  // stream asks for it.
  parts.video_place.owner = [this]() -> std::uintptr_t {
    return main_window_ ? static_cast<std::uintptr_t>(main_window_->content_area()->winId()) : 0;
  };
  parts.video_place.width = [this] {
    return main_window_ ? main_window_->content_area()->width() : 0;
  };
  parts.video_place.height = [this] {
    return main_window_ ? main_window_->content_area()->height() : 0;
  };
  parts.lyric_display = [this](const std::string& lrc_path) {
    return lyric_displays_->Create(lrc_path);
  };
  parts.song_lyric_display = [this](LrcTimeIndex index) {
    return lyric_displays_->Create(std::move(index));
  };
  parts.flash_bridge = [this] { return flash_window_->Bridge(); };
  parts.existing_flash_bridge = [this] { return flash_window_->ExistingBridge(); };
  parts.has_flash_player = [this](int version) {
    return flash_window_->can_make() && MediaHasFlashPlayer(version);
  };
  session_ = std::make_unique<PlayerSession>(std::move(parts));
}

void Application::ConnectMusicWindow() {
  TFrmMain& m = *main_window_;
  MusicLstHost host;
  host.playback = std::make_shared<SessionPlaylistPlayback>(*session_);
  host.now_playing = &session_->NowPlaying();
  host.flash_loaded = [this] { return flash_window_->loaded(); };
  host.show_music_tab = [&m] { m.LabelTab1Click(); };
  host.play_pause = [&m] { m.SpacePlayPause(); };
  host.lyric_bitmap = &lyric_displays_->bitmap();
  music_window_ = std::make_unique<TFrmMusicLst>(*dm_, std::move(host), command_line_file_);
  TFrmMusicLst* music = music_window_.get();
  playlist_link_ = std::make_unique<PlaylistSessionLink>(*music, *session_);
  lyric_displays_->SetBoxSize([music] { return music->LyricBoxSize(); });
  m.SetMusicWindow(music, music->ServicePanel());
}

void Application::ConnectServicePlay() {
  // Play lists and lyrics of the service: after the playlist window, before the media keys.
  ServicePlayLinkParts parts;
  parts.session = session_.get();
  parts.music_window = music_window_.get();
  parts.dm = dm_.get();
  parts.main_thread = &QtMainThreadQueue::Instance();
  parts.runner = background_.get();
  parts.timers = QtTimerFactory();
  parts.get = [](const std::string& url) { return PlainHttpGet(url, FetchKind::kPlayList); };
  parts.get_lyric = &PlainLyricGet;
  parts.abort_transfers = &AbortPlainHttpGets;
  parts.service_host = [] { return AppSettings().ServiceHost; };
  parts.lyrics_folder = [] { return Paths().LrcDir; };
  service_->MakePlayLink(std::move(parts));
}

void Application::ConnectDevices() {
  const std::string root = DeviceRoot();
  DriveTracker::Hooks hooks;
  hooks.device_arrived = [this] { service_->device_bonus().bonus().OnDeviceArrival(); };
  hooks.drives_changed = [this] {
    // The folder trees follow a short moment later, as the drives settle.
    QTimer::singleShot(10, this, [this] {
      if (music_window_)
        music_window_->RefreshFolderTree();
      if (TFrmVideo* video = views_ ? views_->video_window() : nullptr)
        video->RefreshFolderTree();
    });
    if (TFrmSync* sync = views_ ? views_->sync_window() : nullptr)
      sync->FillDeviceDrives();
  };
  drives_ = std::make_unique<DriveTracker>([root] { return ScanRemovableDrives(root); },
                                           QtTimerFactory(), std::move(hooks));
  device_watcher_ = std::make_unique<DeviceWatcherLinux>(
      QtMainThreadQueue::Instance(),
      [this](DeviceWatcherLinux::Event event) {
        if (event == DeviceWatcherLinux::Event::kArrival)
          drives_->OnArrival();
        else
          drives_->OnRemoval();
      },
      root);
  // Without any source of device events the drives are still listed; they only do not follow
  // plugging and unplugging.
  device_watcher_->Start();
  drives_->Start();
}

void Application::ConnectMediaKeys() {
  TFrmMain& m = *main_window_;
  PlaybackMprisHooks hooks;
  // OpenUri acts as a drop of that file does; a service page's command link runs as in a page.
  // The files of one hand-over (a second start given a selection) arrive one OpenUri each;
  // together they make one drop, so all are added in order and the first plays.
  open_batch_ = std::make_unique<OpenUriBatch>(
      kHandOverQuietMs, [&m](const std::vector<std::string>& files) { m.DropFiles(files); });
  hooks.add_and_play = [this](const std::vector<std::string>& files) { open_batch_->Add(files); };
  hooks.command_link = [](const std::string& link) {
    ServicePages::Instance().runner().RunCommandLink(link);
  };
  hooks.http_playable = [] { return MediaCanReadHttp(); };
  hooks.raise = [&m] {
    m.showNormal();
    m.raise();
    m.activateWindow();
  };
  hooks.quit = [&m] { m.close(); };
  mpris_player_ = std::make_unique<PlaybackMpris>(*session_, std::move(hooks));
  mpris_ = std::make_unique<MprisService>(*mpris_player_);
  // Without a session bus the program runs on; only the desktop's media controls are missing.
  mpris_->Register();
}

void Application::ConnectWindowModes() {
  TFrmMusicLst* music = music_window_.get();
  WindowModesParts parts;
  parts.main = main_window_.get();
  parts.lyrics = lyric_displays_.get();
  parts.runner = background_.get();
  parts.playlist_lyric_box = [music] { return music->LyricBoxSize(); };
  parts.add_lyrics = [music] { music->action_add_lyrics()->trigger(); };
  parts.add_lyrics_shown = [music] { return music->add_lyrics_visible(); };
  parts.open_star_page = [this](int tag) {
    if (WebLink* web = service_->web())
      web->StarClick(tag);
  };
  window_modes_ = std::make_unique<WindowModes>(std::move(parts));
}

void Application::ConnectViewWindows() {
  ViewWindowsParts parts;
  parts.main = main_window_.get();
  parts.session = session_.get();
  parts.music = music_window_.get();
  parts.dm = dm_.get();
  parts.service = service_.get();
  parts.command_line_file = command_line_file_;
  parts.runner = background_.get();
  parts.known_drives = [this] {
    return drives_ ? drives_->known_drives() : std::vector<std::string>();
  };
  parts.sync_device = [this] { return drives_ ? drives_->sync_device() : std::string(); };
  views_ = std::make_unique<ViewWindows>(std::move(parts));
  // The normal window is made on first use: its compact-list buttons are connected then.
  window_modes_->on_normal_created = [slot = &views_->compact_list()](TFrmNormal& normal) {
    normal.toggle_compact_list = [slot, &normal] {
      slot->Toggle(normal.slit_bar_open(), normal.frameGeometry());
    };
    normal.hide_compact_list = [slot, &normal] {
      slot->Hide();
      normal.SetSlitBarOpen(false);
    };
    normal.compact_list_follow = [slot](const QRect& frame) { slot->Follow(frame); };
    slot->on_close = [&normal] { normal.SetSlitBarOpen(false); };
  };
}

void Application::ConnectAccountAndDownloads() {
  ServiceClient::AccountParts parts;
  parts.dm = dm_.get();
  parts.music_window = music_window_.get();
  parts.shutting_down = [this] { return shutting_down_; };
  parts.make_download_view = [this] { views_->MakeViewWindow(MainView::kDownload); };
  service_->MakeAccountAndDownloads(std::move(parts));
}

void Application::HookUpMainWindow() {
  TFrmMusicLst* music = music_window_.get();
  MainWindowHooks hooks;
  hooks.on_add_and_play = [music](const std::vector<std::string>& files) {
    music->AddAndPlay(files);
  };
  hooks.fit_lyric_bitmap = [this] { lyric_displays_->FitBitmapToBox(); };
  // The video, picture and download views' windows are made when their view is first picked
  // (or, for the video window, when a video is opened).
  hooks.make_view_window = [this](MainView view) { views_->MakeViewWindow(view); };
  hooks.open_sync_window = [this] { views_->OpenSyncWindow(); };
  hooks.show_normal_window = [this] { window_modes_->ShowNormal(); };
  hooks.show_mini_window = [this] { window_modes_->ShowMini(); };
  // The close question: unfinished downloads ask first; Cancel shows the normal window again
  // when it is in use.
  auto close_query = [this] {
    const bool allowed = service_->downloads()->AllowClose();
    if (!allowed)
      window_modes_->OnCloseRefused();
    return allowed;
  };
  main_window_hookup_ =
      std::make_unique<MainWindowHookup>(*main_window_, std::move(hooks), std::move(close_query));
}

void Application::CatchTerminationSignals() {
  if (signal_pipe[0] >= 0)
    return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signal_pipe) != 0)
    return;
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

void Application::WatchTerminationSignals() {
  if (signal_pipe[0] < 0)
    return;
  signal_notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
  connect(signal_notifier_, &QSocketNotifier::activated, this, [this] {
    // A burst of signals is one request.
    char bytes[64];
    while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
    RequestShutdown();
  });
}

void Application::RequestShutdown() {
  shutting_down_ = true;
  // An open box runs its own event loop, which would keep the program alive: dismiss it (as its
  // Cancel or close button would) first.
  for (int open = 0; open < 16; ++open) {
    auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!box)
      break;
    box->reject();
  }
  // A logout or kill closes the main window, so the shut-down order runs as for the close
  // button. While start-up is still making the windows, Run() closes it once it exists.
  if (running_ && main_window_)
    main_window_->close();
}

std::function<void(int, std::function<void(bool)>)> Application::StartFlashPresenceTest() {
  // The test looks GStreamer's elements up, which opens the media module and waits for
  // GStreamer's start (a plugin scan in an empty home): it runs on its own thread, and the
  // answer is taken when it comes. The window asks at its first show, before it is mapped; the
  // test then starts with the background work. The program asks about version 9 only.
  return [this](int version, std::function<void(bool)> answer) {
    if (version != 9) {
      answer(flash_window_->can_make() && MediaHasFlashPlayer(version));
      return;
    }
    if (!background_started_) {
      early_flash_answers_.push_back(std::move(answer));
      return;
    }
    AskFlashPresence(std::move(answer));
  };
}

void Application::AskFlashPresence(std::function<void(bool)> answer) {
  if (!flash_presence_) {
    const bool can_make = flash_window_->can_make();
    flash_presence_ = std::make_unique<BackgroundAnswer>(
        [can_make] { return can_make && MediaHasFlashPlayer(9); }, *background_,
        QtMainThreadQueue::Instance());
  }
  flash_presence_->Ask(std::move(answer));
}

}  // namespace miravon
