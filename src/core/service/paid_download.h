// Paid downloads: the exchanges that check a song's or an album's price with the service, ask
// the user to agree to a charge, obtain the download addresses and hand the songs to the
// download queue (reply tags 11, 12, 13 and 14 of the request channel); the blocking song
// exchange the queue uses to refresh an expired address; and the steps that turn a song from the
// service into a download target (the lyric fetched by id, the file name, the album folder and
// its picture).
//
// Threads: everything here runs on the main thread. The blocking exchange and the lyric fetches
// use the channel's browser through FetchPage, so they only run while no queued page is loading.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/service/lyric_fetch.h"
#include "core/service/request_channel.h"

namespace miravon {

// The reply tags of the paid exchanges.
inline constexpr int kTagAlbumPrice = 11;
inline constexpr int kTagAlbumSongs = 12;
inline constexpr int kTagSongPrice = 13;
inline constexpr int kTagSongCharge = 14;

// The texts of the exchanges.
inline constexpr char kPaidCaption[] = "Miravon提示";
inline constexpr char kLoginFirstText[] = "请先登录！";
inline constexpr char kSongReplyFailedText[] = "从网络上获取信息时出错！";
inline constexpr char kSongMissingText[] = "文件不存在，暂无法下载！";
inline constexpr char kNotEnoughPointsText[] = "点数不足！";
inline constexpr char kAlbumReplyFailedText[] = "获取信息时专辑出错，请重试！";
inline constexpr char kAlbumEmptyText[] = "非常抱歉，该专辑中目前没有歌曲可供下载！";
std::string SongChargeQuestion(std::string_view price);
std::string AlbumShortText(std::int64_t album_points);
std::string AlbumChargeQuestion(std::int64_t album_points);

// The extension of a download address with its dot: the part of the address's last path segment
// from its last "." on, the query ("?…") and fragment ("#…") left out; empty when the segment has
// no "." (a "." in the query never makes one).
std::string DownloadExtension(std::string_view address);

// What the add-task dialog gave back: the (possibly changed) name and folder.
struct AddTaskChoice {
  std::string name;
  std::string folder;
};

struct PaidDownloadParts {
  RequestChannel* channel = nullptr;  // required; the handlers are registered on it
  std::function<bool()> logged_in;    // none: never logged in
  std::function<void()> show_login;
  // Timer5 of the account session on or off, and one tick of its user refresh at once.
  std::function<void(bool enabled)> set_refresh_enabled;
  std::function<void()> refresh_now;
  std::function<std::string()> service_host;     // "host:port"
  std::function<std::string()> download_folder;  // DownloadFolder
  std::function<std::string()> lyrics_folder;    // LrcDir
  // The add-task dialog, asked only when show_add_task_hint() is true; nullopt is Cancel.
  std::function<bool()> show_add_task_hint;
  std::function<std::optional<AddTaskChoice>(const std::string& name, const std::string& folder)>
      add_task_dialog;
  // The same dialog once for a whole album (when show_add_task_hint() is true): the album's
  // title ("star-name") and its folder; the (possibly changed) folder the songs go to, or
  // nullopt for Cancel. An album's songs never ask one by one.
  std::function<std::optional<std::string>(const std::string& album, const std::string& folder)>
      add_album_dialog;
  // Downloads an album picture to a file, away from the main thread; a failure is ignored.
  std::function<void(const std::string& url, const std::string& path)> save_picture;
  // AddTask of the download queue: Url, FileSave, FileID text, LrcFile, FileName.
  std::function<bool(const std::string& url, const std::string& file_save,
                     const std::string& file_id, const std::string& lrc_file,
                     const std::string& file_name)>
      add_task;
};

class PaidDownloads {
 public:
  // Registers the handlers of tags 11 to 14 on the channel.
  explicit PaidDownloads(PaidDownloadParts parts);
  // Takes the handlers off the channel again.
  ~PaidDownloads();
  PaidDownloads(const PaidDownloads&) = delete;
  PaidDownloads& operator=(const PaidDownloads&) = delete;

  // The command links' actions; the id passes on to the service as it appears in the link.
  void RequestSongDownload(const std::string& song_id);
  void RequestAlbumDownload(const std::string& album_id);

  // The blocking song exchange for a fresh address: nullopt when it failed or the user declined
  // (the reason has been shown), else the address the service gave (possibly empty). While the
  // channel's browser is busy with a queued page it returns nullopt at once without a message,
  // and the queue tries again at a later pass.
  std::optional<std::string> FetchSongUrl(std::int32_t song_id);

  // The download target steps for one song, asking the add-task dialog when ask is true and
  // the user wants to be asked. False only when the user cancelled that dialog.
  bool HandOver(const std::string& song_id, const std::string& song_name,
                const std::string& address, const std::string& folder, bool ask = true);

  const std::string& pending_song_id() const noexcept { return pending_song_id_; }

  // The handlers (public so that tests can run them on a scripted reply).
  void OnSongPrice(ReplyContext& context);
  void OnSongCharge(ReplyContext& context);
  void OnAlbumPrice(ReplyContext& context);
  void OnAlbumSongs(ReplyContext& context);

 private:
  bool LoggedIn() const;
  void ShowLogin();
  void SetRefresh(bool enabled);
  std::string Url(const std::string& path_and_query) const;
  std::string Host() const;
  void Inform(const std::string& text);
  bool AskYesNo(const std::string& text);
  void FetchAlbumPicture(const std::string& folder, const std::string& album_name,
                         const std::string& image_url);

  PaidDownloadParts parts_;
  std::string pending_song_id_;  // PendingSongId
};

}  // namespace miravon
