// The real program against the real stand-in service: the service runs with its demo catalogue
// on a free loopback port, the program's [Service] points at it, and the service's request log
// shows what reached it: the start-up "PlayerInfo" request once the echo found the service, the
// identity request and the install report ten seconds after the window showed, and the
// run-time report at close. The identity the service issued is kept in the identity file. A
// remembered login signs in at start through the whole login chain and is refreshed.
#include <filesystem>
#include <regex>

#include "core/base/files.h"
#include "core/base/password_cipher.h"
#include "demo_service.h"
#include "mpris_e2e_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

class ServiceE2eTest : public test::ProgramTest {};

TEST_F(ServiceE2eTest, StartupRequestsAndReportsReachTheService) {
  test::TempDir service_folder;
  test::DemoService service(service_folder.path());
  ASSERT_GT(service.port(), 0) << service.Log();
  const std::string host = "127.0.0.1:" + std::to_string(service.port());
  test::WriteFile(home / "system.ini",
                  "[Service]\r\nServiceHost=" + host + "\r\nEchoHost=127.0.0.1\r\n");
  test::TempDir state;
  const std::string id_file = state / "UIID.UID";

  test::LaunchOptions options;
  options.environment = {"MIRAVON_INSTALL_ID_DIR=" + state.path()};
  ASSERT_NO_FATAL_FAILURE(Launch({}, options));
  // The echo makes the service reachable, then the pump starts the first queued request.
  EXPECT_TRUE(test::WaitFor([&] { return service.Logged(R"(GET /servlet/PlayerInfo 200)"); }, 30s))
      << service.Log();
  // Ten seconds after the window shows: an identity is issued, kept, and reported.
  EXPECT_TRUE(test::WaitFor(
      [&] { return service.Logged(R"(GET /servlet/PlayerIdServlet\?op=second&id=\S+ 200)"); }, 40s))
      << service.Log();
  EXPECT_TRUE(service.Logged(R"(GET /servlet/PlayerIdServlet\?op=first&sid=D03 200)"));
  const std::string id = ReadFileHead(id_file, 256).value_or("");
  ASSERT_GE(id.size(), 3u);
  ASSERT_EQ(id.substr(id.size() - 2), "\r\n");
  const std::string issued = id.substr(0, id.size() - 2);
  EXPECT_TRUE(service.Logged("op=second&id=" + issued + "&hash=\\S* 200")) << service.Log();

  // At close the run-time report carries the same identity; the service accepts its hash.
  EXPECT_EQ(Quit(), 0);
  EXPECT_TRUE(service.Logged("op=runtime&id=" + issued + "&hash=\\S*&runtime=\\d+ 200"))
      << service.Log();
}

TEST_F(ServiceE2eTest, RememberedLoginRunsTheLoginChainAndTheRefresh) {
  test::TempDir service_folder;
  test::DemoService service(service_folder.path());
  ASSERT_GT(service.port(), 0) << service.Log();
  const std::string host = "127.0.0.1:" + std::to_string(service.port());
  test::WriteFile(home / "system.ini", "[Service]\r\nServiceHost=" + host + "\r\nSiteHost=" + host +
                                           "\r\nEchoHost=127.0.0.1\r\n[Login]\r\n"
                                           "RememberMe=1\r\nUserName=demo\r\nPassWord=" +
                                           EncryptPassword("miravon") + "\r\n");
  const std::string said = home / "said.txt";
  test::LaunchOptions options;
  options.stderr_path = said;
  ASSERT_NO_FATAL_FAILURE(Launch({}, options));

  // The chain in its order: login, the install bonus, the user information, the user's lists,
  // and "PlayerInfo" (after the start-up one).
  ASSERT_TRUE(test::WaitFor(
      [&] {
        return service.Logged(R"(GET /servlet/UserLoginPlayer\?email=demo&password=\*\*\* 200)"
                              R"([\s\S]*GET /servlet/PlayerPoint\?op=install 200)"
                              R"([\s\S]*GET /servlet/UserInfoPlayer 200)"
                              R"([\s\S]*GET /servlet/UserPlayList 200)"
                              R"([\s\S]*GET /servlet/PlayerInfo 200)");
      },
      40s))
      << service.Log();
  // The first login of this install earns the bonus, told in one message.
  EXPECT_TRUE(test::WaitFor(
      [&] {
        return ReadFileBytes(said).value_or("").find("感谢您使用Miravon，赠星点") !=
               std::string::npos;
      },
      10s))
      << ReadFileBytes(said).value_or("");
  // Thirty seconds on, the refresh asks for the user information again with the session.
  EXPECT_TRUE(test::WaitFor(
      [&] {
        return service.Logged(
            R"(GET /servlet/UserPlayList 200[\s\S]*GET /servlet/UserInfoPlayer 200)");
      },
      50s))
      << service.Log();
  EXPECT_EQ(Quit(), 0);
  // Neither the password nor the session's cookies reach the daily log.
  const std::string log = test::TodaysLogText(home.path());
  EXPECT_EQ(log.find("miravon&"), std::string::npos) << log;
  EXPECT_EQ(log.find("U@Pelorin="), std::string::npos) << log;
}

// A remembered login, then a download link of a priced song run through the desktop's OpenUri:
// the charge question is agreed to, the song arrives complete in the download folder (never
// left under its temporary name), the service charged it once, and a signal ends the program
// without a question although the queue was used.
TEST_F(ServiceE2eTest, DownloadLinkBuysASongThatArrivesComplete) {
  test::TempDir service_folder;
  test::DemoService service(service_folder.path());
  ASSERT_GT(service.port(), 0) << service.Log();
  const std::string host = "127.0.0.1:" + std::to_string(service.port());
  const std::string downloads = home / "songs in/";
  test::WriteFile(home / "system.ini", "[Service]\r\nServiceHost=" + host + "\r\nSiteHost=" + host +
                                           "\r\nEchoHost=127.0.0.1\r\n[Login]\r\n"
                                           "RememberMe=1\r\nUserName=demo\r\nPassWord=" +
                                           EncryptPassword("miravon") +
                                           "\r\n[DownLoad]\r\nDefaultDownloadDir=" + downloads +
                                           "\r\nIsAddTaskShowHint=0\r\n");
  const std::string said = home / "said.txt";
  test::LaunchOptions options;
  options.stderr_path = said;
  options.environment = {"MIRAVON_PROMPT_ANSWER=accept"};
  ASSERT_NO_FATAL_FAILURE(Launch({}, options));
  ASSERT_TRUE(test::WaitFor(
      [&] {
        return service.Logged(
            R"(GET /servlet/UserInfoPlayer 200[\s\S]*GET /servlet/UserPlayList 200)");
      },
      40s))
      << service.Log();

  test::OpenUri("peloplayer///download/song/1/");
  ASSERT_TRUE(test::WaitFor(
      [&] {
        return std::regex_search(ReadFileBytes(said).value_or(""),
                                 std::regex("下载该歌曲需要扣去您\\d+星点，您确认要下载吗？"));
      },
      30s))
      << ReadFileBytes(said).value_or("") << service.Log();

  // The song arrives under its own name, whole: the same bytes as one of the service's songs.
  std::string arrived;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        if (!DirectoryExists(downloads))
          return false;
        for (const auto& entry : std::filesystem::directory_iterator(downloads)) {
          if (entry.path().extension() == ".mp3")
            arrived = entry.path().string();
        }
        return !arrived.empty();
      },
      40s))
      << ReadFileBytes(said).value_or("") << service.Log();
  const std::string bytes = ReadFileBytes(arrived).value_or("");
  bool matches_a_song = false;
  for (const auto& entry : std::filesystem::directory_iterator(service_folder / "data/songs"))
    matches_a_song = matches_a_song || ReadFileBytes(entry.path().string()) == bytes;
  EXPECT_FALSE(bytes.empty());
  EXPECT_TRUE(matches_a_song) << arrived;
  EXPECT_FALSE(FileExists(arrived + ".part"));

  // One price request, one charge.
  const std::string log = service.Log();
  const auto count = [&log](const std::string& pattern) {
    const std::regex re(pattern);
    return std::distance(std::sregex_iterator(log.begin(), log.end(), re), std::sregex_iterator());
  };
  EXPECT_EQ(count(R"(GET /servlet/PlayerDownload1\?sid=1 200)"), 1) << log;
  EXPECT_EQ(count(R"(GET /servlet/PlayerDownload2\?sid=1 200)"), 1) << log;
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace miravon
