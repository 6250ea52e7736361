// The page routes: the pages the player's browser windows show (charts, search, community pages,
// registration, password help, point cards).
#include <string>
#include <vector>

#include "core/text/strings.h"
#include "http_util.h"
#include "pages.h"
#include "routes.h"

namespace miravon::service {
namespace {

// The chart page, at the root and as its old name.
void Chart(const RouteContext& c, const Request&, Response& res) {
  // Served at both "/" and "/index.jsp".
  SendPage(res, ChartPage(c.store.Songs(), c.store.Albums()));
}

void Videos(const RouteContext& c, const Request&, Response& res) {
  SendPage(res, VideoPage(c.store.Songs()));
}

void Photos(const RouteContext& c, const Request&, Response& res) {
  SendPage(res, PhotoPage(c.store.Albums()));
}

void Banner(const RouteContext& c, const Request&, Response& res) {
  SendPage(res, BannerPage(c.store.Albums()));
}

void StarPromotion(const RouteContext& c, const Request&, Response& res) {
  SendPage(res, PromotionPage("星点大放送", c.store.Albums()));
}

void AlbumPromotion(const RouteContext& c, const Request&, Response& res) {
  SendPage(res, PromotionPage("新专辑推荐", c.store.Albums()));
}

void Search(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  const std::string keyword = ValueOr(q, "kw");
  std::string type = ValueOr(q, "type", "song");
  // Any other type, a missing one included, becomes song, so the page always gets one of three
  // types.
  if (type != "album" && type != "lyrics")
    type = "song";
  std::vector<Song> songs;
  std::vector<Album> albums;
  // An empty keyword runs no search, and the page gets empty lists.
  if (!keyword.empty()) {
    if (type == "album")
      albums = c.store.SearchAlbums(keyword);
    else if (type == "lyrics")
      songs = c.store.SearchLyrics(keyword);
    else
      songs = c.store.SearchSongs(keyword);
  }
  SendPage(res, SearchPage(keyword, type, songs, albums));
}

void Community(const RouteContext& c, const Request& req, Response& res) {
  const auto user = c.SignedIn(req);
  // Only matches[2], the page name, is passed on; whether the path was under /space or /info is
  // dropped. The user pointer is null when no one is signed in.
  SendPage(res, CommunityPage(req.matches[2], user ? &*user : nullptr));
}

void RegistrationForm(const RouteContext&, const Request&, Response& res) {
  SendPage(res, RegistrationPage(std::string()));
}

void Register(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues form = ParseQuery(req.body);
  const std::string email(TrimBlanks(ValueOr(form, "email")));
  const std::string password = ValueOr(form, "password");
  // Empty fields are refused before the limiter is asked, so an incomplete form uses none of the
  // address's allowance.
  if (email.empty() || password.empty()) {
    SendPage(res, RegistrationPage("请填写登录名和密码。"));
    return;
  }
  // This limiter is shared with the first install report in PlayerId.
  if (!c.creations.Take(req.remote_addr, c.store.now())) {
    res.status = 429;
    SendPage(res, RegistrationPage("注册太频繁，请稍后再试。"));
    return;
  }
  try {
    // The nickname falls back to the email when the form leaves it out.
    c.store.CreateUser(email, password, ValueOr(form, "nickname", email), 0);
    SendPage(res, MessagePage("注册成功", "欢迎，" + email + "！现在可以在播放器里登录了。"));
  } catch (const StoreError&) {
    SendPage(res, RegistrationPage("登录名 " + email + " 已被使用。"));
  }
}

void ForgottenPasswordForm(const RouteContext&, const Request&, Response& res) {
  SendPage(res, ForgottenPasswordPage(std::string()));
}

void ForgottenPassword(const RouteContext&, const Request& req, Response& res) {
  const QueryValues form = ParseQuery(req.body);
  // Only echoes the posted email in a message; the store is not called.
  SendPage(res, ForgottenPasswordPage("已收到 " + ValueOr(form, "email") +
                                      " 的请求。本站不发送邮件，请联系管理员重设密码。"));
}

void PointCardForm(const RouteContext& c, const Request& req, Response& res) {
  const auto user = c.SignedIn(req);
  SendPage(res, PointCardPage(user ? &*user : nullptr, std::string()));
}

void RedeemPointCard(const RouteContext& c, const Request& req, Response& res) {
  const auto user = c.SignedIn(req);
  // Without a signed-in user the plain form comes back and no card is read.
  if (!user) {
    SendPage(res, PointCardPage(nullptr, std::string()));
    return;
  }
  const QueryValues form = ParseQuery(req.body);
  const auto added = c.store.RedeemCard(user->id, ValueOr(form, "card"));
  // The user is read again so the page shows the balance after redemption. If that lookup fails,
  // the earlier copy is shown.
  const auto now = c.store.UserById(user->id);
  // An empty result from RedeemCard gives the invalid-or-used card message.
  SendPage(res, PointCardPage(now ? &*now : &*user,
                              added ? "充值成功：" + std::to_string(*added) + " 星点。"
                                    : std::string("点卡号无效或已使用。")));
}

}  // namespace

// Each form path has a GET route for the page and a POST route for its submission.
std::span<const Route> PageRoutes() {
  static constexpr Route kRoutes[] = {
      {RouteMethod::kGet, "/", Chart},
      {RouteMethod::kGet, "/index.jsp", Chart},
      {RouteMethod::kGet, "/mv/index.jsp", Videos},
      {RouteMethod::kGet, "/news/photo.jsp", Photos},
      {RouteMethod::kGet, "/guanggao.jsp", Banner},
      {RouteMethod::kGet, "/promotion/pelo100.jsp", StarPromotion},
      {RouteMethod::kGet, "/promotion/album.jsp", AlbumPromotion},
      {RouteMethod::kGet, "/servlet/Search", Search},
      {RouteMethod::kGet, R"(/(space|info)/([a-z]{1,20})\.jsp)", Community},
      {RouteMethod::kGet, "/user/reg.jsp", RegistrationForm},
      {RouteMethod::kPost, "/user/reg.jsp", Register},
      {RouteMethod::kGet, "/user/forgetpassword.jsp", ForgottenPasswordForm},
      {RouteMethod::kPost, "/user/forgetpassword.jsp", ForgottenPassword},
      {RouteMethod::kGet, "/user/pointCard.jsp", PointCardForm},
      {RouteMethod::kPost, "/user/pointCard.jsp", RedeemPointCard},
  };
  return kRoutes;
}

}  // namespace miravon::service
