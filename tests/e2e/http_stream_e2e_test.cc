// The real program plays a song served over HTTP, opened through MPRIS, and stays responsive
// while a song's source accepts the connection and never answers.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/playback/fake_media.h"
#include "mpris_e2e_support.h"
#include "support/raw_http_server.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace test;

// A song served over HTTP: every request gets the body with its Content-Length (a range request
// is answered with the whole body, as a server without ranges does). Connections are served side
// by side, as the program may open more than one.
RawHttpServer::Handler Song(std::string body) {
  return [body = std::move(body)](const std::string&, RawConnection& connection) {
    connection.Send("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  };
}

// A source that takes every request and never says a word until the test ends.
void Mute(const std::string&, RawConnection& connection) {
  connection.StallUntilClosed();
}

using HttpStreamE2E = ProgramTest;

TEST_F(HttpStreamE2E, ASongServedOverHttpPlays) {
  // About 20 s of silent MP3 frames (26 ms each).
  RawHttpServer server(Song(Mp3Bytes(770, false)), RawHttpServer::Turns::kSideBySide);
  ASSERT_GT(server.port(), 0);
  ASSERT_NO_FATAL_FAILURE(Launch({}));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status()); }, 30s))
      << "the player object did not appear: " << Get("PlaybackStatus");
  const std::string schemes = Send(
      "org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 "
      "string:SupportedUriSchemes");
  EXPECT_NE(schemes.find("\"http\""), std::string::npos) << schemes;

  OpenUri(server.Url("/song.mp3"));
  EXPECT_TRUE(WaitFor([] { return Status() == "Playing"; }, 20s)) << Get("PlaybackStatus");
  EXPECT_GT(server.connections(), 0);
  const long long first = PositionUs();
  EXPECT_TRUE(WaitFor([&] { return PositionUs() > first + 500'000; }, 10s))
      << "the position advances from " << first << " (now " << PositionUs() << ")";
  EXPECT_EQ(Status(), "Playing");
  EXPECT_EQ(Quit(), 0);
}

TEST_F(HttpStreamE2E, ASourceThatNeverAnswersDoesNotFreezeTheProgram) {
  RawHttpServer silent(Mute, RawHttpServer::Turns::kSideBySide);
  ASSERT_GT(silent.port(), 0);
  ASSERT_NO_FATAL_FAILURE(Launch({}));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status()); }, 30s))
      << "the player object did not appear: " << Get("PlaybackStatus");

  OpenUri(silent.Url("/never.mp3"));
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
