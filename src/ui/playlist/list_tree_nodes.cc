/*
 * Builds and keeps up the nodes of the list tree. Build clears the tree and creates the four fixed
 * top nodes, then one editable child under the user-lists node for each user list. AddServiceLists
 * adds the service root with the lists parsed from a reply, and keeps each list's songs in a map
 * keyed by the node's pointer. Each change made here runs inside Quietly, so the tree's
 * itemChanged signal is not passed on as captionEdited; only changes made elsewhere, such as the
 * user editing a caption, reach listeners. A node's list id and its last committed caption live in
 * item data under two roles, while its kind is worked out from captions.
 */
#include "ui/playlist/list_tree_nodes.h"

#include <QTreeWidgetItem>
#include <optional>

#include "core/library/database.h"
#include "core/skin/skin_loader.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/playlist_icons.h"
#include "ui/playlist/service_xml.h"
#include "ui/skin/skin.h"

namespace miravon {

namespace {

// Every node made here gets an id under this role, including the fixed top nodes. Only user lists
// get the committed caption under the next role, so a refused rename can put the stored text back.
constexpr int kListIdRole = Qt::UserRole;
constexpr int kCommittedCaptionRole = Qt::UserRole + 1;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// itemChanged fires for any change of text, data or icon, not just user edits; changing_ screens
// out the changes made by this class.
ListTreeNodes::ListTreeNodes(TListTree& tree, QObject* parent) : QObject(parent), tree_(tree) {
  connect(&tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (!changing_)
      emit captionEdited(item);
  });
}

// The previous flag is restored rather than cleared, so a nested call such as AddUserList inside
// Build does not lower the flag before the outer change is done.
template <class Change>
void ListTreeNodes::Quietly(Change change) {
  const bool was_changing = changing_;
  changing_ = true;
  change();
  changing_ = was_changing;
}

// tree_.clear() deletes every item, including an old service root and its lists, so service_songs_
// is emptied too; otherwise it would keep keys pointing at deleted nodes.
void ListTreeNodes::Build(const std::vector<std::pair<std::int32_t, std::string>>& user_lists) {
  Quietly([&] {
    tree_.clear();
    service_songs_.clear();
    const auto top = [this](const char* caption, std::int32_t id) {
      auto* item = new QTreeWidgetItem(&tree_, QStringList{QString::fromUtf8(caption)});
      item->setData(0, kListIdRole, id);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      return item;
    };
    favourites_ = top(kFavouritesCaption, kFavouritesListId);
    now_playing_ = top(kNowPlayingCaption, kNowPlayingListId);
    downloaded_ = top(kDownloadedCaption, kDownloadedListId);
    user_lists_ = top(kUserListsCaption, kUserListsId);
    // Each AddUserList nests its own Quietly inside this one; the saved flag keeps changing_
    // raised until Build returns.
    for (const auto& [id, name] : user_lists)
      AddUserList(id, name);
    user_lists_->setExpanded(true);
  });
}

QTreeWidgetItem* ListTreeNodes::AddUserList(std::int32_t id, const std::string& name) {
  QTreeWidgetItem* item = nullptr;
  Quietly([&] {
    item = new QTreeWidgetItem(user_lists_, QStringList{Q(name)});
    item->setData(0, kListIdRole, id);
    item->setData(0, kCommittedCaptionRole, Q(name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    // Before DressIcons has given a colour, the current skin's selection colour is used instead.
    item->setIcon(0, MakeNodeIcon(NodeKind::kUserList,
                                  icon_color_.isValid() ? icon_color_
                                                        : ToQColor(CurrentSkin().Colors.SelColor),
                                  icon_selected_color_));
  });
  return item;
}

void ListTreeNodes::AddServiceLists(const std::string& reply_text) {
  // One node at a time: a second reply replaces the first.
  RemoveServiceLists();
  Quietly([&] {
    auto* root = new QTreeWidgetItem(&tree_, QStringList{QString::fromUtf8(kServiceSongsCaption)});
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // An empty or unparseable reply still adds the root, just with no children.
    if (!reply_text.empty()) {
      if (const std::optional<ListXmlElement> document = ParseXmlElementTree(reply_text)) {
        for (ServiceList& list : ServiceListsFromXml(*document)) {
          auto* node = new QTreeWidgetItem(root, QStringList{Q(list.name)});
          node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
          // The list's songs are moved into the map and belong to the node from here on. The
          // node's pointer is the only link between them.
          service_songs_[node] = std::move(list.songs);
        }
      }
    }
    root->setExpanded(true);
  });
}

bool ListTreeNodes::RemoveServiceLists() {
  // Walks up from the current item. If the service root is the current item or any of its
  // ancestors, the selection lies inside the part about to be deleted.
  QTreeWidgetItem* root = service_root();
  if (root == nullptr)
    return false;
  bool was_current = false;
  for (QTreeWidgetItem* item = tree_.currentItem(); item != nullptr; item = item->parent())
    was_current = was_current || item == root;
  // The children's map entries must be erased while the children still exist, because deleting the
  // root deletes them as well.
  for (int i = 0; i < root->childCount(); ++i)
    service_songs_.erase(root->child(i));
  Quietly([&] { delete root; });
  return was_current;
}

void ListTreeNodes::RemoveServiceList(QTreeWidgetItem* node) {
  // The entry goes before the node, so a later item created at the same address cannot pick up
  // these songs.
  service_songs_.erase(node);
  Quietly([&] { delete node; });
}

const std::vector<TSongRecord>& ListTreeNodes::ServiceSongsOf(const QTreeWidgetItem* node) const {
  // A static empty vector lets a reference be returned for nodes that have no songs.
  static const std::vector<TSongRecord> kNone;
  const auto songs = service_songs_.find(node);
  return songs != service_songs_.end() ? songs->second : kNone;
}

std::int32_t ListTreeNodes::ListIdOf(const QTreeWidgetItem* item) {
  if (item == nullptr)
    return -1;
  // Nodes made without an id, such as the service root and its lists, report -1, the same as
  // nullptr.
  const QVariant id = item->data(0, kListIdRole);
  return id.isValid() ? id.toInt() : -1;
}

NodeKind ListTreeNodes::KindOf(const QTreeWidgetItem* item) const {
  if (item == nullptr)
    return NodeKind::kUserLists;
  const QTreeWidgetItem* parent = item->parent();
  // The kind comes from the node's caption, whether it is a top node, and its parent's caption.
  // Anything ClassifyNode does not recognise counts as the user-lists kind.
  return ClassifyNode(CaptionOf(item), parent == nullptr, CaptionOf(parent))
      .value_or(NodeKind::kUserLists);
}

std::string ListTreeNodes::CaptionOf(const QTreeWidgetItem* item) {
  return item != nullptr ? item->text(0).toStdString() : std::string();
}

std::string ListTreeNodes::SelectedCaption() const {
  return CaptionOf(tree_.currentItem());
}

std::vector<std::string> ListTreeNodes::UserListNames() const {
  std::vector<std::string> names;
  // user_lists_ must already have been set by Build.
  names.reserve(static_cast<std::size_t>(user_lists_->childCount()));
  for (int i = 0; i < user_lists_->childCount(); ++i)
    names.push_back(CaptionOf(user_lists_->child(i)));
  return names;
}

QTreeWidgetItem* ListTreeNodes::service_root() const {
  for (int i = 0; i < tree_.topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree_.topLevelItem(i);
    // The service root carries no id, so it is found by its caption among the top-level items.
    if (CaptionOf(item) == kServiceSongsCaption)
      return item;
  }
  return nullptr;
}

void ListTreeNodes::SetNowPlayingCount(std::size_t count) {
  // The counted captions are set quietly so they are not reported as user edits.
  Quietly([&] { now_playing_->setText(0, Q(NowPlayingCaption(count))); });
}

void ListTreeNodes::SetDownloadedCount(std::int32_t count) {
  Quietly([&] { downloaded_->setText(0, Q(DownloadedCaption(count))); });
}

void ListTreeNodes::DressIcons(const QColor& selection, const QColor& selected_color) {
  // The colours are stored before the check below. A user list added before Build, or later, then
  // uses them.
  icon_color_ = selection;
  icon_selected_color_ = selected_color;
  if (favourites_ == nullptr)
    return;
  const auto icon = [&](NodeKind kind) { return MakeNodeIcon(kind, selection, selected_color); };
  Quietly([&] {
    favourites_->setIcon(0, icon(NodeKind::kFavourites));
    now_playing_->setIcon(0, icon(NodeKind::kNowPlaying));
    downloaded_->setIcon(0, icon(NodeKind::kDownloaded));
    user_lists_->setIcon(0, icon(NodeKind::kUserLists));
    for (int i = 0; i < user_lists_->childCount(); ++i)
      user_lists_->child(i)->setIcon(0, icon(NodeKind::kUserList));
    if (QTreeWidgetItem* service = service_root()) {
      service->setIcon(0, icon(NodeKind::kServiceRoot));
      for (int i = 0; i < service->childCount(); ++i)
        service->child(i)->setIcon(0, icon(NodeKind::kServiceList));
    }
  });
}

// Empty for nullptr and for nodes that never had a caption committed, such as the fixed and
// service nodes.
QString ListTreeNodes::CommittedCaption(const QTreeWidgetItem* item) {
  return item != nullptr ? item->data(0, kCommittedCaptionRole).toString() : QString();
}

void ListTreeNodes::CommitCaption(QTreeWidgetItem* item, const QString& caption) {
  // Text and stored caption are changed together, without a captionEdited, so putting back a
  // refused name does not start another rename.
  Quietly([&] {
    item->setText(0, caption);
    item->setData(0, kCommittedCaptionRole, caption);
  });
}

}  // namespace miravon
