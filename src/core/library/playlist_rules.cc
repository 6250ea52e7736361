/*
 * Holds the playlist window's rules that need no widgets, together with the readers that turn song
 * files into records. Tree captions are built and classified, menu states are worked out from
 * plain facts, and row texts, tooltips and question texts are put together. Service lists are
 * parsed from a parsed XML tree. Records are built for command-line, added and dropped files by
 * choosing among CUE-track, container, MP3-tag and title-only readers. The two database helpers at
 * the end delete a song's own list row and collect known lengths from a queue.
 */
#include "core/library/playlist_rules.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "core/base/files.h"
#include "core/base/song_formats.h"
#include "core/base/utilities.h"
#include "core/library/database.h"
#include "core/library/play_queue.h"
#include "core/lyrics/lyric_lookup.h"
#include "core/metadata/apev2.h"
#include "core/metadata/byte_source.h"
#include "core/metadata/container_tags.h"
#include "core/metadata/cue_album.h"
#include "core/metadata/cue_track_path.h"
#include "core/metadata/id3v1.h"
#include "core/metadata/id3v2.h"
#include "core/metadata/mp3_info.h"
#include "core/metadata/tag_presence.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Appends the count in parentheses, so a caption with 12 gives "caption (12)". The buffer has room
// for a space, both parentheses and any long long.
std::string Counted(const char* caption, long long count) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " (%lld)", count);
  return std::string(caption) + buffer;
}

// substr clamps to the text's length, so a text shorter than the prefix just compares unequal
// instead of throwing.
bool StartsWith(std::string_view text, std::string_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}

// Takes the part after the last '/', so "/a/b.mp3" gives "b.mp3"; a path with no slash is returned
// whole.
std::string FileNamePart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A record with the path, name, lyric file and the file title as its name.
TSongRecord TitleOnlyRecord(const std::string& path, std::int32_t id, const std::string& lrc) {
  TSongRecord song;
  song.Id = id;
  song.FileName = FileNamePart(path);
  song.MusicName = FileTitle(path);
  song.FilePath = path;
  song.LrcFile = lrc;
  return song;
}

// A record with the song information of an MP3 file.
TSongRecord TaggedRecord(const std::string& path, std::int32_t id, const std::string& lrc) {
  // Failures are not signalled here. The record is built from whatever texts and duration the
  // reader holds, and the title falls back to the file title when the tag has none.
  TMp3Info info(path);
  info.ReadInfo();  // an unreadable file leaves empty texts and no length
  const SongTexts& t = info.texts();
  TSongRecord song;
  song.Id = id;
  song.FileName = FileNamePart(path);
  song.MusicName = t.title.empty() ? FileTitle(path) : t.title;
  song.FilePath = path;
  song.MusicType = "MP3";
  song.Singers = t.artist;
  song.Disc = t.album;
  song.Pop = t.genre;
  song.LrcFile = lrc;
  // Milliseconds are truncated to whole seconds, so 245999 ms is stored as 245.
  song.MusicLength = static_cast<std::int32_t>(info.duration_ms() / 1000);
  return song;
}

// A record with the song information of a FLAC, Ogg, Opus, MP4, APE or WavPack file; a file
// its container library cannot read gets its file title and no length.
TSongRecord ContainerRecord(const std::string& path, std::int32_t id, const std::string& lrc) {
  // The title-only record is the fallback, so a thrown read error leaves the file title, an empty
  // artist and album, and a length of 0.
  TSongRecord song = TitleOnlyRecord(path, id, lrc);
  const SongFormat* format = SongFormatOf(path);
  song.MusicType = format != nullptr ? std::string(format->name) : std::string();
  try {
    const ContainerSongInfo info = ReadContainerSong(path);
    const SongTexts& t = info.texts;
    if (!t.title.empty())
      song.MusicName = t.title;
    song.Singers = t.artist;
    song.Disc = t.album;
    song.Pop = t.genre;
    song.MusicLength = static_cast<std::int32_t>(info.duration_ms / 1000);
  } catch (const std::exception&) {
    // not readable as its format: listed by its name, as a file without tags
  }
  return song;
}

// A record for a track of a CUE sheet: the sheet's title, performer and album, and the track's
// own length; a track its sheet no longer lists gets the album file's title.
TSongRecord CueTrackRecord(const std::string& path, std::int32_t id) {
  // Without a track reference, the record keeps the title-only fields built from the whole path.
  TSongRecord song = TitleOnlyRecord(path, id, {});
  const std::optional<CueTrackRef> ref = SplitCueTrackPath(path);
  if (ref) {
    song.FileName = FileNamePart(ref->file);
    // The first-guess name is the album file's title followed by the track path's last two
    // characters; a resolved title replaces it below.
    song.MusicName = FileTitle(ref->file) + " " + path.substr(path.size() - 2);
    const SongFormat* format = SongFormatOf(ref->file);
    song.MusicType = format != nullptr ? std::string(format->name) : std::string();
  }
  // The lyric found for the track path itself ("03.lrc") would be no lyric of this track's.
  song.LrcFile.clear();
  // The lyric is looked up by the track's title in the album file's folder, and only when the
  // sheet gives a title. Otherwise LrcFile stays empty.
  if (const std::optional<CueAlbumTrack> track = ResolveCueTrack(path)) {
    if (!track->title.empty()) {
      song.MusicName = track->title;
      song.LrcFile = FindCueTrackLyrics(track->file, track->title);
    }
    song.Singers = track->performer;
    song.Disc = track->album;
    // A non-positive track length (an unknown end) is stored as 0, the value that means "not
    // known".
    song.MusicLength =
        track->length_ms > 0 ? static_cast<std::int32_t>(track->length_ms / 1000) : 0;
  }
  return song;
}

const ListXmlElement* LastChild(const ListXmlElement& element) {
  return element.children.empty() ? nullptr : &element.children.back();
}

// Returns the text of the first child whose name matches, ignoring case, or an empty string when
// none does.
std::string ChildText(const ListXmlElement& element, std::string_view name) {
  for (const ListXmlElement& child : element.children) {
    if (EqualsIgnoreCase(child.name, name))
      return child.text;
  }
  return {};
}

}  // namespace

std::string NowPlayingCaption(std::size_t count) {
  return Counted(kNowPlayingCaption, static_cast<long long>(count));
}

std::string DownloadedCaption(std::int32_t count) {
  return Counted(kDownloadedCaption, count);
}

// Nodes below the top level are classified only by their parent: under the service root they are
// service lists, and anywhere else user lists. The now-playing and downloaded captions are matched
// by prefix because they carry a count, as in "caption (3)".
std::optional<NodeKind> ClassifyNode(std::string_view caption, bool is_top,
                                     std::string_view parent_caption) {
  if (!is_top) {
    if (parent_caption == kServiceSongsCaption)
      return NodeKind::kServiceList;
    return NodeKind::kUserList;
  }
  if (caption == kFavouritesCaption)
    return NodeKind::kFavourites;
  if (StartsWith(caption, kNowPlayingCaption))
    return NodeKind::kNowPlaying;
  if (StartsWith(caption, kDownloadedCaption))
    return NodeKind::kDownloaded;
  if (caption == kUserListsCaption)
    return NodeKind::kUserLists;
  if (caption == kServiceSongsCaption)
    return NodeKind::kServiceRoot;
  return std::nullopt;
}

// Tries the bare name first, then name(0), name(1) and so on. With the bare name and name(0) both
// taken, the result is name(1).
std::string NextNewListName(const std::vector<std::string>& existing_names) {
  const std::unordered_set<std::string> taken(existing_names.begin(), existing_names.end());
  std::string name = kNewListName;
  for (long long n = 0; taken.count(name) != 0; ++n)
    name = std::string(kNewListName) + "(" + std::to_string(n) + ")";
  return name;
}

// Downloaded nodes are matched by prefix because their caption has a count; the service root must
// match exactly.
bool AddEnabledForNode(std::string_view caption) {
  return !StartsWith(caption, kDownloadedCaption) && caption != kServiceSongsCaption;
}

bool NodeAcceptsSongs(NodeKind kind) noexcept {
  switch (kind) {
    case NodeKind::kFavourites:
    case NodeKind::kNowPlaying:
    case NodeKind::kDownloaded:
    case NodeKind::kUserList:
      return true;
    case NodeKind::kUserLists:
    case NodeKind::kServiceRoot:
    case NodeKind::kServiceList:
      return false;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

bool NodeCanBeRenamed(NodeKind kind) noexcept {
  return kind == NodeKind::kUserList;
}

bool NodeCanBeDeleted(NodeKind kind) noexcept {
  return kind == NodeKind::kUserList || kind == NodeKind::kServiceList;
}

ViewKind ViewKindForNode(NodeKind kind) noexcept {
  switch (kind) {
    case NodeKind::kServiceRoot:
    case NodeKind::kServiceList:
      return ViewKind::kServiceList;
    case NodeKind::kNowPlaying:
      return ViewKind::kNowPlaying;
    default:
      return ViewKind::kStoredList;
  }
}

// -1 means "store in no list". Only a stored-list view with a real node id (0 or more) gives an
// id.
std::int32_t StoreListIdFor(ViewKind view, std::int32_t node_list_id) noexcept {
  return view == ViewKind::kStoredList && node_list_id >= 0 ? node_list_id : -1;
}

// With nothing selected, both entries keep the struct's defaults.
TreeMenuState ComputeTreeMenuState(std::optional<NodeKind> selected) noexcept {
  TreeMenuState state;
  if (selected) {
    state.new_list = *selected == NodeKind::kUserLists;
    state.delete_list = NodeCanBeDeleted(*selected);
  }
  return state;
}

// One text is used for URL paths and another for everything else.
std::string SourceText(std::string_view file_path) {
  return IsUrlPath(file_path) ? "网络" : "本地";
}

// Always seven texts. A service list puts the genre fifth and an empty sixth column; other views
// put the source text fifth and the genre sixth.
std::vector<std::string> SongRowTexts(const TSongRecord& song, std::size_t position,
                                      ViewKind view) {
  std::vector<std::string> texts;
  texts.reserve(7);
  texts.push_back(std::to_string(position));
  texts.push_back(song.MusicName.str());
  texts.push_back(song.Singers.str());
  texts.push_back(song.Disc.str());
  texts.push_back(FormatMinSec(song.MusicLength));
  if (view == ViewKind::kServiceList) {
    texts.push_back(song.Pop.str());
    texts.emplace_back();
  } else {
    texts.push_back(SourceText(song.FilePath));
    texts.push_back(song.Pop.str());
  }
  return texts;
}

std::string SongTooltip(std::string_view file_path, std::string_view site_host) {
  if (file_path.find("http://") != std::string_view::npos)
    return "文件位置：来自Miravon星球网: http://" + std::string(site_host);
  return "文件位置：" + std::string(file_path);
}

bool CanShowProperties(std::string_view file_path) noexcept {
  if (StartsWithIgnoreCase(file_path, "HTTP"))
    return false;
  const std::size_t dot = file_path.rfind('.');
  const std::size_t slash = file_path.rfind('/');
  // The extension must follow the last slash. "/music/a.b/song" has its dot in a folder name, so
  // it gives false.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return false;
  return EqualsIgnoreCase(file_path.substr(dot), ".MP3") || UsesContainerTags(file_path);
}

SongMenuState ComputeSongMenuState(const SongMenuFacts& facts) {
  SongMenuState state;
  const bool any = facts.selected_count > 0;
  // Only the now-playing and stored-list views follow the tree for Add; a folder view always
  // allows it.
  switch (facts.view) {
    case ViewKind::kNowPlaying:
    case ViewKind::kStoredList:
      state.add = facts.add_enabled_by_tree;
      state.remove = any;
      break;
    case ViewKind::kFolder:
      state.add = true;
      state.remove = false;
      break;
    case ViewKind::kServiceList:
      state.add = false;
      state.remove = false;
      break;
  }
  state.play = any;
  state.add_to = any;
  const bool service = facts.view == ViewKind::kServiceList;
  state.add_lyrics = any && !service;
  state.properties = any && !service && CanShowProperties(facts.selected_path);
  // The song being played (or the movie loaded) stays in its list.
  if (state.remove && facts.selection_has_playing && (facts.player_playing || facts.flash_loaded))
    state.remove = false;
  return state;
}

// In a folder view every target is offered. Elsewhere every target is offered except the list
// being shown.
bool AddToItemEnabled(std::string_view item_caption, std::string_view tree_caption, ViewKind view) {
  return view == ViewKind::kFolder || item_caption != tree_caption;
}

// A single song is named by its title; a larger selection is described generically.
std::string MoveSongsQuestion(std::size_t selected_count, std::string_view title,
                              std::string_view node_caption) {
  if (selected_count == 1) {
    return "确定要将歌曲(" + std::string(title) + ")移动到 " + std::string(node_caption) +
           " 列表吗？";
  }
  return "确定要将选中歌曲移动到 " + std::string(node_caption) + " 列表吗？";
}

std::string CopySongsQuestion(std::string_view item_caption) {
  return "确定要将歌曲添加到" + std::string(item_caption) + "列表吗?";
}

std::string DeleteListQuestion(std::string_view caption) {
  return "确定要删除目录(" + std::string(caption) + ")吗？";
}

// Only one row may be dragged, both rows must be real (0 or more), and moving a row onto itself is
// refused.
bool CanReorder(std::size_t selected_count, int from_row, int to_row) noexcept {
  return selected_count == 1 && from_row >= 0 && to_row >= 0 && from_row != to_row;
}

// Whole text and each part are trimmed, so " 4 : 05 " gives 245. Text without a colon, an empty or
// non-digit part, or a second colon ("1:2:3" leaves "2:3" as seconds) gives nullopt.
std::optional<std::int32_t> ParseSongLength(std::string_view text) {
  text = TrimBlanks(text);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos)
    return std::nullopt;
  const auto number = [](std::string_view part) -> std::optional<std::int64_t> {
    part = TrimBlanks(part);
    // At most nine digits per part keeps minutes * 60 well inside int64 before the int32 range
    // check.
    if (part.empty() || part.size() > 9)
      return std::nullopt;
    std::int64_t value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9')
        return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const auto minutes = number(text.substr(0, colon));
  const auto seconds = number(text.substr(colon + 1));
  if (!minutes || !seconds)
    return std::nullopt;
  const std::int64_t total = *minutes * 60 + *seconds;
  if (total > 0x7FFFFFFF)
    return std::nullopt;
  return static_cast<std::int32_t>(total);
}

// Only children named UserPlayList (in any case) are read. Each of their children becomes a list,
// named from its "name" child, even when it has no SongList last child and so no songs.
std::vector<ServiceList> ServiceListsFromXml(const ListXmlElement& root) {
  std::vector<ServiceList> lists;
  for (const ListXmlElement& container : root.children) {
    if (!EqualsIgnoreCase(container.name, "UserPlayList"))
      continue;
    for (const ListXmlElement& list_element : container.children) {
      ServiceList& list = lists.emplace_back();
      list.name = ChildText(list_element, "name");
      const ListXmlElement* song_list = LastChild(list_element);
      if (song_list == nullptr || song_list->name != "SongList")
        continue;
      const std::size_t songs = song_list->children.size();
      // Every SongList child except the last becomes a song, so a SongList with one child gives no
      // songs.
      for (std::size_t i = 0; i + 1 < songs; ++i) {
        const ListXmlElement& element = song_list->children[i];
        const std::optional<std::int32_t> length = ParseSongLength(ChildText(element, "length"));
        // The first song whose length does not parse ends the whole reading; the lists gathered so
        // far, including the current partial one, are returned.
        if (!length)
          return lists;
        TSongRecord song;
        song.FileName = ChildText(element, "songtitle");
        song.MusicName = ChildText(element, "songtitle");
        song.FilePath = ChildText(element, "SongUrl");
        song.Singers = ChildText(element, "Singer");
        song.Disc = ChildText(element, "disc");
        if (EqualsIgnoreCase(TrimBlanks(ChildText(element, "lrctype")), "lrc"))
          song.LrcFile = ChildText(element, "lrc");
        song.MusicLength = *length;
        list.songs.push_back(song);
      }
    }
  }
  return lists;
}

// The id is 0 for every kind. ASF files and files with no tag the tag test sees get only their
// file title.
TSongRecord CommandLineRecord(const std::string& path) {
  if (SplitCueTrackPath(path))
    return CueTrackRecord(path, 0);
  const std::string lrc = FindLocalLyrics(path);
  if (UsesContainerTags(path))
    return ContainerRecord(path, 0, lrc);
  if (IsAsfFile(path) || !HasAnyTag(path))
    return TitleOnlyRecord(path, 0, lrc);
  return TaggedRecord(path, 0, lrc);
}

namespace {

// With a folder cache the lookup goes through it; without one the plain lookup is used.
std::string LyricsOf(const std::string& path, LyricFolderCache* lyrics) {
  return lyrics != nullptr ? FindLocalLyrics(path, *lyrics) : FindLocalLyrics(path);
}

}  // namespace

// The kind is chosen by name here: only a file name containing ".MP3" in any case is read for MP3
// tags. Other names that do not use container tags get their file title.
TSongRecord AddedFileRecord(const std::string& path, std::int32_t index, LyricFolderCache* lyrics) {
  if (SplitCueTrackPath(path))
    return CueTrackRecord(path, -(index + 1));
  const std::string lrc = LyricsOf(path, lyrics);
  if (UsesContainerTags(path))
    return ContainerRecord(path, -(index + 1), lrc);
  if (ToUpperAscii(FileNamePart(path)).find(".MP3") == std::string::npos)
    return TitleOnlyRecord(path, -index, lrc);
  return TaggedRecord(path, -(index + 1), lrc);
}

// tagged may be nullptr when the caller does not need it. A CUE track counts as tagged when its
// path exists, and a container file always counts as tagged.
TSongRecord DroppedFileRecord(const std::string& path, std::int32_t index, bool* tagged) {
  if (SplitCueTrackPath(path)) {
    if (tagged != nullptr)
      *tagged = SongPathExists(path);
    return CueTrackRecord(path, -(index + 1));
  }
  const std::string lrc = FindLocalLyrics(path);
  if (UsesContainerTags(path)) {
    if (tagged != nullptr)
      *tagged = true;
    return ContainerRecord(path, -(index + 1), lrc);
  }
  const bool has_tag = HasAnyTag(path);
  if (tagged != nullptr)
    *tagged = has_tag;
  if (has_tag)
    return TaggedRecord(path, -(index + 1), lrc);
  return TitleOnlyRecord(path, -index, lrc);
}

// Unlike DroppedFileRecord, the tag test is run directly so no message is shown, and the record
// carries whether the file is missing.
DroppedFile ReadDroppedFile(const std::string& path, std::int32_t index, LyricFolderCache* lyrics) {
  DroppedFile file;
  if (SplitCueTrackPath(path)) {
    file.missing = !SongPathExists(path);
    file.tagged = !file.missing;
    file.song = CueTrackRecord(path, -(index + 1));
    return file;
  }
  const std::string lrc = LyricsOf(path, lyrics);
  // A path with nothing there (or a folder, which is no song file either) is reported as gone;
  // a named pipe or a device is there, and playing it is refused as an unsupported format.
  file.missing = !path.empty() && (!PathExists(path) || DirectoryExists(path));
  // FileExists is checked as well, so a pipe or device with a container extension skips the
  // container reader and falls through to the tag test.
  if (!file.missing && UsesContainerTags(path) && FileExists(path)) {
    file.tagged = true;
    file.song = ContainerRecord(path, -(index + 1), lrc);
    return file;
  }
  // An empty path is neither missing nor tagged, and ends as a title-only record.
  if (!path.empty() && FileExists(path)) {
    // The has-a-tag test, minus its message.
    try {
      const FileSource source(path);
      file.tagged = TID3v2::HasTag(source) || TID3v1::Read(source) || TAPEv2::Read(source);
    } catch (const std::exception&) {
      file.tagged = false;  // there but unreadable: no tag can be seen
    }
  }
  file.song =
      file.tagged ? TaggedRecord(path, -(index + 1), lrc) : TitleOnlyRecord(path, -index, lrc);
  return file;
}

// Builds the message naming the song file that is no longer there.
std::string MissingSongMessage(std::string_view path) {
  return "当前Mp3文件：" + std::string(path) + " 已经不存在！";
}

// A failed lookup gives false. Finding no row gives true, since there is nothing to delete;
// otherwise the result is the delete's result.
bool DeleteOwnListRow(TDm& dm, const TSongRecord& song) {
  bool ok = true;
  const std::optional<TSongRow> row = dm.FindSongRow(song.Id, song.FilePath, &ok);
  if (!ok)
    return false;
  if (!row)
    return true;
  return dm.DeleteSongRow(row->Song.Id);
}

// Returns (path, length) pairs in queue order, skipping null entries.
std::vector<std::pair<std::string, std::int32_t>> EndOfRunLengths(const TMusicFileList& queue) {
  std::vector<std::pair<std::string, std::int32_t>> lengths;
  lengths.reserve(queue.Count());
  for (std::size_t i = 0; i < queue.Count(); ++i) {
    const TSongRecord* song = queue.At(i);
    // A length of 0 means "not known": it must not overwrite a length a list has learnt.
    if (song != nullptr && song->MusicLength > 0)
      lengths.emplace_back(song->FilePath.str(), song->MusicLength);
  }
  return lengths;
}

}  // namespace miravon
