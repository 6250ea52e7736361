// The real program against the stand-in service: a play command link handed over through MPRIS
// fetches the album's play list, the first song streams from the service, and its lyric is
// fetched and saved in the lyrics folder.
#include <gtest/gtest.h>

#include <string>

#include "core/base/files.h"
#include "core/service/lyric_fetch.h"
#include "demo_service.h"
#include "mpris_e2e_support.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace test;

class ServicePlayE2eTest : public ProgramTest {};

TEST_F(ServicePlayE2eTest, APlayCommandLinkPlaysTheAlbumAndSavesTheLyric) {
  DemoService service(home / "service-");
  const int port = service.port();
  ASSERT_GT(port, 0) << service.Log();
  const std::string host = "127.0.0.1:" + std::to_string(port);
  // The service host, and an echo aimed at it, so the program finds the service reachable.
  WriteFile(home / "system.ini", "[Service]\r\nServiceHost=" + host + "\r\nSiteHost=" + host +
                                     "\r\nEchoHost=127.0.0.1\r\n");
  const std::string err = home / "program.err";
  ASSERT_NO_FATAL_FAILURE(Launch({}, LaunchOptions{false, err, {}}));
  ASSERT_TRUE(WaitFor([] { return IsPlaybackStatus(Status(2000)); }, 60s))
      << "the program did not come up: " << ReadFileBytes(err).value_or("");

  // The first demo album, "星河漫步" by 林晓月: six songs, the first of the same name.
  OpenUri("peloplayer///play/album/1");
  ASSERT_TRUE(WaitFor([] { return Status() == "Playing"; }, 60s))
      << "nothing plays; service log:\n"
      << service.Log() << "\nprogram:\n"
      << ReadFileBytes(err).value_or("");
  EXPECT_NE(service.Log().find("/servlet/AlbumPlayer"), std::string::npos) << service.Log();
  EXPECT_EQ(Title(), "星河漫步");
  const std::string metadata = Get("Metadata");
  EXPECT_NE(metadata.find("http://" + host + "/"), std::string::npos) << metadata;

  // The lyric arrives by its address and is saved as UTF-16 under the song's title.
  const std::string lyric = home / "LRC/星河漫步.lrc";
  ASSERT_TRUE(WaitFor([&] { return FileExists(lyric); }, 30s)) << "no lyric file; service log:\n"
                                                               << service.Log();
  const std::string saved = ReadFile(lyric);
  EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
  EXPECT_NE(saved.find(LyricFileUtf16("夜空里的星河在流动").substr(2, 12)), std::string::npos);
  EXPECT_NE(service.Log().find("/servlet/Lrc"), std::string::npos);

  // The rest of the album follows in the now-playing list.
  Call("Next");
  EXPECT_TRUE(WaitFor([] { return Title() == "月光小夜曲"; }, 30s)) << Title();
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace miravon
