// The main window TFrmMain: the borderless 1024 x 700 player window drawn from the skin, made of
// parts that dress themselves (the caption bar, the account plate, the banner, the search bar,
// the media column) with the content panel and its tabs, and the bottom bar with the transport
// controls. Its creation runs the start-up steps
// that belong to the window (FormCreate), its first show FormShow, and its closing the shut-down
// order (FormCloseQuery, FormClose, FormDestroy). Playback is the player session's: the window
// shows it in its transport bar and calls it (Space, the command-line song at the first show).
#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/main/main_view.h"

class QAction;
class QLineEdit;
class QMenu;
class QTextBrowser;

namespace miravon {

class BackgroundRunner;
class EdgeAnchors;
class MainAppFilter;
class TAccountPlate;
class TBanner;
class TBKPanel;
class TCaptionBar;
class TClickLabel;
class TFrmFlashPlay;
class TFrmWeb;
class TImgLrcRead;
class TMainBackground;
class TMediaColumn;
class TSearchBar;
class TTransportBar;
class PlayerSession;
class TVxDragBar;
class TVxImage;
class TVxImgLabel;
class TVxPanel;
class WindowDrag;
struct TSongRecord;

// What the window reaches in other windows. The composition root fills these once the playlist
// window exists; every member may stay empty, and then that part does nothing.
struct MainWindowHooks {
  // Dropped audio files: added to the now-playing list and the first one played (AddAndPlay).
  std::function<void(const std::vector<std::string>&)> on_add_and_play;
  // At the first show, before the command-line song plays: the lyric bitmap takes the size of
  // the playlist window's lyric box.
  std::function<void()> fit_lyric_bitmap;
  // Told of every search of the search bar: keyword and type ("song", "lyrics" or "album").
  std::function<void(const std::string& keyword, const std::string& type)> search;
  // Dropped video files, after the video view was opened: added to the video window's list and
  // the first one played.
  std::function<void(const std::vector<std::string>&)> on_add_videos_and_play;
  // ImgSync: the sync window, made on first use.
  std::function<void()> open_sync_window;
  // VxImage1 ("精简界面") and VxImage2 ("迷你界面"): the normal and the mini window. The main
  // window hides itself after the hook ran.
  std::function<void()> show_normal_window;
  std::function<void()> show_mini_window;
  // The video, picture and download views' windows are made when a view first needs its
  // window: this makes it and sets it with SetVideoWindow, SetPictureWindow or SetDownloadWindow.
  std::function<void(MainView view)> make_view_window;
};

// What the window works with, chosen by the composition root (tests give fakes). The session is
// required and outlives the window; without a Flash presence test there is no Flash player.
struct MainWindowParts {
  PlayerSession* session = nullptr;
  // Required: runs the banner's fetches; not owned, outlives the window.
  BackgroundRunner* background = nullptr;
  std::function<bool(int)> has_flash_player;
  // The same test asked without waiting for it (it may wait for GStreamer's first plugin scan):
  // the answer comes later, on the UI thread. When set, the first show asks this one instead.
  std::function<void(int, std::function<void(bool)>)> ask_flash_player;
};

class TFrmMain : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDesignWidth = 1024;
  static constexpr int kDesignHeight = 700;

  // Runs the creation steps that belong to the window (FormCreate 1 to 9); the start-up steps
  // that follow are the composition root's, which calls the window's part of them below.
  TFrmMain(std::string command_line_file, MainWindowParts parts, QWidget* parent = nullptr);
  ~TFrmMain() override;

  // --- For the composition root ---
  PlayerSession& session() { return session_; }
  // The window's parts; each holds its own controls, and its header maps the design's names to
  // theirs.
  TCaptionBar& caption_bar() { return *caption_bar_; }
  // The account area, which the account session's view follows, with the service and
  // community links.
  TAccountPlate& account_plate() { return *account_plate_; }
  TBanner& banner() { return *banner_; }
  TSearchBar& search_bar() { return *search_bar_; }
  TMediaColumn& media_column() { return *media_column_; }
  TTransportBar& transport_bar() { return *transport_bar_; }
  // The content panel and its tabs (the design's VxPanel1, ImgTab1/LabelTab1, ImgTab2/LabelTab2)
  // and the area that holds the content window (Panel1), where video plays too.
  TVxPanel* content_panel() const { return content_panel_; }
  TVxImage* first_tab_button() const { return first_tab_button_; }
  TClickLabel* first_tab_label() const { return first_tab_label_; }
  TVxImage* second_tab_button() const { return second_tab_button_; }
  TClickLabel* second_tab_label() const { return second_tab_label_; }
  QWidget* content_area() const { return content_area_; }
  void SetHooks(MainWindowHooks hooks) { hooks_ = std::move(hooks); }
  MainWindowHooks& hooks() { return hooks_; }
  // Asked before the window closes (the unfinished downloads' question); false keeps it open.
  void SetCloseQuery(std::function<bool()> query) { close_query_ = std::move(query); }
  // The playlist window, shown in Panel1 by the music view; service_panel is its panel that
  // holds the service page (hidden by the first tab). The window is placed inside Panel1 but
  // stays its owner's: when the main window goes first it hands the window back.
  void SetMusicWindow(QWidget* window, QWidget* service_panel);
  QWidget* content_window() const { return content_window_; }
  // The download window, shown in Panel1 by the download view; owned by the caller, placed
  // inside Panel1 while shown there.
  void SetDownloadWindow(QWidget* window);
  // The video window (view 1) and the picture viewer (view 2), shown in Panel1 by their views;
  // service_panel is the window's panel that holds its service page (the second tab). Owned by
  // the caller.
  void SetVideoWindow(QWidget* window, QWidget* service_panel);
  void SetPictureWindow(QWidget* window, QWidget* service_panel);
  // The window of the video, picture or download view, made through the make_view_window hook
  // when not set yet; null when there is none (and for the music view).
  QWidget* ViewWindow(MainView view);
  // Where the small download notice goes, in the window's coordinates: beside the downloads
  // button.
  QPoint DownloadHintPosition() const;
  // The lyric display of the playing song, or nullptr.
  TImgLrcRead* lyric_reader();

  // --- The window's share of the start-up steps ---
  // Step 22: the background at the design size, the window's size, text colour and shape, and
  // the controls dressed from the skin.
  void DressAtStart();
  // Step 23: the first view, no content window, empty song and time texts.
  void ResetView();
  // Step 32: no mini window on restore, no login under way; the skin menu.
  void FinishStartup();

  // --- The window's operations ---
  void DressWindow();
  // Dropped files: audio names go to the now-playing list and play, else video names (the
  // video view); other files are ignored.
  void DropFiles(const std::vector<std::string>& paths);
  // Space: the session's play/pause; then the window comes to the front.
  void SpacePlayPause();

  // --- Handlers, named after their controls; public so that tests drive them ---
  void MediaButtonClick(int tag);  // ImgMusic 0, ImgVideo 1, ImgPic 2, ImgDownload 3
  void ImgSyncClick();
  void VxImage1Click();
  void VxImage2Click();
  void LabelTab1Click();
  void LabelTab2Click();
  void ImgMaxClick();
  void ImgMinClick();
  void ImgCloseClick();
  void ImgMenuClick();
  void ImgSearchTypeClick();
  void ImgMusicSchClick();
  void SearchTypeChosen(QAction* item);  // N1, N3, N4: an item of the search bar's type_menu
  void Timer2Tick();
  // The local page in the banner (loaded again when it is already there).
  void ShowBannerPage();
  // Where PopupMenu1, the search bar's type_menu, opens (screen coordinates).
  QPoint SearchTypeMenuPosition() const;
  // Rebuilds pmSkin from the skin files present.
  void RebuildSkinMenu();

  // --- State, for the other windows and for tests ---
  int window_mode() const { return window_mode_; }
  // WindowMode is set by the faces themselves: 1 by the normal window, 2 by the mini bar, 0 on
  // the way back to this window.
  void set_window_mode(int mode) { window_mode_ = mode; }
  // MiniOnRestore: restoring the application shows the mini bar.
  bool mini_on_restore() const { return mini_on_restore_; }
  void set_mini_on_restore(bool on) { mini_on_restore_ = on; }
  MainView view() const { return view_; }
  int tab_index() const { return tab_index_; }
  const std::string& search_type() const;
  bool banner_local() const;
  // The search-results window, or nullptr before the first search.
  TFrmWeb* search_window() const { return frm_web_; }
  // The service page of the second tab for the content window, or an empty address for a
  // content window without one.
  QUrl SecondTabPage() const;

 signals:
  // FormShow has run: the window is on the screen for the first time.
  void firstShown();
  // FormClose, once its own timers have stopped: the service link stops Timer6 and sends the
  // run-time report from here.
  void closing();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void ConnectControls();
  void FormCreate();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  // Pieces of the dressing. The parts are dressed here once; a skin switch re-dresses them by
  // themselves, and the window then only dresses its own controls and places the parts.
  void DressParts();
  void DressTabs();
  void DressSearchBar();
  void SetTabLook(int selected);
  void ShowContentWindow();
  void SwitchContentWindow(QWidget* window);
  // The service panel of the content window shown now, or nullptr.
  QWidget* CurrentServicePanel() const;
  // No control under the point, or only a part's own surface: the window's surface.
  bool IsWindowSurface(QPoint pos) const;
  bool HasFlash(int version) const;

  std::string command_line_file_;
  MainWindowParts parts_;
  PlayerSession& session_;
  MainWindowHooks hooks_;
  std::function<bool()> close_query_;
  EdgeAnchors* anchors_ = nullptr;
  WindowDrag* drag_ = nullptr;
  std::unique_ptr<MainAppFilter> app_filter_;
  std::unique_ptr<TMainBackground> background_;
  TCaptionBar* caption_bar_ = nullptr;
  TAccountPlate* account_plate_ = nullptr;
  TBanner* banner_ = nullptr;
  TSearchBar* search_bar_ = nullptr;
  TMediaColumn* media_column_ = nullptr;
  TTransportBar* transport_bar_ = nullptr;
  TVxPanel* content_panel_ = nullptr;
  TVxImage* first_tab_button_ = nullptr;
  TVxImage* second_tab_button_ = nullptr;
  TClickLabel* first_tab_label_ = nullptr;
  TClickLabel* second_tab_label_ = nullptr;
  QWidget* content_area_ = nullptr;
  TFrmWeb* frm_web_ = nullptr;
  QPointer<QWidget> music_window_;
  QPointer<QWidget> music_service_panel_;
  QPointer<QWidget> content_window_;
  QPointer<QWidget> download_window_;
  QPointer<QWidget> video_window_;
  QPointer<QWidget> video_service_panel_;
  QPointer<QWidget> picture_window_;
  QPointer<QWidget> picture_service_panel_;
  int window_mode_ = 0;
  MainView view_ = MainView::kMusic;
  int tab_index_ = 0;
  bool shown_once_ = false;
  bool login_busy_ = false;
  bool mini_on_restore_ = false;
};

}  // namespace miravon
