// The echo test's probe: the TCP connection that stands for an echo where ICMP sockets are
// refused, the automatic choice against the loopback host, and one probe at a time.
#include "platform/echo_probe_linux.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "support/manual_main_thread.h"
#include "support/raw_http_server.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;
using test::ManualMainThread;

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
    test::RawListener port(c.listening);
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
  test::RawListener port(true);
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
  test::RawListener port(true, 0);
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
  test::RawListener port(true, 0);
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
