// The echo test's probe: the TCP connection that stands for an echo where ICMP sockets are
// refused, the automatic choice against the loopback host, and one probe at a time.
#include "platform/echo_probe_linux.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "support/manual_main_thread.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;
using test::ManualMainThread;

// A TCP socket bound on 127.0.0.1; listening or not (a port that refuses connections).
class LoopbackPort {
 public:
  LoopbackPort(bool listening, int backlog = 16) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (listening)
      listen(fd_, backlog);
  }
  ~LoopbackPort() {
    for (int client : clients_)
      close(client);
    close(fd_);
  }
  int port() const { return port_; }
  // Connections nobody accepts, to fill the queue of a listener with a tiny backlog.
  void FillQueue(int count) {
    for (int i = 0; i < count; ++i) {
      const int client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(port_));
      connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
      clients_.push_back(client);
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> clients_;
};

struct Outcomes {
  std::vector<bool> seen;
  EchoProbe::Result Record() {
    return [this](bool echo) { seen.push_back(echo); };
  }
};

TEST(EchoProbeTest, TcpConnectionStandsForTheEcho) {
  struct Case {
    const char* name;
    bool listening;
    bool echo;
  };
  for (const Case c : {Case{"listening", true, true}, Case{"closed port", false, false}}) {
    SCOPED_TRACE(c.name);
    ManualMainThread main_thread;
    LoopbackPort port(c.listening);
    LinuxEchoProbe probe(main_thread, "127.0.0.1", port.port(), LinuxEchoProbe::Method::kTcpOnly);
    Outcomes outcomes;
    probe.Send("echo.example", 1000, outcomes.Record());
    EXPECT_TRUE(outcomes.seen.empty()) << "reported on a later turn of the main loop";
    ASSERT_TRUE(main_thread.RunUntil([&] { return !outcomes.seen.empty(); }));
    EXPECT_EQ(outcomes.seen, std::vector<bool>{c.echo});
  }
}

TEST(EchoProbeTest, AProbeThatCannotBeSentReportsNothing) {
  ManualMainThread main_thread;
  LinuxEchoProbe probe(main_thread, "", 80, LinuxEchoProbe::Method::kTcpOnly);
  Outcomes outcomes;
  probe.Send("echo.example", 1000, outcomes.Record());
  main_thread.RunUntil([] { return false; }, 300ms);
  EXPECT_TRUE(outcomes.seen.empty());
}

TEST(EchoProbeTest, TheLoopbackHostAnswers) {
  // Whichever way this machine allows (datagram or raw ICMP socket, or the TCP fallback to a
  // listening port), the loopback host gives an echo reply.
  ManualMainThread main_thread;
  LoopbackPort port(true);
  LinuxEchoProbe probe(main_thread, "127.0.0.1", port.port());
  Outcomes outcomes;
  for (int round = 0; round < 2; ++round) {
    probe.Send("127.0.0.1", 1000, outcomes.Record());
    ASSERT_TRUE(main_thread.RunUntil([&] { return outcomes.seen.size() == round + 1u; }));
  }
  EXPECT_EQ(outcomes.seen, (std::vector<bool>{true, true}));
}

TEST(EchoProbeTest, OneProbeAtATime) {
  ManualMainThread main_thread;
  // A listener whose queue is full: further connections are never completed.
  LoopbackPort port(true, 0);
  port.FillQueue(8);
  LinuxEchoProbe probe(main_thread, "127.0.0.1", port.port(), LinuxEchoProbe::Method::kTcpOnly);
  Outcomes first;
  Outcomes second;
  probe.Send("echo.example", 800, first.Record());
  probe.Send("echo.example", 800, second.Record());  // the first still waits: not sent
  ASSERT_TRUE(main_thread.RunUntil([&] { return !first.seen.empty(); }));
  EXPECT_EQ(first.seen, std::vector<bool>{false}) << "no reply within the time-out";
  main_thread.RunUntil([] { return false; }, 200ms);
  EXPECT_TRUE(second.seen.empty());

  // Once the first has reported, the next one goes out.
  probe.Send("echo.example", 300, second.Record());
  ASSERT_TRUE(main_thread.RunUntil([&] { return !second.seen.empty(); }));
}

TEST(EchoProbeTest, AProbeDestroyedWhileWaitingReportsNothing) {
  ManualMainThread main_thread;
  LoopbackPort port(true, 0);
  port.FillQueue(8);
  Outcomes outcomes;
  auto probe = std::make_unique<LinuxEchoProbe>(main_thread, "127.0.0.1", port.port(),
                                                LinuxEchoProbe::Method::kTcpOnly);
  probe->Send("echo.example", 60'000, outcomes.Record());
  main_thread.RunUntil([] { return false; }, 100ms);
  probe.reset();  // ends the wait rather than sitting out the minute
  main_thread.RunUntil([] { return false; }, 100ms);
  EXPECT_TRUE(outcomes.seen.empty());
}

}  // namespace
}  // namespace miravon
