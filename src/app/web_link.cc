/*
 * Connects the account plate's information, space and register labels to community pages. It also
 * stores the command-link actions in the runner of the process-wide ServicePages. Those actions,
 * and the session values, live in that shared instance rather than in this object, so they outlive
 * nothing but are cleared by the destructor.
 */
#include "app/web_link.h"

#include "core/base/settings.h"
#include "core/base/utilities.h"
#include "core/service/url_encode.h"
#include "ui/controls/vx_img_label.h"
#include "ui/main/account_plate.h"
#include "ui/main/click_label.h"
#include "ui/main/main_window.h"
#include "ui/web/service_pages.h"

namespace miravon {
namespace {

// One table row per label tag: row tag-1 gives the community item whose URL is opened and the page
// code passed with it. For example, tag 3 gives kAlbumInfo with "1003".
struct LinkOfTag {
  CommunityItem item;
  const char* code;
};

constexpr LinkOfTag kInfoLinks[] = {
    {CommunityItem::kEntInfo, "1001"},   {CommunityItem::kStarSpace, "1002"},
    {CommunityItem::kAlbumInfo, "1003"}, {CommunityItem::kHoroscope, "1004"},
    {CommunityItem::kSongGift, "1005"},  {CommunityItem::kShowInfo, "1006"},
};

// Tag 6 is the point card page of the community site, not a stored link.
constexpr LinkOfTag kSpaceLinks[] = {
    {CommunityItem::kDiary, "1007"}, {CommunityItem::kComment, "1008"},
    {CommunityItem::kPhoto, "1009"}, {CommunityItem::kFriend, "1010"},
    {CommunityItem::kVideo, "1011"},
};

// The site host falls back to the service host when it is empty.
std::string SiteUrl(const char* path) {
  const Settings& s = AppSettings();
  return ServiceUrl(s.SiteHost.empty() ? s.ServiceHost : s.SiteHost, path);
}

}  // namespace

WebLink::WebLink(TFrmMain& window, BackgroundRunner& runner)
    : window_(window), form_posts_(runner) {
  ServicePages& pages = ServicePages::Instance();
  // The service host is read once, here. A later change to the settings does not reach the runner
  // through this link.
  pages.runner().SetServiceHost(AppSettings().ServiceHost);
  open_community_page = [](const std::string& address, const std::string& code) {
    ServicePages::Instance().OpenCommunityPage(address, code);
  };
  const TAccountPlate& plate = window.account_plate();
  // Tag k connects label k to InfoLinkClick(k) and label k+6 to SpaceLinkClick(k), so labels 1 to
  // 12 are used. Tag 2, for instance, wires label 2 and label 8. Missing labels are skipped.
  for (int tag = 1; tag <= 6; ++tag) {
    if (TVxImgLabel* info = plate.VxImgLabel[tag])
      QObject::connect(info, &TVxImgLabel::clicked, &window, [this, tag] { InfoLinkClick(tag); });
    if (TVxImgLabel* space = plate.VxImgLabel[tag + 6])
      QObject::connect(space, &TVxImgLabel::clicked, &window, [this, tag] { SpaceLinkClick(tag); });
  }
  if (plate.register_link)
    QObject::connect(plate.register_link, &TClickLabel::clicked, &window,
                     [this] { RegisterClick(); });
}

WebLink::~WebLink() {
  // The labels' connections go with this link; the runner's actions reach nothing after it.
  const TAccountPlate& plate = window_.account_plate();
  // Every clicked connection from a label to the window goes, not only those made by this link.
  for (TVxImgLabel* label : plate.VxImgLabel)
    if (label)
      QObject::disconnect(label, &TVxImgLabel::clicked, &window_, nullptr);
  if (plate.register_link)
    QObject::disconnect(plate.register_link, &TClickLabel::clicked, &window_, nullptr);
  // Clearing the actions drops the setters' functions, which may capture objects that end with
  // this link.
  ServicePages::Instance().runner().actions() = {};
}

// Every setter below writes into this shared runner. A second WebLink would overwrite the first
// one's actions.
CommandLinkActions& WebLink::actions() {
  return ServicePages::Instance().runner().actions();
}

void WebLink::SetEnqueuePlayUrl(std::function<void(const std::string&)> enqueue) {
  actions().enqueue_play_url = std::move(enqueue);
}
void WebLink::SetPostForm(std::function<void(const std::string&)> post) {
  actions().post_form = std::move(post);
}
void WebLink::SetRequestSongDownload(std::function<void(const std::string&)> request) {
  actions().request_song_download = std::move(request);
}
void WebLink::SetRequestAlbumDownload(std::function<void(const std::string&)> request) {
  actions().request_album_download = std::move(request);
}
void WebLink::SetTimer5(std::function<void(bool)> set_enabled) {
  actions().set_timer5 = std::move(set_enabled);
}
void WebLink::SetPlayListWorkerBusy(std::function<bool()> busy) {
  actions().play_list_worker_busy = std::move(busy);
}
void WebLink::SetLoggedIn(std::function<bool()> logged_in) {
  actions().logged_in = std::move(logged_in);
}
void WebLink::SetShowLogin(std::function<void()> show_login) {
  actions().show_login = std::move(show_login);
}

void WebLink::SetCookies(std::vector<WebCookie> cookies) {
  ServicePages::Instance().SetCookies(std::move(cookies));
}

void WebLink::SetSessionValues(std::string cookie, std::string hash) {
  ServicePages::Instance().SetSessionValues(std::move(cookie), std::move(hash));
}

void WebLink::SetCommunityLinks(std::function<const CommunityLinks&()> links) {
  links_ = std::move(links);
}

const CommunityLinks& WebLink::links() const {
  // A function-local static keeps the returned reference valid when no source is set.
  static const CommunityLinks none;
  return links_ ? links_() : none;
}

void WebLink::InfoLinkClick(int tag) {
  // Tags outside 1 to 6, or no page opener, do nothing. Tag 4 opens the kHoroscope URL with code
  // "1004".
  if (tag < 1 || tag > 6 || !open_community_page)
    return;
  const LinkOfTag& link = kInfoLinks[tag - 1];
  open_community_page(links().Url(link.item), link.code);
}

void WebLink::SpaceLinkClick(int tag) {
  if (tag < 1 || tag > 6)
    return;
  const CommandLinkActions& a = actions();
  // An unset logged_in function counts as logged out. The login check comes before the space
  // check, so a logged-out user sees only the login message.
  if (!(a.logged_in && a.logged_in())) {
    ShowInfo(kLoginFirst);
    if (a.show_login)
      a.show_login();
    return;
  }
  if (!links().has_space) {
    ShowInfo(kNoBlog);
    return;
  }
  if (!open_community_page)
    return;
  // Tag 6 opens the point card page on the site host with code "1012" instead of a stored link.
  if (tag == 6) {
    open_community_page(SiteUrl("/user/pointCard.jsp"), "1012");
    return;
  }
  const LinkOfTag& link = kSpaceLinks[tag - 1];
  open_community_page(links().Url(link.item), link.code);
}

void WebLink::StarClick(int tag) {
  static constexpr const char* kStarKeys[] = {"entinfo",   "horoscope", "songmail",
                                              "starspace", "showinfo",  "albuminfo"};
  if (tag < 1 || tag > 6 || !open_community_page)
    return;
  // The URL comes from kInfoLinks and the key from kStarKeys at the same index. For tag 1 these
  // are the kEntInfo URL and "entinfo".
  open_community_page(links().Url(kInfoLinks[tag - 1].item), kStarKeys[tag - 1]);
}

void WebLink::RegisterClick() {
  // The register page opens with an empty code.
  if (open_community_page)
    open_community_page(SiteUrl("/user/reg.jsp"), "");
}

}  // namespace miravon
