// The context the route handlers share and the reply helpers (routes.h).
#include "routes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "core/text/strings.h"
#include "crypto.h"
#include "forwarded.h"
#include "http_util.h"

namespace miravon::service {

namespace {

// How long a stream address of a play list asked for without a session stays valid.
constexpr std::int64_t kAnonymousStreamSeconds = 24 * 3600;

std::string DownloadKey(ServiceStore& store, std::int64_t song_id, std::int64_t user_id) {
  return KeyedDigest(store.secret(),
                     "song:" + std::to_string(song_id) + ":" + std::to_string(user_id))
      .substr(0, 32);
}

std::string StreamKey(ServiceStore& store, std::int64_t song_id, const std::string& binding) {
  return KeyedDigest(store.secret(), "stream:" + std::to_string(song_id) + ":" + binding)
      .substr(0, 32);
}

}  // namespace

ForwardedView ForwardedOf(const Request& req) {
  ForwardedView view;
  view.peer = req.remote_addr;
  const auto header = [&req](const char* name) -> std::string_view {
    const auto found = req.headers.find(name);
    return found == req.headers.end() ? std::string_view() : std::string_view(found->second);
  };
  view.host = header("Host");
  view.forwarded_for = header("X-Forwarded-For");
  view.forwarded_proto = header("X-Forwarded-Proto");
  view.forwarded_host = header("X-Forwarded-Host");
  return view;
}

// --- the context -----------------------------------------------------------------------------

std::string RouteContext::Base(const Request& req) const {
  return ReplyBase(options.site, options.trusted_proxies, ForwardedOf(req), port);
}

std::optional<User> RouteContext::SignedIn(const Request& req) const {
  return store.SessionUser(CookieValue(req, kCookieName), CookieValue(req, kHashName));
}

std::optional<Session> RouteContext::FindSession(const Request& req) const {
  return store.FindSession(CookieValue(req, kCookieName), CookieValue(req, kHashName));
}

std::string RouteContext::DownloadUrl(const Request& req, std::int64_t song_id,
                                      std::int64_t user_id) const {
  return Base(req) + "/download/song/" + std::to_string(song_id) +
         ".mp3?u=" + std::to_string(user_id) + "&k=" + DownloadKey(store, song_id, user_id);
}

bool RouteContext::DownloadAllowed(std::string_view key, std::int64_t song_id,
                                   std::int64_t user_id) const {
  return SameSecret(key, DownloadKey(store, song_id, user_id));
}

std::string RouteContext::StreamUrl(const Request& req, std::int64_t song_id,
                                    const std::optional<Session>& asker) const {
  std::string url = Base(req) + "/media/song/" + std::to_string(song_id) + ".mp3?";
  if (asker) {
    const std::string id = std::to_string(asker->id);
    return url + "s=" + id +
           "&k=" + StreamKey(store, song_id, "session:" + id + ":" + asker->token);
  }
  const std::string until = std::to_string(store.now() + kAnonymousStreamSeconds);
  return url + "a=" + until +
         "&k=" + StreamKey(store, song_id, "address:" + req.remote_addr + ":" + until);
}

bool RouteContext::StreamAllowed(const Request& req, std::int64_t song_id) const {
  const QueryValues q = ParseQuery(QueryOf(req.target));
  const std::string key = ValueOr(q, "k");
  if (q.count("s") != 0) {
    const std::int64_t id = RequireId(q, "s");
    const auto live = store.SessionById(id);
    return live && SameSecret(key, StreamKey(store, song_id,
                                             "session:" + std::to_string(id) + ":" + live->token));
  }
  if (q.count("a") != 0) {
    const std::int64_t until = RequireId(q, "a");
    return until >= store.now() &&
           SameSecret(key, StreamKey(store, song_id,
                                     "address:" + req.remote_addr + ":" + std::to_string(until)));
  }
  return false;
}

std::vector<Route> AllRoutes() {
  std::vector<Route> all;
  for (const auto area :
       {AccountRoutes(), DeviceRoutes(), CatalogueRoutes(), PurchaseRoutes(), PageRoutes()})
    all.insert(all.end(), area.begin(), area.end());
  return all;
}

// --- reply helpers ---------------------------------------------------------------------------

// A text reply: the lines inside an HTML body, escaped, so that the body's text content is
// exactly the lines whatever characters a nickname or song name holds.
void SendText(Response& res, const std::string& text) {
  res.set_content(
      "<html><head><meta charset=\"utf-8\"></head><body>" + HtmlEscape(text) + "</body></html>",
      "text/html; charset=utf-8");
}

void SendXml(Response& res, const std::string& element_source) {
  res.set_content("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + element_source,
                  "text/xml; charset=utf-8");
}

void SendPage(Response& res, const std::string& html) {
  res.set_content(html, "text/html; charset=utf-8");
}

void SendError(Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content("error: " + message + "\n", "text/plain; charset=utf-8");
}

std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + HtmlEscape(value) + "</" + name + ">";
}

std::string MinSec(std::int64_t seconds) {
  const std::int64_t rest = seconds % 60;
  return std::to_string(seconds / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

std::string CookieValue(const Request& req, std::string_view name) {
  const std::string header = req.get_header_value("Cookie");
  std::size_t start = 0;
  while (start < header.size()) {
    std::size_t end = header.find(';', start);
    if (end == std::string::npos)
      end = header.size();
    const std::string_view piece = TrimBlanks(std::string_view(header).substr(start, end - start));
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos && piece.substr(0, equals) == name)
      return std::string(piece.substr(equals + 1));
    start = end + 1;
  }
  return std::string();
}

bool SafePathPart(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == '.')
    return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == '_';
    if (!ok)
      return false;
  }
  return true;
}

// An address of this service the browser may be sent on to: a path here ("/…", never "//…"), or
// an http(s) address whose host is one of `hosts`. Anything else, or a text with blanks, controls,
// quotes or backslashes, is refused.
bool OwnRedirect(std::string_view url, const std::vector<std::string>& hosts) {
  if (url.empty())
    return false;
  for (const char c : url)
    if (static_cast<unsigned char>(c) < 0x21 || c == 0x7f || c == '"' || c == '<' || c == '>' ||
        c == '\\')
      return false;
  if (url.front() == '/')
    return url.size() == 1 || url[1] != '/';
  std::string_view rest;
  if (StartsWithIgnoreCase(url, "http://"))
    rest = url.substr(7);
  else if (StartsWithIgnoreCase(url, "https://"))
    rest = url.substr(8);
  else
    return false;
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  if (host.empty() || host.find('@') != std::string_view::npos)
    return false;
  for (const auto& own : hosts)
    if (!own.empty() && EqualsIgnoreCase(host, own))
      return true;
  return false;
}

namespace {

// A strong tag of the bytes (FNV-1a over them, and their size), so a client resumes a download
// only onto the same file.
std::string EntityTag(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[48];
  std::snprintf(text, sizeof text, "\"%llx-%zx\"", static_cast<unsigned long long>(hash),
                bytes.size());
  return text;
}

}  // namespace

// Serves bytes with byte ranges checked here: cpp-httplib would otherwise apply the range a
// second time, and it miscounts a range that ends past the file. A range asked for under an
// If-Range that is not the bytes' tag gets the whole file.
void SendBytes(const Request& req, Response& res, const std::string& bytes,
               const std::string& type) {
  const_cast<Request&>(req).ranges.clear();  // the request object is the server's own, not const
  const std::string tag = EntityTag(bytes);
  const bool same_file = !req.has_header("If-Range") || req.get_header_value("If-Range") == tag;
  const RangeAnswer answer =
      ParseByteRange(same_file ? req.get_header_value("Range") : std::string(), bytes.size());
  res.set_header("Accept-Ranges", "bytes");
  res.set_header("ETag", tag);
  switch (answer.outcome) {
    case RangeOutcome::kWhole:
      res.status = 200;
      res.set_content(bytes, type.c_str());
      return;
    case RangeOutcome::kUnsatisfiable:
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(bytes.size()));
      return;
    case RangeOutcome::kPartial: {
      const auto& r = answer.range;
      res.status = 206;
      res.set_header("Content-Range", "bytes " + std::to_string(r.first) + "-" +
                                          std::to_string(r.first + r.length - 1) + "/" +
                                          std::to_string(bytes.size()));
      res.set_content(bytes.substr(r.first, r.length), type.c_str());
      return;
    }
  }
}

// Serves a file's bytes, or the one range asked for, read from the file piece by piece as the
// reply is written, so a request costs its range and a small buffer, never the whole file. The
// range is checked here (a 416 is answered here too: the library would call the provider even
// for a range outside the file). False when the file cannot be opened.
bool SendFile(const Request& req, Response& res, const std::string& path, const char* type) {
  const int raw = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0)
    return false;
  auto fd = std::shared_ptr<int>(new int(raw), [](int* f) {
    close(*f);
    delete f;
  });
  struct stat info {};
  if (fstat(raw, &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const_cast<Request&>(req).ranges.clear();  // the request object is the server's own
  // The tag names this version of the file (its inode, size and change time), so a client
  // resumes only onto the same bytes; a range under another If-Range gets the whole file.
  char tag[96];
  std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx.%lx\"",
                static_cast<unsigned long long>(info.st_ino), static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(info.st_mtim.tv_sec),
                static_cast<long>(info.st_mtim.tv_nsec));
  const bool same_file = !req.has_header("If-Range") || req.get_header_value("If-Range") == tag;
  const RangeAnswer answer =
      ParseByteRange(same_file ? req.get_header_value("Range") : std::string(), size);
  res.set_header("Accept-Ranges", "bytes");
  res.set_header("ETag", tag);
  if (answer.outcome == RangeOutcome::kUnsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    return true;
  }
  ByteRange range{0, size};
  res.status = 200;
  if (answer.outcome == RangeOutcome::kPartial) {
    range = answer.range;
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                        std::to_string(range.first + range.length - 1) + "/" +
                                        std::to_string(size));
  }
  const std::uint64_t first = range.first;
  res.set_content_provider(
      range.length, type,
      [fd, first](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        char buffer[64 * 1024];
        const std::size_t count = std::min(length, sizeof buffer);
        const ssize_t got = pread(*fd, buffer, count, static_cast<off_t>(first + offset));
        if (got <= 0)
          return false;  // the file shrank or failed: the reply ends short, the client sees it
        return sink.write(buffer, static_cast<std::size_t>(got));
      });
  return true;
}

}  // namespace miravon::service
