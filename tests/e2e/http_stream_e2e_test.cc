// The real program plays a song served over HTTP, opened through MPRIS, and stays responsive
// while a song's source accepts the connection and never answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/playback/fake_media.h"
#include "mpris_e2e_support.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace test;

// A tiny HTTP server on 127.0.0.1 at a port of the system's choice. Each connection gets its
// request read and then, unless the server is mute, the body with its Content-Length (a range
// request is answered with the whole body, as a server without ranges does). A mute server
// accepts and never replies. Threads: the accept thread and one thread per connection; Stop
// shuts every socket down and joins them.
class TinyHttpServer {
 public:
  TinyHttpServer(std::string body, bool mute) : body_(std::move(body)), mute_(mute) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~TinyHttpServer() { Stop(); }
  TinyHttpServer(const TinyHttpServer&) = delete;
  TinyHttpServer& operator=(const TinyHttpServer&) = delete;

  int port() const { return port_; }
  int connections() const { return connections_; }
  std::string Url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }

  void Stop() {
    if (stopping_.exchange(true))
      return;
    if (listener_ >= 0)
      ::shutdown(listener_, SHUT_RDWR);
    if (acceptor_.joinable())
      acceptor_.join();
    {
      std::lock_guard lock(mutex_);
      for (int client : clients_)
        ::shutdown(client, SHUT_RDWR);
    }
    for (std::thread& t : workers_)
      t.join();
    for (int client : clients_)
      ::close(client);
    if (listener_ >= 0)
      ::close(listener_);
  }

 private:
  void AcceptLoop() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0 || stopping_)
        break;
      ++connections_;
      std::lock_guard lock(mutex_);
      clients_.push_back(client);
      workers_.emplace_back([this, client] { Serve(client); });
    }
  }

  void Serve(int client) {
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0)
        return;
      request.append(buffer, static_cast<std::size_t>(got));
    }
    if (mute_) {
      // Holds the connection open without a word until the server stops.
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      return;
    }
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                             std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n";
    const std::string reply = head + body_;
    std::size_t sent = 0;
    while (sent < reply.size()) {
      const ssize_t put = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (put <= 0)
        return;
      sent += static_cast<std::size_t>(put);
    }
    ::shutdown(client, SHUT_WR);
  }

  const std::string body_;
  const bool mute_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
};

using HttpStreamE2E = ProgramTest;

TEST_F(HttpStreamE2E, ASongServedOverHttpPlays) {
  // About 20 s of silent MP3 frames (26 ms each).
  TinyHttpServer server(Mp3Bytes(770, false), /*mute=*/false);
  ASSERT_GT(server.port(), 0);
  ASSERT_NO_FATAL_FAILURE(Launch({}));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status()); }, 30s))
      << "the player object did not appear: " << Get("PlaybackStatus");
  const std::string schemes = Send(
      "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 "
      "string:SupportedUriSchemes");
  EXPECT_NE(schemes.find("\"http\""), std::string::npos) << schemes;

  OpenUri(server.Url("song.mp3"));
  EXPECT_TRUE(WaitFor([] { return Status() == "Playing"; }, 20s)) << Get("PlaybackStatus");
  EXPECT_GT(server.connections(), 0);
  const long long first = PositionUs();
  EXPECT_TRUE(WaitFor([&] { return PositionUs() > first + 500'000; }, 10s))
      << "the position advances from " << first << " (now " << PositionUs() << ")";
  EXPECT_EQ(Status(), "Playing");
  EXPECT_EQ(Quit(), 0);
}

TEST_F(HttpStreamE2E, ASourceThatNeverAnswersDoesNotFreezeTheProgram) {
  TinyHttpServer silent("", /*mute=*/true);
  ASSERT_GT(silent.port(), 0);
  ASSERT_NO_FATAL_FAILURE(Launch({}));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status()); }, 30s))
      << "the player object did not appear: " << Get("PlaybackStatus");

  OpenUri(silent.Url("never.mp3"));
  ASSERT_TRUE(WaitFor([&] { return silent.connections() > 0; }, 20s))
      << "the program never asked the source";
  // While the open is pending, every read of the status is answered within 2 s.
  for (int i = 0; i < 15; ++i) {
    const std::string status = Status(/*reply_ms=*/2000);
    if (!IsPlaybackStatus(status)) {
      ADD_FAILURE() << "read " << i << " got no answer: " << status;
      break;
    }
    EXPECT_NE(status, "Playing") << "nothing plays from a source that never answered";
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(Quit(), 0) << "the program ends on SIGTERM with the open still pending";
}

}  // namespace
}  // namespace miravon
