// The playlist window's list operations: new, renamed and deleted lists (the tree menu), songs
// put into a list by a drop on a node or the add-to menu, and the service's song lists.
#include <QTreeWidgetItem>

#include "core/library/database.h"
#include "core/ports/prompter.h"
#include "core/text/strings.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/music_lst.h"

namespace miravon {
namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
  return text.toStdString();
}

int Ask(const std::string& caption, const std::string& text, PromptIcon icon,
        PromptButtons buttons) {
  return CurrentPrompter().Ask(PromptRequest{caption, text, icon, buttons});
}

}  // namespace

void TFrmMusicLst::N8Click() {
  if (busy())
    return;
  UpdateTreeMenu();
  if (!action_new_list()->isEnabled())
    return;
  CreateListNode(NextNewListName(nodes_->UserListNames()));
}

QTreeWidgetItem* TFrmMusicLst::CreateListNode(const std::string& name) {
  const std::string trimmed(TrimBlanks(name));
  const std::int32_t id = controller_->CreateList(trimmed);
  if (id <= 0)
    return nullptr;
  QTreeWidgetItem* node = AddUserListNode(id, trimmed);
  nodes_->user_lists()->setExpanded(true);
  tv_->setCurrentItem(node);
  // The view follows the selection, so the rows never belong to another list than the node.
  TVClick();
  tv_->editItem(node);
  return node;
}

void TFrmMusicLst::ListRenamed(QTreeWidgetItem* item) {
  if (item == nullptr || KindOf(item) != NodeKind::kUserList)
    return;
  const QString committed = ListTreeNodes::CommittedCaption(item);
  const std::int32_t id = ListIdOf(item);
  const std::string name(TrimBlanks(S(item->text(0))));
  if (controller_->RenameList(id, S(committed), name) !=
      PlaylistController::RenameResult::kRenamed) {
    nodes_->CommitCaption(item, committed);
    return;
  }
  nodes_->CommitCaption(item, Q(name));
  menus_->RenameAddToItem(id, name);
}

void TFrmMusicLst::N1Click() {
  if (busy())
    return;
  UpdateTreeMenu();
  QTreeWidgetItem* item = tv_->currentItem();
  if (item == nullptr || item->parent() == nullptr || !action_delete_list()->isEnabled())
    return;
  if (Ask("提示信息", DeleteListQuestion(S(item->text(0))), PromptIcon::kQuestion,
          PromptButtons::kYesNo) != kAnswerYes) {
    return;
  }
  switch (KindOf(item)) {
    case NodeKind::kUserList: {
      const std::int32_t id = ListIdOf(item);
      if (!controller_->DeleteList(id))
        return;
      menus_->RemoveAddToItem(id);
      delete item;
      break;
    }
    case NodeKind::kServiceList:
      nodes_->RemoveServiceList(item);
      break;
    default:
      return;
  }
  RefreshTreeClick();
}

void TFrmMusicLst::MovetoTreeList(QTreeWidgetItem* target) {
  if (busy() || target == nullptr || !NodeAcceptsSongs(KindOf(target)))
    return;
  const std::vector<TSongRecord> songs = SelectedSongs();
  if (songs.empty())
    return;
  const std::string question =
      MoveSongsQuestion(songs.size(), songs.front().MusicName.view(), S(target->text(0)));
  if (Ask("提示信息", question, PromptIcon::kQuestion, PromptButtons::kYesNo) != kAnswerYes)
    return;
  PutSongs(songs, ListIdOf(target), target == tv_->topLevelItem(1), /*move=*/true);
}

void TFrmMusicLst::AddToItemClick(QAction* item) {
  if (busy() || item == nullptr)
    return;
  const std::vector<TSongRecord> songs = SelectedSongs();
  if (songs.empty())
    return;
  if (Ask("系统提示", CopySongsQuestion(PlaylistMenus::CaptionOf(item)), PromptIcon::kQuestion,
          PromptButtons::kYesNo) != kAnswerYes) {
    return;
  }
  const std::int32_t id = PlaylistMenus::ListIdOf(item);
  PutSongs(songs, id, id == kNowPlayingListId);
}

void TFrmMusicLst::PutSongs(const std::vector<TSongRecord>& songs, std::int32_t list_id,
                            bool to_now_playing, bool move) {
  controller_->PutSongs(songs, list_id, to_now_playing, move);
  if (to_now_playing)
    UpdateNowPlayingCaption();
  else if (list_id == kDownloadedListId)
    SetDownloadedCaption(dm_.CountDownloadedSongs());
  if (view_kind() == ViewKind::kNowPlaying || view_kind() == ViewKind::kStoredList)
    RefreshTreeClick();
}

// --- The service's song lists ---

void TFrmMusicLst::AddServiceLists(const std::string& reply_text) {
  nodes_->AddServiceLists(reply_text);
  DressTreeIcons();
}

void TFrmMusicLst::RemoveServiceLists() {
  // The rows show copies (ShownList's), which stay valid. When they are a service list's, or the
  // selection was on one, the view follows the selection left; none left (it went with the
  // node), "正在播放" is chosen: a list that is gone never stays on show.
  const bool showing = view_kind() == ViewKind::kServiceList;
  const bool was_current = nodes_->RemoveServiceLists();
  if (!showing && !was_current)
    return;
  if (tv_->currentItem() == nullptr && nodes_->now_playing() != nullptr)
    tv_->setCurrentItem(nodes_->now_playing());
  TVClick();
}

}  // namespace miravon
