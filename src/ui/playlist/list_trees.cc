/*
 * Provides the two trees of the side panel. TListTree is a one-column QTreeWidget of lists; it
 * turns clicks, key moves and context-menu requests into nodeActivated and menuRequested, and
 * accepts song drops only where a rule set from outside allows, emitting songsDropped. TFolderTree
 * shows a QFileSystemModel of folders from "/" through FolderRootsFilter. The filter keeps only
 * the roots (the home folder, volumes mounted under /media, /mnt or /run/media, and removable
 * drives), their ancestors and their contents. Both trees share SetTreePalette, which makes the
 * selection look like any other row when it is not to be shown.
 */
#include "ui/playlist/list_trees.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/sync/drive_scan.h"
#include "ui/playlist/playlist_icons.h"
#include "ui/playlist/song_list_view.h"

namespace miravon {
namespace {

// When selection_shown is false, Highlight and HighlightedText take the base and text colours, so
// a selected row looks like any other. The viewport update then repaints it with the new palette.
void SetTreePalette(QAbstractItemView& view, const TreeLook& look, bool selection_shown) {
  QPalette palette = view.palette();
  palette.setColor(QPalette::Base, look.base);
  palette.setColor(QPalette::Window, look.base);
  palette.setColor(QPalette::AlternateBase, look.base);
  palette.setColor(QPalette::Text, look.text);
  palette.setColor(QPalette::WindowText, look.text);
  palette.setColor(QPalette::ButtonText, look.text);
  palette.setColor(QPalette::Highlight, selection_shown ? look.selection : look.base);
  palette.setColor(QPalette::HighlightedText, selection_shown ? look.selection_text : look.text);
  view.setPalette(palette);
  view.viewport()->update();
}

// Songs dragged from the song list. The rows acted on are always the song list's selection,
// so a drag whose source is not known here (as for a posted event) is still only that.
bool IsSongDrag(const QDropEvent* event) {
  return (event->source() == nullptr || qobject_cast<TLstView*>(event->source()) != nullptr) &&
         event->mimeData()->hasFormat(QString::fromLatin1(kSongDragMime));
}

// True only when path lies strictly inside folder: "/mnt/usb" is inside "/mnt", but "/mnt" itself
// and "/mntx" are not. The folder "/" is the exception, matching any absolute path, "/" included.
// The folder must have no trailing slash, which SetRoots ensures.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
  if (folder == "/")
    return !path.empty() && path[0] == '/';
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// "\040" and the other octal escapes of the mount table.
std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash is decoded only when three more characters follow and all of them are octal
    // digits. For example, "/media/My\040Disk" becomes "/media/My Disk", since octal 040 is 32, a
    // space. Any other backslash is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.size() == 3 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

// --- The list tree ---

TListTree::TListTree(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  setIndentation(14);
  setRootIsDecorated(true);
  setFrameShape(QFrame::NoFrame);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // The tree is only a drop target; it never starts a drag. Editing starts on the edit key or on a
  // click on an already selected item.
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item, int) { emit nodeActivated(item); });
}

void TListTree::SetLook(const TreeLook& look) {
  look_ = look;
  ApplyPalette();
}

void TListTree::SetSelectionShown(bool shown) {
  selection_shown_ = shown;
  ApplyPalette();
}

void TListTree::ApplyPalette() {
  SetTreePalette(*this, look_, selection_shown_);
}

bool TListTree::AcceptsDropOn(QTreeWidgetItem* item) const {
  // With no drop rule set, no node accepts a drop.
  return item != nullptr && drop_rule_ && drop_rule_(item);
}

void TListTree::dragEnterEvent(QDragEnterEvent* event) {
  if (IsSongDrag(event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TListTree::dragMoveEvent(QDragMoveEvent* event) {
  if (!IsSongDrag(event)) {
    event->ignore();
    return;
  }
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  // A closed node with children opens while a drag hovers over it, so the user lists under it
  // become reachable drop targets.
  if (item != nullptr && item->childCount() > 0 && !item->isExpanded())
    item->setExpanded(true);
  if (AcceptsDropOn(item))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TListTree::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* item = itemAt(event->position().toPoint());
  // Both conditions are checked again here, because the drop lands on whatever node is under the
  // pointer when it is released.
  if (!IsSongDrag(event) || !AcceptsDropOn(item)) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit songsDropped(item);
}

void TListTree::keyPressEvent(QKeyEvent* event) {
  QTreeWidgetItem* before = currentItem();
  QTreeWidget::keyPressEvent(event);
  // nodeActivated is emitted only when the key actually moved the current item. Keys that leave it
  // where it was trigger nothing.
  if (currentItem() != nullptr && currentItem() != before)
    emit nodeActivated(currentItem());
}

void TListTree::contextMenuEvent(QContextMenuEvent* event) {
  // Accepted so the request is not passed on to the parent widget.
  event->accept();
  // The menu acts on the node under the mouse: it becomes the chosen node first.
  QTreeWidgetItem* item = itemAt(event->pos());
  if (item != nullptr && item != currentItem()) {
    setCurrentItem(item);
    emit nodeActivated(item);
  }
  emit menuRequested(event->globalPos());
}

// --- The folder tree ---

QIcon FolderIconProvider::icon(IconType) const {
  // Every kind of entry, whether drive, folder or other, gets the same icon, set through SetIcon.
  return icon_;
}

QIcon FolderIconProvider::icon(const QFileInfo&) const {
  return icon_;
}

void FolderRootsFilter::SetRoots(std::vector<std::string> roots) {
  for (std::string& root : roots) {
    // Trailing slashes are trimmed, but "/" keeps its one. "/media/usb/" is stored as
    // "/media/usb", the form StartsWithFolder needs. invalidateFilter then runs filterAcceptsRow
    // again for the rows already shown.
    while (root.size() > 1 && root.back() == '/')
      root.pop_back();
  }
  roots_ = std::move(roots);
  invalidateFilter();
}

bool FolderRootsFilter::IsShown(const std::string& path) const {
  for (const std::string& root : roots_) {
    // A path is shown if it is a root, lies inside one, or is an ancestor of one. For roots
    // {"/home/a"}: "/", "/home" and "/home/a/Music" are shown, while "/home/b" is hidden. With no
    // roots at all, nothing is shown.
    if (path == root || StartsWithFolder(path, root) || StartsWithFolder(root, path))
      return true;
  }
  return false;
}

bool FolderRootsFilter::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  // With any source model other than a file-system model, every row passes.
  if (files == nullptr)
    return true;
  const QModelIndex index = files->index(source_row, 0, source_parent);
  return IsShown(files->filePath(index).toStdString());
}

TFolderTree::TFolderTree(QWidget* parent) : QTreeView(parent) {
  model_.setIconProvider(&icons_);
  model_.setReadOnly(true);
  // The tree is read again when drives come and go (Refresh), and a folder's songs are read
  // when it is chosen. Watching every listed folder as well would cost an inotify watch per
  // folder on the path to each root, added on the UI thread: on a busy /tmp or home folder the
  // kernel walks every cached entry of it for each watch (15-20 ms of every start), and each
  // file made or removed there later wakes the model to list the folder again.
  model_.setOption(QFileSystemModel::DontWatchForChanges);
  // Only directories and drives are listed, without "." and "..". The columns after the name are
  // hidden below.
  model_.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  model_.setRootPath(QStringLiteral("/"));
  filter_.setSourceModel(&model_);
  filter_.setDynamicSortFilter(true);
  filter_.setSortCaseSensitivity(Qt::CaseInsensitive);
  // Sorting happens in the proxy, by name and ignoring case.
  filter_.sort(0, Qt::AscendingOrder);
  setModel(&filter_);
  for (int column = 1; column < model_.columnCount(); ++column)
    setColumnHidden(column, true);
  setHeaderHidden(true);
  setIndentation(14);
  setFrameShape(QFrame::NoFrame);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The root index is "/" itself, so its children become the top rows of the view.
  setRootIndex(filter_.mapFromSource(model_.index(QStringLiteral("/"))));
  connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
    emit folderActivated(QString::fromStdString(PathOf(index)));
  });
  ApplyPalette();
}

void TFolderTree::SetLook(const TreeLook& look, const QColor& icon_color) {
  look_ = look;
  // The folder icon is rebuilt from the new icon colour and the look's selection text colour.
  icons_.SetIcon(MakeFolderIcon(icon_color, look.selection_text));
  ApplyPalette();
}

void TFolderTree::SetSelectionShown(bool shown) {
  selection_shown_ = shown;
  ApplyPalette();
}

void TFolderTree::ApplyPalette() {
  SetTreePalette(*this, look_, selection_shown_);
}

void TFolderTree::Refresh() {
  const std::string home = QDir::homePath().toStdString();
  std::vector<std::string> roots{home};
  // Mounted volumes are added as they come. Removable drives are added only when not already
  // listed, so a drive mounted under /media appears once.
  for (std::string& volume : MountedVolumes())
    roots.push_back(std::move(volume));
  // The removable drives the device watcher knows, wherever they are mounted (and the drives
  // of a simulated device root).
  for (std::string& drive : ScanRemovableDrives(DeviceRoot()))
    if (std::find(roots.begin(), roots.end(), drive) == roots.end())
      roots.push_back(std::move(drive));
  SetRoots(std::move(roots));
  // The home folder opens on its folders.
  const QModelIndex index = filter_.mapFromSource(model_.index(QString::fromStdString(home)));
  if (index.isValid()) {
    expand(index);
    scrollTo(index, QAbstractItemView::PositionAtTop);
  }
}

void TFolderTree::SetRoots(std::vector<std::string> roots) {
  filter_.SetRoots(std::move(roots));
  // The proxy index of "/" is mapped again after the filter changes, then every root's ancestors
  // are opened so each root is visible.
  setRootIndex(filter_.mapFromSource(model_.index(QStringLiteral("/"))));
  for (const std::string& root : filter_.roots())
    OpenParentsOf(root);
}

void TFolderTree::OpenParentsOf(const std::string& path) {
  // Opens the ancestors of path but not path itself. A path the model does not know gives an
  // invalid index, and nothing is opened.
  QModelIndex index = filter_.mapFromSource(model_.index(QString::fromStdString(path)));
  for (index = index.parent(); index.isValid(); index = index.parent())
    expand(index);
}

std::string TFolderTree::PathOf(const QModelIndex& index) const {
  if (!index.isValid())
    return {};
  // Maps the proxy index back to the file model. An invalid index gives an empty path.
  return model_.filePath(filter_.mapToSource(index)).toStdString();
}

std::string TFolderTree::CurrentPath() const {
  return PathOf(currentIndex());
}

bool TFolderTree::SelectPath(const std::string& path) {
  const QModelIndex source = model_.index(QString::fromStdString(path));
  // Returns false when the model does not know the path, or when the filter hides it; in either
  // case the selection is left unchanged.
  if (!source.isValid())
    return false;
  const QModelIndex index = filter_.mapFromSource(source);
  if (!index.isValid())
    return false;
  OpenParentsOf(path);
  setCurrentIndex(index);
  scrollTo(index);
  return true;
}

std::vector<std::string> TFolderTree::MountedVolumes(const std::string& mounts_file) {
  std::vector<std::string> volumes;
  std::ifstream in(mounts_file);
  std::string line;
  // Each line of the mount table starts with the device and the mount point. Lines with fewer
  // fields are skipped, and a file that cannot be read gives an empty list.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, mount_point;
    if (!(fields >> device >> mount_point))
      continue;
    mount_point = UnescapeMountField(mount_point);
    for (const char* base : {"/media", "/mnt", "/run/media"}) {
      // Only mount points strictly inside one of these folders count, so "/mnt" itself is not a
      // volume.
      if (StartsWithFolder(mount_point, base)) {
        volumes.push_back(mount_point);
        break;
      }
    }
  }
  // Sorted and deduplicated, since the same mount point can appear on more than one line.
  std::sort(volumes.begin(), volumes.end());
  volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
  return volumes;
}

void TFolderTree::keyPressEvent(QKeyEvent* event) {
  const QModelIndex before = currentIndex();
  QTreeView::keyPressEvent(event);
  // As in the list tree, folderActivated is emitted only when the key moved the current index to a
  // valid one.
  if (currentIndex().isValid() && currentIndex() != before)
    emit folderActivated(QString::fromStdString(CurrentPath()));
}

}  // namespace miravon
