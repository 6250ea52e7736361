#include "ui/main/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "core/base/log.h"
#include "core/base/run_state.h"
#include "core/base/settings.h"
#include "core/base/song_formats.h"
#include "core/base/utilities.h"
#include "core/library/list_file.h"
#include "core/library/play_queue.h"
#include "core/playback/player_session.h"
#include "core/service/url_encode.h"
#include "core/text/strings.h"
#include "ui/common/dialog_layer.h"
#include "ui/common/window_shape.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_panel.h"
#include "ui/lyrics/img_lrc_read.h"
#include "ui/lyrics/lyric_display_provider.h"
#include "ui/main/account_plate.h"
#include "ui/main/banner.h"
#include "ui/main/caption_bar.h"
#include "ui/main/click_label.h"
#include "ui/main/edge_anchors.h"
#include "ui/main/main_app_filter.h"
#include "ui/main/main_background.h"
#include "ui/main/media_column.h"
#include "ui/main/search_bar.h"
#include "ui/main/skin_part.h"
#include "ui/main/transport_bar.h"
#include "ui/main/window_drag.h"
#include "ui/skin/skin.h"
#include "ui/web/frm_web.h"
#include "ui/web/service_panel.h"

namespace miravon {
namespace {

constexpr char kNoFlashPlayer[] = "需要安装安装Flash9或者更高版本Flash插件才能正常运行程序！";

// Layout the skin does not give: the tabs' corner.
constexpr int kTabLeft = 8;
constexpr int kTabTop = 8;

}  // namespace

TFrmMain::TFrmMain(std::string command_line_file, MainWindowParts parts, QWidget* parent)
    : QWidget(parent),
      command_line_file_(std::move(command_line_file)),
      parts_(std::move(parts)),
      session_(parts_.session ? *parts_.session
                              : throw std::invalid_argument("the main window needs a player")) {
  if (!parts_.background)
    throw std::invalid_argument("the main window needs a background runner");
  // The controls exist before the creation handler runs, as a form's components do; the
  // handler only dresses them, so a failing start-up step leaves a window that still works.
  BuildControls();
  ConnectControls();
  FormCreate();
}

TFrmMain::~TFrmMain() {
  app_filter_.reset();
  // The playlist window is its owner's: hand it back rather than delete it with Panel1.
  if (music_window_ && content_area_->isAncestorOf(music_window_))
    music_window_->setParent(nullptr);
  if (download_window_ && content_area_->isAncestorOf(download_window_))
    download_window_->setParent(nullptr);
  FormDestroy();
}

// ---- Creation -------------------------------------------------------------------------------

void TFrmMain::BuildControls() {
  anchors_ = new EdgeAnchors(this);
  setFont(SongFont(12));

  // The parts of the window, in the order they lie one over the other.
  caption_bar_ = new TCaptionBar(this);
  account_plate_ = new TAccountPlate(this);
  banner_ = new TBanner(*parts_.background, this);

  // Content panel.
  content_panel_ = new TVxPanel(this);
  first_tab_button_ = NewButton(content_panel_);
  second_tab_button_ = NewButton(content_panel_);
  first_tab_label_ = NewLabel(content_panel_, "我的音乐");
  second_tab_label_ = NewLabel(content_panel_, "Miravon排行音榜");
  content_area_ = new QWidget(content_panel_);
  content_area_->setAutoFillBackground(true);
  search_bar_ = new TSearchBar(content_panel_);

  // Media column.
  media_column_ = new TMediaColumn(this);

  // Bottom bar.
  transport_bar_ = new TTransportBar(*this, *anchors_, session_);
}

void TFrmMain::ConnectControls() {
  // Moving the window by its caption, logo and version text (and its surface, below).
  drag_ = new WindowDrag(*this);
  for (QWidget* handle : caption_bar_->DragHandles())
    drag_->AddHandle(handle);
  connect(caption_bar_, &TCaptionBar::minimiseClicked, this, &TFrmMain::ImgMinClick);
  connect(caption_bar_, &TCaptionBar::maximiseClicked, this, &TFrmMain::ImgMaxClick);
  connect(caption_bar_, &TCaptionBar::closeClicked, this, &TFrmMain::ImgCloseClick);
  // The plate's login_link ("登录") opens the login window and register_link ("我要注册") the
  // registration page once the account session and the service pages exist.

  // Content panel.
  connect(first_tab_button_, &TVxImage::clicked, this, &TFrmMain::LabelTab1Click);
  connect(first_tab_label_, &TClickLabel::clicked, this, &TFrmMain::LabelTab1Click);
  connect(second_tab_button_, &TVxImage::clicked, this, &TFrmMain::LabelTab2Click);
  connect(second_tab_label_, &TClickLabel::clicked, this, &TFrmMain::LabelTab2Click);
  connect(search_bar_, &TSearchBar::searchRequested, this, &TFrmMain::ImgMusicSchClick);

  // Media column.
  connect(media_column_, &TMediaColumn::viewClicked, this, &TFrmMain::MediaButtonClick);
  connect(media_column_, &TMediaColumn::syncClicked, this, &TFrmMain::ImgSyncClick);
  connect(transport_bar_->normal_window_button, &TVxImage::clicked, this, &TFrmMain::VxImage1Click);
  connect(transport_bar_->mini_window_button, &TVxImage::clicked, this, &TFrmMain::VxImage2Click);

  // A skin switch re-dresses the window, its background's top strip and the bottom panels;
  // the parts, made before this connection, have dressed themselves by then.
  connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, this, [this] {
    DressWindow();
    if (background_)
      background_->Reload();
    update();
    for (TBKPanel* p : {transport_bar_->title_panel, transport_bar_->play_panel,
                        transport_bar_->stop_mode_panel, transport_bar_->sound_panel})
      p->update();
  });
}

void TFrmMain::FormCreate() {
  // 1. Borderless: the skin draws the whole window, caption included.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  KeepOwnLayer(*this);  // a face of the player, not a dialog to lift over the others
  setWindowTitle(QStringLiteral("Miravon"));
  // 2.
  AppRunState().StartTick = TickCount();
  // 3. Files may be dropped on the window and on every control inside it (step 5).
  setAcceptDrops(true);
  setMouseTracking(true);
  // 4. The hidden download-page window is created here once the service client exists.
  // 5. The application-wide filter: Space anywhere in the window, file drops on any control,
  // right clicks on the banner.
  app_filter_ = std::make_unique<MainAppFilter>(
      *this,
      MainAppFilter::Actions{[this] { SpacePlayPause(); },
                             [this](const std::vector<std::string>& files) { DropFiles(files); },
                             [this](const QWidget* widget) { return banner_->Holds(widget); }});
  // 6-7. The worker thread that waits for service pages and the request queue with its lock
  // are created here once the service client exists.
  // 8. The internet echo test runs here once the service client exists; it sets the net state.
  AppRunState().Net = NetState::kUnknown;
  // 9. The old pause of 100 ms here waited for nothing: the window is built without it.
  // The banner keeps itself up to date from the start.
  banner_->refresh_timer().start();
}

void TFrmMain::DressAtStart() {
  background_ = std::make_unique<TMainBackground>(QSize(kDesignWidth, kDesignHeight));
  resize(kDesignWidth, kDesignHeight);
  SetTextColor(this, ToQColor(CurrentSkin().Colors.LabelColor));
  RoundBottomCorners(this);
  DressParts();
  DressWindow();
}

void TFrmMain::ResetView() {
  view_ = MainView::kMusic;
  content_window_ = nullptr;
  transport_bar_->LbMusic->clear();
  transport_bar_->lbTime->clear();
}

void TFrmMain::FinishStartup() {
  mini_on_restore_ = false;
  login_busy_ = false;
  RebuildSkinMenu();
}

void TFrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_once_) {
    shown_once_ = true;
    FormShow();
  }
}

void TFrmMain::FormShow() {
  // 1. The request-queue pump is the service link's: it starts on firstShown.
  // 2.
  window_mode_ = 0;
  // 3. The music view.
  MediaButtonClick(0);
  // 4. The lyric bitmap takes the size of the playlist window's lyric box.
  if (hooks_.fit_lyric_bitmap)
    hooks_.fit_lyric_bitmap();
  // 5. A file named on the command line plays. A video name opens the video view and plays
  // there, in video mode.
  if (!TrimBlanks(command_line_file_).empty() && IsVideoFile(command_line_file_)) {
    if (ViewWindow(MainView::kVideo)) {
      MediaButtonClick(static_cast<int>(MainView::kVideo));
      if (hooks_.on_add_videos_and_play)
        hooks_.on_add_videos_and_play({command_line_file_});
    }
  } else if (!TrimBlanks(command_line_file_).empty()) {
    // The playlist window queued the file with its title and the lyric file found beside it, and
    // marked the entry to play: the song, the first track of an album file with a CUE sheet, or
    // the first song a sheet or a song list names. Take both, so a song opened from the file
    // manager shows its lyrics. A sheet or a list is never played itself.
    const TMusicFileList& queue = session_.NowPlaying();
    const TSongRecord* record =
        queue.Index() >= 0 ? queue.At(static_cast<std::size_t>(queue.Index())) : nullptr;
    const std::string argument(TrimBlanks(command_line_file_));
    if (record != nullptr) {
      session_.PlayFile(record->FilePath.str(),
                        record->MusicName.str().empty() ? FileTitle(record->FileName.str())
                                                        : record->MusicName.str(),
                        record->LrcFile.str());
    } else if (!IsCueSheetFile(argument) && !IsListFile(argument)) {
      session_.PlayFile(command_line_file_);
    }
  }
  // 6. The install report timer (Timer6) is the service link's: it starts on firstShown.
  // 7. Where it can, the window does not wait for the answer: its message is held with the
  // other start-up messages and shown with them.
  if (parts_.ask_flash_player) {
    parts_.ask_flash_player(9, [](bool has_flash) {
      if (!has_flash)
        ShowInfo(kNoFlashPlayer);
    });
  } else if (!HasFlash(9)) {
    ShowInfo(kNoFlashPlayer);
  }
  // 8.
  if (TImgLrcRead* reader = lyric_reader())
    reader->SetMode(TImgLrcRead::kPlainMode);
  emit firstShown();
}

// ---- Shut-down ------------------------------------------------------------------------------

bool TFrmMain::FormCloseQuery() {
  // The question about unfinished downloads, once the download queue exists.
  return !close_query_ || close_query_();
}

void TFrmMain::FormClose() {
  banner_->refresh_timer().stop();
  // Timer3 to Timer5 stop here once they exist. Timer6 and the run-time report (when the net
  // is reachable) are the service link's.
  emit closing();
}

void TFrmMain::FormDestroy() {
  try {
    banner_->refresh_timer().stop();
    // The player stops and goes with the session, after the windows.
    // The shared block is the start-up steps' and goes with them.
  } catch (const std::exception& e) {
    WriteLogQuietly(e.what());
  }
}

void TFrmMain::ImgCloseClick() {
  try {
    close();
  } catch (const std::exception& e) {
    WriteLogQuietly(e.what());
  }
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

// ---- Dressing -------------------------------------------------------------------------------

void TFrmMain::DressParts() {
  // The caption bar has the window's width before it places its buttons by the right edge.
  caption_bar_->setGeometry(0, 0, width(), caption_bar_->height());
  caption_bar_->Dress();
  account_plate_->Dress();
  banner_->Dress();
  media_column_->Dress();
  search_bar_->Dress(0);  // the tabs' height comes with the window's dressing
}

void TFrmMain::DressWindow() {
  const SkinValues& s = CurrentSkin();
  const int w = width();
  const int h = height();
  const QColor label = ToQColor(s.Colors.LabelColor);
  const QColor sel = ToQColor(s.Colors.SelColor);

  // 1. The texts (the parts colour their own).
  SetTextColor(this, label);

  // 2. The content panel; its size is given against a 1024 x 768 reference.
  content_panel_->setGeometry(s.MP.Left, s.MP.top, w + s.MP.width - 1024, h + s.MP.height - 768);
  anchors_->Anchor(content_panel_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  content_panel_->setColor(ToQColor(s.mp.Color));
  content_panel_->setBorderColor(ToQColor(s.mp.MPBorderColor));
  {
    QPalette p = content_area_->palette();
    p.setColor(QPalette::Window, ToQColor(s.mp.PanelColor));
    content_area_->setPalette(p);
  }

  // 3. The media column stands beside the content panel, as high.
  media_column_->setGeometry(s.ImgMusicBt.Left, content_panel_->y(), media_column_->width(),
                             content_panel_->height());
  anchors_->Anchor(media_column_, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);

  // 4.
  DressTabs();

  // 5. The host of the content window, below the tabs.
  const int panel_top = first_tab_button_->y() + first_tab_button_->height();
  content_area_->setGeometry(kTabLeft, panel_top, content_panel_->width() - 16,
                             content_panel_->height() - panel_top - 8);
  anchors_->Anchor(content_area_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  if (content_window_ && content_area_->isAncestorOf(content_window_))
    content_window_->setGeometry(content_area_->rect());

  // 6. The caption bar along the top, with the logo and the window buttons.
  caption_bar_->setGeometry(0, 0, w, caption_bar_->height());
  anchors_->Anchor(caption_bar_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

  // 7-12. The bottom bar, the progress bar, the transport, the sound switch, the play mode,
  // the bars' pictures (and step 17's buttons to the normal and the mini window).
  transport_bar_->Dress();

  // 13. The search bar.
  DressSearchBar();

  // 14-16. The banner, the account plate and the caption bar place themselves.

  // 17. The buttons to the normal and the mini window: the transport bar's (steps 7-12).

  // 20. The bars' fills show the selection colour whatever their pictures were.
  transport_bar_->VolBar->PaintFill(sel);
  transport_bar_->ProBar->PaintFill(sel);

  update();
}

void TFrmMain::DressTabs() {
  const SkinValues& s = CurrentSkin();
  for (TVxImage* tab : {first_tab_button_, second_tab_button_})
    tab->loadTriple(s.Tab.Normal, s.Tab.selected, s.Tab.Normal);
  first_tab_button_->move(kTabLeft, kTabTop);
  second_tab_button_->move(first_tab_button_->x() + first_tab_button_->width() + 2,
                           first_tab_button_->y());
  SetTabLook(tab_index_);
}

void TFrmMain::SetTabLook(int selected) {
  const SkinValues& s = CurrentSkin();
  const QColor sel = ToQColor(s.Colors.SelColor);
  const QColor normal = ToQColor(s.mp.LabelColor);
  first_tab_button_->setImageStyle(selected == 0 ? 1 : 0);
  second_tab_button_->setImageStyle(selected == 1 ? 1 : 0);
  SetTextColor(first_tab_label_, selected == 0 ? sel : normal);
  SetTextColor(second_tab_label_, selected == 1 ? sel : normal);
  // Each label centred on its tab.
  for (auto [tab, text] : {std::pair{first_tab_button_, first_tab_label_},
                           std::pair{second_tab_button_, second_tab_label_}}) {
    text->adjustSize();
    text->move(tab->x() + (tab->width() - text->width()) / 2,
               tab->y() + (tab->height() - text->height()) / 2);
    text->raise();
  }
}

void TFrmMain::DressSearchBar() {
  // 13. The bar is as high as the tabs; it sits at the top right of the content panel, level
  // with them.
  search_bar_->SetRowHeight(first_tab_button_->height());
  search_bar_->move(content_panel_->width() - 8 - search_bar_->width(), first_tab_button_->y());
  anchors_->Anchor(search_bar_, Qt::TopEdge | Qt::RightEdge);
}

// ---- Painting, resizing, moving ---------------------------------------------------------------

void TFrmMain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background_) {
    // Before the skin dressed the window (a start-up step failed): a plain surface.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    return;
  }
  background_->Paint(painter, size());
  transport_bar_->ProBar->setIsOnDragChanging(false);
  transport_bar_->VolBar->setIsOnDragChanging(true);
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RoundBottomCorners(this);
  transport_bar_->PlaceProBar();
  update();
}

void TFrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    caption_bar_->ShowMaximised(isMaximized());
    // Minimising hides the mini window and restoring shows it again (when it was opened) here
    // once the mini window exists.
  }
}

bool TFrmMain::IsWindowSurface(QPoint pos) const {
  QWidget* under = childAt(pos);
  return !under || under == caption_bar_ || under == account_plate_;
}

void TFrmMain::mousePressEvent(QMouseEvent* event) {
  // The window's own surface moves the window.
  if (IsWindowSurface(event->position().toPoint()))
    drag_->Start(event->button(), event->globalPosition().toPoint());
}

void TFrmMain::mouseMoveEvent(QMouseEvent* event) {
  drag_->Follow(event);
}

void TFrmMain::mouseReleaseEvent(QMouseEvent*) {
  drag_->Stop();
}

// ---- Files dropped on the window ------------------------------------------------------------

void TFrmMain::dragEnterEvent(QDragEnterEvent* event) {
  AcceptLocalFilesDrag(event);
}

void TFrmMain::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = TakeLocalFilesDrop(event);
  if (!files.empty())
    DropFiles(files);
}

void TFrmMain::DropFiles(const std::vector<std::string>& paths) {
  // 1. A name can land in both lists.
  std::vector<std::string> audio;
  std::vector<std::string> video;
  for (const std::string& path : paths) {
    // A song list file brings its songs, a CUE sheet its album's tracks.
    if (IsAudioFile(path) || IsListFile(path) || IsCueSheetFile(path))
      audio.push_back(path);
    if (IsVideoFile(path))
      video.push_back(path);
  }
  // 2.
  if (!audio.empty()) {
    if (hooks_.on_add_and_play)
      hooks_.on_add_and_play(audio);
    return;
  }
  // 3. Video files open the video view, join its list and the first plays.
  if (!video.empty() && ViewWindow(MainView::kVideo)) {
    MediaButtonClick(static_cast<int>(MainView::kVideo));
    if (hooks_.on_add_videos_and_play)
      hooks_.on_add_videos_and_play(video);
  }
}

void TFrmMain::SpacePlayPause() {
  session_.PlayPause();
  raise();
  activateWindow();
}

// ---- Views and tabs -------------------------------------------------------------------------

void TFrmMain::SetMusicWindow(QWidget* window, QWidget* service_panel) {
  music_window_ = window;
  music_service_panel_ = service_panel;
  if (window && window->parentWidget() != content_area_) {
    window->setParent(content_area_);
    window->hide();
  }
  if (view_ == MainView::kMusic && shown_once_)
    MediaButtonClick(static_cast<int>(MainView::kMusic));
}

void TFrmMain::ShowContentWindow() {
  QWidget* window = content_window_;
  if (!window)
    return;
  if (window->parentWidget() != content_area_)
    window->setParent(content_area_);
  window->setGeometry(content_area_->rect());
  anchors_->Anchor(window, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  window->show();
}

void TFrmMain::SetDownloadWindow(QWidget* window) {
  download_window_ = window;
}

void TFrmMain::SetVideoWindow(QWidget* window, QWidget* service_panel) {
  video_window_ = window;
  video_service_panel_ = service_panel;
}

void TFrmMain::SetPictureWindow(QWidget* window, QWidget* service_panel) {
  picture_window_ = window;
  picture_service_panel_ = service_panel;
}

QWidget* TFrmMain::ViewWindow(MainView view) {
  QPointer<QWidget>* place = nullptr;
  switch (view) {
    case MainView::kMusic:
      return nullptr;
    case MainView::kVideo:
      place = &video_window_;
      break;
    case MainView::kPicture:
      place = &picture_window_;
      break;
    case MainView::kDownload:
      place = &download_window_;
      break;
  }
  QPointer<QWidget>& window = *place;
  if (!window && hooks_.make_view_window)
    hooks_.make_view_window(view);
  return window;
}

QWidget* TFrmMain::CurrentServicePanel() const {
  if (!content_window_)
    return nullptr;
  if (content_window_ == music_window_)
    return music_service_panel_;
  if (content_window_ == video_window_)
    return video_service_panel_;
  if (content_window_ == picture_window_)
    return picture_service_panel_;
  return nullptr;
}

QPoint TFrmMain::DownloadHintPosition() const {
  return {media_column_->ImgDownload->x() + media_column_->ImgDownload->width() - 10,
          media_column_->y() + media_column_->ImgDownload->y() + 10};
}

void TFrmMain::SwitchContentWindow(QWidget* window) {
  // The window shown before leaves Panel1's front.
  if (content_window_ && content_window_ != window)
    content_window_->hide();
  content_window_ = window;
  ShowContentWindow();
  if (content_window_)
    content_window_->raise();
}

void TFrmMain::MediaButtonClick(int tag) {
  if (tag >= 1 && tag <= 3)
    ViewWindow(static_cast<MainView>(tag));
  if (tag == static_cast<int>(MainView::kDownload) && download_window_) {
    media_column_->MarkView(tag);
    view_ = MainView::kDownload;
    first_tab_label_->setText(QStringLiteral("我的下载"));
    second_tab_label_->hide();
    second_tab_button_->hide();
    transport_bar_->normal_window_button->hide();
    transport_bar_->mini_window_button->hide();
    search_bar_->hide();
    // Filling Panel1 runs the window's resize handler.
    SwitchContentWindow(download_window_);
    LabelTab1Click();
    return;
  }
  struct ViewRow {
    QWidget* window;
    QWidget* service_panel;
    const char* tab1;
    const char* tab2;
    bool mode_buttons;
    bool play_type;
  };
  const ViewRow rows[] = {
      {music_window_, music_service_panel_, "我的音乐", "Miravon排行音榜", true, true},
      {video_window_, video_service_panel_, "我的视频", "Miravon热门视频", false, false},
      {picture_window_, picture_service_panel_, "我的图片", "Miravon热点酷图", false, true},
  };
  if (tag < 0 || tag > 2)
    return;
  const ViewRow& row = rows[tag];
  // The video and picture views need their windows; the music view shows its tabs even before
  // the playlist window is set.
  if (tag != 0 && !row.window)
    return;
  // 1.
  media_column_->MarkView(tag);
  // 2. The content window with its service panel hidden.
  if (row.service_panel)
    row.service_panel->hide();
  view_ = static_cast<MainView>(tag);
  first_tab_label_->setText(QString::fromUtf8(row.tab1));
  second_tab_label_->setText(QString::fromUtf8(row.tab2));
  second_tab_label_->show();
  second_tab_button_->show();
  transport_bar_->normal_window_button->setVisible(row.mode_buttons);
  transport_bar_->mini_window_button->setVisible(row.mode_buttons);
  // The picture view leaves the play-mode button as it was.
  if (tag != 2)
    transport_bar_->ImgPlayType->setVisible(row.play_type);
  search_bar_->show();
  // 3. The content window shows, on its first tab: the second tab's page would bring the web
  // engine into the start-up, so it is loaded only when that tab is clicked.
  SwitchContentWindow(row.window);
  LabelTab1Click();
}

void TFrmMain::ImgSyncClick() {
  if (hooks_.open_sync_window)
    hooks_.open_sync_window();
}

void TFrmMain::VxImage1Click() {
  if (!hooks_.show_normal_window)
    return;
  // The face is shown while this window still stands where it is (its place is kept for the
  // way back).
  hooks_.show_normal_window();
  hide();
}

void TFrmMain::VxImage2Click() {
  if (!hooks_.show_mini_window)
    return;
  hooks_.show_mini_window();
  mini_on_restore_ = true;
  hide();
}

void TFrmMain::LabelTab1Click() {
  tab_index_ = 0;
  SetTabLook(0);
  if (content_window_) {
    ShowContentWindow();
    if (QWidget* panel = CurrentServicePanel())
      panel->hide();
  }
}

QUrl TFrmMain::SecondTabPage() const {
  if (!CurrentServicePanel())
    return {};
  const char* path = content_window_ == video_window_     ? "/mv/index.jsp"
                     : content_window_ == picture_window_ ? "/news/photo.jsp?type=2"
                                                          : "/index.jsp";
  return QUrl(QString::fromStdString(ServiceUrl(AppSettings().ServiceHost, path)));
}

void TFrmMain::LabelTab2Click() {
  tab_index_ = 1;
  SetTabLook(1);
  // 1.
  if (!content_window_)
    return;
  // 2.
  const QUrl page = SecondTabPage();
  if (page.isEmpty())
    return;
  // 3.
  QWidget* panel = CurrentServicePanel();
  panel->show();
  panel->raise();
  if (frm_web_ && frm_web_->isVisible())
    frm_web_->hide();
  // 4. Loaded once in the panel's life; later clicks only show it.
  ServicePanelPage::For(panel).ShowOnce(page);
}

// ---- Search bar -----------------------------------------------------------------------------

QPoint TFrmMain::SearchTypeMenuPosition() const {
  return search_bar_->TypeMenuPosition();
}

const std::string& TFrmMain::search_type() const {
  return search_bar_->search_type();
}

void TFrmMain::ImgSearchTypeClick() {
  search_bar_->OpenTypeMenu();
}

void TFrmMain::SearchTypeChosen(QAction* item) {
  search_bar_->ChooseType(item);
}

void TFrmMain::ImgMusicSchClick() {
  // 1. The tabs as for the second tab, TabIndex unchanged.
  SetTabLook(1);
  const std::string keyword = search_bar_->query_edit->text().toStdString();
  const std::string type = search_bar_->search_type();
  if (hooks_.search)
    hooks_.search(keyword, type);
  // 2.
  if (!content_window_ || SecondTabPage().isEmpty())
    return;
  // 3.
  QWidget* panel = CurrentServicePanel();
  panel->show();
  panel->raise();
  if (!frm_web_)
    frm_web_ = new TFrmWeb(panel);
  frm_web_->PlaceIn(panel);
  anchors_->Anchor(frm_web_, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  // 4-5. The keyword percent-encoded as UTF-8.
  frm_web_->Navigate(QUrl(QString::fromStdString(ServiceUrl(
      AppSettings().ServiceHost, "/servlet/Search?kw=" + UrlEncode(keyword) + "&type=" + type))));
}

// ---- Caption --------------------------------------------------------------------------------

void TFrmMain::ImgMaxClick() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
  caption_bar_->ImgMax->setImageStyle(isMaximized() ? 1 : 0);
}

void TFrmMain::ImgMinClick() {
  showMinimized();
}

void TFrmMain::ImgMenuClick() {
  caption_bar_->OpenSkinMenu();
}

void TFrmMain::RebuildSkinMenu() {
  caption_bar_->RebuildSkinMenu();
}

// ---- Banner ---------------------------------------------------------------------------------

void TFrmMain::Timer2Tick() {
  banner_->Timer2Tick();
}

void TFrmMain::ShowBannerPage() {
  banner_->ShowBannerPage();
}

bool TFrmMain::banner_local() const {
  return banner_->local();
}

// ---- Playback -------------------------------------------------------------------------------

TImgLrcRead* TFrmMain::lyric_reader() {
  auto* display = dynamic_cast<ImgLyricDisplay*>(session_.lyrics());
  return display ? &display->reader() : nullptr;
}

bool TFrmMain::HasFlash(int version) const {
  return parts_.has_flash_player && parts_.has_flash_player(version);
}

}  // namespace miravon
