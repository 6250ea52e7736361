// Running the "peloplayer///" command links that the service pages hand to the player: the
// steps around the grammar (the prefix tests, Timer5 held off while a command runs, the login
// needed by downloads), the browsers' cancel test, and the self-submitting page that opens a
// community page signed in.
//
// Threads: everything here runs on the main thread, inside the browsers' navigation events.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace miravon {

// What a command reaches outside the grammar. Every member may stay empty; that part then does
// nothing (an empty logged_in counts as logged out, an empty worker_busy as idle).
struct CommandLinkActions {
  std::function<void(const std::string& url)> enqueue_play_url;  // the play-list worker's queue
  std::function<void(const std::string& url)> post_form;         // the request channel's POST
  std::function<void(const std::string& sid)> request_song_download;
  std::function<void(const std::string& id)> request_album_download;
  std::function<bool()> logged_in;
  std::function<void()> show_login;
  std::function<void(bool enabled)> set_timer5;
  // True while the play-list worker exists and is busy: Timer5 then stays off until the play
  // list has been handled.
  std::function<bool()> play_list_worker_busy;
};

class CommandRunner {
 public:
  static constexpr char kLoginFirst[] = "请先登录！";
  static constexpr char kPromptCaption[] = "Miravon提示";

  CommandRunner() = default;
  explicit CommandRunner(CommandLinkActions actions) : actions_(std::move(actions)) {}

  CommandLinkActions& actions() { return actions_; }
  void SetServiceHost(std::string host) { service_host_ = std::move(host); }
  const std::string& service_host() const { return service_host_; }

  // RunCommandLink: parses the address and runs its command. Returns true when the address was
  // taken as a command link (Timer5 was held off around it), whether or not it named a command.
  bool RunCommandLink(std::string_view address);

 private:
  CommandLinkActions actions_;
  std::string service_host_;
};

// The browsers' cancel test: the address holds the prefix exactly (with case), anywhere.
bool ShouldCancelNavigation(std::string_view address) noexcept;

// The one-line page that posts the session values to the service's PlayerCookie servlet, which
// signs the browser in and sends it on to address. Every value is HTML-escaped. The line ends
// in CR LF.
std::string CommunityPageText(std::string_view service_host, std::string_view session_cookie,
                              std::string_view session_hash, std::string_view code,
                              std::string_view address);

// Writes the page as app_dir + "temp.html", replacing an older one atomically, readable by its
// owner only (it holds the session values). Returns the file's path; throws FileError when it
// cannot be written.
std::string WriteCommunityPage(const std::string& app_dir, std::string_view page_text);

// Deletes the page once the browser has read it.
void RemoveCommunityPage(const std::string& path) noexcept;

// The file name of the page inside the data folder.
inline constexpr char kCommunityPageFile[] = "temp.html";

}  // namespace miravon
