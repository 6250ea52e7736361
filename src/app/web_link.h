// WebLink: connects the service pages to the rest of the program. The command links of every
// page run through the process-wide runner whose actions are set here; the main window's
// information and space links and "我要注册" open the community pages signed in; the session
// cookies reach the pages' cookie store. The request channel, the play-list worker and the
// account session are not made here: the composition root hands in what they offer through the
// setters below, each of which may stay unset (that part then does nothing).
//
// Threads: main thread only, but for the form posts, which run on the link's own fetch worker
// (a thread it joins when it goes; see fetch_worker.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/service/command_runner.h"
#include "core/service/fetch_worker.h"
#include "core/service/reply_parsers.h"  // CommunityLinks
#include "ui/web/web_engine_api.h"

namespace miravon {

class TFrmMain;

class WebLink {
 public:
  static constexpr char kLoginFirst[] = "请先登陆！";
  static constexpr char kNoBlog[] = "您尚未开通BLOG！";

  // Connects the window's labels; the window and runner (the form posts run on it) outlive the
  // link.
  WebLink(TFrmMain& window, BackgroundRunner& runner);
  ~WebLink();
  WebLink(const WebLink&) = delete;
  WebLink& operator=(const WebLink&) = delete;

  // --- What the command links reach (the request channel, the play-list worker) ---
  void SetEnqueuePlayUrl(std::function<void(const std::string&)> enqueue);
  void SetPostForm(std::function<void(const std::string&)> post);
  // The queue the form posts run on; it goes with the link (a post in flight is ended).
  FetchWorker& form_posts() { return form_posts_; }
  void SetRequestSongDownload(std::function<void(const std::string& sid)> request);
  void SetRequestAlbumDownload(std::function<void(const std::string& id)> request);
  void SetTimer5(std::function<void(bool enabled)> set_enabled);
  void SetPlayListWorkerBusy(std::function<bool()> busy);

  // --- The account session ---
  void SetLoggedIn(std::function<bool()> logged_in);
  void SetShowLogin(std::function<void()> show_login);
  // After a login: the session cookies for the pages, and the two values the community pages
  // post ("U@Pelorin" and "UHASH").
  void SetCookies(std::vector<WebCookie> cookies);
  void SetSessionValues(std::string cookie, std::string hash);
  // Where the community links are read at each click (the account session keeps them, filled
  // by every "PlayerInfo" reply); unset, there are none and no space.
  void SetCommunityLinks(std::function<const CommunityLinks&()> links);

  // --- The labels' handlers (public so that tests drive them) ---
  void InfoLinkClick(int tag);   // VxImgLabel1..6, Tag 1..6
  void SpaceLinkClick(int tag);  // VxImgLabel7..12, Tag 1..6
  void RegisterClick();          // the plate's register_link "我要注册"
  // The normal window's star k (1 to 6): the page of the information label k, with the star's
  // page key ("entinfo", "horoscope", "songmail", "starspace", "showinfo", "albuminfo").
  void StarClick(int tag);
  // Opens a community page; tests replace it to see what would open.
  std::function<void(const std::string& address, const std::string& code)> open_community_page;

 private:
  CommandLinkActions& actions();

  const CommunityLinks& links() const;

  TFrmMain& window_;
  std::function<const CommunityLinks&()> links_;
  FetchWorker form_posts_;
};

}  // namespace miravon
