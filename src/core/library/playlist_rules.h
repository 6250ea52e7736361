// The rules of the playlist window that need no window: the captions and kinds of the list
// tree's nodes, what the song rows show, which menu items are enabled, the service's song lists
// read from their XML reply, and the song records made for added files. The window applies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/library/song_record.h"

namespace miravon {

class LyricFolderCache;
class TDm;
class TMusicFileList;

// The captions of the fixed nodes of the list tree.
inline constexpr char kFavouritesCaption[] = "我的最爱";
inline constexpr char kNowPlayingCaption[] = "正在播放";
inline constexpr char kDownloadedCaption[] = "下载歌曲";
inline constexpr char kUserListsCaption[] = "歌单列表";
inline constexpr char kServiceSongsCaption[] = "网络歌曲";
inline constexpr char kNewListName[] = "新建歌单";

// What the song rows show.
enum class ViewKind : int {
  kNowPlaying = 1,   // the now-playing queue
  kStoredList = 2,   // a list of the database (ids 0, 2, 3 or a user list)
  kFolder = 3,       // the audio files of a folder
  kServiceList = 4,  // a song list of the online service
};

// The kinds of node of the list tree.
enum class NodeKind {
  kFavourites,
  kNowPlaying,
  kDownloaded,
  kUserLists,
  kUserList,
  kServiceRoot,
  kServiceList,
};

// "正在播放 (n)" and "下载歌曲 (n)".
std::string NowPlayingCaption(std::size_t count);
std::string DownloadedCaption(std::int32_t count);

// Tells a node's kind from its caption and, for a child, its parent's caption. The two counted
// nodes are known by the beginning of their caption, the other top nodes by the whole caption.
// Only top nodes can be fixed nodes, so a user list named like one stays a user list. nullopt
// for a top node that is none of the fixed ones.
std::optional<NodeKind> ClassifyNode(std::string_view caption, bool is_top,
                                     std::string_view parent_caption);

// The name of a new list: "新建歌单", or "新建歌单(n)" with the first n from 0 that no existing
// name equals.
std::string NextNewListName(const std::vector<std::string>& existing_names);

// "添加" is enabled by a click on a node unless the node is "下载歌曲" or "网络歌曲".
bool AddEnabledForNode(std::string_view caption);
// Whether songs dragged from the song list may be dropped on a node of that kind.
bool NodeAcceptsSongs(NodeKind kind) noexcept;
// Only the user lists can be renamed; any child node can be deleted.
bool NodeCanBeRenamed(NodeKind kind) noexcept;
bool NodeCanBeDeleted(NodeKind kind) noexcept;
// The view a click on a node shows: a service list (or the service node, which shows none), the
// now-playing queue, or a stored list for every other node.
ViewKind ViewKindForNode(NodeKind kind) noexcept;
// The list that added songs are also stored in: the selected node's list while a stored list is
// shown, else -1 (none).
std::int32_t StoreListIdFor(ViewKind view, std::int32_t node_list_id) noexcept;

// The tree menu: "新建歌单" on "歌单列表" only, "删除歌单" on any child node; both off without a
// selected node.
struct TreeMenuState {
  bool new_list = false;
  bool delete_list = false;
};
TreeMenuState ComputeTreeMenuState(std::optional<NodeKind> selected) noexcept;

// "网络" for a service song, "本地" for a local file.
std::string SourceText(std::string_view file_path);
// The texts of a song row for the seven columns "序号", "歌曲名称", "歌手", "专辑", "时间",
// "来源", "流派". position counts from 1. A service list's rows carry five texts after the
// number (title, artist, album, time, genre), so its source column shows the genre text and its
// last column nothing.
std::vector<std::string> SongRowTexts(const TSongRecord& song, std::size_t position, ViewKind view);
// The tooltip of a song row; site_host is the community site's host.
std::string SongTooltip(std::string_view file_path, std::string_view site_host);
// The properties dialog is for local ".MP3" files and the container formats (FLAC, Ogg, Opus,
// M4A, APE, WavPack) only.
bool CanShowProperties(std::string_view file_path) noexcept;

// What the song menu's enabled states depend on, gathered when it opens.
struct SongMenuFacts {
  ViewKind view = ViewKind::kNowPlaying;
  bool add_enabled_by_tree = true;  // as the last click on the list tree set it
  std::size_t selected_count = 0;
  std::string selected_path;           // the focused selected row's song
  bool selection_has_playing = false;  // a selected row is the playing song
  bool player_playing = false;
  bool flash_loaded = false;
};

struct SongMenuState {
  bool add = false;
  bool remove = false;
  bool play = false;
  bool add_to = false;
  bool add_lyrics = false;
  bool properties = false;
};

SongMenuState ComputeSongMenuState(const SongMenuFacts& facts);
// An add-to item is disabled when it names the node shown, except for a folder.
bool AddToItemEnabled(std::string_view item_caption, std::string_view tree_caption, ViewKind view);

// The questions of the playlist window.
std::string MoveSongsQuestion(std::size_t selected_count, std::string_view title,
                              std::string_view node_caption);
std::string CopySongsQuestion(std::string_view item_caption);
std::string DeleteListQuestion(std::string_view caption);

// Reordering by drag: one selected row dropped on a different row.
bool CanReorder(std::size_t selected_count, int from_row, int to_row) noexcept;

// --- The service's song lists ---

// An element of a parsed XML document: its name, its own text and its child elements. (Not the
// XML reader's own XmlElement: two types of one name in one program break each other.)
struct ListXmlElement {
  std::string name;
  std::string text;
  std::vector<ListXmlElement> children;
};

struct ServiceList {
  std::string name;
  std::vector<TSongRecord> songs;
};

// "m:ss" as seconds; nullopt without a colon or with a part that is not a number.
std::optional<std::int32_t> ParseSongLength(std::string_view text);

// Reads the user's lists from the reply's root element: each child of "UserPlayList" is a list
// with its "name", and its songs are the child elements of a last child named exactly
// "SongList", except that element's last child. Other names compare ignoring case. A song whose
// length cannot be read ends the reading: the lists and songs read before it stay.
std::vector<ServiceList> ServiceListsFromXml(const ListXmlElement& root);

// --- Song records for added files ---

// A file given on the command line: with its tags when it has any (and is not an ASF file),
// otherwise with its file title only.
TSongRecord CommandLineRecord(const std::string& path);
// A file added from a dialog or a folder, numbered index from 0: files without ".MP3" in their
// name get the file title only and the id -index; MP3 files their tags and the id -(index + 1),
// and so do FLAC, Ogg, Opus, M4A, APE and WavPack files (their format as MusicType; a file its
// container library cannot read is listed by its file title).
// lyrics, when given, is the folder-listing cache of the add the file belongs to.
TSongRecord AddedFileRecord(const std::string& path, std::int32_t index,
                            LyricFolderCache* lyrics = nullptr);
// A file dropped on the main window, numbered index from 0: with its tags and the id
// -(index + 1) when it has any tag, else its file title and the id -index. *tagged tells which.
TSongRecord DroppedFileRecord(const std::string& path, std::int32_t index, bool* tagged = nullptr);

// A dropped file read without asking the user anything, so that a worker thread can read it:
// missing tells that the file is not there, and the caller shows MissingSongMessage for it on
// the main thread, as the has-a-tag test does.
struct DroppedFile {
  TSongRecord song;
  bool tagged = false;
  bool missing = false;
};
DroppedFile ReadDroppedFile(const std::string& path, std::int32_t index,
                            LyricFolderCache* lyrics = nullptr);
std::string MissingSongMessage(std::string_view path);

// Deletes the song's own row of a stored list: the row with the song's id, only when that row
// holds the song's path, so that a record carrying another table's id never deletes another
// song. True when the row is gone or there was none of its own; false on a failure (shown).
bool DeleteOwnListRow(TDm& dm, const TSongRecord& song);

// The lengths to store at the end of a run: every now-playing song with a known length.
std::vector<std::pair<std::string, std::int32_t>> EndOfRunLengths(const TMusicFileList& queue);

}  // namespace miravon
