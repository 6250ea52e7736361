// Settling the request channel in tests: its pump and wait ticks run until it is idle with an
// empty queue.
#pragma once

#include <gtest/gtest.h>

#include "core/service/request_channel.h"

namespace miravon::test {

// Success once the channel is idle with nothing queued, within rounds pump-and-wait rounds.
inline ::testing::AssertionResult DrainChannel(RequestChannel& channel, int rounds = 20) {
  for (int i = 0; i < rounds; ++i) {
    channel.PumpTick();
    channel.WaitTick();
    if (channel.idle() && channel.queue().size() == 0)
      return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the channel did not settle";
}

}  // namespace miravon::test
