// A fake online service on the loopback interface for the end-to-end tests: it answers the real
// program's requests with well-behaved replies (a login that succeeds, a user, an empty list of
// songs, a banner page), and a test replaces the reply for a chosen path with a hostile one
// (deep markup, local addresses, endless or huge bodies, redirect loops, markup in text fields).
// It counts the requests for each path, so a test can wait for a hostile reply to have been
// taken and then check that the next request still arrives.
//
// Threads: httplib serves each request on one of its pool threads (support/local_http_server.h);
// the table of replies and the counts are guarded by mutex_. A reply function runs on a pool thread
// and must not block except in the body it sends (an endless body ends when the client goes or the
// service stops).
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/local_http_server.h"

namespace miravon::test {

class HostileService {
 public:
  using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;

  HostileService() {
    Answer("/servlet/UserLoginPlayer", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "U@Pelorin=hostile-token; Path=/");
      res.set_header("Set-Cookie", "UHASH=hostile-hash; Path=/");
      res.set_content("0", "text/html; charset=utf-8");
    });
    Answer("/servlet/PlayerPoint", Text("0"));
    Answer("/servlet/UserInfoPlayer", UserInfo("星空旅人", "500"));
    Answer("/servlet/UserPlayList", Xml("<root><UserPlayList></UserPlayList></root>"));
    Answer("/servlet/PlayerInfo", Xml("<PlayerInfo><space/><info/></PlayerInfo>"));
    Answer("/servlet/PlayerIdServlet", Text("HOSTILE01"));
    Answer("/guanggao.jsp", Page("<p>banner</p>"));
    server_.server().Get(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    server_.server().Post(
        ".*", [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); });
    if (!server_.Start())
      ADD_FAILURE() << "the hostile service did not start";
  }
  ~HostileService() { server_.Stop(); }
  HostileService(const HostileService&) = delete;
  HostileService& operator=(const HostileService&) = delete;

  // "127.0.0.1:port".
  std::string host() const { return server_.host(); }
  std::string Url(const std::string& path) const { return server_.Url(path); }

  // The reply for every request of path (the part before "?"), from now on.
  void Answer(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  // How often path has been asked for.
  int Requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    const auto found = counts_.find(path);
    return found == counts_.end() ? 0 : found->second;
  }
  // Every path asked for, in order.
  std::vector<std::string> Log() {
    std::lock_guard lock(mutex_);
    return log_;
  }
  bool stopping() const { return server_.stopping(); }

  // ---- Replies ------------------------------------------------------------------------------

  static Reply Text(std::string body) {
    return [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "text/html; charset=utf-8");
    };
  }
  static Reply Page(std::string html) { return Text("<html><body>" + html + "</body></html>"); }
  static Reply Xml(std::string xml) {
    return [xml = std::move(xml)](const httplib::Request&, httplib::Response& res) {
      res.set_content(xml, "text/xml; charset=utf-8");
    };
  }
  // The user information: its second line is the nickname, its fourth the points.
  static Reply UserInfo(const std::string& nickname, const std::string& points) {
    return Text("7\r\n" + nickname + "\r\ndemo\r\n" + points);
  }
  // A body that never ends: chunk after chunk, until the client goes or the service stops.
  Reply Endless(std::string content_type) {
    return server_.Endless(std::move(content_type), 64 * 1024, 'A');
  }
  // A body announced and sent as size bytes of filler.
  Reply Huge(std::size_t size, std::string content_type) {
    return [this, size, content_type](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          size, content_type, [this](std::size_t, std::size_t length, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, '<');
            return !stopping() && sink.write(chunk.data(), std::min(length, chunk.size()));
          });
    };
  }
  // A redirect to the same address, for ever.
  static Reply RedirectLoop() {
    return
        [](const httplib::Request& req, httplib::Response& res) { res.set_redirect(req.target); };
  }
  // A redirect to another address.
  static Reply RedirectTo(std::string to) {
    return [to = std::move(to)](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(to);
    };
  }

 private:
  void Serve(const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    {
      std::lock_guard lock(mutex_);
      ++counts_[req.path];
      log_.push_back(req.path);
      if (const auto found = replies_.find(req.path); found != replies_.end())
        reply = found->second;
    }
    if (reply) {
      reply(req, res);
    } else {
      res.status = 404;
      res.set_content("not here", "text/plain");
    }
  }

  LocalHttpServer server_;
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::map<std::string, int> counts_;
  std::vector<std::string> log_;
};

}  // namespace miravon::test
