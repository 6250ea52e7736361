// The two trees of the playlist window: the list tree TV (song lists, a drop target for songs
// dragged from the song list) and the folder tree STView (the file system's folders below the
// home folder and the mounted volumes).
#pragma once

#include <QAbstractFileIconProvider>
#include <QColor>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

namespace miravon {

// Colours of a tree; the selection can be hidden (the other tree's selection is the one shown).
struct TreeLook {
  QColor base, text, selection, selection_text;
};

class TListTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TListTree(QWidget* parent = nullptr);

  void SetLook(const TreeLook& look);
  const TreeLook& look() const { return look_; }
  void SetSelectionShown(bool shown);
  bool selection_shown() const { return selection_shown_; }

  // Whether the node takes songs dropped from the song list.
  void SetDropRule(std::function<bool(QTreeWidgetItem*)> rule) { drop_rule_ = std::move(rule); }
  bool AcceptsDropOn(QTreeWidgetItem* item) const;

 signals:
  // A node was chosen by a click or by the keyboard.
  void nodeActivated(QTreeWidgetItem* item);
  void songsDropped(QTreeWidgetItem* item);
  void menuRequested(QPoint global_pos);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void ApplyPalette();

  std::function<bool(QTreeWidgetItem*)> drop_rule_;
  TreeLook look_;
  bool selection_shown_ = true;
};

// Shows only the folders on the way to, and below, a set of root folders.
class FolderRootsFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit FolderRootsFilter(QObject* parent = nullptr) : QSortFilterProxyModel(parent) {}
  // Paths without a trailing "/" (except "/" itself).
  void SetRoots(std::vector<std::string> roots);
  const std::vector<std::string>& roots() const { return roots_; }
  bool IsShown(const std::string& path) const;

 protected:
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  std::vector<std::string> roots_;
};

// Every folder and volume with the one folder picture of the current skin.
class FolderIconProvider : public QAbstractFileIconProvider {
 public:
  void SetIcon(const QIcon& icon) { icon_ = icon; }
  QIcon icon(IconType type) const override;
  QIcon icon(const QFileInfo& info) const override;

 private:
  QIcon icon_;
};

class TFolderTree : public QTreeView {
  Q_OBJECT

 public:
  explicit TFolderTree(QWidget* parent = nullptr);

  void SetLook(const TreeLook& look, const QColor& icon_color);
  void SetSelectionShown(bool shown);
  bool selection_shown() const { return selection_shown_; }

  // The home folder and the mounted volumes (read again each call: the device watcher calls it
  // after a change). The roots can be set directly, as tests do.
  void Refresh();
  void SetRoots(std::vector<std::string> roots);
  const std::vector<std::string>& roots() const { return filter_.roots(); }

  // The folder of a node; empty for none.
  std::string PathOf(const QModelIndex& index) const;
  std::string CurrentPath() const;
  // Selects the folder's node (opening its parents); false when the tree does not show it.
  bool SelectPath(const std::string& path);

  // The mount points of removable and other mounted volumes below /media, /mnt and /run/media.
  static std::vector<std::string> MountedVolumes(const std::string& mounts_file = "/proc/mounts");

 signals:
  void folderActivated(QString path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ApplyPalette();
  void OpenParentsOf(const std::string& path);

  FolderIconProvider icons_;  // outlives the model that uses it
  QFileSystemModel model_;
  FolderRootsFilter filter_;
  TreeLook look_;
  bool selection_shown_ = false;
};

}  // namespace miravon
