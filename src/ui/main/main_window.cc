#include "ui/main/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBrowser>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/app/log.h"
#include "core/app/run_state.h"
#include "core/app/settings.h"
#include "core/app/utilities.h"
#include "core/library/play_queue.h"
#include "core/playback/player_session.h"
#include "core/skin/skin_loader.h"
#include "core/text/strings.h"
#include "ui/common/window_shape.h"
#include "ui/controls/bg_bmp.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/controls/vx_panel.h"
#include "ui/lyrics/img_lrc_read.h"
#include "ui/lyrics/lyric_display_provider.h"
#include "ui/main/click_label.h"
#include "ui/main/edge_anchors.h"
#include "ui/main/media_column.h"
#include "ui/main/search_bar.h"
#include "ui/main/transport_bar.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr char kNoFlashPlayer[] = "需要安装安装Flash9或者更高版本Flash插件才能正常运行程序！";

// Layout the skin does not give: the caption strip, the places of the account texts and links
// on the user plate, the bottom panels' widths, the search field.
constexpr int kCaptionHeight = 34;
constexpr int kAccountTextLeft = 96;  // from the plate's left edge
constexpr int kCommunityLeft = 258;   // the community links' column
constexpr int kServiceLeft = 490;     // the information links' column
constexpr int kCommunityLinkWidth = 76;
constexpr int kServiceLinkWidth = 90;
constexpr int kLinkHeight = 20;
constexpr int kTabLeft = 8;
constexpr int kTabTop = 8;

void SetTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  widget->setPalette(palette);
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

TVxImage* NewButton(QWidget* parent, const char* hint = nullptr) {
  auto* button = new TVxImage(parent);
  button->setAutoSize(true);
  button->resize(0, 0);
  if (hint)
    button->setToolTip(QString::fromUtf8(hint));
  return button;
}

TClickLabel* NewLabel(QWidget* parent, const char* text) {
  auto* label = new TClickLabel(parent);
  label->setText(QString::fromUtf8(text));
  label->adjustSize();
  return label;
}

// Black or white, whichever reads better on the colour.
QColor ReadableOn(const QColor& background) {
  const double luminance =
      0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
  return luminance > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

// The window's menus in the skin's colours.
void DressMenu(QMenu* menu, const SkinValues& s) {
  QPalette p = menu->palette();
  const QColor panel = ToQColor(s.mp.Color);
  const QColor text = ToQColor(s.Colors.LabelColor);
  const QColor sel = ToQColor(s.Colors.SelColor);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, panel);
    p.setColor(group, QPalette::Base, ToQColor(s.mp.PanelColor));
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::Button, panel);
    p.setColor(group, QPalette::Highlight, sel);
    p.setColor(group, QPalette::HighlightedText, ReadableOn(sel));
  }
  menu->setPalette(p);
  menu->setFont(SongFont(12));
}

// Vertically centred in a bar of the given height.
int Middle(int bar_height, int height) {
  return (bar_height - height) / 2;
}

// The local files a drag carries.
std::vector<std::string> LocalFiles(const QMimeData* mime) {
  std::vector<std::string> files;
  if (!mime || !mime->hasUrls())
    return files;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile())
      files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

}  // namespace

// The application-wide filter: it sees every event of the program before its receiver does.
class TFrmMain::AppFilter : public QObject {
 public:
  explicit AppFilter(TFrmMain& window) : window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    return window_.FilterApplicationEvent(watched, event) || QObject::eventFilter(watched, event);
  }

 private:
  TFrmMain& window_;
};

TFrmMain::TFrmMain(std::string command_line_file, MainWindowParts parts, QWidget* parent)
    : QWidget(parent),
      command_line_file_(std::move(command_line_file)),
      parts_(std::move(parts)),
      session_(parts_.session ? *parts_.session
                              : throw std::invalid_argument("the main window needs a player")) {
  // The controls exist before the creation handler runs, as a form's components do; the
  // handler only dresses them, so a failing start-up step leaves a window that still works.
  BuildControls();
  ConnectControls();
  connect(&timer2_, &QTimer::timeout, this, &TFrmMain::Timer2Tick);
  FormCreate();
}

TFrmMain::~TFrmMain() {
  if (app_filter_ && qApp)
    qApp->removeEventFilter(app_filter_.get());
  // The playlist window is its owner's: hand it back rather than delete it with Panel1.
  if (music_window_ && ui_.Panel1->isAncestorOf(music_window_))
    music_window_->setParent(nullptr);
  FormDestroy();
}

// ---- Creation -------------------------------------------------------------------------------

void TFrmMain::BuildControls() {
  anchors_ = new EdgeAnchors(this);
  setFont(SongFont(12));

  // Caption area. Label1 lies under the other caption controls.
  ui_.Label1 = new TClickLabel(this);
  ui_.Label1->setGeometry(0, 0, kDesignWidth, kCaptionHeight);
  ui_.Image1 = NewButton(this);
  ui_.lbVersion = NewLabel(this, "版本：");
  ui_.ImgMenu = NewButton(this, "更换皮肤");
  ui_.ImgXCh = NewButton(this);
  ui_.ImgXCh->hide();
  ui_.ImgMin = NewButton(this, "最小化");
  ui_.ImgMax = NewButton(this, "最大化");
  ui_.ImgClose = NewButton(this, "关闭");

  // Account area.
  ui_.Image6 = new TVxImage(this);
  ui_.LbNick = NewLabel(this, "昵称：");
  ui_.LbSort = NewLabel(this, "星点：");
  ui_.Label11 = NewLabel(this, "我的Miravon星空间");
  ui_.Label2 = NewLabel(this, "Miravon星球情报站");
  for (TClickLabel* title : {ui_.Label11, ui_.Label2}) {
    QFont bold = font();
    bold.setBold(true);
    title->setFont(bold);
    title->adjustSize();
  }
  ui_.Label3 = NewLabel(this, "登录");
  ui_.Label4 = NewLabel(this, "我要注册");
  for (TClickLabel* link : {ui_.Label3, ui_.Label4})
    link->setCursor(Qt::PointingHandCursor);
  const char* service_links[] = {"娱乐情报", "明星星空间", "专辑情报",
                                 "音乐星座", "点歌快递",   "演出信息"};
  const char* community_links[] = {"心情日记", "留言板", "相册", "好友列表", "视频", "我要充值"};
  for (int i = 1; i <= 12; ++i) {
    auto* link = new TVxImgLabel(this);
    link->setCaption(QString::fromUtf8(i <= 6 ? service_links[i - 1] : community_links[i - 7]));
    link->setProperty("Tag", i <= 6 ? i : i - 6);
    link->setCursor(Qt::PointingHandCursor);
    ui_.VxImgLabel[i] = link;
  }
  ui_.Panel2 = new QWidget(this);
  ui_.Panel2->setContextMenuPolicy(Qt::CustomContextMenu);
  ui_.WebBrowser1 = new QTextBrowser(ui_.Panel2);
  ui_.WebBrowser1->setFrameShape(QFrame::NoFrame);
  ui_.WebBrowser1->setOpenLinks(false);
  ui_.WebBrowser1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui_.WebBrowser1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui_.WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);  // the panel's menu shows instead
  ui_.WebBrowser1->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
  ui_.WebBrowser1->setFocusPolicy(Qt::NoFocus);
  ui_.WebBrowser1->document()->setDocumentMargin(0);
  ui_.pmFlash = new QMenu(this);
  ui_.pmFlash->addAction(QStringLiteral("刷新"), this, [this] {
    // "刷新": the banner page when the service is reachable, else the local page.
    if (AppRunState().Net.load() == NetState::kReachable) {
      // The service's banner page is loaded here once the service pages exist.
      return;
    }
    ShowBannerPage();
  });

  // Content panel.
  ui_.VxPanel1 = new TVxPanel(this);
  ui_.ImgTab1 = NewButton(ui_.VxPanel1);
  ui_.ImgTab2 = NewButton(ui_.VxPanel1);
  ui_.LabelTab1 = NewLabel(ui_.VxPanel1, "我的音乐");
  ui_.LabelTab2 = NewLabel(ui_.VxPanel1, "Miravon排行音榜");
  ui_.Panel1 = new QWidget(ui_.VxPanel1);
  ui_.Panel1->setAutoFillBackground(true);
  search_bar_ = new TSearchBar(ui_.VxPanel1);
  ui_.PanSearch = search_bar_;
  ui_.Image2 = search_bar_->Image2;
  ui_.Edit1 = search_bar_->Edit1;
  ui_.ImgSearchType = search_bar_->ImgSearchType;
  ui_.Label5 = search_bar_->Label5;
  ui_.ImgMusicSch = search_bar_->ImgMusicSch;
  ui_.PopupMenu1 = search_bar_->PopupMenu1;
  ui_.N1 = search_bar_->N1;
  ui_.N3 = search_bar_->N3;
  ui_.N4 = search_bar_->N4;

  // Media column.
  media_column_ = new TMediaColumn(this);
  ui_.PanMusic = media_column_;
  ui_.ImgMusic = media_column_->ImgMusic;
  ui_.ImgVideo = media_column_->ImgVideo;
  ui_.ImgPic = media_column_->ImgPic;
  ui_.ImgDownload = media_column_->ImgDownload;
  ui_.ImgSync = media_column_->ImgSync;

  // Bottom bar.
  transport_bar_ = new TTransportBar(*this, *anchors_, session_);
  TTransportBar& bar = *transport_bar_;
  ui_.ProBar = bar.ProBar;
  ui_.BKPanel1 = bar.BKPanel1;
  ui_.LbMusic = bar.LbMusic;
  ui_.lbTime = bar.lbTime;
  ui_.BKPanel2 = bar.BKPanel2;
  ui_.ImgPre = bar.ImgPre;
  ui_.ImgPlay = bar.ImgPlay;
  ui_.ImgPause = bar.ImgPause;
  ui_.ImgNext = bar.ImgNext;
  ui_.BKPanel3 = bar.BKPanel3;
  ui_.ImgPlayStop = bar.ImgPlayStop;
  ui_.ImgPlayType = bar.ImgPlayType;
  ui_.BKPanel4 = bar.BKPanel4;
  ui_.ImgVoice = bar.ImgVoice;
  ui_.VolBar = bar.VolBar;
  ui_.VxImage1 = bar.VxImage1;
  ui_.VxImage2 = bar.VxImage2;

  ui_.pmSkin = new QMenu(this);
  skin_group_ = new QActionGroup(this);
  skin_group_->setExclusive(true);

  // The banner's timer (the position follow-up and the progress enabling are the session's).
  timer2_.setInterval(1000);
}

void TFrmMain::ConnectControls() {
  // Moving the window by its caption, logo and version text.
  for (TClickLabel* l : {ui_.Label1, ui_.lbVersion}) {
    connect(l, &TClickLabel::pressed, this, [this](QMouseEvent* e) {
      StartWindowDrag(e->button(), e->globalPosition().toPoint());
    });
    l->installEventFilter(this);
  }
  connect(ui_.Label1, &TClickLabel::doubleClicked, this, &TFrmMain::ImgMaxClick);
  connect(ui_.Image1, &TVxImage::pressed, this, [this](Qt::MouseButton button, QPoint at) {
    StartWindowDrag(button, ui_.Image1->mapToGlobal(at));
  });
  ui_.Image1->installEventFilter(this);

  connect(ui_.ImgMin, &TVxImage::clicked, this, &TFrmMain::ImgMinClick);
  connect(ui_.ImgMax, &TVxImage::clicked, this, &TFrmMain::ImgMaxClick);
  connect(ui_.ImgClose, &TVxImage::clicked, this, &TFrmMain::ImgCloseClick);
  connect(ui_.ImgMenu, &TVxImage::clicked, this, &TFrmMain::ImgMenuClick);

  // Account area: the links underline under the mouse; what their clicks open, and the login
  // and registration, come with the service client.
  for (int i = 1; i <= 12; ++i) {
    TVxImgLabel* link = ui_.VxImgLabel[i];
    connect(link, &TVxImgLabel::mouseEntered, link, [link] { link->setIsUnderLine(true); });
    connect(link, &TVxImgLabel::mouseLeft, link, [link] { link->setIsUnderLine(false); });
    // The service pages open here (labels 1 to 6 by Tag) once the service client exists; the
    // community pages (labels 7 to 12) likewise, for a signed-in user.
  }
  // Label3 ("登录") opens the login window and Label4 ("我要注册") the registration page here
  // once the account session and the service pages exist.
  connect(ui_.Panel2, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ui_.pmFlash->popup(ui_.Panel2->mapToGlobal(at)); });
  connect(ui_.WebBrowser1, &QTextBrowser::anchorClicked, this, [](const QUrl&) {
    // The banner's links go to the command-link handler here once the service pages exist.
  });

  // Content panel.
  connect(ui_.ImgTab1, &TVxImage::clicked, this, &TFrmMain::LabelTab1Click);
  connect(ui_.LabelTab1, &TClickLabel::clicked, this, &TFrmMain::LabelTab1Click);
  connect(ui_.ImgTab2, &TVxImage::clicked, this, &TFrmMain::LabelTab2Click);
  connect(ui_.LabelTab2, &TClickLabel::clicked, this, &TFrmMain::LabelTab2Click);
  connect(search_bar_, &TSearchBar::searchRequested, this, &TFrmMain::ImgMusicSchClick);

  // Media column.
  connect(media_column_, &TMediaColumn::viewClicked, this, &TFrmMain::MediaButtonClick);
  connect(media_column_, &TMediaColumn::syncClicked, this, &TFrmMain::ImgSyncClick);

  // A skin switch re-dresses the window, its background's top strip and the bottom panels.
  connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, this, [this] {
    DressWindow();
    if (background_) {
      background_->ReloadTop();
      background_->Build();
    }
    update();
    for (TBKPanel* p : {ui_.BKPanel1, ui_.BKPanel2, ui_.BKPanel3, ui_.BKPanel4})
      p->update();
  });
}

void TFrmMain::FormCreate() {
  // 1. Borderless: the skin draws the whole window, caption included.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Miravon"));
  // 2.
  AppRunState().StartTick = TickCount();
  // 3. Files may be dropped on the window and on every control inside it (step 5).
  setAcceptDrops(true);
  setMouseTracking(true);
  // 4. The hidden download-page window is created here once the service client exists.
  // 5. The application-wide filter: Space anywhere in the window, file drops on any control,
  // right clicks on the banner.
  app_filter_ = std::make_unique<AppFilter>(*this);
  qApp->installEventFilter(app_filter_.get());
  // 6-7. The worker thread that waits for service pages and the request queue with its lock
  // are created here once the service client exists.
  // 8. The internet echo test runs here once the service client exists; it sets the net state.
  AppRunState().Net = NetState::kUnknown;
  // 9.
  WaitMs(100);
  // The banner keeps itself up to date from the start.
  timer2_.start();
}

void TFrmMain::DressAtStart() {
  background_ = std::make_unique<TBGBmp>(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
  SetTextColor(this, ToQColor(CurrentSkin().Colors.LabelColor));
  RoundBottomCorners(this);
  DressWindow();
}

void TFrmMain::ResetView() {
  view_index_ = 0;
  content_window_ = nullptr;
  ui_.LbMusic->clear();
  ui_.lbTime->clear();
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
  // 1. The request-queue pump starts here once the service client exists.
  // 2.
  window_mode_ = 0;
  // 3. The music view.
  MediaButtonClick(0);
  // 4. The lyric bitmap takes the size of the playlist window's lyric box.
  if (hooks_.fit_lyric_bitmap)
    hooks_.fit_lyric_bitmap();
  // 5. A file named on the command line plays. A video name opens the video view in video mode
  // here once the video window exists; until then it is not played.
  if (!TrimBlanks(command_line_file_).empty() && !IsVideoFile(command_line_file_)) {
    // The playlist window queued the file with its title and the lyric file found beside it;
    // take both, so a song opened from the file manager shows its lyrics.
    if (const TSongRecord* record = session_.NowPlaying().Find(command_line_file_)) {
      session_.PlayFile(command_line_file_,
                        record->MusicName.str().empty() ? FileTitle(record->FileName.str())
                                                        : record->MusicName.str(),
                        record->LrcFile.str());
    } else {
      session_.PlayFile(command_line_file_);
    }
  }
  // 6. The install report timer starts here once the install identity exists.
  // 7.
  if (!HasFlash(9)) {
    ShowInfo(kNoFlashPlayer);
  }
  // 8.
  if (TImgLrcRead* reader = lyric_reader())
    reader->SetMode(TImgLrcRead::kPlainMode);
  emit firstShown();
}

// ---- Shut-down ------------------------------------------------------------------------------

bool TFrmMain::FormCloseQuery() {
  // The question about unfinished downloads is asked here once the download window exists.
  return true;
}

void TFrmMain::FormClose() {
  timer2_.stop();
  // Timer3 to Timer6 stop here, and the run-time report is sent when the net is reachable,
  // once they exist.
}

void TFrmMain::FormDestroy() {
  try {
    timer2_.stop();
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

void TFrmMain::DressWindow() {
  const SkinValues& s = CurrentSkin();
  const int w = width();
  const int h = height();
  const QColor label = ToQColor(s.Colors.LabelColor);
  const QColor sel = ToQColor(s.Colors.SelColor);

  // 1.
  SetTextColor(this, label);
  SetTextColor(ui_.Label11, sel);
  SetTextColor(ui_.Label2, sel);

  // 2. The content panel; its size is given against a 1024 x 768 reference.
  ui_.VxPanel1->setGeometry(s.MP.Left, s.MP.top, w + s.MP.width - 1024, h + s.MP.height - 768);
  anchors_->Anchor(ui_.VxPanel1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  ui_.VxPanel1->setColor(ToQColor(s.mp.Color));
  ui_.VxPanel1->setBorderColor(ToQColor(s.mp.MPBorderColor));
  {
    QPalette p = ui_.Panel1->palette();
    p.setColor(QPalette::Window, ToQColor(s.mp.PanelColor));
    ui_.Panel1->setPalette(p);
  }

  // 3. The media column dresses itself; it stands beside the content panel, as high.
  media_column_->Dress();
  ui_.PanMusic->setGeometry(s.ImgMusicBt.Left, ui_.VxPanel1->y(), ui_.PanMusic->width(),
                            ui_.VxPanel1->height());
  anchors_->Anchor(ui_.PanMusic, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);

  // 4.
  DressTabs();

  // 5. The host of the content window, below the tabs.
  const int panel_top = ui_.ImgTab1->y() + ui_.ImgTab1->height();
  ui_.Panel1->setGeometry(kTabLeft, panel_top, ui_.VxPanel1->width() - 16,
                          ui_.VxPanel1->height() - panel_top - 8);
  anchors_->Anchor(ui_.Panel1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  if (content_window_ && ui_.Panel1->isAncestorOf(content_window_))
    content_window_->setGeometry(ui_.Panel1->rect());

  // 6. The logo.
  if (SkinImageExists(s.ImgCation.ImgCation)) {
    ui_.Image1->loadTriple(s.ImgCation.ImgCation, s.ImgCation.ImgCation, s.ImgCation.ImgCation);
    ui_.Image1->move(s.ImgCation.Left, s.ImgCation.Top);
  }

  // 7-12. The bottom bar, the progress bar, the transport, the sound switch, the play mode,
  // the bars' pictures (and step 17's buttons to the normal and the mini window).
  transport_bar_->Dress();

  // 13. The search bar.
  DressSearchBar();

  // 14. The banner and the user's face.
  ui_.Panel2->setGeometry(s.FlashCtrl.Left, s.FlashCtrl.Top, s.FlashCtrl.Width, s.FlashCtrl.Height);
  ui_.WebBrowser1->setGeometry(ui_.Panel2->rect());
  {
    // The banner with round corners, like the plate it lies on.
    QPainterPath round;
    round.addRoundedRect(QRectF(ui_.Panel2->rect()), 6, 6);
    ui_.Panel2->setMask(QRegion(round.toFillPolygon().toPolygon()));
  }
  ui_.Image6->setGeometry(s.ImgUserInfoDefault.Left, s.ImgUserInfoDefault.Top,
                          s.ImgUserInfoDefault.width, s.ImgUserInfoDefault.height);
  ui_.Image6->loadTriple(s.ImgUserInfoDefault.ImgUserInfoDefault,
                         s.ImgUserInfoDefault.ImgUserInfoDefault,
                         s.ImgUserInfoDefault.ImgUserInfoDefault);

  // 15. The caption buttons; a Left below 1 counts from the right edge. The skin-menu button
  // takes its place the same way from the shipped skins' [ImgMenuBt].
  if (SkinImageExists(s.ImgXchBt.ImgXchBt)) {
    ui_.ImgXCh->loadTriple(s.ImgXchBt.ImgXchBt, s.ImgXchBt.ImgXchBt, s.ImgXchBt.ImgXchBt);
    ui_.ImgXCh->move(CaptionButtonLeft(s.ImgXchBt.Left, w), s.ImgXchBt.Top);
  }
  ui_.ImgMenu->loadTriple(s.ImgMenuBt.ImgMenuBt1, s.ImgMenuBt.ImgMenuBt2, s.ImgMenuBt.ImgMenuBt3);
  ui_.ImgMenu->move(CaptionButtonLeft(s.ImgMenuBt.Left, w), s.ImgMenuBt.Top);
  ui_.ImgMin->loadTriple(s.ImgMinBt.ImgMinBt1, s.ImgMinBt.ImgMinBt2, s.ImgMinBt.ImgMinBt3);
  ui_.ImgMin->move(CaptionButtonLeft(s.ImgMinBt.Left, w), s.ImgMinBt.Top);
  ui_.ImgMax->loadTriple(s.ImgMaxBt.ImgMaxBt1, s.ImgMaxBt.ImgMaxBt2, s.ImgMaxBt.ImgMaxBt3);
  ui_.ImgMax->move(CaptionButtonLeft(s.ImgMaxBt.Left, w), s.ImgMaxBt.Top);
  ui_.ImgClose->loadTriple(s.ImgCloseBt.ImgCloseBt1, s.ImgCloseBt.ImgCloseBt2,
                           s.ImgCloseBt.ImgCloseBt3);
  ui_.ImgClose->move(CaptionButtonLeft(s.ImgCloseBt.Left, w), s.ImgCloseBt.Top);
  for (TVxImage* b : {ui_.ImgXCh, ui_.ImgMenu, ui_.ImgMin, ui_.ImgMax, ui_.ImgClose})
    anchors_->Anchor(b, Qt::TopEdge | Qt::RightEdge);
  ui_.Label1->setGeometry(0, 0, w, kCaptionHeight);
  ui_.Label1->lower();
  anchors_->Anchor(ui_.Label1, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

  // 16. The links and the account texts.
  DressAccountArea();

  // 17. The buttons to the normal and the mini window: the transport bar's (steps 7-12).

  // 18. The search type's caption over its button: the search bar's (step 13).

  // 19. The version after the logo.
  ui_.lbVersion->setText(QStringLiteral("版本：") + Q(AppVersion()));
  ui_.lbVersion->adjustSize();
  ui_.lbVersion->move(ui_.Image1->x() + ui_.Image1->width() + 10,
                      ui_.Image1->y() + Middle(ui_.Image1->height(), ui_.lbVersion->height()));

  // 20. The bars' fills show the selection colour whatever their pictures were.
  ui_.VolBar->PaintFill(sel);
  ui_.ProBar->PaintFill(sel);

  for (QMenu* menu : {ui_.pmSkin, ui_.PopupMenu1, ui_.pmFlash})
    DressMenu(menu, s);

  update();
}

void TFrmMain::DressTabs() {
  const SkinValues& s = CurrentSkin();
  for (TVxImage* tab : {ui_.ImgTab1, ui_.ImgTab2})
    tab->loadTriple(s.Tab.Normal, s.Tab.selected, s.Tab.Normal);
  ui_.ImgTab1->move(kTabLeft, kTabTop);
  ui_.ImgTab2->move(ui_.ImgTab1->x() + ui_.ImgTab1->width() + 2, ui_.ImgTab1->y());
  SetTabLook(tab_index_);
}

void TFrmMain::SetTabLook(int selected) {
  const SkinValues& s = CurrentSkin();
  const QColor sel = ToQColor(s.Colors.SelColor);
  const QColor normal = ToQColor(s.mp.LabelColor);
  ui_.ImgTab1->setImageStyle(selected == 0 ? 1 : 0);
  ui_.ImgTab2->setImageStyle(selected == 1 ? 1 : 0);
  SetTextColor(ui_.LabelTab1, selected == 0 ? sel : normal);
  SetTextColor(ui_.LabelTab2, selected == 1 ? sel : normal);
  // Each label centred on its tab.
  for (auto [tab, text] :
       {std::pair{ui_.ImgTab1, ui_.LabelTab1}, std::pair{ui_.ImgTab2, ui_.LabelTab2}}) {
    text->adjustSize();
    text->move(tab->x() + (tab->width() - text->width()) / 2,
               tab->y() + (tab->height() - text->height()) / 2);
    text->raise();
  }
}

void TFrmMain::DressAccountArea() {
  const SkinValues& s = CurrentSkin();
  const QColor label = ToQColor(s.Colors.LabelColor);
  const QColor sel = ToQColor(s.Colors.SelColor);
  const int left = s.ImgUserInfo.Left;
  const int top = s.ImgUserInfo.Top;

  for (TClickLabel* l : {ui_.LbNick, ui_.LbSort, ui_.lbVersion})
    SetTextColor(l, label);
  // The actions of the account area are links: they take the selection colour.
  for (TClickLabel* l : {ui_.Label3, ui_.Label4})
    SetTextColor(l, sel);
  ui_.LbNick->move(left + kAccountTextLeft, top + 12);
  ui_.LbSort->move(left + kAccountTextLeft, top + 36);
  ui_.Label3->move(left + kAccountTextLeft, top + 60);
  ui_.Label4->move(ui_.Label3->x() + ui_.Label3->width() + 12, top + 60);
  ui_.Label11->move(left + kCommunityLeft + 4, top + 9);
  ui_.Label2->move(left + kServiceLeft + 4, top + 9);

  const std::string* community_marks[] = {&s.TP.diary,   &s.TP.MusicBox, &s.TP.Photo,
                                          &s.TP.friends, &s.TP.Video,    &s.TP.repay};
  for (int i = 1; i <= 12; ++i) {
    TVxImgLabel* link = ui_.VxImgLabel[i];
    link->setFontColor(label);
    QPixmap mark;
    if (i <= 6) {
      if (LoadSkinPicture(s.StarSpaceIco.Icon, mark))
        link->setActiveBmp(mark);
      if (LoadSkinPicture(s.StarSpaceIco.Icon1, mark))
        link->setDisActiveBMp(mark);
      const int n = i - 1;
      link->setGeometry(left + kServiceLeft + (n % 3) * kServiceLinkWidth, top + 34 + (n / 3) * 24,
                        kServiceLinkWidth, kLinkHeight);
    } else {
      if (LoadSkinPicture(*community_marks[i - 7], mark))
        link->setActiveBmp(mark);
      const int n = i - 7;
      link->setGeometry(left + kCommunityLeft + (n % 3) * kCommunityLinkWidth,
                        top + 34 + (n / 3) * 24, kCommunityLinkWidth, kLinkHeight);
    }
  }
}

void TFrmMain::DressSearchBar() {
  // 13. The bar dresses itself as high as the tabs; it sits at the top right of the content
  // panel, level with them.
  search_bar_->Dress(ui_.ImgTab1->height());
  ui_.PanSearch->move(ui_.VxPanel1->width() - 8 - ui_.PanSearch->width(), ui_.ImgTab1->y());
  anchors_->Anchor(ui_.PanSearch, Qt::TopEdge | Qt::RightEdge);
}

// ---- Painting, resizing, moving ---------------------------------------------------------------

void TFrmMain::PaintBackground(QImage& target) {
  const SkinValues& s = CurrentSkin();
  QPainter p(&target);
  // 2. The user plate.
  QPixmap plate;
  LoadSkinPicture(s.ImgUserInfo.ImgUserInfo, plate);
  if (!plate.isNull())
    p.drawPixmap(s.ImgUserInfo.Left, s.ImgUserInfo.Top, plate);
  const int start = s.ImgUserInfo.Left + plate.width();
  int limit = width() - 15;
  // 3. Its right end.
  QPixmap right;
  if (LoadSkinPicture(s.TP.TP_Right, right)) {
    p.drawPixmap(width() - right.width() - 15, s.ImgUserInfo.Top, right);
    limit -= right.width();
  }
  // 4. Its middle, tiled; a last piece that would pass the limit ends at the limit.
  QPixmap middle;
  if (LoadSkinPicture(s.TP.TP_Middle, middle) && middle.width() > 0) {
    for (int x = start; x < limit; x += middle.width()) {
      p.drawPixmap(x + middle.width() > limit ? limit - middle.width() : x, s.ImgUserInfo.Top,
                   middle);
    }
  }
}

void TFrmMain::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background_) {
    // Before the skin dressed the window (a start-up step failed): a plain surface.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    return;
  }
  // 1. The background at the window's size, rebuilt on every paint.
  background_->SetWidth(width());
  background_->SetHeight(height());
  background_->Build();
  PaintBackground(background_->bitmap());
  // 5.
  painter.drawImage(0, 0, background_->bitmap());
  ui_.ProBar->setIsOnDragChanging(false);
  ui_.VolBar->setIsOnDragChanging(true);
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
    ui_.ImgMax->setImageStyle(isMaximized() ? 1 : 0);
    // Minimising hides the mini window and restoring shows it again (when it was opened) here
    // once the mini window exists.
  }
}

void TFrmMain::StartWindowDrag(Qt::MouseButton button, QPoint global_pos) {
  if (button != Qt::LeftButton || isMaximized())
    return;
  // The move starts once the mouse has really moved, so a double-click stays a double-click.
  drag_pending_ = true;
  manual_drag_ = false;
  drag_start_ = global_pos;
  drag_offset_ = global_pos - frameGeometry().topLeft();
}

void TFrmMain::FollowWindowDrag(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) {
    drag_pending_ = manual_drag_ = false;
    return;
  }
  const QPoint at = event->globalPosition().toPoint();
  if (drag_pending_ && (at - drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
    drag_pending_ = false;
    // The desktop moves the window itself where it can (as the caption's move command does);
    // elsewhere the window follows the mouse.
    if (QWindow* handle = windowHandle(); handle && handle->startSystemMove())
      return;
    manual_drag_ = true;
  }
  if (manual_drag_)
    move(at - drag_offset_);
}

void TFrmMain::mousePressEvent(QMouseEvent* event) {
  // The window's own surface (no control under the mouse) moves the window.
  if (!childAt(event->position().toPoint()))
    StartWindowDrag(event->button(), event->globalPosition().toPoint());
}

void TFrmMain::mouseMoveEvent(QMouseEvent* event) {
  FollowWindowDrag(event);
}

void TFrmMain::mouseReleaseEvent(QMouseEvent*) {
  drag_pending_ = manual_drag_ = false;
}

// ---- Events of the controls and of the whole application ---------------------------------------

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  // The caption, the logo and the version text move the window.
  if (event->type() == QEvent::MouseMove) {
    FollowWindowDrag(static_cast<QMouseEvent*>(event));
  } else if (event->type() == QEvent::MouseButtonRelease) {
    drag_pending_ = manual_drag_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

bool TFrmMain::InsideWindow(QObject* object) const {
  auto* widget = qobject_cast<QWidget*>(object);
  return widget && (widget == this || isAncestorOf(widget));
}

bool TFrmMain::FilterApplicationEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Space ||
          (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
          !InsideWindow(watched)) {
        return false;
      }
      // The window sees Space before its controls, the search box included. A held key does
      // not toggle again and again.
      if (!key->isAutoRepeat())
        SpacePlayPause();
      // In a text field the blank is typed as well; elsewhere the key is spent here.
      auto* edit = qobject_cast<QLineEdit*>(watched);
      return !(edit && !edit->isReadOnly());
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!InsideWindow(watched) || LocalFiles(drag->mimeData()).empty())
        return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!InsideWindow(watched))
        return false;
      std::vector<std::string> files = LocalFiles(drop->mimeData());
      if (files.empty())
        return false;
      drop->acceptProposedAction();
      DropFiles(files);
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      // The banner shows no menu of its own.
      auto* mouse = static_cast<QMouseEvent*>(event);
      auto* widget = qobject_cast<QWidget*>(watched);
      return mouse->button() == Qt::RightButton && widget &&
             (widget == ui_.WebBrowser1 || ui_.WebBrowser1->isAncestorOf(widget));
    }
    default:
      return false;
  }
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).empty())
    event->acceptProposedAction();
}

void TFrmMain::dropEvent(QDropEvent* event) {
  const std::vector<std::string> files = LocalFiles(event->mimeData());
  if (files.empty())
    return;
  event->acceptProposedAction();
  DropFiles(files);
}

void TFrmMain::DropFiles(const std::vector<std::string>& paths) {
  // 1. A name can land in both lists.
  std::vector<std::string> audio;
  std::vector<std::string> video;
  for (const std::string& path : paths) {
    if (IsAudioFile(path))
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
  // 3. Video files open the video view, join its list and the first plays, here once the video
  // window exists.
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
  if (window && window->parentWidget() != ui_.Panel1) {
    window->setParent(ui_.Panel1);
    window->hide();
  }
  if (view_index_ == 0 && shown_once_)
    MediaButtonClick(0);
}

void TFrmMain::ShowContentWindow() {
  QWidget* window = content_window_;
  if (!window)
    return;
  if (window->parentWidget() != ui_.Panel1)
    window->setParent(ui_.Panel1);
  window->setGeometry(ui_.Panel1->rect());
  anchors_->Anchor(window, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  window->show();
}

void TFrmMain::MediaButtonClick(int tag) {
  if (tag != 0) {
    // The video (1), picture (2) and download (3) views open their content windows here once
    // those windows exist.
    return;
  }
  // 1.
  media_column_->MarkView(tag);
  // 2. The music view: the playlist window with its service panel hidden.
  if (music_service_panel_)
    music_service_panel_->hide();
  view_index_ = 0;
  ui_.LabelTab1->setText(QStringLiteral("我的音乐"));
  ui_.LabelTab2->setText(QStringLiteral("Miravon排行音榜"));
  ui_.LabelTab2->show();
  ui_.ImgTab2->show();
  ui_.VxImage1->show();
  ui_.VxImage2->show();
  ui_.ImgPlayType->show();
  ui_.PanSearch->show();
  // 3. The content window shows. The second tab is selected here, as by a click on it, once the
  // service pages exist (its page is the service's); until then the view opens on the first.
  content_window_ = music_window_;
  ShowContentWindow();
  LabelTab1Click();
}

void TFrmMain::ImgSyncClick() {
  // The sync window opens here (made on first use) once it exists.
}

void TFrmMain::LabelTab1Click() {
  tab_index_ = 0;
  SetTabLook(0);
  if (content_window_) {
    ShowContentWindow();
    if (content_window_ == music_window_ && music_service_panel_)
      music_service_panel_->hide();
  }
}

void TFrmMain::LabelTab2Click() {
  tab_index_ = 1;
  SetTabLook(1);
  if (!content_window_)
    return;
  // The content window's service panel comes to the front; the page it shows is loaded (once
  // per run) here once the service pages exist.
  if (content_window_ == music_window_ && music_service_panel_) {
    music_service_panel_->show();
    music_service_panel_->raise();
  }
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
  // The search page opens in the content window's service panel; the service's search comes
  // with the service pages, through the hook.
  if (hooks_.search)
    hooks_.search(ui_.Edit1->text().toStdString(), search_bar_->search_type());
}

// ---- Caption --------------------------------------------------------------------------------

void TFrmMain::ImgMaxClick() {
  if (isMaximized()) {
    showNormal();
  } else {
    showMaximized();
  }
  ui_.ImgMax->setImageStyle(isMaximized() ? 1 : 0);
}

void TFrmMain::ImgMinClick() {
  showMinimized();
}

void TFrmMain::ImgMenuClick() {
  const QPoint corner(ui_.ImgMenu->width(), ui_.ImgMenu->height());
  ui_.pmSkin->popup(ui_.ImgMenu->mapToGlobal(corner));
}

void TFrmMain::RebuildSkinMenu() {
  ui_.pmSkin->clear();
  for (QAction* a : skin_group_->actions())
    skin_group_->removeAction(a);
  for (const SkinMenuItem& item : BuildSkinMenu(Paths().AppDir, AppSettings().CurrSkinFile)) {
    QAction* action = ui_.pmSkin->addAction(Q(item.caption));
    action->setCheckable(true);
    action->setChecked(item.checked);
    action->setData(item.tag);
    skin_group_->addAction(action);
    const std::string file = item.file;
    connect(action, &QAction::triggered, this, [action, file] {
      ApplySkin(file);
      action->setChecked(true);
    });
  }
}

// ---- Banner ---------------------------------------------------------------------------------

void TFrmMain::Timer2Tick() {
  timer2_.stop();
  try {
    if (AppRunState().Net.load() != NetState::kReachable) {
      // While the service is unreachable the banner shows the local page, loaded once.
      if (!banner_local_) {
        if (ui_.WebBrowser1->source() != QUrl::fromLocalFile(Q(Paths().AdPage)))
          ShowBannerPage();
        banner_local_ = true;
      }
    } else {
      banner_local_ = false;
      // The service's banner page is loaded here once the service pages exist.
    }
  } catch (const std::exception& e) {
    WriteLogQuietly(std::string("t5 Error-- OpenFlashUrl: 错误信息：") + e.what());
  }
  timer2_.start();
}

void TFrmMain::ShowBannerPage() {
  const QUrl page = QUrl::fromLocalFile(Q(Paths().AdPage));
  if (!FileExists(Paths().AdPage)) {
    // A missing page leaves the banner empty.
    ui_.WebBrowser1->clear();
    return;
  }
  if (ui_.WebBrowser1->source() == page) {
    ui_.WebBrowser1->reload();
  } else {
    ui_.WebBrowser1->setSource(page);
  }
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
