// The account routes: login and logout, the user's information and points, the player's
// information page list, the install identity reports, and the browser sign-in from the player.
#include <algorithm>
#include <string>
#include <vector>

#include "core/text/strings.h"
#include "crypto.h"
#include "http_util.h"
#include "pages.h"
#include "routes.h"

namespace miravon::service {
namespace {

// Checks the login limits, tries the email and password from the query, and on success sets the
// session and hash cookies. The reply body is the login code as an integer.
void UserLogin(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  const std::string email(TrimBlanks(ValueOr(q, "email")));
  const std::string password = ValueOr(q, "password");
  // The account key lowercases the trimmed email, so failures for "Ann@x" and "ann@x" count toward
  // one limit.
  const std::string account = "account:" + ToLowerAscii(email);
  const std::string address = "address:" + req.remote_addr;
  const std::int64_t now = c.store.now();
  // The longer of the two waits wins. If the account may retry now (0) and the address must wait
  // 30, the reply asks for 30, which the message gives in seconds.
  const std::int64_t wait =
      std::max(c.login_by_account.WaitFor(account, now), c.login_by_address.WaitFor(address, now));
  if (wait > 0) {
    res.set_header("Retry-After", std::to_string(wait));
    SendError(res, 429,
              "too many failed logins; try again in " + std::to_string(wait) + " seconds");
    return;
  }
  // A missing name or password is the protocol's own refusal, never a success.
  const LoginResult result =
      email.empty() || password.empty() ? LoginResult{} : c.store.Login(email, password);
  // Only a wrong password is counted, and against both keys. Any other code, the refusal for empty
  // fields included, is reported as a success to the account limiter alone, so the address limiter
  // is not told of it.
  if (result.code == LoginCode::kWrong) {
    c.login_by_account.Failed(account, now);
    c.login_by_address.Failed(address, now);
  } else {
    c.login_by_account.Succeeded(account);
  }
  // Both cookies are set only for kOk. PlayerCookie later accepts these two values only as a pair
  // that SessionUser recognizes.
  if (result.code == LoginCode::kOk) {
    res.set_header("Set-Cookie",
                   std::string(kCookieName) + "=" + result.token + "; Path=/; SameSite=Lax");
    res.set_header("Set-Cookie",
                   std::string(kHashName) + "=" + result.hash + "; Path=/; SameSite=Lax");
  }
  SendText(res, std::to_string(static_cast<int>(result.code)));
}

void UserLogout(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  const std::string token = CookieValue(req, kCookieName);
  if (!token.empty())
    c.store.Logout(token);
  // Max-Age=0 makes the browser drop both cookies at once, whether or not a session was found.
  res.set_header("Set-Cookie", std::string(kCookieName) + "=; Path=/; Max-Age=0");
  res.set_header("Set-Cookie", std::string(kHashName) + "=; Path=/; Max-Age=0");
  const std::string page = ValueOr(q, "page", "/");
  // The page parameter is followed only when OwnRedirect accepts it with no extra hosts.
  // Otherwise, and when it is absent, the redirect goes to the site root.
  res.set_redirect(OwnRedirect(page, {}) ? page : "/");
}

// Replies "-1" when no one is signed in. Otherwise it sends four CRLF-separated lines: id,
// nickname, email and points, e.g. "7\r\nann\r\nann@x\r\n120".
void UserInfo(const RouteContext& c, const Request& req, Response& res) {
  const auto user = c.SignedIn(req);
  if (!user) {
    SendText(res, "-1");
    return;
  }
  SendText(res, std::to_string(user->id) + "\r\n" + user->nickname + "\r\n" + user->email + "\r\n" +
                    std::to_string(user->points));
}

// The op parameter picks one of three operations. Any other op, a missing one included, is a 400
// through BadRequest.
void PlayerPoint(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  const std::string op = ValueOr(q, "op");
  if (op == "install") {
    const auto user = c.SignedIn(req);
    if (!user) {
      SendText(res, "-1");
      return;
    }
    const std::int64_t granted = c.store.TakeInstallBonus(user->id, c.options.install_bonus);
    // Replies "1" and the granted amount on two lines when more than zero was granted, else "0".
    SendText(res, granted > 0 ? "1\r\n" + std::to_string(granted) : "0");
  } else if (op == "query" || op == "add") {
    const std::string key = ValueOr(q, "key");
    if (key.empty())
      throw BadRequest("missing key");
    // A query needs no sign-in and reports 0 for a key the store does not know, so an unknown
    // device looks like one with no points.
    if (op == "query") {
      const auto device = c.store.FindDevice(key);
      SendText(res, std::to_string(device ? device->bonus_points : 0));
      return;
    }
    const auto user = c.SignedIn(req);
    // Without a signed-in user ChargeDevice is not called, and the reply is "-1", the same as when
    // the store gives no balance.
    const auto balance = user ? c.store.ChargeDevice(user->id, key) : std::nullopt;
    SendText(res, balance ? "1\r\n" + std::to_string(*balance) : "-1");
  } else {
    throw BadRequest("op must be install, query or add");
  }
}

// Builds the player's information XML. For a signed-in user it adds the space links (diary,
// comment, photo and video only when has_space is set, friend always). Everyone gets the fixed
// info links, and a signed-in user also gets the face icon.
void PlayerInfo(const RouteContext& c, const Request& req, Response& res) {
  const auto user = c.SignedIn(req);
  const std::string root = c.Base(req);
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
  // Each pair is an element name and its title. The name also forms the path /info/<name>.jsp,
  // which the Community page route matches.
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
}

void PlayerId(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  const std::string op = ValueOr(q, "op");
  if (op == "first") {
    // New identities are limited per address by the same creations limiter that Register uses, so
    // both draw on one allowance.
    if (!c.creations.Take(req.remote_addr, c.store.now())) {
      SendError(res, 429, "too many new installs from this address; try again later");
      return;
    }
    SendText(res, c.store.NewInstall());
    return;
  }
  if (op != "second" && op != "runtime")
    throw BadRequest("op must be first, second or runtime");
  const std::string id = ValueOr(q, "id");
  if (id.empty())
    throw BadRequest("missing id");
  // Existence is checked before the hash, so an unknown id gets 404 whatever hash was sent.
  if (!c.store.InstallExists(id)) {
    SendError(res, 404, "unknown install identity");
    return;
  }
  // The hash must equal InstallReportHash of the id with the configured report salt.
  if (!SameSecret(ValueOr(q, "hash"), InstallReportHash(id, c.options.report_salt))) {
    SendError(res, 403, "the hash does not match the identity");
    return;
  }
  if (op == "second") {
    c.store.ConfirmInstall(id);
  } else {
    c.store.AddRunTime(id, RequireId(q, "runtime"));
  }
  SendText(res, "ok");
}

// Reads the posted fields c, h and url. The cookies are set only when SessionUser accepts the c
// and h pair, but the redirect happens either way.
void PlayerCookie(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues form = ParseQuery(req.body);
  const std::string cookie = ValueOr(form, "c");
  const std::string hash = ValueOr(form, "h");
  if (c.store.SessionUser(cookie, hash)) {
    res.set_header("Set-Cookie",
                   std::string(kCookieName) + "=" + cookie + "; Path=/; SameSite=Lax");
    res.set_header("Set-Cookie", std::string(kHashName) + "=" + hash + "; Path=/; SameSite=Lax");
  }
  const std::string url = ValueOr(form, "url");
  // Redirect targets may use the configured hosts or the request's own Host after CleanHost, so a
  // url back to the serving host is followed.
  std::vector<std::string> hosts = c.options.own_hosts;
  hosts.push_back(CleanHost(req.get_header_value("Host")));
  res.set_redirect(OwnRedirect(url, hosts) ? url : "/");
}

}  // namespace

std::span<const Route> AccountRoutes() {
  static constexpr Route kRoutes[] = {
      {RouteMethod::kGet, "/servlet/UserLoginPlayer", UserLogin},
      {RouteMethod::kGet, "/servlet/UserLogout", UserLogout},
      {RouteMethod::kGet, "/servlet/UserInfoPlayer", UserInfo},
      {RouteMethod::kGet, "/servlet/PlayerPoint", PlayerPoint},
      {RouteMethod::kGet, "/servlet/PlayerInfo", PlayerInfo},
      {RouteMethod::kGet, "/servlet/PlayerIdServlet", PlayerId},
      {RouteMethod::kPost, "/servlet/PlayerCookie", PlayerCookie},
  };
  return kRoutes;
}

}  // namespace miravon::service
