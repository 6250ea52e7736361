#include "core/service/http_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/service/http_transfer.h"

namespace miravon {
namespace http_detail {
namespace {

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

}  // namespace

void ApplyLimits(CurlEasy& easy, const HttpLimits& limits) {
  easy.Set(CURLOPT_PROTOCOLS_STR, "http,https");
  easy.Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  easy.Set(CURLOPT_FOLLOWLOCATION, 1L);
  easy.Set(CURLOPT_MAXREDIRS, limits.max_redirects);
  easy.Set(CURLOPT_CONNECTTIMEOUT_MS, limits.connect_timeout_ms);
  easy.Set(CURLOPT_TIMEOUT_MS, limits.total_timeout_ms);
  easy.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_body_bytes));
  easy.Set(CURLOPT_ACCEPT_ENCODING, "");
  easy.Set(CURLOPT_USERAGENT, "Miravon/1.0");
}

void BodySink::Attach(CurlEasy& easy) {
  easy.Set(CURLOPT_WRITEFUNCTION, &AppendToSink);
  easy.Set(CURLOPT_WRITEDATA, static_cast<void*>(this));
}

std::string FailureText(CURLcode code, bool overflowed) {
  if (overflowed || code == CURLE_FILESIZE_EXCEEDED)
    return "the reply is larger than allowed";
  return curl_easy_strerror(code);
}

}  // namespace http_detail

namespace {

using http_detail::ApplyLimits;
using http_detail::BodySink;
using http_detail::FailureText;

void CheckStatus(const CurlEasy& easy) {
  const long status = easy.ResponseCode();
  if (status >= 400)
    throw HttpError("the server answered with status " + std::to_string(status));
}

std::string Transfer(CurlEasy& easy, const HttpLimits& limits) {
  BodySink sink(limits.max_body_bytes);
  sink.Attach(easy);
  const CURLcode code = curl_easy_perform(easy.get());
  if (code != CURLE_OK)
    throw HttpError(FailureText(code, sink.overflowed));
  CheckStatus(easy);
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

std::string HttpGet(const std::string& url, const HttpLimits& limits) {
  CurlEasy easy;
  ApplyLimits(easy, limits);
  easy.Set(CURLOPT_URL, url.c_str());
  easy.Set(CURLOPT_HTTPGET, 1L);
  return Transfer(easy, limits);
}

std::string HttpPostEmptyForm(const std::string& url, const HttpLimits& limits,
                              const std::vector<std::string>& cookie_lines) {
  CurlEasy easy;
  ApplyLimits(easy, limits);
  easy.Set(CURLOPT_URL, url.c_str());
  // Through the cookie engine, not a fixed header: a fixed one would follow a redirect to any
  // host.
  for (const std::string& line : cookie_lines)
    easy.Set(CURLOPT_COOKIELIST, line.c_str());
  easy.Set(CURLOPT_POST, 1L);
  easy.Set(CURLOPT_POSTFIELDS, "");
  easy.Set(CURLOPT_POSTFIELDSIZE, 0L);
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  if (!headers)
    throw HttpError("out of memory");
  struct ListFree {
    curl_slist* list;
    ~ListFree() { curl_slist_free_all(list); }
  } free_headers{headers};
  easy.Set(CURLOPT_HTTPHEADER, headers);
  return Transfer(easy, limits);
}

void DownloadUrlToFile(const std::string& url, const std::string& path, const HttpLimits& limits) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string pattern = (folder / ("." + target.filename().string() + ".part-XXXXXX")).string();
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
  sink.file = fdopen(fd, "wb");
  if (!sink.file) {
    close(fd);
    unlink(temp.c_str());
    throw std::runtime_error("cannot write " + temp);
  }
  sink.max_bytes = limits.max_body_bytes;
  auto discard = [&] {
    if (sink.file)
      std::fclose(sink.file);
    sink.file = nullptr;
    unlink(temp.c_str());
  };
  try {
    CurlEasy easy;
    ApplyLimits(easy, limits);
    easy.Set(CURLOPT_URL, url.c_str());
    easy.Set(CURLOPT_HTTPGET, 1L);
    easy.Set(CURLOPT_WRITEFUNCTION, &WriteToFile);
    easy.Set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    const CURLcode code = curl_easy_perform(easy.get());
    if (sink.write_failed)
      throw std::runtime_error("cannot write " + temp);
    if (code != CURLE_OK)
      throw HttpError(FailureText(code, sink.overflowed));
    CheckStatus(easy);
    const bool flushed = std::fflush(sink.file) == 0 && fsync(fileno(sink.file)) == 0;
    const bool closed = std::fclose(sink.file) == 0;
    sink.file = nullptr;
    if (!flushed || !closed)
      throw std::runtime_error("cannot write " + temp);
    if (std::rename(temp.c_str(), path.c_str()) != 0)
      throw std::runtime_error("cannot replace " + path + ": " + std::strerror(errno));
  } catch (...) {
    discard();
    throw;
  }
}

}  // namespace miravon
