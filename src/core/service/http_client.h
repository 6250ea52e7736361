// The program's one HTTP client, on libcurl: every fetch of an address (a page, a picture, a play
// list, a lyric, a file) goes through here, with limits that depend on the kind of fetch.
//
// Every transfer speaks only HTTP and HTTPS (for the address and for every redirect), follows a
// few redirects at most, gives up after a connect and a total time-out, refuses a body larger
// than its cap, and ends at once when its abort token is set, so a hostile or never-ending reply
// cannot grow memory, fill the disk, read a local file or hold up the program's shut-down.
//
// Threads: the calls block, so none of them may run on the main thread. Each call owns its own
// handle, so any number of threads may call them at the same time; an AbortToken is shared
// between the thread that sets it (usually the main thread, at shut-down) and the fetches that
// watch it, and is only ever read or set atomically. Fetches run where their owners put them
// (see FetchWorker in fetch_worker.h): the client itself starts no thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpLimits {
  long connect_timeout_ms = 10'000;
  long total_timeout_ms = 30'000;
  long max_redirects = 5;
  std::size_t max_body_bytes = 16u << 20;
};

// What is being fetched; each kind has limits of its own (LimitsFor).
enum class FetchKind {
  kPage,      // a service page or reply read as text
  kPicture,   // a face, banner or album picture
  kPlayList,  // a play list reply
  kLyric,     // an LRC file
  kFile,      // a file saved whole (a small download that the engine does not run)
};
HttpLimits LimitsFor(FetchKind kind);

// Set once, by whoever ends the work (usually at shut-down); every fetch that watches it ends
// promptly with an HttpError, and a fetch that starts after it is set fails at once.
class AbortToken {
 public:
  void Abort() noexcept { aborted_.store(true); }
  bool aborted() const noexcept { return aborted_.load(); }

 private:
  std::atomic<bool> aborted_{false};
};

// Whether an address is one the client may fetch: an absolute http:// or https:// address (the
// scheme in any case) with a host. Addresses from the service are checked with this where they
// enter the program.
bool IsHttpAddress(std::string_view url) noexcept;

// The body of a GET. Throws HttpError on a refused address, a network or protocol error, a
// status of 400 or more, a body over the cap, or an abort.
std::string HttpGet(const std::string& url, const HttpLimits& limits = {},
                    const AbortToken* abort = nullptr);

// The body of a GET with the limits of its kind.
std::string Fetch(FetchKind kind, const std::string& url, const AbortToken* abort = nullptr);

// A picture's bytes, at most max_bytes of them; for worker threads that show pictures from the
// service (the picture kind's other limits). Throws as HttpGet does.
std::string FetchPicture(const std::string& url, std::size_t max_bytes, const AbortToken& abort);

// The body of a POST with an empty body and the content type
// "application/x-www-form-urlencoded". cookie_lines are cookies in the Netscape format (one per
// line, as a cookie store lists them); each goes only where its domain and path match, also
// after a redirect. Throws as HttpGet does.
std::string HttpPostEmptyForm(const std::string& url, const HttpLimits& limits = {},
                              const std::vector<std::string>& cookie_lines = {},
                              const AbortToken* abort = nullptr);

// Downloads url into path: the body goes to a temporary file in the same folder, which replaces
// path only once it is complete. On any failure (thrown as HttpError, or the file system's own
// error as std::runtime_error) the temporary file is removed and an old file at path is kept.
void DownloadUrlToFile(const std::string& url, const std::string& path,
                       const HttpLimits& limits = {}, const AbortToken* abort = nullptr);

// DownloadUrlToFile with the limits of a file, every failure turned into false: true only when
// the file at path is complete.
bool DownloadToFile(const std::string& url, const std::string& path) noexcept;

}  // namespace miravon
