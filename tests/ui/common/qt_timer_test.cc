// The core's repeating timers on the Qt event loop.
#include "ui/common/qt_timer.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <algorithm>
#include <chrono>
#include <vector>

#include "support/gui_test_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

TEST(QtTimer, TicksOnlyWhileEnabled) {
  test::TestApplication("ui_common_test");
  int ticks = 0;
  std::unique_ptr<RepeatingTimer> timer = QtTimerFactory()(20ms, [&ticks] { ++ticks; });
  auto* qt_timer = dynamic_cast<QtRepeatingTimer*>(timer.get());
  ASSERT_NE(qt_timer, nullptr);
  EXPECT_EQ(qt_timer->interval(), 20ms);
  EXPECT_FALSE(timer->enabled());
  QTest::qWait(60);
  EXPECT_EQ(ticks, 0) << "a new timer waits to be enabled";

  timer->SetEnabled(true);
  EXPECT_TRUE(timer->enabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));

  timer->SetEnabled(false);
  EXPECT_FALSE(timer->enabled());
  const int stopped_at = ticks;
  QTest::qWait(60);
  EXPECT_EQ(ticks, stopped_at);

  // A timer that is gone never calls back.
  timer->SetEnabled(true);
  timer.reset();
  QTest::qWait(60);
  EXPECT_EQ(ticks, stopped_at);
}

TEST(QtTimer, TimersOfOneIntervalStartedApartComeToTickTogether) {
  test::TestApplication("ui_common_test");
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> first_ticks;
  std::vector<Clock::time_point> second_ticks;
  auto first = QtTimerFactory()(100ms, [&] { first_ticks.push_back(Clock::now()); });
  auto second = QtTimerFactory()(100ms, [&] { second_ticks.push_back(Clock::now()); });
  first->SetEnabled(true);
  QTest::qWait(50);  // half an interval apart: the farthest two such timers can start
  second->SetEnabled(true);
  // Each tick may move 5 ms towards the boundary: 10 ticks bring any phase onto it.
  QTest::qWait(1500);
  first_ticks.clear();
  second_ticks.clear();
  QTest::qWait(500);
  ASSERT_GE(first_ticks.size(), 3u);
  ASSERT_GE(second_ticks.size(), 3u);
  for (const Clock::time_point tick : first_ticks) {
    const auto nearest = std::min_element(
        second_ticks.begin(), second_ticks.end(), [tick](Clock::time_point a, Clock::time_point b) {
          return std::chrono::abs(a - tick) < std::chrono::abs(b - tick);
        });
    // Ticking in the same wake-up, the two callbacks run one straight after the other; apart,
    // they would be about 50 ms from each other.
    EXPECT_LT(std::chrono::abs(*nearest - tick), 10ms);
  }
}

}  // namespace
}  // namespace miravon
