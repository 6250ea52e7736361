// The real program against the stand-in service: a play command link handed over through MPRIS
// fetches the album's play list, the first song streams from the service, and its lyric is
// fetched and saved in the lyrics folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "core/app/files.h"
#include "core/service/lyric_fetch.h"
#include "mpris_e2e_support.h"
#include "support/test_support.h"

extern char** environ;

namespace miravon {
namespace {

using namespace test;

// miravon-service with the demo catalogue on a free port, its log in a file; stopped at the end.
class StandInService {
 public:
  explicit StandInService(const std::string& folder) : log_(folder + "service.log") {
    std::vector<std::string> args = {MIRAVON_SERVICE_BIN, "--port", "0", "--data",
                                     folder + "data",     "--demo"};
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~StandInService() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  // The port it listens on, once it says so (seeding the demo songs takes a while); 0 when it
  // did not start.
  int WaitForPort() {
    if (pid_ <= 0)
      return 0;
    const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
    int port = 0;
    WaitFor(
        [&] {
          std::smatch match;
          const std::string text = Log();
          if (std::regex_search(text, match, listening))
            port = std::stoi(match[1]);
          return port > 0;
        },
        240s);
    return port;
  }
  std::string Log() const { return ReadFileBytes(log_).value_or(""); }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

class ServicePlayE2eTest : public ProgramTest {};

TEST_F(ServicePlayE2eTest, APlayCommandLinkPlaysTheAlbumAndSavesTheLyric) {
  StandInService service(home / "service-");
  const int port = service.WaitForPort();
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
