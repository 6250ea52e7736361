/*
 * Downloads one URL to a file on a worker thread with libcurl, resuming from a ".part" file when
 * the server's validator shows the file unchanged. TDownLoad lives on the main thread: Start makes
 * a Worker and its thread, and Stop or the destructor set that worker's stop flag. Events the
 * worker posts through MainThreadQueue come back through Deliver, which drops any not from the
 * current worker. Transfer sends a HEAD for the size and validator and compares it with the record
 * in ".part.tag". It then sends GETs with a Range header; PlanReply judges each reply before
 * WriteBody writes it at fixed offsets. A complete part file is renamed onto the target, and the
 * record is removed.
 */
#include "core/download/download_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/base/files.h"
#include "core/base/log.h"
#include "core/lib/curl/curl_easy.h"
#include "core/service/http_transfer.h"

namespace miravon {
namespace {

// The same agent line is sent with both the HEAD and the GET.
constexpr const char kUserAgent[] =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A non-negative decimal number filling the whole text.
std::optional<std::int64_t> ParseCount(std::string_view text) {
  // from_chars accepts a leading '-', so a digit is required first: "-5" and "+5" give nothing,
  // "0042" gives 42, and overflow past int64 is also refused.
  if (text.empty() || !IsDigit(text.front()))
    return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

// Only spaces and tabs are stripped from the front, but CR and LF are stripped from the end too,
// because curl hands header lines with their "\r\n".
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Only text is folded to lower case, so prefix must already be lower case; an upper-case prefix
// would never match.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i])
      return false;
  }
  return true;
}

// A curl header list of these lines, freed with its owner.
class HeaderList : public CurlList {
 public:
  // Each line becomes one header of the list through CurlList's Append.
  explicit HeaderList(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      Append(line);
  }
};

// An open file descriptor closed with its owner.
class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  // Closes any descriptor already held before taking the new one; a negative fd leaves the handle
  // empty.
  void Reset(int fd) noexcept {
    Close();
    fd_ = fd;
  }
  // Calling it again after a close does nothing, since fd_ is then -1.
  void Close() noexcept {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_ = -1;
};

// A failure of the transfer: the message and the system error behind it (0 for none).
struct TransferFailure {
  std::string message;
  int system_error = 0;
};

}  // namespace

std::optional<ContentRange> ParseContentRange(std::string_view value) noexcept {
  value = Trim(value);
  // The space after "bytes" is required, so "bytes=0-1/2" is refused.
  if (!StartsWithIgnoringCase(value, "bytes "))
    return std::nullopt;
  value = Trim(value.substr(6));
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
    return std::nullopt;
  const auto first = ParseCount(value.substr(0, dash));
  const auto last = ParseCount(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first)
    return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const std::string_view total = value.substr(slash + 1);
  if (total != "*") {
    range.total = ParseCount(total);
    if (!range.total || *range.total <= *last)
      return std::nullopt;
  }
  return range;
}

ReplyPlan PlanReply(long status, const std::optional<std::string>& content_range,
                    std::optional<std::int64_t> content_length, std::int64_t start,
                    std::int64_t total) {
  const auto retry_whole = [&](std::string why) {
    // A wrong range is never appended; from zero there is nothing to ask again for.
    return ReplyPlan{start > 0 ? ReplyAction::kRestart : ReplyAction::kFail, 0, std::move(why)};
  };
  // A 206 must start exactly at start and stay inside the file. With start 500 and total 1000,
  // "bytes 500-999/1000" appends up to end 1000, while "bytes 0-999/1000" restarts.
  if (status == 206) {
    if (!content_range)
      return retry_whole("a partial reply without Content-Range");
    const std::optional<ContentRange> range = ParseContentRange(*content_range);
    if (!range || range->first != start || range->last >= total ||
        (range->total && *range->total != total))
      return retry_whole("Content-Range \"" + *content_range + "\" does not continue the file");
    const std::int64_t end = range->last + 1;
    // Content-Length must equal the range's length; for 500-999 that is 500.
    if (content_length && *content_length != end - start)
      return ReplyPlan{ReplyAction::kFail, 0, "Content-Length does not match Content-Range"};
    return ReplyPlan{ReplyAction::kAppend, end, {}};
  }
  // A 200 carries the whole file, e.g. when If-Range no longer matches. The part file is rewritten
  // from 0, and its length must equal the HEAD size.
  if (status == 200) {
    if (content_length && *content_length != total)
      return ReplyPlan{ReplyAction::kFail, 0,
                       "the reply's Content-Length " + std::to_string(*content_length) +
                           " differs from the size " + std::to_string(total)};
    return ReplyPlan{ReplyAction::kRewrite, total, {}};
  }
  // From start 0 a refused range fails; from a later start the download restarts from 0.
  if (status == 416)
    return retry_whole("the server refused the range");
  return ReplyPlan{ReplyAction::kFail, 0,
                   "the server answered with status " + std::to_string(status)};
}

std::vector<std::string> HeadRequestHeaders() {
  // "Accept:" with no value keeps libcurl from adding its own.
  return {"Pragma: no-cache", "Cache-Control: no-cache", kUserAgent, "Accept:"};
}

// The Range header is sent even from 0 ("bytes=0-"), so every reply goes through the same checks;
// If-Range is added only when resuming.
std::vector<std::string> GetRequestHeaders(std::int64_t start, const std::string& if_range) {
  std::vector<std::string> lines = {
      "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*", kUserAgent,
      "RANGE: bytes=" + std::to_string(start) + "-"};
  if (!if_range.empty() && start > 0)
    lines.push_back("If-Range: " + if_range);
  return lines;
}

// The part file sits beside the target, e.g. "a.zip.part", with its record in "a.zip.part.tag".
std::string PartFileName(const std::string& file_name) {
  return file_name + ".part";
}

std::string ValidatorFileName(const std::string& file_name) {
  return file_name + ".part.tag";
}

// With no validator, no If-Range header is sent.
std::string FileValidator::IfRangeValue() const {
  return kind == Kind::kNone ? std::string() : value;
}

// Three lines, each ending in "\n": the kind, the value and the size, e.g. "etag", the tag,
// "1000"; Parse reads exactly this shape.
std::string FileValidator::Serialize() const {
  const char* name = kind == Kind::kETag           ? "etag"
                     : kind == Kind::kLastModified ? "modified"
                                                   : "none";
  return std::string(name) + "\n" + value + "\n" + std::to_string(size) + "\n";
}

// Every line, the last included, must end in "\n", and there must be exactly three lines. An etag
// or modified kind needs a non-empty value, and the size must be a plain non-negative number.
std::optional<FileValidator> FileValidator::Parse(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
      return std::nullopt;  // a record cut short
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != 3)
    return std::nullopt;
  FileValidator validator;
  if (lines[0] == "etag")
    validator.kind = Kind::kETag;
  else if (lines[0] == "modified")
    validator.kind = Kind::kLastModified;
  else if (lines[0] != "none")
    return std::nullopt;
  validator.value = std::string(lines[1]);
  const auto size = ParseCount(lines[2]);
  if (!size || (validator.kind != Kind::kNone && validator.value.empty()))
    return std::nullopt;
  validator.size = *size;
  return validator;
}

// A strong ETag wins over Last-Modified. A weak "W/..." tag with a date gives kLastModified, and
// with neither present the result is kNone carrying only the size.
FileValidator ValidatorOf(const std::optional<std::string>& etag,
                          const std::optional<std::string>& last_modified, std::int64_t size) {
  FileValidator validator;
  validator.size = size;
  // A weak tag does not promise the same bytes, so it cannot join two parts of a file.
  if (etag && !etag->empty() && !StartsWithIgnoringCase(*etag, "w/")) {
    validator.kind = FileValidator::Kind::kETag;
    validator.value = *etag;
  } else if (last_modified && !last_modified->empty()) {
    validator.kind = FileValidator::Kind::kLastModified;
    validator.value = *last_modified;
  }
  return validator;
}

// With no kept record, resuming is allowed only when the server gives no validator either.
// Otherwise kind, value and size must all match, so a changed size alone forces a fresh start.
bool MayResume(const std::optional<FileValidator>& kept, const FileValidator& now) {
  if (!kept)
    return now.kind == FileValidator::Kind::kNone;
  return kept->kind == now.kind && kept->value == now.value && kept->size == now.size;
}

// The main-thread side of the component, shared with the events in flight: owner is cleared
// when the component goes, so a late event finds nobody to deliver to.
struct TDownLoad::Link {
  // current_id is the id of the worker whose events are still wanted; 0 means none.
  TDownLoad* owner = nullptr;
  std::uint64_t current_id = 0;
};

// Owned through a shared_ptr that TDownLoad keeps in current_ or retired_. Its thread holds a raw
// pointer, so the thread is joined before the worker is released, by ReapFinished or ~TDownLoad.
struct TDownLoad::Worker {
  std::uint64_t id = 0;
  std::string url;
  std::string file_name;
  long port = 80;
  DownloadLimits limits;
  MainThreadQueue* main_thread = nullptr;
  std::shared_ptr<Link> link;
  // stop is set from the main thread and polled by the curl callbacks. finished is set as Run's
  // last step, so ReapFinished joins only threads that are ending.
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  // Read by DownState from the main thread while this worker is current.
  std::atomic<TDownState> state{TDownState::dsDoing};
  std::thread thread;

  void Run() noexcept;

  enum class Outcome { kDone, kError, kStopped };
  Outcome Transfer();
  void Post(std::function<void()> event, bool final);
  void PostProgress(bool force);

  // Run state of the transfer; touched only by the worker thread.
  FileHandle file_;
  std::int64_t start_ = 0;
  std::int64_t total_ = 0;
  std::int64_t received_ = 0;
  // Body bytes of the current GET, reset before each attempt and reported to OnDoneFile.
  std::int64_t body_length_ = 0;
  // The last posted count and its time throttle progress events.
  std::int64_t posted_received_ = 0;
  std::chrono::steady_clock::time_point last_post_{};
  TransferFailure failure_;
};

namespace {

// What the worker learns of the GET reply as it arrives.
struct GetReply {
  TDownLoad::Worker* worker = nullptr;
  long status = 0;
  std::optional<std::string> content_range;
  std::optional<std::int64_t> content_length;
  std::optional<std::string> etag;
  std::optional<std::string> last_modified;
  const FileValidator* kept = nullptr;  // what the bytes on disk came from
  bool planned = false;
  ReplyPlan plan;
  std::int64_t position = 0;
  bool restart = false;
  bool failed = false;
};

// curl calls this once per header line, status lines included; each reply in a redirect chain
// begins with its own "HTTP/" line.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<GetReply*>(user);
  const std::string_view line(data, size * count);
  if (StartsWithIgnoringCase(line, "http/")) {
    // A new reply (after a redirect or an interim reply): forget the headers of the last one.
    reply->content_range.reset();
    reply->content_length.reset();
    reply->etag.reset();
    reply->last_modified.reset();
    const std::size_t blank = line.find(' ');
    long status = 0;
    if (blank != std::string_view::npos) {
      // Takes the three characters after the first space, e.g. "206" from "HTTP/1.1 206 Partial
      // Content"; if parsing fails, status stays 0.
      const std::string_view code = line.substr(blank + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), status);
    }
    reply->status = status;
  } else if (StartsWithIgnoringCase(line, "content-range:")) {
    // substr(14) skips "content-range:", and Trim removes the leading space and the trailing CRLF.
    reply->content_range = std::string(Trim(line.substr(14)));
  } else if (StartsWithIgnoringCase(line, "content-length:")) {
    // A length that is not a plain number is stored as nullopt, as if absent.
    reply->content_length = ParseCount(Trim(line.substr(15)));
  } else if (StartsWithIgnoringCase(line, "etag:")) {
    reply->etag = std::string(Trim(line.substr(5)));
  } else if (StartsWithIgnoringCase(line, "last-modified:")) {
    reply->last_modified = std::string(Trim(line.substr(14)));
  }
  // Returning the full size tells curl the line was taken; any other value aborts the transfer.
  return size * count;
}

// A non-zero return makes curl abort the transfer, which is how Stop ends a transfer in flight.
int CheckStop(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<TDownLoad::Worker*>(user)->stop.load() ? 1 : 0;
}

// Returning less than the bytes given makes curl stop with a write error. Every refusing path
// first sets restart or failed, or the stop flag is already set, so Transfer can tell why.
size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* reply = static_cast<GetReply*>(user);
  TDownLoad::Worker& worker = *reply->worker;
  const std::size_t bytes = size * count;
  if (worker.stop.load())
    return 0;
  // The reply is judged once, at its first body bytes, when all its headers are known.
  if (!reply->planned) {
    reply->planned = true;
    // kept is set by Transfer; a 206 whose ETag differs from the kept strong tag is restarted from
    // 0 instead of appended.
    reply->plan = PlanReply(reply->status, reply->content_range, reply->content_length,
                            worker.start_, worker.total_);
    // A range of another file (its tag tells) is never joined to the bytes on disk.
    if (reply->plan.action == ReplyAction::kAppend && reply->kept && reply->etag &&
        reply->kept->kind == FileValidator::Kind::kETag && *reply->etag != reply->kept->value)
      reply->plan = ReplyPlan{ReplyAction::kRestart, 0, "the file changed on the server"};
    switch (reply->plan.action) {
      case ReplyAction::kAppend:
        reply->position = worker.start_;
        break;
      case ReplyAction::kRewrite:
        // Only a resumed part file has bytes to drop before a whole-file rewrite.
        if (worker.start_ > 0 && ::ftruncate(worker.file_.get(), 0) != 0) {
          worker.failure_ = {"cannot empty the partial file", errno};
          reply->failed = true;
          return 0;
        }
        worker.start_ = 0;
        reply->position = 0;
        break;
      case ReplyAction::kRestart:
        reply->restart = true;
        return 0;
      case ReplyAction::kFail:
        worker.failure_ = {reply->plan.why, 0};
        reply->failed = true;
        return 0;
    }
  }
  // plan.end bounds the writes: with end 1000 and position 990, a 20-byte chunk fails rather than
  // grow the file past its size.
  if (static_cast<std::int64_t>(bytes) > reply->plan.end - reply->position) {
    worker.failure_ = {"the reply is longer than the file", 0};
    reply->failed = true;
    return 0;
  }
  std::size_t written = 0;
  while (written < bytes) {
    // pwrite at the tracked offset, not the file position, serves both appends and rewrites; short
    // writes and EINTR loop.
    const ssize_t n = ::pwrite(worker.file_.get(), data + written, bytes - written,
                               static_cast<off_t>(reply->position));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      worker.failure_ = {std::string("cannot write the file: ") + std::strerror(errno), errno};
      reply->failed = true;
      return 0;
    }
    written += static_cast<std::size_t>(n);
    reply->position += n;
    worker.received_ += n;
  }
  worker.body_length_ += static_cast<std::int64_t>(bytes);
  // Each written chunk puts the state back to dsDoing for DownState.
  worker.state.store(TDownState::dsDoing);
  worker.PostProgress(false);
  return bytes;
}

}  // namespace

// link is copied into the closure, so it outlives the worker. The event reaches Deliver only while
// an owner is set, and Deliver then filters by worker id.
void TDownLoad::Worker::Post(std::function<void()> event, bool final) {
  main_thread->Post([link = link, id = id, event = std::move(event), final] {
    if (link->owner)
      link->owner->Deliver(id, event, final);
  });
}

// Posts nothing when the count has not changed; otherwise posts at most once per
// progress_interval, unless force is set.
void TDownLoad::Worker::PostProgress(bool force) {
  const auto now = std::chrono::steady_clock::now();
  if (received_ == posted_received_)
    return;
  if (!force && now - last_post_ < limits.progress_interval)
    return;
  last_post_ = now;
  posted_received_ = received_;
  // on_disk includes the resumed bytes: resuming at 400 after 100 new bytes posts readed 100 and
  // on_disk 500.
  const std::int64_t readed = received_, total = total_, on_disk = start_ + received_;
  Post(
      [this_link = link, readed, total, on_disk] {
        TDownLoad* owner = this_link->owner;
        if (owner->OnProgress)
          owner->OnProgress(*owner, readed, total, on_disk);
      },
      false);
}

TDownLoad::Worker::Outcome TDownLoad::Worker::Transfer() {
  const std::string part = PartFileName(file_name);
  CurlEasy easy;
  std::string trimmed(Trim(url));

  // A URL without a scheme is taken as http; any scheme but http and https is refused.
  if (trimmed.find("://") == std::string::npos)
    trimmed = "http://" + trimmed;
  if (!IsHttpAddress(trimmed)) {
    failure_ = {"refused the address (only http and https are fetched): " + trimmed.substr(0, 200),
                0};
    return Outcome::kError;
  }
  // A port written in the URL wins; port is applied only when the URL has none and port is not 80.
  const bool has_port = CurlUrl(trimmed).Part(CURLUPART_PORT).has_value();

  easy.Set(CURLOPT_URL, trimmed.c_str());
  if (!has_port && port != 80)
    easy.Set(CURLOPT_PORT, port);
  HttpLimits rules;
  rules.connect_timeout_ms = static_cast<long>(limits.connect_timeout.count());
  // With no total timeout, a transfer ends when it stalls instead: less than 1 byte per second for
  // stall_timeout, set just below.
  rules.total_timeout_ms = 0;  // a large file takes its time; a stall ends it instead
  rules.max_redirects = limits.max_redirects;
  http_detail::ApplyPolicy(easy, rules);
  easy.Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  easy.Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  easy.Set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_timeout.count()));
  // Progress must be enabled for the XFERINFO callback, which carries the stop check.
  easy.Set(CURLOPT_NOPROGRESS, 0L);
  easy.Set(CURLOPT_XFERINFOFUNCTION, &CheckStop);
  easy.Set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
  easy.Set(CURLOPT_BUFFERSIZE, limits.buffer_bytes);

  // The size, and what identifies the file.
  GetReply head;
  {
    HeaderList head_headers(HeadRequestHeaders());
    // NOBODY makes curl send a HEAD request and skip any body.
    easy.Set(CURLOPT_NOBODY, 1L);
    easy.Set(CURLOPT_HEADERFUNCTION, &ReadHeader);
    easy.Set(CURLOPT_HEADERDATA, static_cast<void*>(&head));
    easy.Set(CURLOPT_HTTPHEADER, head_headers.get());
    const CURLcode code = easy.TryPerform();
    // The list is unset before head_headers goes out of scope, so curl keeps no pointer to the
    // freed list.
    easy.Set(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    if (stop.load())
      return Outcome::kStopped;
    if (code != CURLE_OK) {
      failure_ = {CurlErrorText(code), 0};
      return Outcome::kError;
    }
    const long status = easy.ResponseCode();
    // Any final status of 300 or above ends the download here.
    if (status >= 300) {
      failure_ = {"the server answered the size request with status " + std::to_string(status), 0};
      return Outcome::kError;
    }
    const curl_off_t length = easy.InfoSize(CURLINFO_CONTENT_LENGTH_DOWNLOAD_T);
    // curl reports -1 when the size is unknown; without a positive size nothing can be resumed or
    // checked, so the download fails.
    if (length <= 0) {
      failure_ = {"the server gave no size", 0};
      return Outcome::kError;
    }
    total_ = length;
  }
  const FileValidator now = ValidatorOf(head.etag, head.last_modified, total_);
  const std::string record = ValidatorFileName(file_name);

  // A target that already holds the whole file, and no partial file beside it: nothing to fetch.
  struct stat info {};
  // Skips the download only when no part file exists and the target is a regular file of exactly
  // total_ bytes; with a part beside it, the download still runs.
  if (::stat(part.c_str(), &info) != 0 && errno == ENOENT &&
      ::stat(file_name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == total_) {
    return Outcome::kDone;
  }

  // Opened without truncation, so existing bytes can be resumed; start_ becomes the file's current
  // size.
  file_.Reset(::open(part.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (file_.get() < 0) {
    failure_ = {"cannot open " + part + ": " + std::strerror(errno), errno};
    return Outcome::kError;
  }
  if (::fstat(file_.get(), &info) != 0) {
    failure_ = {"cannot read the size of " + part, errno};
    return Outcome::kError;
  }
  start_ = info.st_size;
  if (start_ > total_) {
    // Longer than the file itself: not a part of it.
    if (::ftruncate(file_.get(), 0) != 0) {
      failure_ = {"cannot empty " + part, errno};
      return Outcome::kError;
    }
    start_ = 0;
  }
  std::optional<FileValidator> kept;
  // At most 4096 bytes of the record are read; a missing or malformed record leaves kept empty.
  if (const auto text = ReadFileHead(record, 4096))
    kept = FileValidator::Parse(*text);
  // With start_ at 0 nothing is resumed, so a mismatch needs no truncation.
  if (start_ > 0 && !MayResume(kept, now)) {
    // The bytes on disk may be of another file: they are never continued.
    WriteLogQuietly("  错误：" + part + " is of a file that changed on the server; starting again");
    if (::ftruncate(file_.get(), 0) != 0) {
      failure_ = {"cannot empty " + part, errno};
      return Outcome::kError;
    }
    start_ = 0;
  }
  // The record is rewritten only when it differs, before the GET, so it names the version the part
  // file is being filled from.
  if (!kept || *kept != now) {
    try {
      WriteFileAtomically(record, now.Serialize());
    } catch (const std::exception& e) {
      failure_ = {std::string("cannot keep the file's validator: ") + e.what(), 0};
      return Outcome::kError;
    }
  }
  // The bytes on disk came from the kept file (the same as now, or nothing is resumed): the server
  // sends the whole file instead of a range should it have changed since the HEAD.
  const std::string if_range = kept ? kept->IfRangeValue() : now.IfRangeValue();

  easy.Set(CURLOPT_NOBODY, 0L);
  easy.Set(CURLOPT_HTTPGET, 1L);
  easy.Set(CURLOPT_HEADERFUNCTION, &ReadHeader);
  easy.Set(CURLOPT_WRITEFUNCTION, &WriteBody);
  // Ask at most twice: once from the end of the partial file, once more from zero when the
  // server answered with another range.
  for (int attempt = 0; start_ < total_; ++attempt) {
    GetReply reply;
    reply.worker = this;
    // reply.kept points at the HEAD's validator, which WriteBody compares with the GET's ETag.
    reply.kept = &now;
    HeaderList get_headers(GetRequestHeaders(start_, if_range));
    easy.Set(CURLOPT_HEADERDATA, static_cast<void*>(&reply));
    easy.Set(CURLOPT_WRITEDATA, static_cast<void*>(&reply));
    easy.Set(CURLOPT_HTTPHEADER, get_headers.get());
    body_length_ = 0;
    const CURLcode code = easy.TryPerform();
    easy.Set(CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    if (stop.load())
      return Outcome::kStopped;
    // A reply with no body never reached WriteBody, so it is planned here; a 416 while resuming
    // plans kRestart.
    if (!reply.planned && code == CURLE_OK) {
      // No body at all: the status alone tells (a refused range is asked for again from zero).
      reply.plan =
          PlanReply(reply.status, reply.content_range, reply.content_length, start_, total_);
      if (reply.plan.action == ReplyAction::kRestart) {
        reply.restart = true;
      } else {
        failure_ = {
            reply.plan.action == ReplyAction::kFail ? reply.plan.why : "the reply had no body", 0};
        return Outcome::kError;
      }
    }
    // Only one restart is allowed: the part file is emptied and the loop asks again from 0. A
    // second restart fails with the plan's reason.
    if (reply.restart && attempt == 0) {
      if (::ftruncate(file_.get(), 0) != 0) {
        failure_ = {"cannot empty " + part, errno};
        return Outcome::kError;
      }
      start_ = 0;
      received_ = 0;
      continue;
    }
    if (reply.restart) {
      failure_ = {reply.plan.why, 0};
      return Outcome::kError;
    }
    if (reply.failed)
      return Outcome::kError;
    if (code != CURLE_OK) {
      failure_ = {CurlErrorText(code), 0};
      return Outcome::kError;
    }
    // received_ counts bytes written since the last restart; added to start_, it must reach
    // total_, or the connection ended early.
    const std::int64_t on_disk = start_ + received_;
    if (on_disk != total_) {
      failure_ = {"the connection ended after " + std::to_string(on_disk) + " of " +
                      std::to_string(total_) + " bytes",
                  0};
      return Outcome::kError;
    }
    break;
  }
  file_.Close();
  // The record is removed only after the rename succeeds, so after a failed rename the part file
  // and its record stay together.
  if (std::rename(part.c_str(), file_name.c_str()) != 0) {
    failure_ = {"cannot rename " + part + ": " + std::strerror(errno), errno};
    return Outcome::kError;
  }
  std::remove(record.c_str());
  return Outcome::kDone;
}

// Exceptions from Transfer are caught so none leaves the thread; the outcome then stays kError.
void TDownLoad::Worker::Run() noexcept {
  Outcome outcome = Outcome::kError;
  try {
    outcome = Transfer();
  } catch (const std::exception& e) {
    failure_ = {e.what(), 0};
  }
  file_.Close();
  if (outcome == Outcome::kError) {
    const int code = failure_.system_error;
    WriteLogQuietly(std::string(code != 0 ? std::strerror(code) : "") + "  错误：" +
                    failure_.message);
    state.store(TDownState::dsError);
  } else {
    state.store(TDownState::dsDone);
  }
  // A stopped worker posts nothing; Stop has already set the component's state.
  if (outcome != Outcome::kStopped && !stop.load()) {
    // The last count is posted before the final event.
    PostProgress(true);
    if (outcome == Outcome::kDone) {
      const std::string name = file_name;
      const std::int64_t total = total_, body = body_length_;
      // The final flag makes Deliver retire the worker and clear IsBusy before the handler runs.
      Post(
          [this_link = link, name, total, body] {
            TDownLoad* owner = this_link->owner;
            if (owner->OnDoneFile)
              owner->OnDoneFile(*owner, name, total, body);
          },
          true);
    } else {
      Post(
          [this_link = link, why = failure_.message] {
            TDownLoad* owner = this_link->owner;
            owner->state_ = TDownState::dsError;
            owner->error_text_ = why;
            if (owner->OnError)
              owner->OnError(*owner);
          },
          true);
    }
  }
  finished.store(true);
}

// link_ is made once and shared with every worker; it lives on while any posted event still holds
// it.
TDownLoad::TDownLoad(MainThreadQueue& main_thread, DownloadLimits limits)
    : main_thread_(main_thread), limits_(limits), link_(std::make_shared<Link>()) {
  link_->owner = this;
}

// Clears owner under the lock so any event delivered later finds nobody, then stops and joins
// every worker still held, blocking until each thread exits.
TDownLoad::~TDownLoad() {
  std::lock_guard lock(mutex_);
  IsStop = true;
  link_->owner = nullptr;
  if (current_)
    retired_.push_back(std::move(current_));
  for (const auto& worker : retired_) {
    worker->stop.store(true);
    if (worker->thread.joinable())
      worker->thread.join();
  }
}

// While a worker is current, Start only records the URL and the busy flag; a new worker begins
// only after the last one has been delivered final or stopped.
void TDownLoad::Start(const std::string& url, const std::string& file_name) {
  std::lock_guard lock(mutex_);
  UrlFile = url;
  IsBusy = true;
  if (current_)
    return;
  IsStop = false;
  // Joins finished workers so retired_ does not grow with each download.
  ReapFinished();
  auto worker = std::make_shared<Worker>();
  worker->id = next_worker_id_++;
  worker->url = url;
  worker->file_name = file_name;
  worker->port = SrvPort;
  worker->limits = limits_;
  worker->main_thread = &main_thread_;
  worker->link = link_;
  link_->current_id = worker->id;
  current_ = worker;
  // The thread gets a raw pointer; current_ or retired_ keeps the worker alive until the thread is
  // joined.
  worker->thread = std::thread([raw = worker.get()] { raw->Run(); });
}

// Does not wait: the worker moves to retired_ and is joined later, and current_id 0 drops any
// event it still posts.
void TDownLoad::Stop() {
  std::lock_guard lock(mutex_);
  IsStop = true;
  if (current_) {
    current_->stop.store(true);
    retired_.push_back(std::move(current_));
  }
  link_->current_id = 0;
  ReapFinished();
  state_ = TDownState::dsAbort;
}

TDownState TDownLoad::DownState() {
  std::lock_guard lock(mutex_);
  if (state_ != TDownState::dsError)
    state_ = TDownState::dsDone;
  if (current_)
    return current_->state.load();
  return state_;
}

// Only events of the current worker run; events from stopped or replaced workers are dropped.
void TDownLoad::Deliver(std::uint64_t worker_id, const std::function<void()>& event, bool final) {
  {
    std::lock_guard lock(mutex_);
    if (worker_id == 0 || link_->current_id != worker_id)
      return;
    if (final) {
      // The worker has ended: the component is idle before the handler runs, so the handler
      // may start the engine again.
      link_->current_id = 0;
      if (current_)
        retired_.push_back(std::move(current_));
      IsBusy = false;
    }
  }
  // The event runs outside the lock, so its handler may call Start or Stop, which lock mutex_
  // themselves.
  event();
}

// Called with mutex_ held; only workers whose Run has ended are joined, so it never waits for a
// transfer in progress.
void TDownLoad::ReapFinished() {
  for (auto it = retired_.begin(); it != retired_.end();) {
    if ((*it)->finished.load()) {
      (*it)->thread.join();
      it = retired_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace miravon
