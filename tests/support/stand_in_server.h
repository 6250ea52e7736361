// The stand-in service inside the test's own process: a ServiceServer over a store the test
// fills, on a free loopback port, served from its own thread and stopped on destruction. Only
// for tests that link the service library.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "service.h"
#include "store.h"

namespace miravon::test {

class StandInServer {
 public:
  // Serves store with its files under data_dir (ending in "/"), without a log. Waits up to 30 s
  // for the server to run; running() tells whether it does.
  StandInServer(service::ServiceStore& store, const std::string& data_dir)
      : server_(store, Options(data_dir)) {
    port_ = server_.Bind("127.0.0.1", 0);
    if (port_ <= 0)
      return;
    thread_ = std::thread([this] { server_.Run(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_.IsRunning() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~StandInServer() {
    server_.Stop();
    if (thread_.joinable())
      thread_.join();
  }
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  // Bound and serving.
  bool running() const { return port_ > 0 && server_.IsRunning(); }
  int port() const { return port_; }
  // "127.0.0.1:port", the host part of the service's addresses.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  static service::ServiceOptions Options(const std::string& data_dir) {
    service::ServiceOptions options;
    options.data_dir = data_dir;
    options.log = false;
    options.threads = 4;
    return options;
  }

  service::ServiceServer server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace miravon::test
