/*
 * Builds the video page (title labels, folder tree, video panel, file list, a hidden service
 * panel, divider lines and a popup menu), places it by fixed offsets from the window's size and
 * colours it from the current skin. Choosing a folder posts a scan to the background runner. Its
 * result returns through the main-thread queue, where the weak token life_ and scan_generation_
 * decide whether it still replaces the rows. A double click plays a row through the shared session
 * in video mode, and the session's observer callbacks keep the marked row, the title and full
 * screen in step. An event filter on panel2_ and every widget below it swallows right clicks.
 */
#include "ui/video/frm_video.h"

#include <QAction>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <filesystem>
#include <system_error>

#include "core/base/utilities.h"
#include "core/playback/play_object.h"
#include "core/playback/player_session.h"
#include "core/text/strings.h"
#include "ui/common/plain_text.h"
#include "ui/common/qt_main_thread.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/main/skin_part.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/playlist_frame.h"
#include "ui/skin/skin.h"
#include "ui/video/video_panel.h"

namespace miravon {
namespace {

// Each list item keeps its file path under this role, next to its caption.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kVolumeStep = 5;

QLabel* NewTitle(QWidget* parent, const char* name, const char* text) {
  auto* label = NewPlainLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromUtf8(name));
  // The size is fixed here so that FormResize can place the video name after lb_file_view_'s
  // width.
  label->adjustSize();
  return label;
}

}  // namespace

TFrmVideo::TFrmVideo(VideoWindowHost host, const std::string& command_line_file, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), session_(*host_.session) {
  setObjectName(QStringLiteral("FrmVideo"));
  setAutoFillBackground(true);
  setFont(SongFont(12));

  lb_music_list_ = NewTitle(this, "lbMusicList", "文件夹");
  lb_file_view_ = NewTitle(this, "lbFileView", "视频播放");
  lb_file_list_ = NewTitle(this, "lbFileList", "视频列表");
  lb_video_name_ = NewPlainLabel(this);
  lb_video_name_->setObjectName(QStringLiteral("lbVideoName"));
  lb_video_name_->setAlignment(Qt::AlignCenter);
  lb_video_name_->setFont(SongFont(12));

  st_view_ = new TFolderTree(this);
  st_view_->setObjectName(QStringLiteral("STView"));
  st_view_->SetSelectionShown(true);
  connect(st_view_, &TFolderTree::folderActivated, this,
          [this](const QString& path) { ShowFolder(path.toStdString()); });

  panel1_ = new TVideoPanel(this);
  connect(panel1_, &TVideoPanel::doubleClicked, this, &TFrmVideo::ToggleFullScreen);
  connect(panel1_, &TVideoPanel::escapePressed, this, &TFrmVideo::EscapePressed);
  connect(panel1_, &TVideoPanel::placeChanged, this, &TFrmVideo::PlacePicture);
  connect(panel1_, &TVideoPanel::rightPressed, this, [this](QPoint at) { menu_->popup(at); });

  lst_view_ = new QListWidget(this);
  lst_view_->setObjectName(QStringLiteral("LstView"));
  lst_view_->setFrameShape(QFrame::NoFrame);
  lst_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  lst_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lst_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lst_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lst_view_->setUniformItemSizes(true);
  connect(lst_view_, &QListWidget::itemDoubleClicked, this, [this] { LstViewDblClick(); });

  panel2_ = new QWidget(this);
  panel2_->setObjectName(QStringLiteral("Panel2"));
  panel2_->setAutoFillBackground(true);
  panel2_->hide();
  // The service page's view (made in the panel when the second tab is first shown) and the
  // widgets it draws through are watched as they arrive.
  panel2_->installEventFilter(this);

  top_line1_ = NewShardeLine(this, ssHor);
  top_line2_ = NewShardeLine(this, ssHor);
  top_line3_ = NewShardeLine(this, ssHor);
  left_line_ = NewShardeLine(this, ssVor);
  right_line_ = NewShardeLine(this, ssVor);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenu1"));
  full_item_ = menu_->addAction(QStringLiteral("全屏"), this, &TFrmVideo::ToggleFullScreen);
  stop_item_ = menu_->addAction(QStringLiteral("停止"), this, &TFrmVideo::StopItemClick);
  pause_item_ = menu_->addAction(QStringLiteral("暂停"), this, &TFrmVideo::PauseItemClick);
  volume_up_item_ =
      menu_->addAction(QStringLiteral("音量+"), this, [this] { VolumeStep(kVolumeStep); });
  volume_down_item_ =
      menu_->addAction(QStringLiteral("音量-"), this, [this] { VolumeStep(-kVolumeStep); });
  // The pause item says what it will do to the playback as it is now, whoever paused it.
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    pause_item_->setText(session_.state() == PlayState::kPaused ? QStringLiteral("续播")
                                                                : QStringLiteral("暂停"));
  });

  // Panel2 starts at the left divider and overlaps the middle and right columns, so it must be
  // above them when it is shown.
  panel2_->raise();
  // FollowSkin redresses the window on later skin changes, and the direct call gives it colours
  // before it is first shown.
  FollowSkin(this, [this] { SkinColors(); });
  SkinColors();
  FormResize();

  // A video named on the command line is the only row, and the one to play.
  if (!TrimBlanks(command_line_file).empty() && IsVideoFile(command_line_file)) {
    list_.Fill({command_line_file});
    list_.set_current_index(0);
    RebuildRows();
  }
  // The window starts observing only once its rows exist; the destructor removes it again.
  session_.AddObserver(this);
}

TFrmVideo::~TFrmVideo() {
  session_.RemoveObserver(this);
}

// ---- Placing and dressing -------------------------------------------------------------------

void TFrmVideo::FormResize() {
  const int w = width(), h = height();
  // Example: an 800 × 600 window puts the right divider at x 620, making middle = 620 − 152 − 20 =
  // 448, the video area 162…610 and the list 634…790. The std::max calls keep every size at 0 or
  // more when the window is tiny.
  left_line_->setGeometry(152, 8, 2, std::max(0, h - 31));
  right_line_->setGeometry(w - 180, 8, 2, std::max(0, h - 31));
  top_line1_->setGeometry(4, 34, 144, 2);
  const int middle = std::max(0, right_line_->x() - left_line_->x() - 20);
  top_line2_->setGeometry(left_line_->x() + 10, 34, middle, 2);
  top_line3_->setGeometry(w - 166, 34, 156, 2);

  lb_music_list_->move(12, 14);
  lb_file_view_->move(top_line2_->x() + 4, 14);
  lb_file_list_->move(top_line3_->x(), 14);
  const int name_left = lb_file_view_->x() + lb_file_view_->width() + 10;
  lb_video_name_->setGeometry(name_left, 10, std::max(0, top_line2_->x() + middle - name_left - 10),
                              22);

  st_view_->setGeometry(4, 40, 144, std::max(0, h - 50));
  panel1_->setGeometry(top_line2_->x(), 40, middle, std::max(0, h - top_line3_->y() - 25));
  lst_view_->setGeometry(top_line3_->x(), 40, top_line3_->width(), std::max(0, h - 50));
  const int panel2_left = left_line_->x() + left_line_->width() + 2;
  // Spans from two pixels right of the left divider to 10 pixels before the right edge, covering
  // everything except the folder tree.
  panel2_->setGeometry(panel2_left, 4, std::max(0, w - panel2_left - 10), std::max(0, h - 5));
}

void TFrmVideo::SkinColors() {
  const SkinValues& s = CurrentSkin();
  const QColor back = ToQColor(s.FrmPicList.BackColor);
  const QColor label = ToQColor(s.Colors.LabelColor);
  const QColor sel = ToQColor(s.Colors.SelColor);
  const QColor tree_text = ToQColor(s.FrmPicList.LabelColor);
  // Kept for MarkRows, which colours each row itself.
  row_color1_ = ToQColor(s.ListView.Line1);
  row_color2_ = ToQColor(s.ListView.Line2);
  row_text_ = ToQColor(s.ListView.ListViewLb);
  playing_text_ = sel;

  QPalette own = palette();
  own.setColor(QPalette::Window, back);
  own.setColor(QPalette::WindowText, label);
  setPalette(own);
  panel2_->setPalette(own);
  for (QLabel* title : {lb_music_list_, lb_file_view_, lb_file_list_}) {
    title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(label.name()));
  }
  // The name sits over the window's background, not over the picture: in the selection colour,
  // which every skin sets apart from its background (white would vanish in a light skin).
  lb_video_name_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(sel.name()));

  st_view_->setFont(font());
  st_view_->SetLook(TreeLook{back, tree_text, Blend(sel, back, 0.30), tree_text.lighter(115)},
                    ToQColor(s.mp.LabelColor));

  QPalette rows = lst_view_->palette();
  rows.setColor(QPalette::Base, back);
  rows.setColor(QPalette::Window, back);
  rows.setColor(QPalette::Text, row_text_);
  rows.setColor(QPalette::Highlight, Blend(sel, row_color1_, 0.45));
  rows.setColor(QPalette::HighlightedText, Qt::white);
  lst_view_->setPalette(rows);
  lst_view_->viewport()->setPalette(rows);
  lst_view_->setFont(font());

  const QString bars = ScrollBarStyle(back, Blend(tree_text, back, 0.25), Blend(sel, back, 0.55));
  st_view_->verticalScrollBar()->setStyleSheet(bars);
  lst_view_->verticalScrollBar()->setStyleSheet(bars);

  DressShardeLines({top_line1_, top_line2_, top_line3_, left_line_, right_line_}, s);
  DressMenu(menu_, s);
  // Items keep the colours they were given, so the rows are coloured again with the new skin's
  // values.
  MarkRows();
  update();
}

void TFrmVideo::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TFrmVideo::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The skin is reapplied on each show, while the folder tree is read only on the first.
  SkinColors();
  if (!tree_filled_)
    RefreshFolderTree();
}

void TFrmVideo::RefreshFolderTree() {
  tree_filled_ = true;
  st_view_->Refresh();
}

// ---- The list -------------------------------------------------------------------------------

void TFrmVideo::RebuildRows() {
  // Rows are made from list_ alone, so list_ must be filled before this call.
  lst_view_->clear();
  for (const TVideoList::Row& row : list_.rows()) {
    auto* item = new QListWidgetItem(QString::fromStdString(row.caption), lst_view_);
    item->setData(kPathRole, QString::fromStdString(row.path));
    item->setToolTip(PlainToolTip(QString::fromStdString(row.path)));
  }
  MarkRows();
}

void TFrmVideo::MarkRows() {
  // Odd rows (the first, the third...) take the first colour; the playing row is marked.
  const bool playing = session_.video_mode() && session_.state() != PlayState::kStopped;
  for (int i = 0; i < lst_view_->count(); ++i) {
    QListWidgetItem* item = lst_view_->item(i);
    item->setBackground(i % 2 == 0 ? row_color1_ : row_color2_);
    const bool marked = playing && i == list_.current_index();
    item->setForeground(marked ? playing_text_ : row_text_);
    QFont f = lst_view_->font();
    f.setBold(marked);
    item->setFont(f);
  }
}

void TFrmVideo::FillList(const std::vector<std::string>& paths) {
  list_.Fill(paths);
  RebuildRows();
  // An empty list keeps the title as it was.
  if (list_.empty())
    return;
  lst_view_->setCurrentRow(0);
  session_.SetTitle(list_.rows().front().caption);
}

void TFrmVideo::AddAndPlay(const std::vector<std::string>& paths) {
  FillList(paths);
  if (!list_.empty())
    PlayRow(0);
}

void TFrmVideo::SelectCurrentRow() {
  const int index = list_.current_index();
  // After ShowFolder the index is −1, so nothing is selected until a row plays.
  if (index < 0 || index >= lst_view_->count())
    return;
  lst_view_->setCurrentRow(index);
  // Focus is taken only when both this page and its window are visible.
  if (isVisible() && window()->isVisible())
    lst_view_->setFocus();
  MarkRows();
}

void TFrmVideo::ShowFolder(const std::string& folder) {
  // Both tab callbacks are optional; the page switches back to the first tab only when it can both
  // ask and switch.
  if (host_.second_tab_shown && host_.second_tab_shown() && host_.show_first_tab)
    host_.show_first_tab();
  list_.set_current_index(-1);
  panel2_->hide();
  // An empty folder clears the current index but keeps the rows. It starts no scan and leaves the
  // generation as it is, so a scan already under way still lands.
  if (folder.empty())
    return;
  // Example: folder A posts generation 1, then folder B posts 2; A's videos arrive with 1 ≠ 2 and
  // are dropped.
  const std::uint64_t generation = ++scan_generation_;
  scan_pending_ = true;
  std::weak_ptr<int> alive = life_;
  // The job owns its folder and the weak token; the window it reports to may be gone by then.
  host_.runner->Post([this, alive, generation, folder](std::stop_token stop) {
    std::vector<std::string> videos = TVideoList::FolderVideos(folder);
    // A job stopped by the runner posts nothing back.
    if (stop.stop_requested())
      return;
    QtMainThreadQueue::Instance().Post([this, alive, generation, videos = std::move(videos)] {
      // life_ dies with the window, so lock() then fails and the raw this is never touched.
      if (alive.lock())
        FolderScanned(generation, videos);
    });
  });
}

void TFrmVideo::FolderScanned(std::uint64_t generation, const std::vector<std::string>& videos) {
  // A folder chosen after this one was asked for has the last word.
  if (generation != scan_generation_)
    return;
  scan_pending_ = false;
  list_.Fill(videos);
  RebuildRows();
  emit folderListed();
}

// ---- Playing --------------------------------------------------------------------------------

void TFrmVideo::LstViewDblClick() {
  const int row = lst_view_->currentRow();
  if (row < 0 || row >= list_.size())
    return;
  PlayRow(row);
}

void TFrmVideo::PlayRow(int index) {
  const std::string path = list_.PathAt(index);
  // Callers pass an index inside the list.
  const std::string caption = list_.rows()[static_cast<std::size_t>(index)].caption;
  session_.SetTitle(caption);
  std::error_code error;
  // A missing file still changes the session's title, but it neither plays nor moves the current
  // row.
  if (!std::filesystem::exists(path, error))
    return;
  list_.set_current_index(index);
  // Full screen is left before the next file starts.
  SetFullScreen(false);
  lb_video_name_->setText(QString::fromStdString(caption));
  // Video mode is set before PlayFile, because the session's video place sends the picture here
  // only in video mode.
  session_.set_video_mode(true);
  session_.PlayFile(path, caption, "");
  // The state may not have changed yet; OnStateChanged marks the rows again when it does.
  MarkRows();
}

std::uintptr_t TFrmVideo::VideoOwner() {
  return panel1_->NativeOwner();
}

int TFrmVideo::VideoWidth() const {
  return panel1_->PictureSize().width();
}

int TFrmVideo::VideoHeight() const {
  return panel1_->PictureSize().height();
}

void TFrmVideo::PlacePicture() {
  TPlayObject* player = session_.player();
  // The picture size is passed on only in video mode with a player, so audio playback is left
  // alone.
  if (!player || !session_.video_mode())
    return;
  const QSize size = panel1_->PictureSize();
  player->SetVideoSize(size.width(), size.height());
}

// ---- Full screen and the menu ---------------------------------------------------------------

bool TFrmVideo::full_screen() const {
  return panel1_->full_screen();
}

void TFrmVideo::ToggleFullScreen() {
  // Only a player with its file open has a picture to show (one that failed to open stays
  // until the next file, with nothing to show).
  // Leaving is always possible.
  if (full_screen()) {
    SetFullScreen(false);
    return;
  }
  TPlayObject* player = session_.player();
  if (player && player->playing())
    SetFullScreen(true);
}

void TFrmVideo::SetFullScreen(bool on) {
  // Nothing happens when the state is already the one asked for, so the player is never switched
  // twice.
  if (on == full_screen())
    return;
  // Without a player, the panel and the menu text still switch.
  if (TPlayObject* player = session_.player()) {
    if (on) {
      player->FullScreenOn();
    } else {
      player->FullScreenOff();
    }
  }
  panel1_->SetFullScreen(on);
  full_item_->setText(on ? QStringLiteral("还原") : QStringLiteral("全屏"));
}

void TFrmVideo::EscapePressed() {
  if (full_screen())
    ToggleFullScreen();
}

void TFrmVideo::keyPressEvent(QKeyEvent* event) {
  // Esc is taken only in full screen; otherwise it goes on to the base class.
  if (event->key() == Qt::Key_Escape && full_screen()) {
    EscapePressed();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFrmVideo::WatchServicePage(QObject* object) {
  // Non-widget objects, and anything below them, are skipped. Widgets added later arrive through
  // ChildAdded in eventFilter.
  if (!object->isWidgetType())
    return;
  object->installEventFilter(this);
  for (QObject* child : object->children())
    WatchServicePage(child);
}

bool TFrmVideo::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      WatchServicePage(static_cast<QChildEvent*>(event)->child());
      // Returning false lets the child event still reach the watched object.
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // Example: a right press on a widget inside panel2_ returns true and is swallowed; a left
      // press, or a right press on panel2_ itself, passes.
      return watched != panel2_ && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    case QEvent::ContextMenu:
      return watched != panel2_;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void TFrmVideo::PauseItemClick() {
  // The choice follows the item's text, which aboutToShow resets from the session's state before
  // each popup.
  if (pause_item_->text() == QStringLiteral("暂停")) {
    session_.Pause();
    pause_item_->setText(QStringLiteral("续播"));
  } else {
    session_.ResumeIfPaused();
    pause_item_->setText(QStringLiteral("暂停"));
  }
}

void TFrmVideo::StopItemClick() {
  session_.Stop();
}

void TFrmVideo::VolumeStep(int delta) {
  // Example: at volume 40, "音量+" asks the session for 45.
  session_.SetVolume(session_.volume() + delta);
}

// ---- Following the player -------------------------------------------------------------------

void TFrmVideo::OnStateChanged(PlayState state) {
  // A full-screen picture with nothing left to show would hide the desktop: it ends with the
  // playback.
  if (state == PlayState::kStopped && full_screen())
    SetFullScreen(false);
  MarkRows();
}

void TFrmVideo::OnTrackChanged(const TrackInfo& track) {
  // Outside video mode the name keeps the last video's caption.
  if (session_.video_mode())
    lb_video_name_->setText(QString::fromStdString(track.title));
}

void TFrmVideo::OnRepaintLists() {
  // The session asked for the lists to be redrawn, which here means marking the rows again.
  MarkRows();
}

}  // namespace miravon
