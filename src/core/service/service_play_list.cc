/*
 * Turns a play-list reply from the service into stream entries of the now-playing queue and starts
 * one of them playing. Handle switches the refresh timer off through its hook, runs HandleSongs,
 * logs any std::exception under kPlayListErrorPrefix, and then switches the timer back on.
 * HandleSongs parses the reply against the host's "/servlet/" address and, for a list with songs,
 * stops playback. It then adds up to kMaxPlayListSongs songs that have a usable http(s) address,
 * passes the accepted entries to store_history, refreshes the list and plays the first song it can
 * find. Each hook is called only when it is set.
 */
#include "core/service/service_play_list.h"

#include <exception>
#include <string_view>
#include <utility>

#include "core/base/log.h"
#include "core/base/utilities.h"
#include "core/library/play_queue.h"
#include "core/library/song_record.h"
#include "core/playback/player_session.h"
#include "core/service/http_client.h"
#include "core/service/reply_parsers.h"
#include "core/service/url_encode.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// A value the record cannot hold whole would name another stream or lyric, so it is not cut.
bool FitsRecordField(std::string_view text) {
  // The text is converted to the type of TSongRecord::FilePath and viewed again; any value that
  // does not come back identical fails the check.
  return decltype(TSongRecord::FilePath)(text).view() == text;
}

}  // namespace

ServicePlayList::ServicePlayList(PlayerSession& session, std::function<std::string()> service_host,
                                 ServicePlayListHooks hooks)
    : session_(session), service_host_(std::move(service_host)), hooks_(std::move(hooks)) {}

void ServicePlayList::Handle(const std::string& reply) {
  if (hooks_.set_refresh_timer)
    hooks_.set_refresh_timer(false);
  try {
    // A std::exception from parsing or from the queue is only logged, so the timer below is
    // switched on again in that case too.
    HandleSongs(reply);
  } catch (const std::exception& e) {
    WriteLogQuietly(std::string(kPlayListErrorPrefix) + e.what());
  }
  if (hooks_.set_refresh_timer)
    hooks_.set_refresh_timer(true);
}

void ServicePlayList::HandleSongs(const std::string& reply) {
  const std::string host = service_host_ ? service_host_() : std::string();
  const PlayListReply list = ParsePlayList(reply, ServiceUrl(host, "/servlet/"));
  // kNothing and kNoRoot leave the player and queue untouched, and kEmpty only shows a message.
  // Only kSongs goes on to stop playback and change the queue.
  switch (list.kind) {
    case PlayListKind::kNothing:
    case PlayListKind::kNoRoot:
      return;
    case PlayListKind::kEmpty:
      ShowInfo(kPlayListEmptyMessage);
      return;
    case PlayListKind::kSongs:
      break;
  }

  // Playback is stopped and video mode cleared before the queue is touched, so nothing plays from
  // it while entries are added.
  session_.Stop();
  session_.set_video_mode(false);
  TMusicFileList& queue = session_.NowPlaying();
  // Holds only the entries the queue returned; a song whose Add gives null is counted as taken but
  // is not stored or reported.
  std::vector<TSongRecord*> added;
  std::size_t taken = 0;
  std::size_t refused = 0;
  for (const PlayListSong& item : list.songs) {
    const ServiceSong& song = item.song;
    // A stream address that is not http(s) (a local file, another scheme) is never played.
    if (taken == kMaxPlayListSongs || !IsHttpAddress(TrimBlanks(song.url)) ||
        !FitsRecordField(song.url)) {
      ++refused;
      continue;
    }
    ++taken;
    // A lyric address that is too long or not http(s) is dropped, but the song is still added
    // without it.
    const std::string lyric =
        FitsRecordField(song.lyric) && IsHttpAddress(song.lyric) ? song.lyric : std::string();
    const TSongRecord values = MakeSongRecord(-item.index, song.title, song.title, song.url, "",
                                              song.singer, song.disc, "", lyric, song.seconds, 0);
    if (TSongRecord* entry = queue.Add(values))
      added.push_back(entry);
  }
  // A single log line sums up all refusals; for example, 5003 usable songs give "3 songs left
  // out".
  if (refused > 0) {
    WriteLogQuietly(std::string(kPlayListErrorPrefix) + std::to_string(refused) +
                    " songs left out (no usable http or https address, or more than " +
                    std::to_string(kMaxPlayListSongs) + " songs)");
  }
  // History gets only the entries actually added, and is not called when none were.
  if (!added.empty() && hooks_.store_history)
    hooks_.store_history(added);
  // Called even when nothing was added, so the window always reflects the stopped, possibly
  // unchanged queue.
  session_.NowPlayingChanged();
  if (hooks_.show_now_playing)
    hooks_.show_now_playing();

  // The song that plays is the entry of the first song of the list; when that song could not be
  // listed, the first one that was.
  TSongRecord* first = nullptr;
  // The search is by address: first the list's first_song_url, then each song's address in list
  // order. A refused song's address finds nothing unless the queue already holds it.
  if (list.root_has_children) {
    if (!list.first_song_url.empty())
      first = queue.Find(list.first_song_url);
    for (std::size_t i = 0; first == nullptr && i < list.songs.size(); ++i) {
      if (!list.songs[i].song.url.empty())
        first = queue.Find(list.songs[i].song.url);
    }
  }
  // Playback was stopped above, so in this case nothing plays and only the message is shown.
  if (first == nullptr) {
    ShowInfo(kPlayListNoSongMessage);
    return;
  }
  // The row is selected after playback starts, and only for the entry that plays.
  session_.PlayEntry(first);
  if (hooks_.select_row)
    hooks_.select_row(first);
}

}  // namespace miravon
