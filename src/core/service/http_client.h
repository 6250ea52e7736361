// Blocking HTTP helpers for worker threads, on libcurl: a GET into bytes, a POST of an empty
// form, and a download of an address into a file. Each call owns its own handle, so any
// thread may call them at the same time; none of them may run on the main thread.
//
// Every transfer follows redirects (a bounded number), gives up after a connect and a total
// time-out, speaks only HTTP and HTTPS (also after a redirect), and refuses a body larger than
// its cap, so a hostile or never-ending reply cannot grow memory or fill the disk.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace miravon {

class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HttpLimits {
  long connect_timeout_ms = 10'000;
  long total_timeout_ms = 30'000;
  long max_redirects = 8;
  std::size_t max_body_bytes = 16u << 20;
};

// The body of a GET. Throws HttpError on a network or protocol error, a status of 400 or
// more, or a body over the cap.
std::string HttpGet(const std::string& url, const HttpLimits& limits = {});

// The body of a POST with an empty body and the content type
// "application/x-www-form-urlencoded". cookie_lines are cookies in the Netscape format (one per
// line, as a cookie store lists them); each goes only where its domain and path match, also
// after a redirect. Throws as HttpGet does.
std::string HttpPostEmptyForm(const std::string& url, const HttpLimits& limits = {},
                              const std::vector<std::string>& cookie_lines = {});

// Downloads url into path: the body goes to a temporary file in the same folder, which replaces
// path only once it is complete. On any failure (thrown as HttpError, or the file system's own
// error as std::runtime_error) the temporary file is removed and an old file at path is kept.
void DownloadUrlToFile(const std::string& url, const std::string& path,
                       const HttpLimits& limits = {});

}  // namespace miravon
