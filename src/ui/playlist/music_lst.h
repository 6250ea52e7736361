// TFrmMusicLst: the playlist window that fills the main window's music tab: the list tree and the
// folder tree on the left, the song rows in the middle, the lyric strip on the right. It is the
// view of a PlaylistController, which holds the queues and makes the database calls; the window
// keeps the list tree and the add-to items in step and turns clicks into the controller's
// operations. Playback is reached through the PlaylistPlayback port the host gives.
//
// Threads: the window lives on the main thread. Files and folders are read by the controller's
// worker and arrive here in batches on the main thread; nothing here runs the event loop. While
// an adding job runs the window refuses its own list operations (busy()); drops and songs handed
// over to be played are queued by the controller. Destroying the window ends the controller
// first, so no batch reaches a window being destroyed.
#pragma once

#include <QImage>
#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/library/play_queue.h"
#include "core/library/playlist_controller.h"
#include "core/library/playlist_rules.h"
#include "ui/playlist/list_tree_nodes.h"
#include "ui/playlist/playlist_frame.h"
#include "ui/playlist/playlist_menus.h"

class QAction;
class QTreeWidgetItem;

namespace miravon {

class TDm;
class TListTree;
class TFolderTree;
class TLstView;
class TVxShardeLine;
class LyricStrip;

// What the playlist window needs from the main window. Every member may be left empty.
struct MusicLstHost {
  // Starts and stops songs; the window drives playback only through it.
  std::shared_ptr<PlaylistPlayback> playback;
  // The now-playing queue, owned outside (by whoever owns playback); when none is given the
  // window keeps its own.
  TMusicFileList* now_playing = nullptr;
  // The FLV movie bridge's "loaded" flag.
  std::function<bool()> flash_loaded;
  // Switches the main window to its music tab (a click in either tree).
  std::function<void()> show_music_tab;
  // The main window's play/pause (Space) and bringing it to the front. Without it, Space pauses
  // or plays through the playback port.
  std::function<void()> play_pause;
  // The main window's lyric bitmap, painted in the lyric strip.
  QImage* lyric_bitmap = nullptr;
  // The open-file dialogs (tests answer them): several song files, one lyric file. Empty when
  // cancelled. Without them the program's dialogs are shown.
  std::function<std::vector<std::string>()> choose_song_files;
  std::function<std::string()> choose_lyric_file;
  // The save dialog of "导出为播放列表...", given the suggested file name; empty when cancelled.
  std::function<std::string(const std::string& suggested)> choose_export_file;
};

class TFrmMusicLst : public QWidget, private PlaylistObserver {
  Q_OBJECT

 public:
  // Runs the start-up steps (FormCreate) against the data module; command_line_file is the
  // program's first argument.
  TFrmMusicLst(TDm& dm, MusicLstHost host, const std::string& command_line_file,
               QWidget* parent = nullptr);
  // Runs FormDestroy when it has not run yet; the data module must still exist then.
  ~TFrmMusicLst() override;

  void SetHost(MusicLstHost host);
  MusicLstHost& host() { return host_; }

  // --- Used by the main window and other windows ---
  PlaylistController& controller() { return *controller_; }
  TMusicFileList& NowPlaying() { return controller_->NowPlaying(); }
  TMusicFileList& ShownList() { return controller_->ShownList(); }
  // The NowPlaying entry being played, or nullptr.
  TSongRecord* PlayingRecord() const { return controller_->PlayingRecord(); }
  // Marks an entry of NowPlaying as the one played (the playback control's on_entry_started).
  void SetPlayingRecord(TSongRecord* record);
  ViewKind view_kind() const { return controller_->view_kind(); }

  void ShowQueue(TMusicFileList& queue, bool focus);
  // Plays a song of the rows (double-click, "播放").
  void PlaySong(const TSongRecord& song);
  // Files dropped on the main window: queued in NowPlaying (and stored in the list shown). Read
  // off the main thread; while another adding runs, this one waits for it.
  void AddDroppedFiles(const std::vector<std::string>& paths);
  // AddDroppedFiles, then plays the first path once the files are in; nothing for an empty
  // list. Waits, as AddDroppedFiles does, behind a running adding.
  void AddAndPlay(const std::vector<std::string>& paths);
  void AddServiceLists(const std::string& reply_text);
  void RemoveServiceLists();
  void UpdateNowPlayingCaption();
  void SetDownloadedCaption(std::int32_t count);
  // "添加歌词" for the playing song (also from the normal and mini windows).
  void Label3Click();

  // Pieces the playback control drives.
  void SetAddLyricsVisible(bool visible);  // Label3
  bool add_lyrics_visible() const;
  void SetLyricBoxVisible(bool visible);
  bool lyric_box_visible() const;
  void RepaintLyricBox();
  void RepaintRows();
  // The lyric box, to size the lyric bitmap and the lyric display's box width.
  QSize LyricBoxSize() const;

  // The service panel Panel2 (its browser wbMusic is made by the service pages); hidden by every
  // click in either tree.
  QWidget* ServicePanel() const { return panel2_; }

  // Selects the row of a record (the compact playlist's click).
  void SelectRecordRow(const TSongRecord* record);
  // The folder tree again after a device change.
  void RefreshFolderTree();
  // Applies the skin's colours (at creation and after every skin switch).
  void DressFromSkin();
  // The tree nodes' pictures, made for new nodes in the skin's selection colour.
  void DressTreeIcons();

  // FormDestroy: stores the now-playing songs' lengths. Runs once.
  void FormDestroy();

  // --- Handlers, named after their controls; public so that tests drive them ---
  void TVClick();
  void STViewClick();
  // The folder view of a folder path (ending in "/" or not).
  void ShowFolder(const std::string& folder);
  void N2Click();   // "添加"
  void N3Click();   // "删除"
  void N9Click();   // "播放"
  void N5Click();   // "查看属性"
  void N10Click();  // "添加歌词文件"
  void N11Click();  // "导出为播放列表...": the songs shown, saved as an ".m3u8" list
  void N8Click();   // "新建歌单"
  void N1Click();   // "删除歌单"
  void AddToItemClick(QAction* item);
  // The rename of a user list ended with text (already in the node).
  void ListRenamed(QTreeWidgetItem* item);
  void MovetoTreeList(QTreeWidgetItem* target);
  void SwapRows(int from, int to);
  // Sets the enabled states of the song menu and the tree menu, as their opening does.
  void UpdateSongMenu();
  void UpdateTreeMenu();
  QTreeWidgetItem* CreateListNode(const std::string& name);

  // --- The controls, for the main window's layout and for tests ---
  TListTree* list_tree() const { return tv_; }
  TFolderTree* folder_tree() const { return st_view_; }
  TLstView* song_view() const { return lst_view_; }
  QMenu* song_menu() const { return menus_->song_menu(); }
  QMenu* tree_menu() const { return menus_->tree_menu(); }
  QMenu* add_to_menu() const { return menus_->add_to_menu(); }
  QAction* action_add() const { return menus_->action_add(); }
  QAction* action_delete() const { return menus_->action_delete(); }
  QAction* action_play() const { return menus_->action_play(); }
  QAction* action_properties() const { return menus_->action_properties(); }
  QAction* action_add_lyrics() const { return menus_->action_add_lyrics(); }
  QAction* action_export_list() const { return menus_->action_export_list(); }
  QAction* action_new_list() const { return menus_->action_new_list(); }
  QAction* action_delete_list() const { return menus_->action_delete_list(); }
  QTreeWidgetItem* favourites_node() const { return nodes_->favourites(); }
  QTreeWidgetItem* now_playing_node() const { return nodes_->now_playing(); }
  QTreeWidgetItem* downloaded_node() const { return nodes_->downloaded(); }
  QTreeWidgetItem* user_lists_node() const { return nodes_->user_lists(); }
  QTreeWidgetItem* service_node() const { return nodes_->service_root(); }
  // The list id a node carries (-1 for none).
  static std::int32_t ListIdOf(const QTreeWidgetItem* item);
  NodeKind KindOf(const QTreeWidgetItem* item) const;
  // An adding job runs or waits: the window's own list operations are refused meanwhile.
  bool busy() const { return controller_->busy(); }

 signals:
  // NowPlaying gained, lost or reordered entries (the compact playlist and the desktop's media
  // controls follow it).
  void nowPlayingChanged();
  // busy() changed; false when every adding has ended.
  void busyChanged(bool busy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // PlaylistObserver
  void RecordsGoing(const TMusicFileList& queue, const TSongRecord* record) override;
  void SongsAdded(TMusicFileList& queue) override;
  void NowPlayingChanged() override;
  void BusyChanged(bool busy) override;

  void FormCreate(const std::string& command_line_file);
  void CreateControls();
  void ConnectControls();
  void BuildTree();
  void LayoutControls();
  QTreeWidgetItem* AddUserListNode(std::int32_t id, const std::string& name);
  void ShowDatabaseList(std::int32_t list_id);
  void ShowServiceList(const std::vector<TSongRecord>& songs);
  void SelectPlayingPath(const std::string& path);
  // The tree click's view, without the busy guard (the follow-up of an adding that ended).
  void ShowNodeOfTree();
  // The list id to store added songs in: the node shown when it is a stored list, else -1.
  std::int32_t StoreListId() const;
  // Songs of the selected rows, copied: the loops over them let events run.
  std::vector<TSongRecord> SelectedSongs() const;
  TSongRecord* FocusedRecord() const;
  void PutSongs(const std::vector<TSongRecord>& songs, std::int32_t list_id, bool to_now_playing,
                bool move = false);
  void AttachLyricsTo(const std::string& song_path);
  void SyncQueueOrder();
  void RefreshTreeClick();
  void SpaceKey();
  std::vector<std::string> ChooseSongFiles();
  std::string ChooseLyricFile();

  TDm& dm_;
  MusicLstHost host_;
  std::unique_ptr<TMusicFileList> own_now_playing_;
  // Declared after everything it may reach, and ended first by the destructor.
  std::unique_ptr<PlaylistController> controller_;
  bool add_enabled_ = true;  // "添加" as the last tree click left it
  bool folder_click_running_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  TListTree* tv_ = nullptr;
  TFolderTree* st_view_ = nullptr;
  TLstView* lst_view_ = nullptr;
  LyricStrip* lyric_strip_ = nullptr;  // LrcBox and Label3
  QWidget* panel2_ = nullptr;
  TVxShardeLine* left_line_ = nullptr;
  TVxShardeLine* right_line_ = nullptr;
  PlaylistLayout layout_;
  ListTreeNodes* nodes_ = nullptr;
  PlaylistMenus* menus_ = nullptr;
};

}  // namespace miravon
