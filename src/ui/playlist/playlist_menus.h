// The playlist window's menus: the tree menu ("新建歌单", "删除歌单") and the song menu ("添加",
// "删除", "播放", the add-to submenu "添加到", "查看属性", "添加歌词文件", "导出为播放列表...").
// The add-to submenu holds one item per list songs can be put in, tagged with the list id; the
// window keeps it in step with the list tree. The items' enabled states are applied from the
// rules computed when a menu opens.
// Design names: PopTree = tree_menu_, N8 = new_list_action_, N1 = delete_list_action_, PopLstV =
// song_menu_, N2 = add_action_, N3 = delete_action_, N9 = play_action_, N7 = add_to_menu_, N5 =
// properties_action_, N10 = add_lyrics_action_, N11 = export_list_action_.
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

#include "core/library/playlist_rules.h"

class QAction;
class QMenu;
class QWidget;

namespace miravon {

class PlaylistMenus : public QObject {
  Q_OBJECT

 public:
  // The menus are children of parent.
  explicit PlaylistMenus(QWidget* parent);

  // --- The add-to items ---
  void AddAddToItem(std::int32_t list_id, const std::string& caption);
  // The item of a list, or nullptr.
  QAction* AddToItemFor(std::int32_t list_id) const;
  void RenameAddToItem(std::int32_t list_id, const std::string& caption);
  void RemoveAddToItem(std::int32_t list_id);
  // The list name an item stands for (its text shows it with "&" doubled).
  static std::string CaptionOf(const QAction* item);
  static std::int32_t ListIdOf(const QAction* item);

  // --- Enabled states ---
  // tree_caption is the selected node's caption: the add-to item naming it is disabled (except
  // in the folder view).
  void ApplySongMenu(const SongMenuState& state, const std::string& tree_caption, ViewKind view);
  void ApplyTreeMenu(const TreeMenuState& state);

  QMenu* tree_menu() const { return tree_menu_; }
  QMenu* song_menu() const { return song_menu_; }
  QMenu* add_to_menu() const { return add_to_menu_; }
  QAction* action_new_list() const { return new_list_action_; }
  QAction* action_delete_list() const { return delete_list_action_; }
  QAction* action_add() const { return add_action_; }
  QAction* action_delete() const { return delete_action_; }
  QAction* action_play() const { return play_action_; }
  QAction* action_properties() const { return properties_action_; }
  QAction* action_add_lyrics() const { return add_lyrics_action_; }
  // Saves the songs shown as an ".m3u8" list; enabled while there are any.
  QAction* action_export_list() const { return export_list_action_; }

 signals:
  // A menu is about to open: its states are to be set now.
  void treeMenuOpening();
  void songMenuOpening();
  void addToItemChosen(QAction* item);

 private:
  QMenu* tree_menu_;
  QAction* new_list_action_;
  QAction* delete_list_action_;
  QMenu* song_menu_;
  QAction* add_action_;
  QAction* delete_action_;
  QAction* play_action_;
  QMenu* add_to_menu_;
  QAction* properties_action_;
  QAction* add_lyrics_action_;
  QAction* export_list_action_;
};

}  // namespace miravon
