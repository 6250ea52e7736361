// The stand-in's routes: one table of every path it answers (method, path pattern, handler),
// the handlers grouped by area in routes_<area>.cc, and what they share: the context of the
// server they answer for and the reply helpers. service.cc registers the table with the server.
//
// Threads: handlers run on the connection gate's workers, many at once. They share only what the
// context holds: the store (each call leases its own connection), the rate limits (each under
// its own mutex), and the read-only options and port.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forwarded.h"
#include "http_util.h"
#include "rate_limit.h"
#include "service.h"
#include "store.h"

namespace miravon::service {

using httplib::Request;
using httplib::Response;

inline constexpr char kCookieName[] = "U@Pelorin";
inline constexpr char kHashName[] = "UHASH";

// What the handlers reach, and the derived values several areas use.
struct RouteContext {
  ServiceStore& store;
  const ServiceOptions& options;
  const int& port;  // the bound port, set once Bind has run
  FailureBackoff& login_by_account;
  FailureBackoff& login_by_address;
  CreationLimit& creations;

  // The address of this service as the client reached it, for addresses inside replies.
  std::string Base(const Request& req) const;
  // The signed-in user of the request's cookies (the session is looked up on each call).
  std::optional<User> SignedIn(const Request& req) const;
  std::optional<Session> FindSession(const Request& req) const;
  // A download address is signed for the song and the user it was sold to.
  std::string DownloadUrl(const Request& req, std::int64_t song_id, std::int64_t user_id) const;
  bool DownloadAllowed(std::string_view key, std::int64_t song_id, std::int64_t user_id) const;
  // A stream address is signed for the session that asked for the play list, and dies with it;
  // a list asked for without a session gets addresses for the asking address only, for a day.
  std::string StreamUrl(const Request& req, std::int64_t song_id,
                        const std::optional<Session>& asker) const;
  bool StreamAllowed(const Request& req, std::int64_t song_id) const;
};

using RouteHandler = void (*)(const RouteContext& context, const Request& req, Response& res);

enum class RouteMethod { kGet, kPost };

struct Route {
  RouteMethod method;
  const char* pattern;  // matched whole against the path; "(...)" groups are req.matches
  RouteHandler handler;
};

// Each area's routes, and all of them in the order they are registered.
std::span<const Route> AccountRoutes();
std::span<const Route> DeviceRoutes();
std::span<const Route> CatalogueRoutes();
std::span<const Route> PurchaseRoutes();
std::span<const Route> PageRoutes();
std::vector<Route> AllRoutes();

// --- request and reply helpers ---------------------------------------------------------------

// The values of the request's query.
inline QueryValues RequestQuery(const Request& req) {
  return ParseQuery(QueryOf(req.target));
}
// The request's peer and the headers a proxy in front may have set (see forwarded.h).
ForwardedView ForwardedOf(const Request& req);

// A text reply: the lines inside an HTML body, escaped, so that the body's text content is
// exactly the lines whatever characters a nickname or song name holds.
void SendText(Response& res, const std::string& text);
void SendXml(Response& res, const std::string& element_source);
void SendPage(Response& res, const std::string& html);
void SendError(Response& res, int status, const std::string& message);
// <name>value</name>, the value escaped.
std::string Element(const std::string& name, const std::string& value);
// m:ss
std::string MinSec(std::int64_t seconds);
std::string CookieValue(const Request& req, std::string_view name);
// A file name of a served folder: letters, digits, ".", "-", "_", not starting with ".".
bool SafePathPart(std::string_view name);
// An address of this service the browser may be sent on to: a path here ("/…", never "//…"), or
// an http(s) address whose host is one of `hosts`. Anything else, or a text with blanks,
// controls, quotes or backslashes, is refused.
bool OwnRedirect(std::string_view url, const std::vector<std::string>& hosts);
// Serves bytes with byte ranges checked here: cpp-httplib would otherwise apply the range a
// second time, and it miscounts a range that ends past the file. A range asked for under an
// If-Range that is not the bytes' tag gets the whole file.
void SendBytes(const Request& req, Response& res, const std::string& bytes,
               const std::string& type);
// Serves a file's bytes, or the one range asked for, read from the file piece by piece as the
// reply is written, so a request costs its range and a small buffer, never the whole file. The
// range is checked here (a 416 is answered here too: the library would call the provider even
// for a range outside the file). False when the file cannot be opened.
bool SendFile(const Request& req, Response& res, const std::string& path, const char* type);

}  // namespace miravon::service
