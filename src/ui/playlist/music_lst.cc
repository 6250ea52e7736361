#include "ui/playlist/music_lst.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTreeWidgetItem>
#include <algorithm>

#include "core/app/settings.h"
#include "core/app/utilities.h"
#include "core/library/database.h"
#include "core/metadata/tag_presence.h"
#include "core/ports/prompter.h"
#include "core/skin/skin_loader.h"
#include "core/text/strings.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/playlist/list_tree_nodes.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/lyric_strip.h"
#include "ui/playlist/playlist_dialogs.h"
#include "ui/playlist/song_list_view.h"
#include "ui/properties/mp3_prop.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
  return text.toStdString();
}

int Ask(const std::string& caption, const std::string& text, PromptIcon icon,
        PromptButtons buttons) {
  return CurrentPrompter().Ask(PromptRequest{caption, text, icon, buttons});
}

}  // namespace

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
  lyric_strip_->SetBitmap(host_.lyric_bitmap);
}

// --- Start and end ---

void TFrmMusicLst::FormCreate(const std::string& command_line_file) {
  // 1. The controls, the skin's colours and the menus.
  CreateControls();
  ConnectControls();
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
    tv_->setCurrentItem(nodes_->now_playing());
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

void TFrmMusicLst::CreateControls() {
  setWindowFlags(Qt::Widget);
  setAutoFillBackground(false);
  tv_ = new TListTree(this);
  nodes_ = new ListTreeNodes(*tv_, this);
  st_view_ = new TFolderTree(this);
  lst_view_ = new TLstView(this);
  lyric_strip_ = new LyricStrip(this);
  lyric_strip_->SetBitmap(host_.lyric_bitmap);
  left_line_ = new TVxShardeLine(this);
  left_line_->setShardeStyle(ssVor);
  right_line_ = new TVxShardeLine(this);
  right_line_->setShardeStyle(ssVor);
  panel2_ = new QWidget(this);
  panel2_->setAutoFillBackground(true);
  panel2_->hide();
  menus_ = new PlaylistMenus(this);
}

void TFrmMusicLst::ConnectControls() {
  connect(menus_, &PlaylistMenus::treeMenuOpening, this, [this] { UpdateTreeMenu(); });
  connect(menus_, &PlaylistMenus::songMenuOpening, this, [this] { UpdateSongMenu(); });
  connect(menus_, &PlaylistMenus::addToItemChosen, this,
          [this](QAction* item) { AddToItemClick(item); });
  connect(action_new_list(), &QAction::triggered, this, [this] { N8Click(); });
  connect(action_delete_list(), &QAction::triggered, this, [this] { N1Click(); });
  connect(action_add(), &QAction::triggered, this, [this] { N2Click(); });
  connect(action_delete(), &QAction::triggered, this, [this] { N3Click(); });
  connect(action_play(), &QAction::triggered, this, [this] { N9Click(); });
  connect(action_properties(), &QAction::triggered, this, [this] { N5Click(); });
  connect(action_add_lyrics(), &QAction::triggered, this, [this] { N10Click(); });

  tv_->SetDropRule([this](QTreeWidgetItem* item) { return NodeAcceptsSongs(KindOf(item)); });
  connect(tv_, &TListTree::nodeActivated, this, [this] { TVClick(); });
  connect(tv_, &TListTree::songsDropped, this,
          [this](QTreeWidgetItem* item) { MovetoTreeList(item); });
  connect(tv_, &TListTree::menuRequested, this, [this](QPoint at) {
    UpdateTreeMenu();
    tree_menu()->popup(at);
  });
  connect(nodes_, &ListTreeNodes::captionEdited, this,
          [this](QTreeWidgetItem* item) { ListRenamed(item); });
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
    song_menu()->popup(at);
  });
  connect(lst_view_->header(), &QHeaderView::sectionResized, this, [this] { update(); });
  connect(lyric_strip_, &LyricStrip::addLyricsClicked, this, [this] { Label3Click(); });
  for (QObject* watched : {static_cast<QObject*>(this), static_cast<QObject*>(tv_),
                           static_cast<QObject*>(st_view_), static_cast<QObject*>(lst_view_)}) {
    watched->installEventFilter(this);
  }
  lst_view_->songs().SetPlayingPath([this] { return controller_->PlayingPath(); });
  lst_view_->songs().SetSiteHost([] { return AppSettings().SiteHost; });
}

void TFrmMusicLst::BuildTree() {
  std::vector<std::pair<std::int32_t, std::string>> lists;
  for (const TMusicListRow& row : dm_.LoadUserLists().rows)  // a failure is shown there
    lists.emplace_back(row.Id, std::string(TrimBlanks(row.ListText)));
  nodes_->Build(lists);
  menus_->AddAddToItem(kFavouritesListId, kFavouritesCaption);
  menus_->AddAddToItem(kNowPlayingListId, kNowPlayingCaption);
  for (const auto& [id, name] : lists)
    menus_->AddAddToItem(id, name);
  DressFromSkin();
}

QTreeWidgetItem* TFrmMusicLst::AddUserListNode(std::int32_t id, const std::string& name) {
  QTreeWidgetItem* item = nodes_->AddUserList(id, name);
  menus_->AddAddToItem(id, name);
  return item;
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

  lyric_strip_->Dress(panel, sel);
  for (TVxShardeLine* line : {left_line_, right_line_}) {
    line->setColor1(ToQColor(skin.shardeLine.Color1));
    line->setColor2(ToQColor(skin.shardeLine.color2));
  }
  // The tree's pictures follow the selection colour.
  nodes_->DressIcons(sel);
  update();
}

void TFrmMusicLst::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutControls();
}

void TFrmMusicLst::LayoutControls() {
  layout_ = PlaylistLayout::For(size());
  tv_->setGeometry(layout_.list_tree);
  st_view_->setGeometry(layout_.folder_tree);
  left_line_->setGeometry(layout_.left_line);
  right_line_->setGeometry(layout_.right_line);
  lst_view_->setGeometry(layout_.song_view);
  panel2_->setGeometry(layout_.service_panel);
  lyric_strip_->SetGeometry(layout_.lyric_box);
  update();
}

QSize TFrmMusicLst::LyricBoxSize() const {
  return lyric_strip_->BoxSize();
}

void TFrmMusicLst::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  PaintPlaylistFrame(p, rect(), layout_, *lst_view_->header(), HeaderLookFromSkin(CurrentSkin()));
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
  return ListTreeNodes::ListIdOf(item);
}

NodeKind TFrmMusicLst::KindOf(const QTreeWidgetItem* item) const {
  return nodes_->KindOf(item);
}

void TFrmMusicLst::UpdateNowPlayingCaption() {
  nodes_->SetNowPlayingCount(NowPlaying().Count());
}

void TFrmMusicLst::SetDownloadedCaption(std::int32_t count) {
  nodes_->SetDownloadedCount(count);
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
    tv_->setCurrentItem(nodes_->now_playing());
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
  update(layout_.songs_header);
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
  menus_->ApplySongMenu(state, nodes_->SelectedCaption(), view_kind());
}

void TFrmMusicLst::UpdateTreeMenu() {
  const QTreeWidgetItem* item = tv_->currentItem();
  menus_->ApplyTreeMenu(
      ComputeTreeMenuState(item != nullptr ? std::optional(KindOf(item)) : std::nullopt));
}

std::vector<std::string> TFrmMusicLst::ChooseSongFiles() {
  return host_.choose_song_files ? host_.choose_song_files() : ChooseSongFilesDialog(this);
}

std::string TFrmMusicLst::ChooseLyricFile() {
  return host_.choose_lyric_file ? host_.choose_lyric_file() : ChooseLyricFileDialog(this);
}

void TFrmMusicLst::N2Click() {
  if (busy())
    return;
  UpdateSongMenu();
  if (!action_add()->isEnabled())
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
  if (!action_delete()->isEnabled())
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
  if (song == nullptr || !action_properties()->isEnabled())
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
  if (song == nullptr || !action_add_lyrics()->isEnabled())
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
  if (!action_new_list()->isEnabled())
    return;
  CreateListNode(NextNewListName(nodes_->UserListNames()));
}

QTreeWidgetItem* TFrmMusicLst::CreateListNode(const std::string& name) {
  const std::string trimmed(TrimBlanks(name));
  const std::int32_t id = controller_->CreateList(trimmed);
  if (id <= 0)
    return nullptr;
  QTreeWidgetItem* node = AddUserListNode(id, trimmed);
  nodes_->user_lists()->setExpanded(true);
  tv_->setCurrentItem(node);
  // The view follows the selection, so the rows never belong to another list than the node.
  TVClick();
  tv_->editItem(node);
  return node;
}

void TFrmMusicLst::ListRenamed(QTreeWidgetItem* item) {
  if (item == nullptr || KindOf(item) != NodeKind::kUserList)
    return;
  const QString committed = ListTreeNodes::CommittedCaption(item);
  const std::int32_t id = ListIdOf(item);
  const std::string name(TrimBlanks(S(item->text(0))));
  if (controller_->RenameList(id, S(committed), name) !=
      PlaylistController::RenameResult::kRenamed) {
    nodes_->CommitCaption(item, committed);
    return;
  }
  nodes_->CommitCaption(item, Q(name));
  menus_->RenameAddToItem(id, name);
}

void TFrmMusicLst::N1Click() {
  if (busy())
    return;
  UpdateTreeMenu();
  QTreeWidgetItem* item = tv_->currentItem();
  if (item == nullptr || item->parent() == nullptr || !action_delete_list()->isEnabled())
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
      menus_->RemoveAddToItem(id);
      delete item;
      break;
    }
    case NodeKind::kServiceList:
      nodes_->RemoveServiceList(item);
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
  if (Ask("系统提示", CopySongsQuestion(PlaylistMenus::CaptionOf(item)), PromptIcon::kQuestion,
          PromptButtons::kYesNo) != kAnswerYes) {
    return;
  }
  const std::int32_t id = PlaylistMenus::ListIdOf(item);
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
  nodes_->AddServiceLists(reply_text);
  DressFromSkin();
}

void TFrmMusicLst::RemoveServiceLists() {
  // The rows show copies (ShownList's), which stay valid; the view follows the new selection.
  if (nodes_->RemoveServiceLists())
    TVClick();
}

// --- Pieces the playback control drives ---

void TFrmMusicLst::SetAddLyricsVisible(bool visible) {
  lyric_strip_->SetAddLyricsVisible(visible);
}

bool TFrmMusicLst::add_lyrics_visible() const {
  return lyric_strip_->add_lyrics_visible();
}

void TFrmMusicLst::SetLyricBoxVisible(bool visible) {
  lyric_strip_->SetBoxVisible(visible);
}

bool TFrmMusicLst::lyric_box_visible() const {
  return lyric_strip_->box_visible();
}

void TFrmMusicLst::RepaintLyricBox() {
  lyric_strip_->Repaint();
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
  const NodeKind kind = KindOf(item);
  controller_->set_view_kind(ViewKindForNode(kind));
  switch (kind) {
    case NodeKind::kServiceList:
    case NodeKind::kServiceRoot:
      // The service node carries no list: it shows none (and so nothing can act on a stored
      // list).
      ShowServiceList(nodes_->ServiceSongsOf(item));
      break;
    case NodeKind::kNowPlaying:
      ShowQueue(NowPlaying(), false);
      break;
    default:
      ShowDatabaseList(ListIdOf(item));
      break;
  }
}

std::int32_t TFrmMusicLst::StoreListId() const {
  return StoreListIdFor(view_kind(), ListIdOf(tv_->currentItem()));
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
  if (!controller_->RowsShowQueue(queue, rows.empty() ? nullptr : rows.front())) {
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
