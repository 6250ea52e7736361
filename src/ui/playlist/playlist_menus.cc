/*
 * Builds the playlist window's tree menu and song menu as children of the parent widget, and keeps
 * the add-to submenu as one action per list, with the list id in the action's data and the
 * unescaped list name in a dynamic property. Callers add, rename and remove those items by list
 * id, and each lookup scans the submenu's actions in order. Each menu's aboutToShow is passed on
 * as a signal so the owner can work out the rules and call ApplySongMenu or ApplyTreeMenu before
 * the menu appears, and a click in the add-to submenu is passed on with the chosen action.
 */
#include "ui/playlist/playlist_menus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace miravon {

namespace {

// Property key for each add-to item's raw caption, because the item's text has "&" doubled and
// cannot be compared as it is.
constexpr char kCaptionProperty[] = "miravonCaption";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// List names may hold "&", which a menu would take for a shortcut mark.
QString MenuText(const std::string& caption) {
  QString text = Q(caption);
  // For example, "Rock & Roll" becomes "Rock && Roll", which the menu draws with a single "&" and
  // no underlined shortcut.
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

}  // namespace

PlaylistMenus::PlaylistMenus(QWidget* parent) : QObject(parent) {
  tree_menu_ = new QMenu(parent);
  new_list_action_ = tree_menu_->addAction(QStringLiteral("新建歌单"));
  delete_list_action_ = tree_menu_->addAction(QStringLiteral("删除歌单"));
  connect(tree_menu_, &QMenu::aboutToShow, this, &PlaylistMenus::treeMenuOpening);

  song_menu_ = new QMenu(parent);
  add_action_ = song_menu_->addAction(QStringLiteral("添加"));
  delete_action_ = song_menu_->addAction(QStringLiteral("删除"));
  play_action_ = song_menu_->addAction(QStringLiteral("播放"));
  add_to_menu_ = song_menu_->addMenu(QStringLiteral("添加到"));
  song_menu_->addSeparator();
  properties_action_ = song_menu_->addAction(QStringLiteral("查看属性"));
  add_lyrics_action_ = song_menu_->addAction(QStringLiteral("添加歌词文件"));
  song_menu_->addSeparator();
  export_list_action_ = song_menu_->addAction(QStringLiteral("导出为播放列表..."));
  connect(song_menu_, &QMenu::aboutToShow, this, &PlaylistMenus::songMenuOpening);
  connect(add_to_menu_, &QMenu::triggered, this, &PlaylistMenus::addToItemChosen);
}

void PlaylistMenus::AddAddToItem(std::int32_t list_id, const std::string& caption) {
  QAction* item = add_to_menu_->addAction(MenuText(caption));
  item->setData(list_id);
  // The raw caption is kept beside the escaped text so CaptionOf can give the real list name to
  // AddToItemEnabled.
  item->setProperty(kCaptionProperty, Q(caption));
}

QAction* PlaylistMenus::AddToItemFor(std::int32_t list_id) const {
  for (QAction* item : add_to_menu_->actions()) {
    // Returns the first match, so if two items share an id, rename and remove only ever reach the
    // first one.
    if (ListIdOf(item) == list_id)
      return item;
  }
  return nullptr;
}

void PlaylistMenus::RenameAddToItem(std::int32_t list_id, const std::string& caption) {
  if (QAction* item = AddToItemFor(list_id)) {
    item->setText(MenuText(caption));
    item->setProperty(kCaptionProperty, Q(caption));
  }
}

void PlaylistMenus::RemoveAddToItem(std::int32_t list_id) {
  if (QAction* item = AddToItemFor(list_id)) {
    add_to_menu_->removeAction(item);
    // removeAction only takes the item out of the menu. The delete frees the action, which
    // addAction created as a child of the menu.
    delete item;
  }
}

std::string PlaylistMenus::CaptionOf(const QAction* item) {
  return item != nullptr ? item->property(kCaptionProperty).toString().toStdString()
                         : std::string();
}

std::int32_t PlaylistMenus::ListIdOf(const QAction* item) {
  // A null item gives -1. An item with no data gives 0, because an empty QVariant converts to 0.
  return item != nullptr ? item->data().toInt() : -1;
}

void PlaylistMenus::ApplySongMenu(const SongMenuState& state, const std::string& tree_caption,
                                  ViewKind view) {
  add_action_->setEnabled(state.add);
  delete_action_->setEnabled(state.remove);
  play_action_->setEnabled(state.play);
  add_to_menu_->menuAction()->setEnabled(state.add_to);
  properties_action_->setEnabled(state.properties);
  add_lyrics_action_->setEnabled(state.add_lyrics);
  // Each list item is enabled or disabled on its own, from its raw caption compared with the
  // selected tree node's caption in the current view.
  for (QAction* item : add_to_menu_->actions())
    item->setEnabled(AddToItemEnabled(CaptionOf(item), tree_caption, view));
}

void PlaylistMenus::ApplyTreeMenu(const TreeMenuState& state) {
  new_list_action_->setEnabled(state.new_list);
  delete_list_action_->setEnabled(state.delete_list);
}

}  // namespace miravon
