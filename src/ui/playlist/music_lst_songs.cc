// The playlist window's song menu: its enabled states and its items ("添加", "删除", "播放",
// "查看属性", "添加歌词文件", "导出为播放列表..."), the reordering of rows, and the "添加歌词"
// label.
#include <memory>
#include <optional>

#include "core/base/files.h"
#include "core/base/song_formats.h"
#include "core/base/utilities.h"
#include "core/library/list_export.h"
#include "core/metadata/tag_presence.h"
#include "core/ports/prompter.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/music_lst.h"
#include "ui/playlist/playlist_dialogs.h"
#include "ui/playlist/song_list_view.h"
#include "ui/properties/mp3_prop.h"

namespace miravon {
namespace {

int Ask(const std::string& caption, const std::string& text, PromptIcon icon,
        PromptButtons buttons) {
  return CurrentPrompter().Ask(PromptRequest{caption, text, icon, buttons});
}

}  // namespace

void TFrmMusicLst::UpdateSongMenu() {
  std::vector<const TSongRecord*> selected;
  for (int row : lst_view_->SelectedRows())
    selected.push_back(lst_view_->songs().RecordAt(row));
  // Flash counts as loaded only when the host gives a flash_loaded callback and that callback
  // returns true.
  const SongMenuState state = ComputeSongMenuState(controller_->MenuFacts(
      selected, FocusedRecord(), add_enabled_, host_.flash_loaded && host_.flash_loaded()));
  menus_->ApplySongMenu(state, nodes_->SelectedCaption(), view_kind());
  // Export is enabled only while the view has at least one row, whatever the selection.
  menus_->action_export_list()->setEnabled(!lst_view_->songs().rows().empty());
}

void TFrmMusicLst::UpdateTreeMenu() {
  const QTreeWidgetItem* item = tv_->currentItem();
  menus_->ApplyTreeMenu(
      ComputeTreeMenuState(item != nullptr ? std::optional(KindOf(item)) : std::nullopt));
}

std::vector<std::string> TFrmMusicLst::ChooseSongFiles() {
  // A host callback, when set, takes the place of the Qt dialog, and the same holds for
  // ChooseLyricFile below.
  return host_.choose_song_files ? host_.choose_song_files() : ChooseSongFilesDialog(this);
}

std::string TFrmMusicLst::ChooseLyricFile() {
  return host_.choose_lyric_file ? host_.choose_lyric_file() : ChooseLyricFileDialog(this);
}

void TFrmMusicLst::N2Click() {
  if (busy())
    return;
  UpdateSongMenu();
  if (!action_add()->isEnabled())
    return;
  // The shared flag outlives the window. If the window is torn down while the modal dialog runs,
  // *alive reads false and the method returns without touching members. busy() is checked again
  // because it may have changed while the dialog was open.
  const std::shared_ptr<bool> alive = alive_;
  const std::vector<std::string> files = ChooseSongFiles();
  if (!*alive || files.empty() || busy())
    return;
  const ViewKind view = view_kind();
  // Files go to the now-playing queue when that view is shown, and otherwise to the list that is
  // shown.
  TMusicFileList& queue = view == ViewKind::kNowPlaying ? NowPlaying() : ShownList();
  // The lambda captures the view kind as it is now, so if it runs later it refreshes for the view
  // the files were added from.
  controller_->AddFiles(files, queue, StoreListId(), [this, view] {
    if (view == ViewKind::kFolder)
      ShowQueue(ShownList(), false);  // the chosen files stay in view
    else
      RefreshTreeClick();
  });
  ShowQueue(queue, false);
}

void TFrmMusicLst::N3Click() {
  // Deleting needs a selection and is refused in the folder view.
  if (busy() || lst_view_->SelectedRows().empty() || view_kind() == ViewKind::kFolder)
    return;
  UpdateSongMenu();
  if (!action_delete()->isEnabled())
    return;
  if (Ask("提示信息", "确定要将文件从列表中删除吗？", PromptIcon::kQuestion,
          PromptButtons::kYesNo) != kAnswerYes) {
    return;
  }
  const ViewKind view = view_kind();
  // The songs are copied out of the selection before the rows are cleared below.
  const std::vector<TSongRecord> songs = SelectedSongs();
  // The rows go first, all at once (the view is filled again below); row by row, a long list
  // would be laid out again for every song.
  lst_view_->songs().Clear();
  controller_->RemoveSongs(songs, view);
  SyncQueueOrder();
  RefreshTreeClick();
  // The now-playing caption is updated whichever view the songs were removed from.
  UpdateNowPlayingCaption();
}

void TFrmMusicLst::SyncQueueOrder() {
  controller_->SyncOrder(view_kind(), lst_view_->songs().rows());
}

void TFrmMusicLst::SwapRows(int from, int to) {
  // CanReorder decides from the selection size and both rows. After the swap the moved row is
  // selected again, so repeated moves follow it, and the new order is passed on to the controller.
  if (busy() || !CanReorder(lst_view_->SelectedRows().size(), from, to))
    return;
  lst_view_->songs().SwapRows(from, to);
  lst_view_->SelectRow(to);
  SyncQueueOrder();
}

void TFrmMusicLst::N5Click() {
  if (busy())
    return;
  UpdateSongMenu();
  const TSongRecord* song = FocusedRecord();
  if (song == nullptr || !action_properties()->isEnabled())
    return;
  const std::string path = song->FilePath.str();
  // A file with neither container tags nor any tag is refused with an info message instead of
  // opening the editor.
  if (!UsesContainerTags(path) && !HasAnyTag(path)) {
    ShowInfo("该文件不是mp3格式文件！");
    return;
  }
  const std::shared_ptr<bool> alive = alive_;
  // An empty optional means the dialog was cancelled, and alive guards against the window closing
  // while the dialog was open.
  const std::optional<TagEdits> saved = EditMp3File(path, this);
  if (!*alive || !saved)
    return;
  // Found again by path: the dialog let events run.
  controller_->ApplyTagEdits(path,
                             TSongTags{saved->title, saved->artist, saved->album, saved->genre});
  RepaintRows();
}

void TFrmMusicLst::N10Click() {
  if (busy())
    return;
  UpdateSongMenu();
  const TSongRecord* song = FocusedRecord();
  if (song == nullptr || !action_add_lyrics()->isEnabled())
    return;
  AttachLyricsTo(song->FilePath.str());
}

void TFrmMusicLst::N11Click() {
  if (busy())
    return;
  UpdateSongMenu();
  if (!menus_->action_export_list()->isEnabled())
    return;
  // The songs are taken now: the list shown may change while the dialog is open.
  std::vector<const TSongRecord*> songs(lst_view_->songs().rows().begin(),
                                        lst_view_->songs().rows().end());
  // The M3U8 text is built before the dialog opens, from the songs copied above.
  const std::string text = WriteM3u8(ExportedEntries(songs));
  const std::string suggested = SuggestedExportName(nodes_->SelectedCaption());
  const std::shared_ptr<bool> alive = alive_;
  const std::string chosen = host_.choose_export_file ? host_.choose_export_file(suggested)
                                                      : ChooseExportFileDialog(this, suggested);
  if (!*alive || chosen.empty())
    return;
  try {
    // A failed write throws, and its text is shown in an error prompt instead of leaving the menu
    // handler.
    WriteFileAtomically(ExportFileName(chosen), text);
  } catch (const std::exception& error) {
    Ask("提示信息", std::string("导出播放列表失败：") + error.what(), PromptIcon::kError,
        PromptButtons::kOk);
  }
}

void TFrmMusicLst::Label3Click() {
  // Unlike N10Click, this attaches lyrics to the song that is playing, not to the focused row.
  if (busy() || PlayingRecord() == nullptr)
    return;
  AttachLyricsTo(PlayingRecord()->FilePath.str());
}

void TFrmMusicLst::AttachLyricsTo(const std::string& song_path) {
  if (song_path.empty())
    return;
  const std::shared_ptr<bool> alive = alive_;
  const std::string chosen = ChooseLyricFile();
  if (!*alive || chosen.empty() || busy())
    return;
  // The "添加歌词" label is hidden only when attaching succeeds.
  if (controller_->AttachLyrics(song_path, chosen))
    SetAddLyricsVisible(false);
}

}  // namespace miravon
