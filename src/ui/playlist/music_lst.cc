#include "ui/playlist/music_lst.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/app/log.h"
#include "core/app/settings.h"
#include "core/app/utilities.h"
#include "core/library/database.h"
#include "core/lyrics/lyric_lookup.h"
#include "core/metadata/tag_presence.h"
#include "core/ports/prompter.h"
#include "core/skin/skin_loader.h"
#include "core/text/strings.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_img_label.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/playlist_icons.h"
#include "ui/playlist/service_xml.h"
#include "ui/playlist/song_list_view.h"
#include "ui/properties/mp3_prop.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr int kListIdRole = Qt::UserRole;
constexpr int kCommittedCaptionRole = Qt::UserRole + 1;
constexpr char kCaptionProperty[] = "miravonCaption";
constexpr int kMargin = 4;
constexpr int kHeaderHeight = 24;
constexpr int kLeftWidth = 168;
constexpr int kLyricWidth = 188;

const char* const kColumnTitles[kSongColumnCount] = {"序号", "歌曲名称", "歌手", "专辑",
                                                     "时间", "来源",     "流派"};

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
  return text.toStdString();
}

QColor Blend(const QColor& a, const QColor& b, double weight_a) {
  const double wb = 1.0 - weight_a;
  return QColor::fromRgbF(static_cast<float>(a.redF() * weight_a + b.redF() * wb),
                          static_cast<float>(a.greenF() * weight_a + b.greenF() * wb),
                          static_cast<float>(a.blueF() * weight_a + b.blueF() * wb));
}

int Ask(const std::string& caption, const std::string& text, PromptIcon icon,
        PromptButtons buttons) {
  return CurrentPrompter().Ask(PromptRequest{caption, text, icon, buttons});
}

QString ScrollBarStyle(const QColor& track, const QColor& handle, const QColor& hover) {
  return QStringLiteral(
             "QScrollBar:vertical{background:%1;width:10px;margin:0;border:none;}"
             "QScrollBar::handle:vertical{background:%2;min-height:28px;border-radius:4px;"
             "margin:1px 2px;}"
             "QScrollBar::handle:vertical:hover{background:%3;}"
             "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;border:none;}"
             "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}")
      .arg(track.name(), handle.name(), hover.name());
}

// Rows keep the playing song's colour when selected, and show no focus frame.
class SongRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid() && font.value<QFont>().bold()) {
      const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
      option->palette.setColor(QPalette::HighlightedText, colour);
    }
  }
};

}  // namespace

// The lyric strip LrcBox: paints the main window's lyric bitmap.
class LyricBox : public QWidget {
 public:
  explicit LyricBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
  void SetBitmap(QImage* bitmap) { bitmap_ = bitmap; }
  void SetBackground(const QColor& colour) {
    background_ = colour;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), background_);
    if (bitmap_ != nullptr && !bitmap_->isNull())
      p.drawImage(0, 0, *bitmap_);
  }

 private:
  QImage* bitmap_ = nullptr;
  QColor background_{0x1D, 0x1D, 0x1D};
};

TFrmMusicLst::TFrmMusicLst(TDm& dm, MusicLstHost host, const std::string& command_line_file,
                           QWidget* parent)
    : QWidget(parent), dm_(dm), host_(std::move(host)) {
  TMusicFileList* now_playing = host_.now_playing;
  if (now_playing == nullptr) {
    own_now_playing_ = std::make_unique<TMusicFileList>();
    now_playing = own_now_playing_.get();
  }
  // Batches from the worker come back through the window's own queue of events; a window that
  // is gone gets none (and the controller is ended before the window goes).
  QPointer<TFrmMusicLst> self(this);
  controller_ = std::make_unique<PlaylistController>(
      dm_, *now_playing, static_cast<PlaylistObserver&>(*this), [self](std::function<void()> task) {
        if (self.isNull())
          return;
        QMetaObject::invokeMethod(self.data(), std::move(task), Qt::QueuedConnection);
      });
  controller_->SetPlayback(host_.playback.get());
  FormCreate(command_line_file);
}

TFrmMusicLst::~TFrmMusicLst() {
  *alive_ = false;
  FormDestroy();
  // The rows point into the queues, and the worker must end before the window's parts go.
  lst_view_->songs().Clear();
  if (controller_->busy())
    QApplication::restoreOverrideCursor();
  controller_.reset();
}

void TFrmMusicLst::SetHost(MusicLstHost host) {
  host_ = std::move(host);
  controller_->SetPlayback(host_.playback.get());
  lrc_box_->SetBitmap(host_.lyric_bitmap);
  lrc_box_->update();
}

// --- Start and end ---

void TFrmMusicLst::FormCreate(const std::string& command_line_file) {
  // 1. The controls, the skin's colours and the menus.
  setWindowFlags(Qt::Widget);
  setAutoFillBackground(false);
  tv_ = new TListTree(this);
  st_view_ = new TFolderTree(this);
  lst_view_ = new TLstView(this);
  lst_view_->setItemDelegate(new SongRowDelegate(lst_view_));
  lrc_box_ = new LyricBox(this);
  lrc_box_->SetBitmap(host_.lyric_bitmap);
  lrc_box_->hide();
  label3_ = new TVxImgLabel(this);
  label3_->setCaption(QStringLiteral("添加歌词"));
  label3_->setCursor(Qt::PointingHandCursor);
  label3_->hide();
  left_line_ = new TVxShardeLine(this);
  left_line_->setShardeStyle(ssVor);
  right_line_ = new TVxShardeLine(this);
  right_line_->setShardeStyle(ssVor);
  panel2_ = new QWidget(this);
  panel2_->setAutoFillBackground(true);
  panel2_->hide();
  BuildMenus();

  tv_->SetDropRule([this](QTreeWidgetItem* item) { return NodeAcceptsSongs(KindOf(item)); });
  connect(tv_, &TListTree::nodeActivated, this, [this] { TVClick(); });
  connect(tv_, &TListTree::songsDropped, this,
          [this](QTreeWidgetItem* item) { MovetoTreeList(item); });
  connect(tv_, &TListTree::menuRequested, this, [this](QPoint at) {
    UpdateTreeMenu();
    pop_tree_->popup(at);
  });
  connect(tv_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (!updating_tree_)
      ListRenamed(item);
  });
  connect(st_view_, &TFolderTree::folderActivated, this, [this] { STViewClick(); });
  connect(lst_view_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (busy())
      return;
    if (const TSongRecord* song = lst_view_->songs().RecordAt(index.row()))
      PlaySong(*song);
  });
  connect(lst_view_, &TLstView::deletePressed, this, [this] { N3Click(); });
  connect(lst_view_, &TLstView::rowsSwapped, this,
          [this](int from, int to) { SwapRows(from, to); });
  connect(lst_view_, &TLstView::menuRequested, this, [this](QPoint at) {
    UpdateSongMenu();
    pop_lst_v_->popup(at);
  });
  connect(lst_view_->header(), &QHeaderView::sectionResized, this, [this] { update(); });
  connect(label3_, &TVxImgLabel::clicked, this, [this] { Label3Click(); });
  connect(label3_, &TVxImgLabel::mouseEntered, this, [this] { label3_->setIsUnderLine(true); });
  connect(label3_, &TVxImgLabel::mouseLeft, this, [this] { label3_->setIsUnderLine(false); });
  for (QObject* watched : {static_cast<QObject*>(this), static_cast<QObject*>(tv_),
                           static_cast<QObject*>(st_view_), static_cast<QObject*>(lst_view_)}) {
    watched->installEventFilter(this);
  }
  lst_view_->songs().SetPlayingPath([this] { return controller_->PlayingPath(); });
  lst_view_->songs().SetSiteHost([] { return AppSettings().SiteHost; });
  DressFromSkin();
  connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, this,
          &TFrmMusicLst::DressFromSkin);

  // 2. The list tree from the database.
  BuildTree();

  // 3 and 4. The now-playing list from the History table, in stored order, and the program's
  // argument queued and marked as playing.
  const std::string argument = controller_->LoadNowPlaying(command_line_file);

  // 5. The now-playing list is shown.
  if (tv_->topLevelItemCount() > 1) {
    controller_->set_view_kind(ViewKind::kNowPlaying);
    tv_->setCurrentItem(now_playing_node_);
    TVClick();
  }

  // 6. The argument's entry becomes the cursor position and the title.
  if (!argument.empty())
    SelectPlayingPath(argument);

  // 7. Both counts.
  UpdateNowPlayingCaption();
  SetDownloadedCaption(dm_.CountDownloadedSongs());
  st_view_->Refresh();
  resize(880, 440);
  LayoutControls();  // a window not shown yet gets its resize event only when shown
}

void TFrmMusicLst::FormDestroy() {
  controller_->StoreLengths();
}

void TFrmMusicLst::BuildTree() {
  updating_tree_ = true;
  tv_->clear();
  const auto top = [this](const char* caption, std::int32_t id) {
    auto* item = new QTreeWidgetItem(tv_, QStringList{QString::fromUtf8(caption)});
    item->setData(0, kListIdRole, id);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
  };
  favourites_node_ = top(kFavouritesCaption, kFavouritesListId);
  AddAddToItem(kFavouritesListId, kFavouritesCaption);
  now_playing_node_ = top(kNowPlayingCaption, kNowPlayingListId);
  AddAddToItem(kNowPlayingListId, kNowPlayingCaption);
  downloaded_node_ = top(kDownloadedCaption, kDownloadedListId);
  user_lists_node_ = top(kUserListsCaption, kUserListsId);
  const TRows<TMusicListRow> lists = dm_.LoadUserLists();  // a failure is shown there
  for (const TMusicListRow& row : lists.rows)
    AddUserListNode(row.Id, std::string(TrimBlanks(row.ListText)));
  user_lists_node_->setExpanded(true);
  updating_tree_ = false;
  DressFromSkin();
}

void TFrmMusicLst::BuildMenus() {
  pop_tree_ = new QMenu(this);
  n8_ = pop_tree_->addAction(QStringLiteral("新建歌单"));
  n1_ = pop_tree_->addAction(QStringLiteral("删除歌单"));
  connect(pop_tree_, &QMenu::aboutToShow, this, [this] { UpdateTreeMenu(); });
  connect(n8_, &QAction::triggered, this, [this] { N8Click(); });
  connect(n1_, &QAction::triggered, this, [this] { N1Click(); });

  pop_lst_v_ = new QMenu(this);
  n2_ = pop_lst_v_->addAction(QStringLiteral("添加"));
  n3_ = pop_lst_v_->addAction(QStringLiteral("删除"));
  n9_ = pop_lst_v_->addAction(QStringLiteral("播放"));
  n7_ = pop_lst_v_->addMenu(QStringLiteral("添加到"));
  pop_lst_v_->addSeparator();
  n5_ = pop_lst_v_->addAction(QStringLiteral("查看属性"));
  n10_ = pop_lst_v_->addAction(QStringLiteral("添加歌词文件"));
  connect(pop_lst_v_, &QMenu::aboutToShow, this, [this] { UpdateSongMenu(); });
  connect(n2_, &QAction::triggered, this, [this] { N2Click(); });
  connect(n3_, &QAction::triggered, this, [this] { N3Click(); });
  connect(n9_, &QAction::triggered, this, [this] { N9Click(); });
  connect(n5_, &QAction::triggered, this, [this] { N5Click(); });
  connect(n10_, &QAction::triggered, this, [this] { N10Click(); });
  connect(n7_, &QMenu::triggered, this, [this](QAction* item) { AddToItemClick(item); });
}

QTreeWidgetItem* TFrmMusicLst::AddUserListNode(std::int32_t id, const std::string& name) {
  const bool was_updating = updating_tree_;
  updating_tree_ = true;
  auto* item = new QTreeWidgetItem(user_lists_node_, QStringList{Q(name)});
  item->setData(0, kListIdRole, id);
  item->setData(0, kCommittedCaptionRole, Q(name));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  item->setIcon(0,
                MakePlaylistIcon(PlaylistIcon::kUserList, ToQColor(CurrentSkin().Colors.SelColor)));
  updating_tree_ = was_updating;
  AddAddToItem(id, name);
  return item;
}

void TFrmMusicLst::AddAddToItem(std::int32_t id, const std::string& caption) {
  QString text = Q(caption);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));  // no shortcut marks in list names
  QAction* item = n7_->addAction(text);
  item->setData(id);
  item->setProperty(kCaptionProperty, Q(caption));
}

QAction* TFrmMusicLst::AddToItemFor(std::int32_t id) const {
  for (QAction* item : n7_->actions()) {
    if (item->data().toInt() == id)
      return item;
  }
  return nullptr;
}

// --- Skin and layout ---

void TFrmMusicLst::DressFromSkin() {
  const SkinValues& skin = CurrentSkin();
  const QColor panel = ToQColor(skin.mp.PanelColor);
  const QColor list_back = ToQColor(skin.FrmPicList.BackColor);
  const QColor text = ToQColor(skin.FrmPicList.LabelColor);
  const QColor sel = ToQColor(skin.Colors.SelColor);
  const QColor line1 = ToQColor(skin.ListView.Line1);
  const QColor line2 = ToQColor(skin.ListView.Line2);
  const QFont font = SongFont(12);
  setFont(font);

  QPalette own = palette();
  own.setColor(QPalette::Window, panel);
  own.setColor(QPalette::WindowText, ToQColor(skin.Colors.LabelColor));
  setPalette(own);
  panel2_->setPalette(own);

  const TreeLook look{list_back, text, Blend(sel, list_back, 0.30), text.lighter(115)};
  tv_->setFont(font);
  tv_->SetLook(look);
  st_view_->setFont(font);
  st_view_->SetLook(look, ToQColor(skin.mp.LabelColor));

  lst_view_->setFont(font);
  QPalette rows = lst_view_->palette();
  rows.setColor(QPalette::Base, list_back);
  rows.setColor(QPalette::Window, list_back);
  rows.setColor(QPalette::Text, text);
  rows.setColor(QPalette::Highlight, Blend(sel, line1, 0.30));
  rows.setColor(QPalette::HighlightedText, text.lighter(115));
  lst_view_->setPalette(rows);
  lst_view_->songs().SetLook(SongListModel::Look{line1, line2, text, sel, font});

  const QString bars =
      ScrollBarStyle(list_back, Blend(text, list_back, 0.25), Blend(sel, list_back, 0.55));
  for (QAbstractScrollArea* area :
       {static_cast<QAbstractScrollArea*>(tv_), static_cast<QAbstractScrollArea*>(st_view_),
        static_cast<QAbstractScrollArea*>(lst_view_)}) {
    area->verticalScrollBar()->setStyleSheet(bars);
  }

  lrc_box_->SetBackground(panel);
  label3_->setFontColor(sel);
  for (TVxShardeLine* line : {left_line_, right_line_}) {
    line->setColor1(ToQColor(skin.shardeLine.Color1));
    line->setColor2(ToQColor(skin.shardeLine.color2));
  }

  // The tree's pictures follow the selection colour (not an edit of a node's caption).
  const auto icon = [&](PlaylistIcon kind) { return MakePlaylistIcon(kind, sel); };
  const bool was_updating = updating_tree_;
  updating_tree_ = true;
  if (favourites_node_ != nullptr) {
    favourites_node_->setIcon(0, icon(PlaylistIcon::kFavourites));
    now_playing_node_->setIcon(0, icon(PlaylistIcon::kNowPlaying));
    downloaded_node_->setIcon(0, icon(PlaylistIcon::kDownloaded));
    user_lists_node_->setIcon(0, icon(PlaylistIcon::kUserLists));
    for (int i = 0; i < user_lists_node_->childCount(); ++i)
      user_lists_node_->child(i)->setIcon(0, icon(PlaylistIcon::kUserList));
    if (QTreeWidgetItem* service = service_node()) {
      service->setIcon(0, icon(PlaylistIcon::kServiceRoot));
      for (int i = 0; i < service->childCount(); ++i)
        service->child(i)->setIcon(0, icon(PlaylistIcon::kServiceList));
    }
  }
  updating_tree_ = was_updating;
  update();
}

void TFrmMusicLst::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutControls();
}

void TFrmMusicLst::LayoutControls() {
  const int w = std::max(width(), kLeftWidth + kLyricWidth + 120);
  const int h = std::max(height(), 4 * kHeaderHeight + 60);
  const int inner_h = h - 2 * kMargin;

  lists_header_ = QRect(kMargin, kMargin, kLeftWidth, kHeaderHeight);
  const int trees_h = inner_h - 2 * kHeaderHeight - 6;
  const int tv_h = trees_h * 11 / 20;
  tv_->setGeometry(kMargin, lists_header_.bottom() + 1, kLeftWidth, tv_h);
  folders_header_ = QRect(kMargin, tv_->geometry().bottom() + 7, kLeftWidth, kHeaderHeight);
  st_view_->setGeometry(kMargin, folders_header_.bottom() + 1, kLeftWidth,
                        h - kMargin - folders_header_.bottom() - 1);
  left_line_->setGeometry(kMargin + kLeftWidth + 1, kMargin, 4, inner_h);

  const int right_x = w - kMargin - kLyricWidth;
  right_line_->setGeometry(right_x - 6, kMargin, 4, inner_h);
  const int mid_x = kMargin + kLeftWidth + 7;
  const int mid_w = right_x - 7 - mid_x;
  songs_header_ = QRect(mid_x, kMargin, mid_w, kHeaderHeight);
  lst_view_->setGeometry(mid_x, kMargin + kHeaderHeight, mid_w, inner_h - kHeaderHeight);
  panel2_->setGeometry(mid_x, kMargin, w - kMargin - mid_x, inner_h);

  lyric_header_ = QRect(right_x, kMargin, kLyricWidth, kHeaderHeight);
  lrc_box_->setGeometry(right_x, kMargin + kHeaderHeight, kLyricWidth, inner_h - kHeaderHeight);
  label3_->setGeometry(right_x + (kLyricWidth - 96) / 2,
                       lrc_box_->y() + lrc_box_->height() / 2 - 10, 96, 20);
  label3_->raise();
  update();
}

QSize TFrmMusicLst::LyricBoxSize() const {
  return lrc_box_->size();
}

void TFrmMusicLst::paintEvent(QPaintEvent*) {
  const SkinValues& skin = CurrentSkin();
  const QColor panel = ToQColor(skin.mp.PanelColor);
  const QColor header = ToQColor(skin.ListView.Line2).lighter(125);
  const QColor header_text = ToQColor(skin.ListView.ListViewLb);
  const QColor sel = ToQColor(skin.Colors.SelColor);
  const QColor rule = ToQColor(skin.shardeLine.Color1);
  QPainter p(this);
  p.fillRect(rect(), panel);
  p.setFont(font());

  const auto strip = [&](const QRect& r) {
    p.fillRect(r, header);
    p.setPen(rule);
    p.drawLine(r.bottomLeft(), r.bottomRight());
  };
  const auto title = [&](const QRect& r, const char* text) {
    strip(r);
    p.fillRect(QRect(r.left(), r.top() + 6, 3, r.height() - 12), sel);
    p.setPen(header_text);
    p.drawText(r.adjusted(10, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(text));
  };
  title(lists_header_, "播放列表");
  title(folders_header_, "本地文件夹");
  title(lyric_header_, "歌词");

  // The row of labels that serves as the song list's header.
  strip(songs_header_);
  const QHeaderView* columns = lst_view_->header();
  p.setClipRect(songs_header_);
  for (int i = 0; i < kSongColumnCount; ++i) {
    const int x = songs_header_.left() + columns->sectionViewportPosition(i);
    const int cw = columns->sectionSize(i);
    const QRect cell(x, songs_header_.top(), cw, songs_header_.height() - 1);
    const Qt::Alignment align =
        (i == 0 || i == 4 || i == 5) ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(header_text);
    p.drawText(cell.adjusted(i == 0 || i == 4 || i == 5 ? 0 : 4, 0, 0, 0), align,
               QString::fromUtf8(kColumnTitles[i]));
    if (i > 0) {
      p.setPen(rule);
      p.drawLine(cell.left(), cell.top() + 6, cell.left(), cell.bottom() - 5);
    }
  }
  p.setClipping(false);
}

// --- Keys ---

bool TFrmMusicLst::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      // Taken here before any window-wide shortcut, so one press acts once.
      event->accept();
      if (event->type() == QEvent::KeyPress)
        SpaceKey();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFrmMusicLst::SpaceKey() {
  if (host_.play_pause) {
    host_.play_pause();
    return;
  }
  if (host_.playback != nullptr)
    host_.playback->PlayPause();
  window()->raise();
}

// --- Tree nodes ---

std::int32_t TFrmMusicLst::ListIdOf(const QTreeWidgetItem* item) {
  if (item == nullptr)
    return -1;
  const QVariant id = item->data(0, kListIdRole);
  return id.isValid() ? id.toInt() : -1;
}

NodeKind TFrmMusicLst::KindOf(const QTreeWidgetItem* item) const {
  if (item == nullptr)
    return NodeKind::kUserLists;
  const std::string caption = S(item->text(0));
  const QTreeWidgetItem* parent = item->parent();
  return ClassifyNode(caption, parent == nullptr, parent ? S(parent->text(0)) : std::string())
      .value_or(NodeKind::kUserLists);
}

QTreeWidgetItem* TFrmMusicLst::service_node() const {
  for (int i = 0; i < tv_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tv_->topLevelItem(i);
    if (S(item->text(0)) == kServiceSongsCaption)
      return item;
  }
  return nullptr;
}

std::string TFrmMusicLst::SelectedNodeCaption() const {
  const QTreeWidgetItem* item = tv_->currentItem();
  return item != nullptr ? S(item->text(0)) : std::string();
}

void TFrmMusicLst::UpdateNowPlayingCaption() {
  updating_tree_ = true;
  now_playing_node_->setText(0, Q(NowPlayingCaption(NowPlaying().Count())));
  updating_tree_ = false;
}

void TFrmMusicLst::SetDownloadedCaption(std::int32_t count) {
  updating_tree_ = true;
  downloaded_node_->setText(0, Q(DownloadedCaption(count)));
  updating_tree_ = false;
}

void TFrmMusicLst::TVClick() {
  if (busy())
    return;
  ShowNodeOfTree();
}

void TFrmMusicLst::RefreshTreeClick() {
  ShowNodeOfTree();
}

void TFrmMusicLst::ShowDatabaseList(std::int32_t list_id) {
  controller_->LoadStoredList(list_id);  // a failure is shown there; what was read shows
  ShowQueue(ShownList(), false);
  if (list_id == kDownloadedListId)
    SetDownloadedCaption(static_cast<std::int32_t>(ShownList().Count()));
}

void TFrmMusicLst::ShowServiceList(const std::vector<TSongRecord>& songs) {
  controller_->LoadServiceList(songs);
  ShowQueue(ShownList(), false);
}

void TFrmMusicLst::ShowQueue(TMusicFileList& queue, bool focus) {
  if (&queue == &NowPlaying() && view_kind() != ViewKind::kNowPlaying) {
    // The rows show the now-playing list, so every action must treat them as such.
    controller_->set_view_kind(ViewKind::kNowPlaying);
    add_enabled_ = true;
    updating_tree_ = true;
    tv_->setCurrentItem(now_playing_node_);
    updating_tree_ = false;
    tv_->SetSelectionShown(true);
    st_view_->SetSelectionShown(false);
  }
  std::vector<TSongRecord*> rows;
  rows.reserve(queue.Count());
  for (std::size_t i = 0; i < queue.Count(); ++i)
    rows.push_back(queue.At(i));
  lst_view_->songs().SetRows(std::move(rows), view_kind());
  lst_view_->LayoutColumns();
  lst_view_->SelectRow(lst_view_->songs().RowOfPath(controller_->CurrentPath()));
  if (focus && isVisible())
    lst_view_->setFocus();
  UpdateNowPlayingCaption();
  update(songs_header_);
}

void TFrmMusicLst::SelectPlayingPath(const std::string& path) {
  TSongRecord* entry = controller_->SelectPlayingPath(path);
  if (entry == nullptr)
    return;
  lst_view_->SelectRow(lst_view_->songs().RowOf(entry));
  RepaintRows();
}

// --- Folders ---

void TFrmMusicLst::STViewClick() {
  if (busy() || folder_click_running_)
    return;
  folder_click_running_ = true;
  const std::shared_ptr<bool> alive = alive_;
  if (host_.show_music_tab)
    host_.show_music_tab();
  if (!*alive)
    return;
  st_view_->SetSelectionShown(true);
  tv_->SetSelectionShown(false);
  const std::string folder = st_view_->CurrentPath();
  if (!folder.empty())
    ShowFolder(folder);
  if (*alive)
    folder_click_running_ = false;
}

void TFrmMusicLst::ShowFolder(const std::string& folder) {
  if (busy())
    return;
  // The rows fill as the songs are read; the folder tree's selection shows what they are.
  controller_->ShowFolder(folder, [this] {
    ShowQueue(ShownList(), false);
    panel2_->hide();
  });
  ShowQueue(ShownList(), false);
  panel2_->hide();
}

void TFrmMusicLst::RefreshFolderTree() {
  st_view_->Refresh();
}

// --- The queues ---

void TFrmMusicLst::SetPlayingRecord(TSongRecord* record) {
  controller_->SetPlayingRecord(record);
  RepaintRows();
}

void TFrmMusicLst::RepaintRows() {
  lst_view_->songs().RefreshAll();
  lst_view_->viewport()->update();
}

void TFrmMusicLst::SelectRecordRow(const TSongRecord* record) {
  const int row = lst_view_->songs().RowOf(record);
  if (row >= 0)
    lst_view_->SelectRow(row);
}

std::vector<TSongRecord> TFrmMusicLst::SelectedSongs() const {
  std::vector<TSongRecord> songs;
  for (int row : lst_view_->SelectedRows()) {
    if (const TSongRecord* song = lst_view_->songs().RecordAt(row))
      songs.push_back(*song);
  }
  return songs;
}

TSongRecord* TFrmMusicLst::FocusedRecord() const {
  return lst_view_->songs().RecordAt(lst_view_->FocusedSelectedRow());
}

// --- Playing ---

void TFrmMusicLst::PlaySong(const TSongRecord& song) {
  controller_->PlaySong(song);
  UpdateNowPlayingCaption();
  RepaintRows();
}

void TFrmMusicLst::N9Click() {
  if (busy())
    return;
  if (const TSongRecord* song = FocusedRecord())
    PlaySong(*song);
}

void TFrmMusicLst::AddDroppedFiles(const std::vector<std::string>& paths) {
  controller_->AddDroppedFiles(paths, StoreListId(), [this] { ShowQueue(NowPlaying(), false); });
}

void TFrmMusicLst::AddAndPlay(const std::vector<std::string>& paths) {
  controller_->AddAndPlay(paths, StoreListId(), [this] {
    ShowQueue(NowPlaying(), false);
    RepaintRows();
  });
}

// --- Menus ---

void TFrmMusicLst::UpdateSongMenu() {
  std::vector<const TSongRecord*> selected;
  for (int row : lst_view_->SelectedRows())
    selected.push_back(lst_view_->songs().RecordAt(row));
  const SongMenuState state = ComputeSongMenuState(controller_->MenuFacts(
      selected, FocusedRecord(), add_enabled_, host_.flash_loaded && host_.flash_loaded()));
  n2_->setEnabled(state.add);
  n3_->setEnabled(state.remove);
  n9_->setEnabled(state.play);
  n7_->menuAction()->setEnabled(state.add_to);
  n5_->setEnabled(state.properties);
  n10_->setEnabled(state.add_lyrics);
  const std::string node = SelectedNodeCaption();
  for (QAction* item : n7_->actions()) {
    item->setEnabled(
        AddToItemEnabled(S(item->property(kCaptionProperty).toString()), node, view_kind()));
  }
}

void TFrmMusicLst::UpdateTreeMenu() {
  QTreeWidgetItem* item = tv_->currentItem();
  n8_->setEnabled(item != nullptr && KindOf(item) == NodeKind::kUserLists);
  n1_->setEnabled(item != nullptr && item->parent() != nullptr);
}

std::vector<std::string> TFrmMusicLst::ChooseSongFiles() {
  if (host_.choose_song_files)
    return host_.choose_song_files();
  std::vector<std::string> files;
  const QStringList chosen = QFileDialog::getOpenFileNames(
      this, QStringLiteral("添加"), QString(),
      QStringLiteral("MP3文件 (*.mp3 *.MP3 *.Mp3);;WMA文件 (*.wma *.WMA *.Wma)"));
  for (const QString& file : chosen)
    files.push_back(S(file));
  return files;
}

std::string TFrmMusicLst::ChooseLyricFile() {
  if (host_.choose_lyric_file)
    return host_.choose_lyric_file();
  return S(QFileDialog::getOpenFileName(this, QStringLiteral("添加歌词文件"), QString(),
                                        QStringLiteral("歌词文件(*.lrc) (*.lrc *.Lrc *.LRC)")));
}

void TFrmMusicLst::N2Click() {
  if (busy())
    return;
  UpdateSongMenu();
  if (!n2_->isEnabled())
    return;
  const std::shared_ptr<bool> alive = alive_;
  const std::vector<std::string> files = ChooseSongFiles();
  if (!*alive || files.empty() || busy())
    return;
  const ViewKind view = view_kind();
  TMusicFileList& queue = view == ViewKind::kNowPlaying ? NowPlaying() : ShownList();
  controller_->AddFiles(files, queue, StoreListId(), [this, view] {
    if (view == ViewKind::kFolder)
      ShowQueue(ShownList(), false);  // the chosen files stay in view
    else
      RefreshTreeClick();
  });
  ShowQueue(queue, false);
}

void TFrmMusicLst::N3Click() {
  if (busy() || lst_view_->SelectedRows().empty() || view_kind() == ViewKind::kFolder)
    return;
  UpdateSongMenu();
  if (!n3_->isEnabled())
    return;
  if (Ask("提示信息", "确定要将文件从列表中删除吗？", PromptIcon::kQuestion,
          PromptButtons::kYesNo) != kAnswerYes) {
    return;
  }
  const ViewKind view = view_kind();
  const std::vector<TSongRecord> songs = SelectedSongs();
  // The rows go first, all at once (the view is filled again below); row by row, a long list
  // would be laid out again for every song.
  lst_view_->songs().Clear();
  controller_->RemoveSongs(songs, view);
  SyncQueueOrder();
  RefreshTreeClick();
  UpdateNowPlayingCaption();
}

void TFrmMusicLst::SyncQueueOrder() {
  controller_->SyncOrder(view_kind(), lst_view_->songs().rows());
}

void TFrmMusicLst::SwapRows(int from, int to) {
  if (busy() || !CanReorder(lst_view_->SelectedRows().size(), from, to))
    return;
  lst_view_->songs().SwapRows(from, to);
  lst_view_->SelectRow(to);
  SyncQueueOrder();
}

void TFrmMusicLst::N5Click() {
  if (busy())
    return;
  UpdateSongMenu();
  const TSongRecord* song = FocusedRecord();
  if (song == nullptr || !n5_->isEnabled())
    return;
  const std::string path = song->FilePath.str();
  if (!HasAnyTag(path)) {
    ShowInfo("该文件不是mp3格式文件！");
    return;
  }
  const ViewKind view = view_kind();
  const std::shared_ptr<bool> alive = alive_;
  const std::optional<TagEdits> saved = EditMp3File(path, this);
  if (!*alive || !saved)
    return;
  // Found again by path: the dialog let events run.
  controller_->ApplyTagEdits(view, path, saved->title, saved->artist, saved->album, saved->genre);
  RepaintRows();
}

void TFrmMusicLst::N10Click() {
  if (busy())
    return;
  UpdateSongMenu();
  const TSongRecord* song = FocusedRecord();
  if (song == nullptr || !n10_->isEnabled())
    return;
  AttachLyricsTo(song->FilePath.str());
}

void TFrmMusicLst::Label3Click() {
  if (busy() || PlayingRecord() == nullptr)
    return;
  AttachLyricsTo(PlayingRecord()->FilePath.str());
}

void TFrmMusicLst::AttachLyricsTo(const std::string& song_path) {
  if (song_path.empty())
    return;
  const std::shared_ptr<bool> alive = alive_;
  const std::string chosen = ChooseLyricFile();
  if (!*alive || chosen.empty() || busy())
    return;
  if (controller_->AttachLyrics(song_path, chosen))
    SetAddLyricsVisible(false);
}

// --- Lists ---

void TFrmMusicLst::N8Click() {
  if (busy())
    return;
  UpdateTreeMenu();
  if (!n8_->isEnabled())
    return;
  std::vector<std::string> names;
  for (int i = 0; i < user_lists_node_->childCount(); ++i)
    names.push_back(S(user_lists_node_->child(i)->text(0)));
  CreateListNode(NextNewListName(names));
}

QTreeWidgetItem* TFrmMusicLst::CreateListNode(const std::string& name) {
  const std::string trimmed(TrimBlanks(name));
  const std::int32_t id = controller_->CreateList(trimmed);
  if (id <= 0)
    return nullptr;
  QTreeWidgetItem* node = AddUserListNode(id, trimmed);
  user_lists_node_->setExpanded(true);
  tv_->setCurrentItem(node);
  // The view follows the selection, so the rows never belong to another list than the node.
  TVClick();
  tv_->editItem(node);
  return node;
}

void TFrmMusicLst::ListRenamed(QTreeWidgetItem* item) {
  if (item == nullptr || KindOf(item) != NodeKind::kUserList)
    return;
  const QString committed = item->data(0, kCommittedCaptionRole).toString();
  const auto show = [&](const QString& caption) {
    updating_tree_ = true;
    item->setText(0, caption);
    item->setData(0, kCommittedCaptionRole, caption);
    updating_tree_ = false;
  };
  const std::int32_t id = ListIdOf(item);
  const std::string name(TrimBlanks(S(item->text(0))));
  if (controller_->RenameList(id, S(committed), name) !=
      PlaylistController::RenameResult::kRenamed) {
    show(committed);
    return;
  }
  show(Q(name));
  if (QAction* add_to = AddToItemFor(id)) {
    QString text = Q(name);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    add_to->setText(text);
    add_to->setProperty(kCaptionProperty, Q(name));
  }
}

void TFrmMusicLst::N1Click() {
  if (busy())
    return;
  UpdateTreeMenu();
  QTreeWidgetItem* item = tv_->currentItem();
  if (item == nullptr || item->parent() == nullptr || !n1_->isEnabled())
    return;
  if (Ask("提示信息", DeleteListQuestion(S(item->text(0))), PromptIcon::kQuestion,
          PromptButtons::kYesNo) != kAnswerYes) {
    return;
  }
  switch (KindOf(item)) {
    case NodeKind::kUserList: {
      const std::int32_t id = ListIdOf(item);
      if (!controller_->DeleteList(id))
        return;
      if (QAction* add_to = AddToItemFor(id)) {
        n7_->removeAction(add_to);
        delete add_to;
      }
      delete item;
      break;
    }
    case NodeKind::kServiceList:
      service_songs_.erase(item);
      delete item;
      break;
    default:
      return;
  }
  RefreshTreeClick();
}

void TFrmMusicLst::MovetoTreeList(QTreeWidgetItem* target) {
  if (busy() || target == nullptr || !NodeAcceptsSongs(KindOf(target)))
    return;
  const std::vector<TSongRecord> songs = SelectedSongs();
  if (songs.empty())
    return;
  const std::string question =
      MoveSongsQuestion(songs.size(), songs.front().MusicName.view(), S(target->text(0)));
  if (Ask("提示信息", question, PromptIcon::kQuestion, PromptButtons::kYesNo) != kAnswerYes)
    return;
  PutSongs(songs, ListIdOf(target), target == tv_->topLevelItem(1));
}

void TFrmMusicLst::AddToItemClick(QAction* item) {
  if (busy() || item == nullptr)
    return;
  const std::vector<TSongRecord> songs = SelectedSongs();
  if (songs.empty())
    return;
  const std::string caption = S(item->property(kCaptionProperty).toString());
  if (Ask("系统提示", CopySongsQuestion(caption), PromptIcon::kQuestion, PromptButtons::kYesNo) !=
      kAnswerYes) {
    return;
  }
  const std::int32_t id = item->data().toInt();
  PutSongs(songs, id, id == kNowPlayingListId);
}

void TFrmMusicLst::PutSongs(const std::vector<TSongRecord>& songs, std::int32_t list_id,
                            bool to_now_playing) {
  controller_->PutSongs(songs, list_id, to_now_playing);
  if (to_now_playing)
    UpdateNowPlayingCaption();
  else if (list_id == kDownloadedListId)
    SetDownloadedCaption(dm_.CountDownloadedSongs());
  if (view_kind() == ViewKind::kNowPlaying || view_kind() == ViewKind::kStoredList)
    RefreshTreeClick();
}

// --- The service's song lists ---

void TFrmMusicLst::AddServiceLists(const std::string& reply_text) {
  // One node at a time: a second reply replaces the first.
  RemoveServiceLists();
  updating_tree_ = true;
  auto* root = new QTreeWidgetItem(tv_, QStringList{QString::fromUtf8(kServiceSongsCaption)});
  root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  if (!reply_text.empty()) {
    if (const std::optional<XmlElement> document = ParseXmlElementTree(reply_text)) {
      for (ServiceList& list : ServiceListsFromXml(*document)) {
        auto* node = new QTreeWidgetItem(root, QStringList{Q(list.name)});
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        service_songs_[node] = std::move(list.songs);
      }
    }
  }
  root->setExpanded(true);
  updating_tree_ = false;
  DressFromSkin();
}

void TFrmMusicLst::RemoveServiceLists() {
  QTreeWidgetItem* root = service_node();
  if (root == nullptr)
    return;
  bool was_current = false;
  for (QTreeWidgetItem* item = tv_->currentItem(); item != nullptr; item = item->parent())
    was_current = was_current || item == root;
  for (int i = 0; i < root->childCount(); ++i)
    service_songs_.erase(root->child(i));
  updating_tree_ = true;
  delete root;
  updating_tree_ = false;
  // The rows show copies (ShownList's), which stay valid; the view follows the new selection.
  if (was_current)
    TVClick();
}

// --- Pieces the playback control drives ---

void TFrmMusicLst::SetAddLyricsVisible(bool visible) {
  label3_->setVisible(visible);
  if (visible)
    label3_->raise();
}

bool TFrmMusicLst::add_lyrics_visible() const {
  return !label3_->isHidden();
}

void TFrmMusicLst::SetLyricBoxVisible(bool visible) {
  lrc_box_->setVisible(visible);
  if (!label3_->isHidden())
    label3_->raise();
}

bool TFrmMusicLst::lyric_box_visible() const {
  return !lrc_box_->isHidden();
}

void TFrmMusicLst::RepaintLyricBox() {
  lrc_box_->update();
}

void TFrmMusicLst::ShowNodeOfTree() {
  QTreeWidgetItem* item = tv_->currentItem();
  if (item == nullptr)
    return;
  if (host_.show_music_tab)
    host_.show_music_tab();
  tv_->SetSelectionShown(true);
  st_view_->SetSelectionShown(false);
  add_enabled_ = AddEnabledForNode(S(item->text(0)));
  panel2_->hide();
  switch (KindOf(item)) {
    case NodeKind::kServiceList: {
      controller_->set_view_kind(ViewKind::kServiceList);
      const auto songs = service_songs_.find(item);
      ShowServiceList(songs != service_songs_.end() ? songs->second : std::vector<TSongRecord>{});
      break;
    }
    case NodeKind::kServiceRoot:
      // The node carries no list: it shows none (and so nothing can act on a stored list).
      controller_->set_view_kind(ViewKind::kServiceList);
      ShowServiceList({});
      break;
    case NodeKind::kNowPlaying:
      controller_->set_view_kind(ViewKind::kNowPlaying);
      ShowQueue(NowPlaying(), false);
      break;
    default:
      controller_->set_view_kind(ViewKind::kStoredList);
      ShowDatabaseList(ListIdOf(item));
      break;
  }
}

std::int32_t TFrmMusicLst::StoreListId() const {
  const std::int32_t list_id = ListIdOf(tv_->currentItem());
  return view_kind() == ViewKind::kStoredList && list_id >= 0 ? list_id : -1;
}

void TFrmMusicLst::RecordsGoing(const TMusicFileList& queue, const TSongRecord* record) {
  SongListModel& rows = lst_view_->songs();
  if (record != nullptr) {
    rows.RemoveRecord(record);
    return;
  }
  // Rows never point at freed records: a row of this queue would be the first one shown.
  if (!rows.rows().empty() && queue.PositionOf(rows.rows().front()) >= 0)
    rows.Clear();
}

void TFrmMusicLst::SongsAdded(TMusicFileList& queue) {
  // The rows follow the queue being filled when they show it (or show nothing yet).
  const std::vector<TSongRecord*>& rows = lst_view_->songs().rows();
  const bool shows_queue =
      rows.empty() ? (&queue == &ShownList()
                          ? view_kind() == ViewKind::kFolder || view_kind() == ViewKind::kStoredList
                          : view_kind() == ViewKind::kNowPlaying)
                   : queue.PositionOf(rows.front()) >= 0;
  if (!shows_queue) {
    if (&queue == &NowPlaying())
      UpdateNowPlayingCaption();
    return;
  }
  std::vector<TSongRecord*> all;
  all.reserve(queue.Count());
  for (std::size_t i = 0; i < queue.Count(); ++i)
    all.push_back(queue.At(i));
  // Appended rows keep the selection and the scroll position of those already there.
  lst_view_->songs().AppendRows(all);
  UpdateNowPlayingCaption();
}

void TFrmMusicLst::NowPlayingChanged() {
  emit nowPlayingChanged();
}

void TFrmMusicLst::BusyChanged(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
  emit busyChanged(busy);
}

}  // namespace miravon
