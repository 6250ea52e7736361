// The stand-in service for the end-to-end tests of downloads: miravon-service with its demo
// catalogue on a free loopback port (demo_service.h), and a forwarding proxy in front of it that
// hands song downloads out slowly, so a test can act while a transfer runs.
#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/base/files.h"
#include "demo_service.h"
#include "mpris_e2e_support.h"
#include "support/local_http_server.h"

namespace miravon::test {

// Forwards every GET to the service on the loopback interface, keeping the Host the client
// used (so the addresses the service writes point back at the proxy) and the cookies both ways.
// Replies to "/download/" are fetched whole from the service once, then served from the proxy
// with ranges honoured, bytes_per_tick bytes every 50 ms.
class SlowProxy {
 public:
  SlowProxy(int service_port, std::size_t bytes_per_tick)
      : service_port_(service_port), bytes_per_tick_(bytes_per_tick) {
    server_.server().Get(".*", [this](const httplib::Request& request,
                                      httplib::Response& response) { Forward(request, response); });
    if (!server_.Start())
      ADD_FAILURE() << "the proxy did not start";
  }
  ~SlowProxy() { server_.Stop(); }
  SlowProxy(const SlowProxy&) = delete;
  SlowProxy& operator=(const SlowProxy&) = delete;

  std::string host() const { return server_.host(); }
  // The Range header of every GET of a download ("" when it had none).
  std::vector<std::string> DownloadRanges() {
    std::lock_guard lock(mutex_);
    return ranges_;
  }

 private:
  void Forward(const httplib::Request& request, httplib::Response& response) {
    httplib::Client client("127.0.0.1", service_port_);
    client.set_read_timeout(60, 0);
    httplib::Headers headers = {{"Host", host()}};
    for (const char* name : {"Cookie", "User-Agent", "Accept"}) {
      if (request.has_header(name))
        headers.emplace(name, request.get_header_value(name));
    }
    const bool download = request.path.rfind("/download/", 0) == 0;
    if (!download && request.has_header("Range"))
      headers.emplace("Range", request.get_header_value("Range"));
    auto reply = client.Get(request.target, headers);
    if (!reply) {
      response.status = 502;
      return;
    }
    for (const auto& [name, value] : reply->headers) {
      if (name == "Set-Cookie" || name == "Content-Range" || name == "Location")
        response.headers.emplace(name, value);
    }
    const std::string type = reply->get_header_value("Content-Type");
    if (!download || reply->status != 200) {
      response.status = reply->status;
      response.set_content(reply->body, type.empty() ? "text/plain" : type);
      return;
    }
    // The status is left to the server: 206 when a range was asked for.
    if (request.method == "GET") {
      std::lock_guard lock(mutex_);
      ranges_.push_back(request.get_header_value("Range"));
    }
    auto body = std::make_shared<std::string>(std::move(reply->body));
    response.set_content_provider(
        body->size(), type,
        [this, body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          if (server_.stopping())
            return false;
          std::this_thread::sleep_for(50ms);
          const std::size_t n = std::min(length, bytes_per_tick_);
          return sink.write(body->data() + offset, n);
        });
  }

  int service_port_;
  std::size_t bytes_per_tick_;
  LocalHttpServer server_;
  std::mutex mutex_;
  std::vector<std::string> ranges_;
};

}  // namespace miravon::test
