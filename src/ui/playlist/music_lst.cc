/*
 * Runs the playlist window: the list tree, the folder tree, the song rows and the lyric strip. It
 * turns clicks, menu actions and keys into calls on a PlaylistController and redraws the rows from
 * the queue the controller shows. The controller calls back through the PlaylistObserver overrides
 * (RecordsGoing, SongsAdded, NowPlayingChanged, BusyChanged) as worker batches land on the main
 * thread. Start-up runs in a fixed order: controls, skin, tree, now-playing load, caption counts,
 * layout. Teardown clears the rows and ends the controller before the controls go.
 */
#include "ui/playlist/music_lst.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidgetItem>

#include "core/base/settings.h"
#include "core/base/utilities.h"
#include "core/library/database.h"
#include "core/skin/skin_loader.h"
#include "core/text/strings.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/text_entry.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/playlist/list_tree_nodes.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/lyric_strip.h"
#include "ui/playlist/song_list_view.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

std::string S(const QString& text) {
  return text.toStdString();
}

}  // namespace

TFrmMusicLst::TFrmMusicLst(TDm& dm, MusicLstHost host, const std::string& command_line_file,
                           QWidget* parent)
    : QWidget(parent), dm_(dm), host_(std::move(host)) {
  // When the host gives no queue, the window owns one. It is declared before controller_, so it
  // outlives the controller that refers to it.
  TMusicFileList* now_playing = host_.now_playing;
  if (now_playing == nullptr) {
    own_now_playing_ = std::make_unique<TMusicFileList>();
    now_playing = own_now_playing_.get();
  }
  // Batches from the worker come back through the main-thread queue; the controller is ended
  // before the window goes, and a batch that arrives after that finds its job cancelled.
  controller_ = std::make_unique<PlaylistController>(
      dm_, *now_playing, static_cast<PlaylistObserver&>(*this), QtMainThreadQueue::Instance());
  // The playback port may be null; the controller gets whatever the host holds.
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
  // Only the playback port and the lyric bitmap are passed on; the controller keeps the queue it
  // got at construction.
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
    // Only runs when the tree built more than one top-level node. The view kind is set before
    // TVClick so the node's handling treats the rows as the now-playing list.
    controller_->set_view_kind(ViewKind::kNowPlaying);
    tv_->setCurrentItem(nodes_->now_playing());
    TVClick();
  }

  // 6. The argument's entry becomes the cursor position and the title.
  if (!argument.empty())
    SelectPlayingPath(argument);

  // 7. Both counts.
  UpdateNowPlayingCaption();
  // The downloaded count comes straight from the database here; ShowDatabaseList later replaces it
  // with the count of songs actually read.
  SetDownloadedCaption(dm_.CountDownloadedSongs());
  st_view_->Refresh();
  // LayoutControls is called by hand after this resize.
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
  // The bitmap may be null; the box then paints only its background.
  lyric_strip_->SetBitmap(host_.lyric_bitmap);
  left_line_ = NewShardeLine(this, ssVor);
  right_line_ = NewShardeLine(this, ssVor);
  panel2_ = new QWidget(this);
  panel2_->setAutoFillBackground(true);
  // The service panel starts hidden, and every tree click hides it again.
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
  connect(menus_->action_export_list(), &QAction::triggered, this, [this] { N11Click(); });

  // The rule is checked by the tree during a drag, so it uses the node kinds as they are at that
  // moment.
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
    // A double-click while an adding runs is ignored, like the other list operations.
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
  // A column resize changes the header strip this window paints itself.
  connect(lst_view_->header(), &QHeaderView::sectionResized, this, [this] { update(); });
  connect(lyric_strip_, &LyricStrip::addLyricsClicked, this, [this] { Label3Click(); });
  for (QObject* watched : {static_cast<QObject*>(this), static_cast<QObject*>(tv_),
                           static_cast<QObject*>(st_view_), static_cast<QObject*>(lst_view_)}) {
    // Space is filtered on the window and on all three views, so it works wherever the focus sits
    // among them.
    watched->installEventFilter(this);
  }
  // Both callbacks are read each time the model needs them, so later changes to the playing path
  // or the site host show without setting them again.
  lst_view_->songs().SetPlayingPath([this] { return controller_->PlayingPath(); });
  lst_view_->songs().SetSiteHost([] { return AppSettings().SiteHost; });
}

void TFrmMusicLst::BuildTree() {
  std::vector<std::pair<std::int32_t, std::string>> lists;
  // Names are trimmed before they become node captions and add-to items, so both show the same
  // text.
  for (const TMusicListRow& row : dm_.LoadUserLists().rows)  // a failure is shown there
    lists.emplace_back(row.Id, std::string(TrimBlanks(row.ListText)));
  nodes_->Build(lists);
  // The add-to menu order is fixed: favourites, now playing, then the user lists in database
  // order.
  menus_->AddAddToItem(kFavouritesListId, kFavouritesCaption);
  menus_->AddAddToItem(kNowPlayingListId, kNowPlayingCaption);
  for (const auto& [id, name] : lists)
    menus_->AddAddToItem(id, name);
  DressTreeIcons();
}

QTreeWidgetItem* TFrmMusicLst::AddUserListNode(std::int32_t id, const std::string& name) {
  QTreeWidgetItem* item = nodes_->AddUserList(id, name);
  menus_->AddAddToItem(id, name);
  return item;
}

// --- Keys ---

bool TFrmMusicLst::eventFilter(QObject* watched, QEvent* event) {
  // Both event types are handled. ShortcutOverride is accepted so no window-wide Space shortcut
  // fires, and the action runs only on the KeyPress that follows, so one press acts once.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A list being named takes its blanks as text.
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
        !IsTextEntry(QApplication::focusWidget())) {
      // Taken here before any window-wide shortcut, so one press acts once.
      event->accept();
      // Returning true for both types keeps Space from the focused view, so a tree or list never
      // also toggles its current item.
      if (event->type() == QEvent::KeyPress)
        SpaceKey();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFrmMusicLst::SpaceKey() {
  // A host handler takes over completely; the window is then neither paused through the port nor
  // raised.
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
  // The caption count is re-read from the queue on every call.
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
  // The rows show whatever part of the list was read, even after a load error.
  controller_->LoadStoredList(list_id);  // a failure is shown there; what was read shows
  ShowQueue(ShownList(), false);
  // Viewing the downloaded list corrects its caption with the count of songs just read.
  if (list_id == kDownloadedListId)
    SetDownloadedCaption(static_cast<std::int32_t>(ShownList().Count()));
}

void TFrmMusicLst::ShowServiceList(const std::vector<TSongRecord>& songs) {
  controller_->LoadServiceList(songs);
  ShowQueue(ShownList(), false);
}

void TFrmMusicLst::ShowQueue(TMusicFileList& queue, bool focus) {
  // Showing the now-playing queue from any other view makes the tree select its node. The
  // selection highlight moves from the folder tree to the list tree, and adding is enabled.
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
  // The row of the controller's current path is selected, so the cursor follows the playing
  // position across view switches.
  lst_view_->SelectRow(lst_view_->songs().RowOfPath(controller_->CurrentPath()));
  if (focus && isVisible())
    lst_view_->setFocus();
  UpdateNowPlayingCaption();
  // Only the header strip is repainted, not the whole window.
  update(layout_.songs_header);
}

void TFrmMusicLst::SelectPlayingPath(const std::string& path) {
  TSongRecord* entry = controller_->SelectPlayingPath(path);
  // A path the controller cannot find leaves the selection as it is.
  if (entry == nullptr)
    return;
  lst_view_->SelectRow(lst_view_->songs().RowOf(entry));
  RepaintRows();
}

// --- Folders ---

void TFrmMusicLst::STViewClick() {
  // The guard stops re-entry while show_music_tab runs, since that call may process events and
  // deliver another click.
  if (busy() || folder_click_running_)
    return;
  folder_click_running_ = true;
  // A local copy of the flag stays readable even if show_music_tab destroys this window; after
  // that, no member may be touched.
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
  // On a destroyed window the flag is left alone, because it no longer exists.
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
  // Refreshing every row lets the playing mark move from the old entry to the new one.
  lst_view_->songs().RefreshAll();
  lst_view_->viewport()->update();
}

void TFrmMusicLst::SelectRecordRow(const TSongRecord* record) {
  const int row = lst_view_->songs().RowOf(record);
  // A record not in the rows (row -1) leaves the selection unchanged.
  if (row >= 0)
    lst_view_->SelectRow(row);
}

std::vector<TSongRecord> TFrmMusicLst::SelectedSongs() const {
  std::vector<TSongRecord> songs;
  for (int row : lst_view_->SelectedRows()) {
    // Rows past the end of the model give no record and are skipped.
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
  // The store list id is taken now, from the node shown when the drop arrives, not when the files
  // finish reading.
  controller_->AddDroppedFiles(paths, StoreListId(), [this] { ShowQueue(NowPlaying(), false); });
}

void TFrmMusicLst::AddAndPlay(const std::vector<std::string>& paths) {
  controller_->AddAndPlay(paths, StoreListId(), [this] {
    ShowQueue(NowPlaying(), false);
    // The extra repaint marks the row of the song that began playing.
    RepaintRows();
  });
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
  // The add action's enabled state follows the node's caption text, not its kind.
  add_enabled_ = AddEnabledForNode(S(item->text(0)));
  panel2_->hide();
  const NodeKind kind = KindOf(item);
  // The view kind is set before the rows load, so ShowQueue and the row model see the new kind.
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
  // Uses the current view kind together with the selected node's id. Neither a folder view nor a
  // node without an id gives a stored list.
  return StoreListIdFor(view_kind(), ListIdOf(tv_->currentItem()));
}

void TFrmMusicLst::RecordsGoing(const TMusicFileList& queue, const TSongRecord* record) {
  SongListModel& rows = lst_view_->songs();
  if (record != nullptr) {
    // A single record going removes just its row. The whole-queue case below clears the rows only
    // when they show that queue.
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
  // Whether the rows show this queue is judged from their first record; empty rows pass nullptr.
  if (!controller_->RowsShowQueue(queue, rows.empty() ? nullptr : rows.front())) {
    if (&queue == &NowPlaying())
      UpdateNowPlayingCaption();
    return;
  }
  std::vector<TSongRecord*> all;
  all.reserve(queue.Count());
  // The whole queue is handed over, so the model sees every entry, including those it already
  // shows.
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
  // Each busy change pushes or pops one override cursor. The destructor pops a last push that was
  // never ended.
  if (busy)
    QApplication::setOverrideCursor(Qt::BusyCursor);
  else
    QApplication::restoreOverrideCursor();
  emit busyChanged(busy);
}

}  // namespace miravon
