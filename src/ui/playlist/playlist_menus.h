// The playlist window's menus: the tree menu PopTree ("新建歌单" N8, "删除歌单" N1) and the song
// menu PopLstV ("添加" N2, "删除" N3, "播放" N9, the add-to submenu "添加到" N7, "查看属性" N5,
// "添加歌词文件" N10, "导出为播放列表..." N11). The add-to submenu holds one item per list songs
// can be put in, tagged with the list id; the window keeps it in step with the list tree. The
// items' enabled states are applied from the rules computed when a menu opens.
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

  QMenu* tree_menu() const { return pop_tree_; }
  QMenu* song_menu() const { return pop_lst_v_; }
  QMenu* add_to_menu() const { return n7_; }
  QAction* action_new_list() const { return n8_; }
  QAction* action_delete_list() const { return n1_; }
  QAction* action_add() const { return n2_; }
  QAction* action_delete() const { return n3_; }
  QAction* action_play() const { return n9_; }
  QAction* action_properties() const { return n5_; }
  QAction* action_add_lyrics() const { return n10_; }
  // Saves the songs shown as an ".m3u8" list; enabled while there are any.
  QAction* action_export_list() const { return n11_; }

 signals:
  // A menu is about to open: its states are to be set now.
  void treeMenuOpening();
  void songMenuOpening();
  void addToItemChosen(QAction* item);

 private:
  QMenu* pop_tree_;
  QAction* n8_;
  QAction* n1_;
  QMenu* pop_lst_v_;
  QAction* n2_;
  QAction* n3_;
  QAction* n9_;
  QMenu* n7_;
  QAction* n5_;
  QAction* n10_;
  QAction* n11_;
};

}  // namespace miravon
