// Player session parts for tests that call the session's ticks themselves: the fake framework
// plays, the timers never fire by themselves, there is no lyric display and no Flash player,
// and the random draw always takes the first song.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "core/playback/fake_media.h"
#include "core/playback/player_session.h"
#include "support/hand_timer.h"

namespace miravon::test {

inline PlayerSessionParts HandTickedSessionParts(FakeFramework& framework) {
  PlayerSessionParts parts;
  parts.framework = &framework;
  parts.timers = [](std::chrono::milliseconds, std::function<void()>) {
    return std::make_unique<HandTimer>();
  };
  parts.lyric_display = [](const std::string&) { return nullptr; };
  parts.has_flash_player = [](int) { return false; };
  parts.random = [](std::size_t) { return std::size_t{0}; };
  return parts;
}

}  // namespace miravon::test
