// The play-list handler of the HTTP channel (PlayServiceList): a play list of the service
// becomes stream entries of the now-playing queue, and its first song plays.
//
// Threads: main thread only; it runs when the channel's worker has handed its reply over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace miravon {

class PlayerSession;
struct TSongRecord;

// The texts the handler shows (caption "Miravon提示").
inline constexpr char kPlayListEmptyMessage[] = "该专辑中目前没有歌曲可以播放！";
inline constexpr char kPlayListNoSongMessage[] = "没有找到要播放的歌曲！";
// The prefix of the log record of a failed play list.
inline constexpr char kPlayListErrorPrefix[] = "Play Net Song Error 15: ";
// A play list adds at most this many songs; the rest of a longer list is left out (and logged),
// so a hostile reply cannot fill memory or hold the window for long.
inline constexpr std::size_t kMaxPlayListSongs = 5000;

struct ServicePlayListHooks {
  // The account refresh (Timer5): off while a play list is handled, on again afterwards.
  std::function<void(bool enabled)> set_refresh_timer;
  // Stores the songs the queue accepted in the now-playing table (History); each entry takes the
  // id of its row, so that deleting it from the list deletes that row.
  std::function<void(const std::vector<TSongRecord*>& entries)> store_history;
  // The playlist window shows the now-playing list, with focus.
  std::function<void()> show_now_playing;
  // The playlist window selects the row of the entry that plays.
  std::function<void(const TSongRecord* entry)> select_row;
};

class ServicePlayList {
 public:
  // service_host is read on every reply (the lyric addresses hang below its "/servlet/").
  ServicePlayList(PlayerSession& session, std::function<std::string()> service_host,
                  ServicePlayListHooks hooks);

  // PlayServiceList: the handler of a reply of the channel (empty after a failed fetch).
  void Handle(const std::string& reply);

 private:
  void HandleSongs(const std::string& reply);

  PlayerSession& session_;
  std::function<std::string()> service_host_;
  ServicePlayListHooks hooks_;
};

}  // namespace miravon
