// The download engine TDownLoad: fetches one file into a local file on a worker thread with its
// own libcurl handle, resuming where an earlier attempt stopped, and reports progress,
// completion and failure as events on the main thread.
//
// Threads. Start, Stop, DownState and the destructor run on the main thread; so do the three
// events, which the worker posts through the MainThreadQueue and never waits for. Each worker
// owns its handle, its file and its buffers; it shares with the component only its stop flag
// and its state (both atomic). Every posted event carries the worker's number, and the main
// thread drops an event whose worker is no longer the component's current one: after Stop (or
// after the component is gone) no event of the stopped worker reaches the owner, which may
// already have given the engine to another task.
//
// The transfer. A HEAD request learns the size; the body then goes to "<file>.part" beside the
// target, which is renamed to the target only when it holds every byte, so a half file never
// carries the final name. Beside it, "<file>.part.tag" keeps the validator of the file those
// bytes came from (FileValidator). A later run resumes from the size of the ".part" file with a
// ranged GET only when the HEAD reply still describes the same file, and sends the validator as
// If-Range; otherwise it starts from zero. The reply is appended only when it is a 206 whose
// Content-Range starts where the file ends (and whose ETag, if any, is the kept one), a 200
// rewrites the file from its start, and any other range restarts from zero. Only http and
// https addresses are fetched (also after a redirect); the handle gets the HTTP client's rules.
// A reply that ends before the expected size, a stall, a redirect loop or an error status is a
// failure (OnError); bytes already written stay for the next run.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/main_thread.h"

namespace miravon {

enum class TDownState { dsIdle, dsWait, dsDoing, dsDone, dsPause, dsAbort, dsError };

// The value of a "Content-Range" reply header: "bytes first-last/total", total "*" when
// unknown. Nothing for any other shape (a unit other than bytes, last before first, numbers
// out of range, trailing text).
struct ContentRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::optional<std::int64_t> total;
};
std::optional<ContentRange> ParseContentRange(std::string_view value) noexcept;

// What to do with the body of the ranged GET's reply, given what is on disk (start) and the
// size the HEAD reply gave (total).
enum class ReplyAction {
  kAppend,   // a partial reply that continues the file: write it from start
  kRewrite,  // the whole file: write it from offset 0
  kRestart,  // a partial reply of the wrong range: ask again for the whole file
  kFail,
};
struct ReplyPlan {
  ReplyAction action = ReplyAction::kFail;
  std::int64_t end = 0;  // the file size the body brings the file to
  std::string why;       // for kFail and kRestart
};
ReplyPlan PlanReply(long status, const std::optional<std::string>& content_range,
                    std::optional<std::int64_t> content_length, std::int64_t start,
                    std::int64_t total);

// The request header lines the engine sends, after the request line and the Host line that
// libcurl writes itself.
std::vector<std::string> HeadRequestHeaders();
// if_range, when not empty and start > 0, is sent as "If-Range" so that a file changed on the
// server comes whole (200) instead of as a range of the new file.
std::vector<std::string> GetRequestHeaders(std::int64_t start, const std::string& if_range = {});

// What identifies the file a ".part" file holds bytes of: the first reply's ETag (a strong one),
// else its Last-Modified, and the file's size. Kept beside the ".part" file (ValidatorFileName)
// as three lines: the kind ("etag", "modified" or "none"), the value, the size.
struct FileValidator {
  enum class Kind { kNone, kETag, kLastModified };
  Kind kind = Kind::kNone;
  std::string value;
  std::int64_t size = 0;

  std::string IfRangeValue() const;
  std::string Serialize() const;
  // Nothing for a record that is not exactly what Serialize writes.
  static std::optional<FileValidator> Parse(std::string_view text);
  bool operator==(const FileValidator&) const = default;
};
FileValidator ValidatorOf(const std::optional<std::string>& etag,
                          const std::optional<std::string>& last_modified, std::int64_t size);
// Whether bytes kept under the record kept may be continued with the file the server describes
// now: the same validator and size. Without a record only when the server gives no validator
// either (then only the size and the reply's range can tell).
bool MayResume(const std::optional<FileValidator>& kept, const FileValidator& now);

// What the owner of engines sees; the download queue drives three of these (tests drive fakes).
class DownloadEngine {
 public:
  // Readed: bytes received in this run; Total: the file's size; OnDisk: bytes now in the file.
  using ProgressHandler = std::function<void(DownloadEngine& sender, std::int64_t readed,
                                             std::int64_t total, std::int64_t on_disk)>;
  // FileName: the local file; ToRecvSize: the file's size; FileSize: the body length of the
  // last reply (0 when nothing had to be fetched).
  using DoneHandler = std::function<void(DownloadEngine& sender, const std::string& file_name,
                                         std::int64_t to_recv_size, std::int64_t file_size)>;
  using ErrorHandler = std::function<void(DownloadEngine& sender)>;

  virtual ~DownloadEngine() = default;
  // Starts a worker for url into file_name unless one is running (then nothing happens).
  virtual void Start(const std::string& url, const std::string& file_name) = 0;
  // Forgets the current worker at once; none of its events follow. Never waits for it.
  virtual void Stop() = 0;

  ProgressHandler OnProgress;
  DoneHandler OnDoneFile;
  ErrorHandler OnError;
  // Free for the owner: the queue keeps the id of the task the engine serves (0 = free).
  std::int64_t Tag = 0;
  std::string UrlFile;
};

struct DownloadLimits {
  std::chrono::milliseconds connect_timeout{30'000};
  // A transfer that receives nothing for this long fails.
  std::chrono::seconds stall_timeout{60};
  std::chrono::milliseconds progress_interval{100};
  long max_redirects = 5;
  long buffer_bytes = 256 * 1024;
};

class TDownLoad final : public DownloadEngine {
 public:
  explicit TDownLoad(MainThreadQueue& main_thread, DownloadLimits limits = {});
  // Stops the current worker and waits for every worker this component started to end (each
  // ends promptly once asked: libcurl calls back at least once a second).
  ~TDownLoad() override;
  TDownLoad(const TDownLoad&) = delete;
  TDownLoad& operator=(const TDownLoad&) = delete;

  void Start(const std::string& url, const std::string& file_name) override;
  void Stop() override;
  TDownState DownState();
  // Why the last worker that raised OnError failed (it is also in the log).
  const std::string& ErrorText() const noexcept { return error_text_; }

  // Used only for a URL that names no port of its own.
  long SrvPort = 80;
  std::string SrvHost;  // stored only
  bool IsStop = false;
  bool IsBusy = false;

  struct Worker;
  struct Link;

 private:
  void Deliver(std::uint64_t worker_id, const std::function<void()>& event, bool final);
  void ReapFinished();

  MainThreadQueue& main_thread_;
  DownloadLimits limits_;
  std::mutex mutex_;
  std::shared_ptr<Link> link_;
  std::shared_ptr<Worker> current_;
  std::vector<std::shared_ptr<Worker>> retired_;  // stopped or ended, not yet joined
  std::uint64_t next_worker_id_ = 1;
  TDownState state_ = TDownState::dsIdle;
  std::string error_text_;
};

// The name of the temporary file a download is kept under until it is complete.
std::string PartFileName(const std::string& file_name);
// The name of the record of what the temporary file holds (a FileValidator).
std::string ValidatorFileName(const std::string& file_name);

}  // namespace miravon
