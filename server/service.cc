#include "service.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string_view>

#include "core/app/files.h"
#include "core/text/strings.h"
#include "crypto.h"
#include "forwarded.h"
#include "http_util.h"
#include "pages.h"

namespace miravon::service {

namespace {

using httplib::Request;
using httplib::Response;

constexpr char kCookieName[] = "U@Pelorin";
constexpr char kHashName[] = "UHASH";
// How long a stream address of a play list asked for without a session stays valid.
constexpr std::int64_t kAnonymousStreamSeconds = 24 * 3600;

std::mutex log_mutex;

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

void LogRequest(const std::vector<std::string>& proxies, const Request& req, const Response& res) {
  const std::string line = ClientAddress(proxies, ForwardedOf(req)) + " " + req.method + " " +
                           MaskPasswords(req.target) + " " + std::to_string(res.status) + "\n";
  std::lock_guard lock(log_mutex);
  std::fputs(line.c_str(), stderr);
}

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

std::string X(const std::string& text) {
  return HtmlEscape(text);
}

std::string Element(const std::string& name, const std::string& value) {
  return "<" + name + ">" + X(value) + "</" + name + ">";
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

// cpp-httplib's task queue is handed a job per accepted socket that runs the server's
// connection loop; here that job only gives the socket to the gate, at once, on the listening
// thread.
class InlineQueue final : public httplib::TaskQueue {
 public:
  explicit InlineQueue(ConnectionGate& gate) : gate_(gate) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { gate_.Stop(); }

 private:
  ConnectionGate& gate_;
};

}  // namespace

// cpp-httplib's server with its thread-per-connection loop replaced by the gate: the gate reads
// and holds connections, and calls the library's request processing for one request at a time.
class ServiceServer::GatedServer final : public httplib::Server {
 public:
  explicit GatedServer(const GateOptions& options)
      : gate_(options, [this](httplib::Stream& stream, bool last) {
          bool closed = false;
          const bool ok = process_request(stream, last, closed, [](Request&) {});
          return ok && !closed;
        }) {
    new_task_queue = [this] {
      gate_.Start();
      return new InlineQueue(gate_);
    };
  }

  ConnectionGate& gate() { return gate_; }
  // The library listens with a backlog of 5: a burst of new connections would have SYNs dropped
  // and retried a second later. Listening again on the bound socket raises it.
  void RaiseBacklog() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t sock) override {
    gate_.Admit(sock);
    return true;
  }

  ConnectionGate gate_;
};

namespace {
GateOptions GateOptionsOf(const ServiceOptions& options) {
  GateOptions gate = options.gate;
  gate.workers = options.threads;
  return gate;
}
}  // namespace

ServiceServer::ServiceServer(ServiceStore& store, ServiceOptions options)
    : store_(store),
      options_(std::move(options)),
      server_(std::make_unique<GatedServer>(GateOptionsOf(options_))),
      login_by_account_(options_.login_per_account),
      login_by_address_(options_.login_per_address),
      creations_(options_.creations_per_address) {
  options_.data_dir = WithTrailingSlash(options_.data_dir);
  server_->set_payload_max_length(1 << 20);
  if (options_.log) {
    server_->set_logger(
        [proxies = options_.trusted_proxies](const Request& req, const Response& res) {
          LogRequest(proxies, req, res);
        });
  }
  server_->set_exception_handler([](const Request&, Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const BadRequest& e) {
      SendError(res, 400, e.what());
    } catch (const std::exception& e) {
      SendError(res, 500, "the service failed: " + std::string(e.what()));
    } catch (...) {
      SendError(res, 500, "the service failed");
    }
  });
  server_->set_error_handler([](const Request&, Response& res) {
    if (res.body.empty() && res.status == 404)
      SendError(res, 404, "no such page");
  });
  AddRoutes();
}

ServiceServer::~ServiceServer() = default;

int ServiceServer::Bind(const std::string& host, int port) {
  if (port == 0) {
    port_ = server_->bind_to_any_port(host);
  } else {
    port_ = server_->bind_to_port(host, port) ? port : -1;
  }
  if (port_ > 0)
    server_->RaiseBacklog();
  return port_;
}

bool ServiceServer::Run() {
  return server_->listen_after_bind();
}
void ServiceServer::Stop() {
  server_->stop();
}
bool ServiceServer::IsRunning() const {
  return server_->is_running();
}
ConnectionGate::Counts ServiceServer::GateCounts() const {
  return server_->gate().counts();
}

void ServiceServer::AddRoutes() {
  auto& s = *server_;
  ServiceStore& store = store_;
  const ServiceOptions& options = options_;
  const int* port = &port_;

  // The address of this service as the client reached it, for addresses inside replies.
  auto base = [port, site = options_.site, proxies = options_.trusted_proxies](const Request& req) {
    return ReplyBase(site, proxies, ForwardedOf(req), *port);
  };
  auto query = [](const Request& req) { return ParseQuery(QueryOf(req.target)); };
  auto session = [&store](const Request& req) {
    return store.SessionUser(CookieValue(req, kCookieName), CookieValue(req, kHashName));
  };
  auto download_key = [&store](std::int64_t song_id, std::int64_t user_id) {
    return KeyedDigest(store.secret(),
                       "song:" + std::to_string(song_id) + ":" + std::to_string(user_id))
        .substr(0, 32);
  };
  auto download_url = [base, download_key](const Request& req, std::int64_t song_id,
                                           std::int64_t user_id) {
    return base(req) + "/download/song/" + std::to_string(song_id) +
           ".mp3?u=" + std::to_string(user_id) + "&k=" + download_key(song_id, user_id);
  };
  auto find_session = [&store](const Request& req) {
    return store.FindSession(CookieValue(req, kCookieName), CookieValue(req, kHashName));
  };
  // A stream address is signed for the session that asked for the play list, and dies with it;
  // a list asked for without a session gets addresses for the asking address only, for a day.
  auto stream_key = [&store](std::int64_t song_id, const std::string& binding) {
    return KeyedDigest(store.secret(), "stream:" + std::to_string(song_id) + ":" + binding)
        .substr(0, 32);
  };
  auto stream_url = [base, stream_key, &store](const Request& req, std::int64_t song_id,
                                               const std::optional<Session>& asker) {
    std::string url = base(req) + "/media/song/" + std::to_string(song_id) + ".mp3?";
    if (asker) {
      const std::string id = std::to_string(asker->id);
      return url + "s=" + id + "&k=" + stream_key(song_id, "session:" + id + ":" + asker->token);
    }
    const std::string until = std::to_string(store.now() + kAnonymousStreamSeconds);
    return url + "a=" + until +
           "&k=" + stream_key(song_id, "address:" + req.remote_addr + ":" + until);
  };
  auto stream_allowed = [&store, stream_key](const Request& req, std::int64_t song_id) {
    const QueryValues q = ParseQuery(QueryOf(req.target));
    const std::string key = ValueOr(q, "k");
    if (q.count("s") != 0) {
      const std::int64_t id = RequireId(q, "s");
      const auto live = store.SessionById(id);
      return live && SameSecret(key, stream_key(song_id, "session:" + std::to_string(id) + ":" +
                                                             live->token));
    }
    if (q.count("a") != 0) {
      const std::int64_t until = RequireId(q, "a");
      return until >= store.now() &&
             SameSecret(key, stream_key(song_id, "address:" + req.remote_addr + ":" +
                                                     std::to_string(until)));
    }
    return false;
  };

  // --- account -------------------------------------------------------------------------------
  FailureBackoff& by_account = login_by_account_;
  FailureBackoff& by_address = login_by_address_;
  s.Get("/servlet/UserLoginPlayer",
        [&store, &by_account, &by_address, query](const Request& req, Response& res) {
          const QueryValues q = query(req);
          const std::string email(TrimBlanks(ValueOr(q, "email")));
          const std::string password = ValueOr(q, "password");
          const std::string account = "account:" + ToLowerAscii(email);
          const std::string address = "address:" + req.remote_addr;
          const std::int64_t now = store.now();
          const std::int64_t wait =
              std::max(by_account.WaitFor(account, now), by_address.WaitFor(address, now));
          if (wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            SendError(res, 429,
                      "too many failed logins; try again in " + std::to_string(wait) + " seconds");
            return;
          }
          // A missing name or password is the protocol's own refusal, never a success.
          const LoginResult result =
              email.empty() || password.empty() ? LoginResult{} : store.Login(email, password);
          if (result.code == LoginCode::kWrong) {
            by_account.Failed(account, now);
            by_address.Failed(address, now);
          } else {
            by_account.Succeeded(account);
          }
          if (result.code == LoginCode::kOk) {
            res.set_header("Set-Cookie", std::string(kCookieName) + "=" + result.token +
                                             "; Path=/; SameSite=Lax");
            res.set_header("Set-Cookie",
                           std::string(kHashName) + "=" + result.hash + "; Path=/; SameSite=Lax");
          }
          SendText(res, std::to_string(static_cast<int>(result.code)));
        });

  s.Get("/servlet/UserLogout", [&store, query](const Request& req, Response& res) {
    const QueryValues q = query(req);
    const std::string token = CookieValue(req, kCookieName);
    if (!token.empty())
      store.Logout(token);
    res.set_header("Set-Cookie", std::string(kCookieName) + "=; Path=/; Max-Age=0");
    res.set_header("Set-Cookie", std::string(kHashName) + "=; Path=/; Max-Age=0");
    const std::string page = ValueOr(q, "page", "/");
    res.set_redirect(OwnRedirect(page, {}) ? page : "/");
  });

  s.Get("/servlet/UserInfoPlayer", [session](const Request& req, Response& res) {
    const auto user = session(req);
    if (!user) {
      SendText(res, "-1");
      return;
    }
    SendText(res, std::to_string(user->id) + "\r\n" + user->nickname + "\r\n" + user->email +
                      "\r\n" + std::to_string(user->points));
  });

  s.Get("/servlet/PlayerPoint",
        [&store, &options, query, session](const Request& req, Response& res) {
          const QueryValues q = query(req);
          const std::string op = ValueOr(q, "op");
          if (op == "install") {
            const auto user = session(req);
            if (!user) {
              SendText(res, "-1");
              return;
            }
            const std::int64_t granted = store.TakeInstallBonus(user->id, options.install_bonus);
            SendText(res, granted > 0 ? "1\r\n" + std::to_string(granted) : "0");
          } else if (op == "query" || op == "add") {
            const std::string key = ValueOr(q, "key");
            if (key.empty())
              throw BadRequest("missing key");
            if (op == "query") {
              const auto device = store.FindDevice(key);
              SendText(res, std::to_string(device ? device->bonus_points : 0));
              return;
            }
            const auto user = session(req);
            const auto balance = user ? store.ChargeDevice(user->id, key) : std::nullopt;
            SendText(res, balance ? "1\r\n" + std::to_string(*balance) : "-1");
          } else {
            throw BadRequest("op must be install, query or add");
          }
        });

  s.Get("/servlet/UserPlayList", [&store, find_session, stream_url, base](const Request& req,
                                                                          Response& res) {
    const auto user = find_session(req);
    std::string xml = "<root><UserPlayList>";
    if (user) {
      for (const auto& list : store.UserLists(user->user.id)) {
        xml += "<list>" + Element("name", list.name) + "<SongList>";
        for (const auto& song : list.songs) {
          const bool has_lyric = !song.lyric.empty();
          xml += "<song>" + Element("songtitle", song.title) +
                 Element("SongUrl", stream_url(req, song.id, user)) +
                 Element("Singer", song.artist) + Element("disc", song.album) +
                 Element("lrctype", has_lyric ? "lrc" : "none") +
                 Element("lrc", has_lyric
                                    ? base(req) + "/servlet/Lrc?t=txt&s=" + std::to_string(song.id)
                                    : std::string()) +
                 Element("length", MinSec(song.length_s)) + "</song>";
        }
        // The player takes every child of SongList but the last as a song.
        xml += Element("count", std::to_string(list.songs.size())) + "</SongList></list>";
      }
    }
    SendXml(res, xml + "</UserPlayList></root>");
  });

  s.Get("/servlet/PlayerInfo", [session, base](const Request& req, Response& res) {
    const auto user = session(req);
    const std::string root = base(req);
    std::string xml = "<PlayerInfo><space>";
    if (user) {
      const std::string uid = std::to_string(user->id);
      if (user->has_space) {
        for (const char* item : {"diary", "comment", "photo", "video"})
          xml += std::string("<") + item + ">" +
                 Element("url", root + "/space/" + item + ".jsp?uid=" + uid) + "</" + item + ">";
      }
      xml += "<friend>" + Element("url", root + "/space/friend.jsp?uid=" + uid) + "</friend>";
    }
    xml += "</space><info>";
    const std::pair<const char*, const char*> infos[] = {
        {"entinfo", "娱乐情报"},   {"starspace", "明星星空间"}, {"albuminfo", "专辑情报"},
        {"horoscope", "音乐星座"}, {"songgift", "点歌快递"},    {"showinfo", "演出信息"}};
    for (const auto& [item, title] : infos)
      xml += std::string("<") + item + ">" + Element("url", root + "/info/" + item + ".jsp") +
             Element("title", title) + "</" + item + ">";
    xml += "</info>";
    if (user)
      xml += "<user><icon>" + Element("url", root + FacePicturePath(user->id)) + "</icon></user>";
    SendXml(res, xml + "</PlayerInfo>");
  });

  CreationLimit& creations = creations_;
  s.Get("/servlet/PlayerIdServlet",
        [&store, &options, &creations, query](const Request& req, Response& res) {
          const QueryValues q = query(req);
          const std::string op = ValueOr(q, "op");
          if (op == "first") {
            if (!creations.Take(req.remote_addr, store.now())) {
              SendError(res, 429, "too many new installs from this address; try again later");
              return;
            }
            SendText(res, store.NewInstall());
            return;
          }
          if (op != "second" && op != "runtime")
            throw BadRequest("op must be first, second or runtime");
          const std::string id = ValueOr(q, "id");
          if (id.empty())
            throw BadRequest("missing id");
          if (!store.InstallExists(id)) {
            SendError(res, 404, "unknown install identity");
            return;
          }
          if (!SameSecret(ValueOr(q, "hash"), InstallReportHash(id, options.report_salt))) {
            SendError(res, 403, "the hash does not match the identity");
            return;
          }
          if (op == "second") {
            store.ConfirmInstall(id);
          } else {
            store.AddRunTime(id, RequireId(q, "runtime"));
          }
          SendText(res, "ok");
        });

  // --- devices -------------------------------------------------------------------------------
  s.Get("/key.html", [&store, &options, query, base](const Request& req, Response& res) {
    const QueryValues q = query(req);
    if (ValueOr(q, "key") != options.key_page_key) {
      SendError(res, 403, "wrong access key");
      return;
    }
    const std::string mid = ValueOr(q, "MID");
    if (mid.empty())
      throw BadRequest("missing MID");
    const auto device = store.FindDevice(mid);
    if (ValueOr(q, "op") == "40MID") {
      SendText(res, std::to_string(device ? device->bonus_points : 0));
      return;
    }
    if (!device || device->skin.empty()) {
      SendText(res, "0");
      return;
    }
    SendText(res, "1\r\n" + device->mid + "\r\n" + std::to_string(device->bonus_points) + "\r\n" +
                      base(req) + "/skins/" + device->skin + "\r\n" + device->name);
  });

  s.Get(R"(/skins/([^/]+))", [&options](const Request& req, Response& res) {
    const std::string name = req.matches[1];
    if (!SafePathPart(name) ||
        !SendFile(req, res, options.data_dir + "skins/" + name, "application/zip"))
      SendError(res, 404, "no such skin");
  });

  // --- catalogue and purchases ---------------------------------------------------------------
  s.Get(R"(/media/song/(\d{1,18})\.mp3)",
        [&store, &options, stream_allowed](const Request& req, Response& res) {
          const std::int64_t song_id = std::stoll(req.matches[1]);
          if (!stream_allowed(req, song_id)) {
            SendError(res, 403, "this stream address is not valid");
            return;
          }
          const auto song = store.FindSong(song_id);
          if (!song || !SendFile(req, res, options.data_dir + "songs/" + song->file, "audio/mpeg"))
            SendError(res, 404, "no such song");
        });

  s.Get(R"(/download/song/(\d{1,18})\.mp3)",
        [&store, &options, query, download_key](const Request& req, Response& res) {
          const QueryValues q = query(req);
          const std::int64_t song_id = std::stoll(req.matches[1]);
          const std::int64_t user_id = RequireId(q, "u");
          if (!SameSecret(ValueOr(q, "k"), download_key(song_id, user_id))) {
            SendError(res, 403, "this download address is not valid");
            return;
          }
          const auto song = store.FindSong(song_id);
          if (!song || !SendFile(req, res, options.data_dir + "songs/" + song->file, "audio/mpeg"))
            SendError(res, 404, "no such song");
        });

  s.Get(R"(/pictures/(album|face)-(\d{1,18})\.bmp)", [](const Request& req, Response& res) {
    const bool face = req.matches[1] == "face";
    SendBytes(req, res,
              MakePicture(std::stoll(req.matches[2]) + (face ? 7777 : 0), face ? 48 : 128,
                          face ? 48 : 128),
              "image/bmp");
  });

  s.Get("/servlet/Lrc", [&store, query](const Request& req, Response& res) {
    const QueryValues q = query(req);
    const auto song = store.FindSong(RequireId(q, "s"));
    if (!song || song->lyric.empty()) {
      res.status = 404;
      res.set_content("", "text/plain; charset=utf-8");
      return;
    }
    if (ValueOr(q, "t") == "txt")
      res.set_content(song->lyric, "text/plain; charset=utf-8");
    else
      SendText(res, song->lyric);
  });

  auto song_price = [&store, session, download_url](const Request& req, Response& res,
                                                    bool charge) {
    const std::int64_t sid = RequireId(ParseQuery(QueryOf(req.target)), "sid");
    const auto user = session(req);
    if (!user) {
      SendText(res, "-1");
      return;
    }
    const auto song = store.FindSong(sid);
    if (!song) {
      SendText(res, "-2");
      return;
    }
    const ChargeResult result =
        charge ? store.ChargeSong(user->id, sid) : store.QuoteSong(user->id, sid);
    switch (result.outcome) {
      case ChargeOutcome::kFree:
        SendText(res, "0\r\n" + song->title + "\r\n" + download_url(req, sid, user->id));
        return;
      case ChargeOutcome::kCharged:
        if (charge)
          SendText(res, "0\r\n" + song->title + "\r\n" + download_url(req, sid, user->id));
        else
          SendText(res, std::to_string(result.price));
        return;
      case ChargeOutcome::kShort:
        SendText(res, charge ? std::string("-3") : std::to_string(result.price));
        return;
      case ChargeOutcome::kMissing:
        SendText(res, "-2");
        return;
    }
  };
  s.Get("/servlet/PlayerDownload1",
        [song_price](const Request& req, Response& res) { song_price(req, res, false); });
  s.Get("/servlet/PlayerDownload2",
        [song_price](const Request& req, Response& res) { song_price(req, res, true); });

  s.Get("/servlet/AlbumDownload", [&store, query, session, base, download_url](const Request& req,
                                                                               Response& res) {
    const QueryValues q = query(req);
    const std::string op = ValueOr(q, "op");
    if (op != "one" && op != "two")
      throw BadRequest("op must be one or two");
    const std::int64_t album_id = RequireId(q, "album_id");
    const auto user = session(req);
    if (!user) {
      SendXml(res, "<album>-1</album>");
      return;
    }
    const auto album = store.FindAlbum(album_id);
    if (!album) {
      res.status = 404;
      SendXml(res, "<error>no such album</error>");
      return;
    }
    const ChargeResult result =
        op == "one" ? store.QuoteAlbum(user->id, album_id) : store.ChargeAlbum(user->id, album_id);
    const bool may_download = op == "two" && (result.outcome == ChargeOutcome::kFree ||
                                              result.outcome == ChargeOutcome::kCharged);
    std::string xml =
        "<album>" + Element("id", std::to_string(album->id)) + Element("name", album->name) +
        Element("star", album->artist) + Element("image", base(req) + AlbumPicturePath(album->id)) +
        Element("albumPoint", std::to_string(result.price)) +
        Element("userPoint", std::to_string(result.balance)) +
        Element("download",
                may_download || result.outcome == ChargeOutcome::kFree ? "true" : "false") +
        "<songs>";
    if (may_download) {
      for (const auto& song : store.AlbumSongs(album_id))
        xml += "<song>" + Element("id", std::to_string(song.id)) + Element("name", song.title) +
               Element("url", download_url(req, song.id, user->id)) +
               Element("lrc", song.lyric.empty()
                                  ? std::string()
                                  : base(req) + "/servlet/Lrc?t=txt&s=" + std::to_string(song.id)) +
               "</song>";
    }
    SendXml(res, xml + "</songs></album>");
  });

  // Play lists for the player (GET) and "add to my list" (POST).
  auto play_list = [find_session, stream_url](const Request& req, const std::vector<Song>& songs) {
    const auto asker = find_session(req);
    std::string xml = "<Root>";
    for (const auto& song : songs) {
      const bool has_lyric = !song.lyric.empty();
      xml += "<song>" + Element("length", MinSec(song.length_s)) +
             Element("lrctype", has_lyric ? "lrc" : "none") +
             Element("Lrc", has_lyric ? "Lrc?t=txt&s=" + std::to_string(song.id) : std::string()) +
             Element("songtitle", song.title) +
             Element("songUrl", stream_url(req, song.id, asker)) + Element("singer", song.artist) +
             Element("disc", song.album) + "</song>";
    }
    return xml + "</Root>";
  };
  s.Get("/servlet/UserSongPlayer", [&store, query, play_list](const Request& req, Response& res) {
    const auto song = store.FindSong(RequireId(query(req), "usid"));
    if (!song) {
      SendError(res, 404, "no such song");
      return;
    }
    SendXml(res, play_list(req, {*song}));
  });
  s.Get("/servlet/AlbumPlayer", [&store, query, play_list](const Request& req, Response& res) {
    const std::int64_t aid = RequireId(query(req), "aid");
    if (!store.FindAlbum(aid)) {
      SendError(res, 404, "no such album");
      return;
    }
    SendXml(res, play_list(req, store.AlbumSongs(aid)));
  });
  s.Post("/servlet/UserSongPlayer", [&store, query, session](const Request& req, Response& res) {
    const std::int64_t sid = RequireId(query(req), "usid");
    const auto user = session(req);
    if (user && store.FindSong(sid))
      store.AddToFavourites(user->id, sid);
    res.set_content("=", "text/plain; charset=utf-8");
  });
  s.Post("/servlet/AlbumPlayer", [&store, query, session](const Request& req, Response& res) {
    const std::int64_t aid = RequireId(query(req), "aid");
    const auto user = session(req);
    if (user)
      for (const auto& song : store.AlbumSongs(aid))
        store.AddToFavourites(user->id, song.id);
    res.set_content("=", "text/plain; charset=utf-8");
  });

  // --- pages ---------------------------------------------------------------------------------
  s.Get("/", [&store](const Request&, Response& res) {
    SendPage(res, ChartPage(store.Songs(), store.Albums()));
  });
  s.Get("/index.jsp", [&store](const Request&, Response& res) {
    SendPage(res, ChartPage(store.Songs(), store.Albums()));
  });
  s.Get("/mv/index.jsp",
        [&store](const Request&, Response& res) { SendPage(res, VideoPage(store.Songs())); });
  s.Get("/news/photo.jsp",
        [&store](const Request&, Response& res) { SendPage(res, PhotoPage(store.Albums())); });
  s.Get("/guanggao.jsp",
        [&store](const Request&, Response& res) { SendPage(res, BannerPage(store.Albums())); });
  s.Get("/promotion/pelo100.jsp", [&store](const Request&, Response& res) {
    SendPage(res, PromotionPage("星点大放送", store.Albums()));
  });
  s.Get("/promotion/album.jsp", [&store](const Request&, Response& res) {
    SendPage(res, PromotionPage("新专辑推荐", store.Albums()));
  });
  s.Get("/servlet/Search", [&store, query](const Request& req, Response& res) {
    const QueryValues q = query(req);
    const std::string keyword = ValueOr(q, "kw");
    std::string type = ValueOr(q, "type", "song");
    if (type != "album" && type != "lyrics")
      type = "song";
    std::vector<Song> songs;
    std::vector<Album> albums;
    if (!keyword.empty()) {
      if (type == "album")
        albums = store.SearchAlbums(keyword);
      else if (type == "lyrics")
        songs = store.SearchLyrics(keyword);
      else
        songs = store.SearchSongs(keyword);
    }
    SendPage(res, SearchPage(keyword, type, songs, albums));
  });
  s.Get(R"(/(space|info)/([a-z]{1,20})\.jsp)", [session](const Request& req, Response& res) {
    const auto user = session(req);
    SendPage(res, CommunityPage(req.matches[2], user ? &*user : nullptr));
  });

  s.Get("/user/reg.jsp",
        [](const Request&, Response& res) { SendPage(res, RegistrationPage(std::string())); });
  s.Post("/user/reg.jsp", [&store, &creations](const Request& req, Response& res) {
    const QueryValues form = ParseQuery(req.body);
    const std::string email(TrimBlanks(ValueOr(form, "email")));
    const std::string password = ValueOr(form, "password");
    if (email.empty() || password.empty()) {
      SendPage(res, RegistrationPage("请填写登录名和密码。"));
      return;
    }
    if (!creations.Take(req.remote_addr, store.now())) {
      res.status = 429;
      SendPage(res, RegistrationPage("注册太频繁，请稍后再试。"));
      return;
    }
    try {
      store.CreateUser(email, password, ValueOr(form, "nickname", email), 0);
      SendPage(res, MessagePage("注册成功", "欢迎，" + email + "！现在可以在播放器里登录了。"));
    } catch (const StoreError&) {
      SendPage(res, RegistrationPage("登录名 " + email + " 已被使用。"));
    }
  });
  s.Get("/user/forgetpassword.jsp",
        [](const Request&, Response& res) { SendPage(res, ForgottenPasswordPage(std::string())); });
  s.Post("/user/forgetpassword.jsp", [](const Request& req, Response& res) {
    const QueryValues form = ParseQuery(req.body);
    SendPage(res, ForgottenPasswordPage("已收到 " + ValueOr(form, "email") +
                                        " 的请求。本站不发送邮件，请联系管理员重设密码。"));
  });
  s.Get("/user/pointCard.jsp", [session](const Request& req, Response& res) {
    const auto user = session(req);
    SendPage(res, PointCardPage(user ? &*user : nullptr, std::string()));
  });
  s.Post("/user/pointCard.jsp", [&store, session](const Request& req, Response& res) {
    const auto user = session(req);
    if (!user) {
      SendPage(res, PointCardPage(nullptr, std::string()));
      return;
    }
    const QueryValues form = ParseQuery(req.body);
    const auto added = store.RedeemCard(user->id, ValueOr(form, "card"));
    const auto now = store.UserById(user->id);
    SendPage(res, PointCardPage(now ? &*now : &*user,
                                added ? "充值成功：" + std::to_string(*added) + " 星点。"
                                      : std::string("点卡号无效或已使用。")));
  });

  // Signs the browser in from the posted cookie values, then sends it on to the address.
  s.Post("/servlet/PlayerCookie", [&store, &options](const Request& req, Response& res) {
    const QueryValues form = ParseQuery(req.body);
    const std::string cookie = ValueOr(form, "c");
    const std::string hash = ValueOr(form, "h");
    if (store.SessionUser(cookie, hash)) {
      res.set_header("Set-Cookie",
                     std::string(kCookieName) + "=" + cookie + "; Path=/; SameSite=Lax");
      res.set_header("Set-Cookie", std::string(kHashName) + "=" + hash + "; Path=/; SameSite=Lax");
    }
    const std::string url = ValueOr(form, "url");
    std::vector<std::string> hosts = options.own_hosts;
    hosts.push_back(CleanHost(req.get_header_value("Host")));
    res.set_redirect(OwnRedirect(url, hosts) ? url : "/");
  });
}

}  // namespace miravon::service
