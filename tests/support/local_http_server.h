// A well-behaved HTTP server for the tests: cpp-httplib on 127.0.0.1 at a port of the system's
// choice. Routes are added to server() before Start, which binds, starts the listening thread and
// waits until it serves; Stop (or the destructor) stops the server and joins the thread. For a
// reply no real server would send (cut short, a lying length, silence, garbage) use
// support/raw_http_server.h instead. Only for tests that link miravon_httplib.
//
// Threads: the test's thread owns the object (Start, Stop, the accessors); cpp-httplib runs each
// request's handler on one of its pool threads, so whatever a handler shares with the test is
// the test's to guard (a mutex or atomics).
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

namespace miravon::test {

class LocalHttpServer {
 public:
  LocalHttpServer() = default;
  ~LocalHttpServer() { Stop(); }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // The server, to add routes, a logger or limits to before Start.
  httplib::Server& server() { return server_; }

  // Binds to a free loopback port and serves from a thread of its own; false when it could not
  // bind or did not run within 30 s.
  [[nodiscard]] bool Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
      return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping works only once the server runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server_.is_running();
  }
  // Stops serving and joins the thread; a second call does nothing.
  void Stop() {
    stopping_ = true;
    if (thread_.joinable()) {
      server_.stop();
      thread_.join();
    }
  }

  int port() const { return port_; }
  // "127.0.0.1:port", the host part of the server's addresses.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // The address of path (which starts with "/") on this server.
  std::string Url(const std::string& path) const { return "http://" + host() + path; }

  // True once Stop has begun: a reply that streams ends on it, so that Stop never waits for it.
  bool stopping() const { return stopping_.load(); }
  // A reply whose body never ends: blocks of block_size bytes of filler, chunk after chunk, until
  // the client goes or the server stops.
  httplib::Server::Handler Endless(std::string content_type, std::size_t block_size = 16 * 1024,
                                   char filler = 'y') {
    return
        [this, content_type, block_size, filler](const httplib::Request&, httplib::Response& res) {
          res.set_chunked_content_provider(
              content_type, [this, block_size, filler](std::size_t, httplib::DataSink& sink) {
                const std::string block(block_size, filler);
                return !stopping() && sink.write(block.data(), block.size());
              });
        };
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace miravon::test
