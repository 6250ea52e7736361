// The nodes of the list tree TV: the fixed nodes "我的最爱" (0), "正在播放" (1), "下载歌曲" (2)
// and "歌单列表" (3), the user lists under "歌单列表" (each carrying its list id), and, after a
// service reply, "网络歌曲" with the service's song lists, whose song records the nodes own. It
// knows a node's kind and list id, keeps the two counted captions and the pictures, and keeps a
// renamed user list's last stored caption so that a refused name can be put back.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/library/playlist_rules.h"
#include "core/library/song_record.h"

class QColor;
class QTreeWidgetItem;

namespace miravon {

class TListTree;

class ListTreeNodes : public QObject {
  Q_OBJECT

 public:
  explicit ListTreeNodes(TListTree& tree, QObject* parent = nullptr);

  // The fixed nodes, and one user list node per (id, name), in order.
  void Build(const std::vector<std::pair<std::int32_t, std::string>>& user_lists);
  QTreeWidgetItem* AddUserList(std::int32_t id, const std::string& name);

  // "网络歌曲" (replacing one there) with the lists read from the reply; an empty or unreadable
  // reply leaves the node without lists.
  void AddServiceLists(const std::string& reply_text);
  // Deletes "网络歌曲" with its lists and their songs. True when the selection was on it or
  // below it (the view must follow the new selection).
  bool RemoveServiceLists();
  // Deletes one service list with its songs.
  void RemoveServiceList(QTreeWidgetItem* node);
  // The songs of a service list node (empty for any other node).
  const std::vector<TSongRecord>& ServiceSongsOf(const QTreeWidgetItem* node) const;

  // The list id a node carries (-1 for none).
  static std::int32_t ListIdOf(const QTreeWidgetItem* item);
  // A node's kind (nullptr, and a top node that is none of the fixed ones, count as "歌单列表").
  NodeKind KindOf(const QTreeWidgetItem* item) const;
  static std::string CaptionOf(const QTreeWidgetItem* item);
  std::string SelectedCaption() const;
  std::vector<std::string> UserListNames() const;

  void SetNowPlayingCount(std::size_t count);
  void SetDownloadedCount(std::int32_t count);
  // Every node's picture in the selection colour, and in selected_color on the selected node.
  void DressIcons(const QColor& selection, const QColor& selected_color);

  // The caption a user list had when last stored.
  static QString CommittedCaption(const QTreeWidgetItem* item);
  // Shows and keeps a caption as the stored one (a rename that was taken, or the old name back).
  void CommitCaption(QTreeWidgetItem* item, const QString& caption);

  QTreeWidgetItem* favourites() const { return favourites_; }
  QTreeWidgetItem* now_playing() const { return now_playing_; }
  QTreeWidgetItem* downloaded() const { return downloaded_; }
  QTreeWidgetItem* user_lists() const { return user_lists_; }
  QTreeWidgetItem* service_root() const;

 signals:
  // The user ended the edit of a node's caption (changes made here are not reported).
  void captionEdited(QTreeWidgetItem* item);

 private:
  // Changes a node's caption or picture without reporting it as an edit.
  template <class Change>
  void Quietly(Change change);

  TListTree& tree_;
  bool changing_ = false;
  QTreeWidgetItem* favourites_ = nullptr;
  QColor icon_color_;
  QColor icon_selected_color_;
  QTreeWidgetItem* now_playing_ = nullptr;
  QTreeWidgetItem* downloaded_ = nullptr;
  QTreeWidgetItem* user_lists_ = nullptr;
  std::map<const QTreeWidgetItem*, std::vector<TSongRecord>> service_songs_;
};

}  // namespace miravon
