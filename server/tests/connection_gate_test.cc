// The service against clients that hold connections: idle and slow-head connections do not take
// the threads that answer others, heads and bodies have deadlines, and the waiting set is
// bounded. Raw sockets on loopback against a server in this process.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service.h"
#include "store.h"
#include "support/test_support.h"

namespace miravon::service {
namespace {

using namespace std::chrono_literals;

class Socket {
 public:
  explicit Socket(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Socket() { close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool connected() const { return connected_; }
  void Send(const std::string& bytes) {
    ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  // Everything until the peer closes, or until `limit` passes (a guard against a hang, not a
  // measurement); `closed` tells which.
  std::string ReadToClose(bool& closed, std::chrono::milliseconds limit = 60s) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + limit;
    closed = false;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0)
        continue;
      char buffer[4096];
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) {
        closed = true;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  // Reads until the text has arrived (or the guard passes).
  std::string ReadUntil(const std::string& text, std::chrono::milliseconds limit = 60s) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0)
        continue;
      char buffer[4096];
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0)
        break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

const std::string kRequest = "GET /servlet/PlayerInfo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class ConnectionGateTest : public ::testing::Test {
 protected:
  void StartServer(GateOptions gate, int workers) {
    store_ = std::make_unique<ServiceStore>(dir_ / "service.db");
    ServiceOptions options;
    options.data_dir = dir_.path();
    options.log = false;
    options.threads = workers;
    options.gate = gate;
    server_ = std::make_unique<ServiceServer>(*store_, options);
    port_ = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->Run(); });
    while (!server_->IsRunning())
      std::this_thread::sleep_for(10ms);
  }
  void TearDown() override {
    if (server_)
      server_->Stop();
    if (thread_.joinable())
      thread_.join();
  }

  // One request on a new connection answered with 200.
  void ExpectAnswered(const std::string& why) {
    Socket client(port_);
    ASSERT_TRUE(client.connected()) << why;
    client.Send(kRequest);
    const std::string reply = client.ReadUntil("</PlayerInfo>");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << why << ": " << reply;
    EXPECT_NE(reply.find("</PlayerInfo>"), std::string::npos) << why;
  }

  test::TempDir dir_;
  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<ServiceServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(ConnectionGateTest, HeldConnectionsDoNotStarveOthers) {
  // Deadlines far away: only the gate, not a time-out, can let the normal clients through while
  // many more connections than workers are held.
  GateOptions gate;
  gate.idle_timeout = 10min;
  gate.head_deadline = 10min;
  ASSERT_NO_FATAL_FAILURE(StartServer(gate, 2));
  std::vector<std::unique_ptr<Socket>> held;
  held.reserve(60);
  for (int i = 0; i < 40; ++i)
    held.push_back(std::make_unique<Socket>(port_));  // idle: never sends
  for (int i = 0; i < 20; ++i) {
    held.push_back(std::make_unique<Socket>(port_));
    held.back()->Send("GET /servlet/PlayerInfo HTTP/1.1\r\nHost: 127.0.0.1\r\n");  // no end
  }
  // Kept-alive connections that were answered once and then fall silent.
  for (int i = 0; i < 10; ++i) {
    held.push_back(std::make_unique<Socket>(port_));
    held.back()->Send(kRequest);
    held.back()->ReadUntil("</PlayerInfo>");
  }
  for (int i = 0; i < 5; ++i)
    ExpectAnswered("normal client " + std::to_string(i));
}

TEST_F(ConnectionGateTest, DeadlinesAndBoundsCloseConnections) {
  GateOptions gate;
  gate.idle_timeout = 300ms;
  gate.head_deadline = 300ms;
  gate.body_deadline = 300ms;
  gate.max_head_bytes = 1024;
  ASSERT_NO_FATAL_FAILURE(StartServer(gate, 1));
  const struct {
    const char* name;
    std::string sent;
    const char* status;  // the reply's start, or empty for a close without a reply
  } cases[] = {
      {"silent connection", "", ""},
      {"head never ends", "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: 1", "HTTP/1.1 408"},
      {"head too large", "GET / HTTP/1.1\r\nX-Big: " + std::string(2000, 'a'), "HTTP/1.1 431"},
      // The head is whole but the body never comes: the one worker is freed at its deadline.
      {"body never ends",
       "POST /user/reg.jsp HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nemail=a", ""},
  };
  for (const auto& c : cases) {
    Socket client(port_);
    ASSERT_TRUE(client.connected()) << c.name;
    if (!c.sent.empty())
      client.Send(c.sent);
    bool closed = false;
    const std::string reply = client.ReadToClose(closed);
    EXPECT_TRUE(closed) << c.name;
    EXPECT_EQ(reply.substr(0, std::string(c.status).size()), c.status) << c.name << ": " << reply;
    ExpectAnswered(std::string("after ") + c.name);
  }
}

TEST_F(ConnectionGateTest, TheWaitingSetIsBoundedByClosingTheOldest) {
  GateOptions gate;
  gate.idle_timeout = 10min;
  gate.max_waiting = 3;
  ASSERT_NO_FATAL_FAILURE(StartServer(gate, 1));
  Socket oldest(port_);
  // Each connection must have reached the gate before the next one, so the order is known.
  while (server_->GateCounts().waiting < 1)
    std::this_thread::sleep_for(5ms);
  Socket second(port_), third(port_);
  while (server_->GateCounts().waiting < 3)
    std::this_thread::sleep_for(5ms);
  Socket newest(port_);
  bool closed = false;
  oldest.ReadToClose(closed);
  EXPECT_TRUE(closed);
  // The newest still waits and is answered.
  newest.Send(kRequest);
  EXPECT_NE(newest.ReadUntil("</PlayerInfo>").find("200 OK"), std::string::npos);
}

TEST_F(ConnectionGateTest, KeptAliveAndPipelinedRequestsAreAnswered) {
  ASSERT_NO_FATAL_FAILURE(StartServer(GateOptions{}, 1));
  Socket client(port_);
  client.Send(kRequest);
  EXPECT_NE(client.ReadUntil("</PlayerInfo>").find("200 OK"), std::string::npos);
  // Back to the waiting set, then again; then two requests in one write, the last closing.
  client.Send(kRequest);
  EXPECT_NE(client.ReadUntil("</PlayerInfo>").find("200 OK"), std::string::npos);
  client.Send(kRequest +
              "GET /servlet/PlayerInfo HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  bool closed = false;
  const std::string both = client.ReadToClose(closed);
  EXPECT_TRUE(closed);
  const auto first = both.find("</PlayerInfo>");
  ASSERT_NE(first, std::string::npos) << both;
  EXPECT_NE(both.find("</PlayerInfo>", first + 1), std::string::npos) << both;
}

TEST_F(ConnectionGateTest, StopEndsWithConnectionsHeld) {
  GateOptions gate;
  gate.idle_timeout = 10min;
  gate.head_deadline = 10min;
  ASSERT_NO_FATAL_FAILURE(StartServer(gate, 2));
  Socket idle(port_), slow(port_);
  slow.Send("GET / HTTP/1.1\r\n");
  ExpectAnswered("before the stop");
  server_->Stop();
  thread_.join();
  bool closed = false;
  idle.ReadToClose(closed);
  EXPECT_TRUE(closed);
  slow.ReadToClose(closed);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace miravon::service
