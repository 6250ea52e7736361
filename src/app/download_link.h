// Wires the download manager into the program: the download queue (made on first use, as the
// download window of the original design was, with three engines, its one-second scheduler,
// the login check and the blocking address fetch), the paid-download exchanges on the request
// channel, the command links' download actions, and the main window's close question while
// downloads are unfinished. The download window attaches its view through SetView and reaches
// the queue through queue().
//
// Threads: main thread only. The engines work on their own threads and report here; album
// pictures are fetched on Qt's global thread pool.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/download_view_forwarder.h"
#include "core/download/download_queue.h"

namespace miravon {

class AccountLink;
class BackgroundRunner;
class PaidDownloads;
class ServiceLink;
class TDm;
class WebLink;

struct DownloadLinkParts {
  ServiceLink* service = nullptr;  // required: the request channel
  AccountLink* account = nullptr;  // required: LoggedIn, ShowLogin, Timer5
  WebLink* web = nullptr;          // the command links' download actions are set on it
  TDm* dm = nullptr;               // required: the download table and "下载歌曲"
  // True while the program is ending for a signal or a log-out: no question is asked then.
  std::function<bool()> shutting_down;
  // Makes an engine; by default a TDownLoad on the main-thread queue.
  std::function<std::unique_ptr<DownloadEngine>()> make_engine;
  BackgroundRunner* runner = nullptr;  // required: the album pictures' fetches run on it
};

inline constexpr char kUnfinishedQuestion[] = "当前下载列表中有文件尚未下载完成，确定要退出程序？";

class FetchWorker;

class DownloadLink {
 public:
  explicit DownloadLink(DownloadLinkParts parts);
  // The queue's shut-down (every unfinished task written to the table), then the handlers go.
  ~DownloadLink();
  DownloadLink(const DownloadLink&) = delete;
  DownloadLink& operator=(const DownloadLink&) = delete;

  // The queue, made (and its tasks read back) on the first call.
  TDownloadQueue& queue();
  bool has_queue() const noexcept { return queue_ != nullptr; }
  // What the download window shows; nullptr detaches it. Not owned.
  void SetView(DownloadView* view) noexcept { forward_.target = view; }
  // Makes the view (and sets it with SetView) when a notice comes while none is set: the
  // notices are the view's to show.
  void SetViewMaker(std::function<void()> make) { forward_.make_target = std::move(make); }
  // Told each new count of "下载歌曲" as songs are filed there.
  void SetDownloadedSongsListener(std::function<void(std::int32_t count)> listener) {
    forward_.downloaded_songs = std::move(listener);
  }
  PaidDownloads& paid() noexcept { return *paid_; }

  // FormCloseQuery's download share: true when the main window may close. With unfinished
  // downloads the user is asked; OK stops the scheduler.
  bool AllowClose();

 private:
  DownloadLinkParts parts_;
  DownloadViewForwarder forward_;
  std::unique_ptr<PaidDownloads> paid_;
  std::unique_ptr<TDownloadQueue> queue_;
  // The album pictures' fetches, one after another; taken down with the link.
  std::unique_ptr<FetchWorker> picture_fetches_;
};

}  // namespace miravon
