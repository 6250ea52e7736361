/*
 * Implements the blocking libcurl client. Each call builds its own CurlEasy, applies the shared
 * policy and limits through the http_detail helpers (which the page browser also uses), hooks an
 * optional AbortToken into curl's progress callback, sets the request, and performs it. The body
 * is collected either in a BodySink in memory or in a FileSink over a temporary file. A curl
 * failure becomes an HttpError through FailureText, and CheckStatus then rejects statuses of 400
 * and up; file downloads are only renamed into place after a full write, flush and fsync.
 */
#include "core/service/http_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/service/http_transfer.h"

namespace miravon {
namespace http_detail {
namespace {

// This is curl's write callback. Writing the test as bytes > max - size cannot overflow, because
// body.size() never passes max_bytes. With a cap of 8 MiB, a body at 8 MiB − 100 and a 200-byte
// chunk, it returns 0 and curl stops with a write error, which FailureText reports as too large.
size_t AppendToSink(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t bytes = size * count;
  if (bytes > sink->max_bytes - sink->body.size()) {
    sink->overflowed = true;
    return 0;  // curl stops with a write error
  }
  sink->body.append(data, bytes);
  return bytes;
}

// A nonzero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const AbortToken*>(user)->aborted() ? 1 : 0;
}

}  // namespace

void ApplyPolicy(CurlEasy& easy, const HttpLimits& limits) {
  easy.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  easy.Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  easy.Set(CURLOPT_FOLLOWLOCATION, 1L);
  easy.Set(CURLOPT_MAXREDIRS, limits.max_redirects);
  easy.Set(CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
  easy.Set(CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
}

void WatchAbort(CurlEasy& easy, const AbortToken* token) {
  if (!token)
    return;
  // A token that is already set fails the call before any connection is made.
  if (token->aborted())
    throw HttpError("the transfer was stopped");
  // curl calls the progress callback only once NOPROGRESS is 0.
  easy.Set(CURLOPT_NOPROGRESS, 0L);
  easy.Set(CURLOPT_XFERINFOFUNCTION, &CheckAbort);
  // curl takes a plain void*; CheckAbort only reads through it.
  easy.Set(CURLOPT_XFERINFODATA, const_cast<void*>(static_cast<const void*>(token)));
}

void ApplyLimits(CurlEasy& easy, const HttpLimits& limits) {
  ApplyPolicy(easy, limits);
  // This refuses a reply whose announced size is over the cap; replies without a size are caught
  // by the sink's own count.
  easy.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
  // An empty string accepts every encoding curl can decode. The write callback gets decoded bytes,
  // so the cap counts the body after decompression.
  easy.Set(CURLOPT_ACCEPT_ENCODING, "");
  easy.Set(CURLOPT_USERAGENT, "Miravon/1.0");
}

void BodySink::Attach(CurlEasy& easy) {
  easy.Set(CURLOPT_WRITEFUNCTION, &AppendToSink);
  easy.Set(CURLOPT_WRITEDATA, static_cast<void*>(this));
}

std::string FailureText(CURLcode code, bool overflowed) {
  // overflowed is tested first because a sink overflow reaches here as a plain write error code.
  if (overflowed || code == CURLE_FILESIZE_EXCEEDED)
    return "the reply is larger than allowed";
  if (code == CURLE_ABORTED_BY_CALLBACK)
    return "the transfer was stopped";
  return CurlErrorText(code);
}

}  // namespace http_detail

namespace {

using http_detail::ApplyLimits;
using http_detail::BodySink;
using http_detail::FailureText;

// A status of 0 (no HTTP reply) and any 2xx or 3xx pass; a failing status discards the body.
void CheckStatus(const CurlEasy& easy) {
  const long status = easy.ResponseCode();
  if (status >= 400)
    throw HttpError("the server answered with status " + std::to_string(status));
}

std::string Transfer(CurlEasy& easy, const HttpLimits& limits) {
  BodySink sink(limits.max_body_bytes);
  sink.Attach(easy);
  const CURLcode code = easy.TryPerform();
  if (code != CURLE_OK)
    throw HttpError(FailureText(code, sink.overflowed));
  CheckStatus(easy);
  // The body is moved out of the sink, not copied.
  return std::move(sink.body);
}

// A file written through the write callback, counted against the cap.
struct FileSink {
  std::FILE* file = nullptr;
  std::size_t written = 0;
  std::size_t max_bytes = 0;
  bool overflowed = false;
  bool write_failed = false;
};

// This applies the same cap test as AppendToSink. A short fwrite sets its own flag, so the caller
// reports a file error rather than a network one.
size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  const size_t bytes = size * count;
  if (bytes > sink->max_bytes - sink->written) {
    sink->overflowed = true;
    return 0;
  }
  if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
    sink->write_failed = true;
    return 0;
  }
  sink->written += bytes;
  return bytes;
}

}  // namespace

// Every kind shares a 10 s connect time-out and at most 5 redirects. For example, kLyric gets 20 s
// in total and 1 MiB (1u << 20 = 1,048,576 bytes).
HttpLimits LimitsFor(FetchKind kind) {
  HttpLimits limits;
  limits.connect_timeout_ms = 10'000;
  limits.max_redirects = 5;
  switch (kind) {
    case FetchKind::kPage:
      limits.total_timeout_ms = 30'000;
      // 8u << 20 is 8 MiB.
      limits.max_body_bytes = 8u << 20;
      break;
    case FetchKind::kPicture:
      limits.total_timeout_ms = 30'000;
      limits.max_body_bytes = 8u << 20;
      break;
    case FetchKind::kPlayList:
      limits.total_timeout_ms = 30'000;
      limits.max_body_bytes = 8u << 20;
      break;
    case FetchKind::kLyric:
      limits.total_timeout_ms = 20'000;
      limits.max_body_bytes = 1u << 20;
      break;
    case FetchKind::kFile:
      limits.total_timeout_ms = 300'000;
      // Whole files get 5 minutes and 64 MiB.
      limits.max_body_bytes = 64u << 20;
      break;
  }
  return limits;
}

bool IsHttpAddress(std::string_view url) noexcept {
  const auto starts_with = [url](std::string_view prefix) {
    if (url.size() < prefix.size())
      return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i])
        return false;
    }
    return true;
  };
  std::string_view rest;
  if (starts_with("http://"))
    rest = url.substr(7);
  else if (starts_with("https://"))
    rest = url.substr(8);
  else
    return false;
  // A host must follow; blanks and control characters have no place in an address.
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
    return false;
  // The whole address is scanned, scheme included; byte <= 0x20 also covers the space.
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F)
      return false;
  }
  return true;
}

namespace {

// The address is cut to 200 characters to bound the error text.
void CheckAddress(const std::string& url) {
  if (!IsHttpAddress(url))
    throw HttpError("not an http or https address: " + url.substr(0, 200));
}

}  // namespace

std::string HttpGet(const std::string& url, const HttpLimits& limits, const AbortToken* abort) {
  // A refused address throws before any curl handle exists.
  CheckAddress(url);
  CurlEasy easy;
  ApplyLimits(easy, limits);
  http_detail::WatchAbort(easy, abort);
  easy.Set(CURLOPT_URL, url.c_str());
  easy.Set(CURLOPT_HTTPGET, 1L);
  return Transfer(easy, limits);
}

std::string Fetch(FetchKind kind, const std::string& url, const AbortToken* abort) {
  return HttpGet(url, LimitsFor(kind), abort);
}

std::string FetchPicture(const std::string& url, std::size_t max_bytes, const AbortToken& abort) {
  HttpLimits limits = LimitsFor(FetchKind::kPicture);
  // min means a caller can only lower the picture cap, never raise it.
  limits.max_body_bytes = std::min(limits.max_body_bytes, max_bytes);
  return HttpGet(url, limits, &abort);
}

std::string HttpPostEmptyForm(const std::string& url, const HttpLimits& limits,
                              const std::vector<std::string>& cookie_lines,
                              const AbortToken* abort) {
  CheckAddress(url);
  CurlEasy easy;
  ApplyLimits(easy, limits);
  http_detail::WatchAbort(easy, abort);
  easy.Set(CURLOPT_URL, url.c_str());
  // Through the cookie engine, not a fixed header: a fixed one would follow a redirect to any
  // host.
  for (const std::string& line : cookie_lines)
    easy.Set(CURLOPT_COOKIELIST, line.c_str());
  easy.Set(CURLOPT_POST, 1L);
  // The empty body with an explicit size of 0 makes curl send Content-Length: 0.
  easy.Set(CURLOPT_POSTFIELDS, "");
  easy.Set(CURLOPT_POSTFIELDSIZE, 0L);
  CurlList headers;
  try {
    // CurlList throws CurlError when it cannot allocate; this call turns that into HttpError so
    // the caller only ever sees HttpError.
    headers.Append("Content-Type: application/x-www-form-urlencoded");
  } catch (const CurlError&) {
    throw HttpError("out of memory");
  }
  // curl keeps only the list's pointer, so headers must stay alive until Transfer returns, which
  // it does here.
  easy.Set(CURLOPT_HTTPHEADER, headers.get());
  return Transfer(easy, limits);
}

void DownloadUrlToFile(const std::string& url, const std::string& path, const HttpLimits& limits,
                       const AbortToken* abort) {
  CheckAddress(url);
  namespace fs = std::filesystem;
  const fs::path target(path);
  // For "lyrics/a.lrc" the pattern is "lyrics/.a.lrc.part-XXXXXX"; a bare "a.lrc" uses "./".
  // Keeping the temporary file in the same folder keeps the final rename on one file system.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string pattern = (folder / ("." + target.filename().string() + ".part-XXXXXX")).string();
  // mkstemp rewrites the X's in place, so it needs a writable buffer that ends in NUL.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0)
    throw std::runtime_error("cannot create a file in " + folder.string() + ": " +
                             std::strerror(errno));
  const std::string temp(name.data());
  // mkstemp makes the file private; a downloaded file gets the usual permissions.
  fchmod(fd, 0644);
  FileSink sink;
  // From here the FILE owns fd and fclose closes it; only a failed fdopen needs the explicit
  // close.
  sink.file = fdopen(fd, "wb");
  if (!sink.file) {
    close(fd);
    unlink(temp.c_str());
    throw std::runtime_error("cannot write " + temp);
  }
  sink.max_bytes = limits.max_body_bytes;
  // discard may run at any later point: it closes the file only if still open and always removes
  // the temporary file.
  auto discard = [&] {
    if (sink.file)
      std::fclose(sink.file);
    sink.file = nullptr;
    unlink(temp.c_str());
  };
  try {
    CurlEasy easy;
    ApplyLimits(easy, limits);
    http_detail::WatchAbort(easy, abort);
    easy.Set(CURLOPT_URL, url.c_str());
    easy.Set(CURLOPT_HTTPGET, 1L);
    easy.Set(CURLOPT_WRITEFUNCTION, &WriteToFile);
    easy.Set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    const CURLcode code = easy.TryPerform();
    // A write failure is tested before the curl code, because it also surfaces as a curl write
    // error.
    if (sink.write_failed)
      throw std::runtime_error("cannot write " + temp);
    if (code != CURLE_OK)
      throw HttpError(FailureText(code, sink.overflowed));
    CheckStatus(easy);
    // The data is flushed and synced before the rename, so the name never points at a file whose
    // bytes are not yet on disk.
    const bool flushed = std::fflush(sink.file) == 0 && fsync(fileno(sink.file)) == 0;
    const bool closed = std::fclose(sink.file) == 0;
    // The pointer is cleared so that discard does not close the file a second time.
    sink.file = nullptr;
    if (!flushed || !closed)
      throw std::runtime_error("cannot write " + temp);
    // rename replaces an existing file at path in one step.
    if (std::rename(temp.c_str(), path.c_str()) != 0)
      throw std::runtime_error("cannot replace " + path + ": " + std::strerror(errno));
  } catch (...) {
    discard();
    throw;
  }
}

bool DownloadToFile(const std::string& url, const std::string& path) noexcept {
  try {
    // This call watches no abort token.
    DownloadUrlToFile(url, path, LimitsFor(FetchKind::kFile));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace miravon
