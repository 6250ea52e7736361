#include "ui/playlist/playlist_menus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace miravon {

namespace {

constexpr char kCaptionProperty[] = "miravonCaption";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// List names may hold "&", which a menu would take for a shortcut mark.
QString MenuText(const std::string& caption) {
  QString text = Q(caption);
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return text;
}

}  // namespace

PlaylistMenus::PlaylistMenus(QWidget* parent) : QObject(parent) {
  pop_tree_ = new QMenu(parent);
  n8_ = pop_tree_->addAction(QStringLiteral("新建歌单"));
  n1_ = pop_tree_->addAction(QStringLiteral("删除歌单"));
  connect(pop_tree_, &QMenu::aboutToShow, this, &PlaylistMenus::treeMenuOpening);

  pop_lst_v_ = new QMenu(parent);
  n2_ = pop_lst_v_->addAction(QStringLiteral("添加"));
  n3_ = pop_lst_v_->addAction(QStringLiteral("删除"));
  n9_ = pop_lst_v_->addAction(QStringLiteral("播放"));
  n7_ = pop_lst_v_->addMenu(QStringLiteral("添加到"));
  pop_lst_v_->addSeparator();
  n5_ = pop_lst_v_->addAction(QStringLiteral("查看属性"));
  n10_ = pop_lst_v_->addAction(QStringLiteral("添加歌词文件"));
  pop_lst_v_->addSeparator();
  n11_ = pop_lst_v_->addAction(QStringLiteral("导出为播放列表..."));
  connect(pop_lst_v_, &QMenu::aboutToShow, this, &PlaylistMenus::songMenuOpening);
  connect(n7_, &QMenu::triggered, this, &PlaylistMenus::addToItemChosen);
}

void PlaylistMenus::AddAddToItem(std::int32_t list_id, const std::string& caption) {
  QAction* item = n7_->addAction(MenuText(caption));
  item->setData(list_id);
  item->setProperty(kCaptionProperty, Q(caption));
}

QAction* PlaylistMenus::AddToItemFor(std::int32_t list_id) const {
  for (QAction* item : n7_->actions()) {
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
    n7_->removeAction(item);
    delete item;
  }
}

std::string PlaylistMenus::CaptionOf(const QAction* item) {
  return item != nullptr ? item->property(kCaptionProperty).toString().toStdString()
                         : std::string();
}

std::int32_t PlaylistMenus::ListIdOf(const QAction* item) {
  return item != nullptr ? item->data().toInt() : -1;
}

void PlaylistMenus::ApplySongMenu(const SongMenuState& state, const std::string& tree_caption,
                                  ViewKind view) {
  n2_->setEnabled(state.add);
  n3_->setEnabled(state.remove);
  n9_->setEnabled(state.play);
  n7_->menuAction()->setEnabled(state.add_to);
  n5_->setEnabled(state.properties);
  n10_->setEnabled(state.add_lyrics);
  for (QAction* item : n7_->actions())
    item->setEnabled(AddToItemEnabled(CaptionOf(item), tree_caption, view));
}

void PlaylistMenus::ApplyTreeMenu(const TreeMenuState& state) {
  n8_->setEnabled(state.new_list);
  n1_->setEnabled(state.delete_list);
}

}  // namespace miravon
