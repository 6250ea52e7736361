// The core's repeating timers on the Qt event loop.
#include "ui/common/qt_timer.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "main_window_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

TEST(QtTimer, TicksOnlyWhileEnabled) {
  test::MainWindowApp();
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

}  // namespace
}  // namespace miravon
