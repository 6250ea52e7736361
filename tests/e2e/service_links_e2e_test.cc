// The real program against the real stand-in service, on what a real service would check: an
// "add" link run through the program puts the song in the signed-in user's list (the post
// carries the session) with its values as they appear in the link; and the device key page is
// asked for with the key of [Service] KeyPageKey, for a drive plugged in after start-up into an
// empty simulated device folder.
#include <httplib.h>

#include <filesystem>
#include <regex>

#include "core/base/files.h"
#include "core/base/password_cipher.h"
#include "demo_service.h"
#include "mpris_e2e_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

class ServiceLinksE2eTest : public test::ProgramTest {
 protected:
  // The lists of the user, as the service tells them to a fresh session of that user.
  static std::string UserLists(int port, const std::string& user, const std::string& password) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    auto login = client.Get("/servlet/UserLoginPlayer?email=" + user + "&password=" + password);
    if (!login || login->status != 200)
      return "no login";
    std::string cookies;
    for (auto [it, end] = login->headers.equal_range("Set-Cookie"); it != end; ++it) {
      const std::string& value = it->second;
      cookies += (cookies.empty() ? "" : "; ") + value.substr(0, value.find(';'));
    }
    auto lists = client.Get("/servlet/UserPlayList", {{"Cookie", cookies}});
    return lists && lists->status == 200 ? lists->body : "no lists";
  }
};

TEST_F(ServiceLinksE2eTest, AddLinkPutsTheSongInTheSignedInUsersList) {
  test::TempDir service_folder;
  test::DemoService service(service_folder.path());
  ASSERT_GT(service.port(), 0) << service.Log();
  const std::string host = "127.0.0.1:" + std::to_string(service.port());
  // Song 2 is in none of the demo user's lists.
  ASSERT_EQ(UserLists(service.port(), "demo", "miravon").find("/media/song/2.mp3"),
            std::string::npos);
  test::WriteFile(home / "system.ini", "[Service]\r\nServiceHost=" + host + "\r\nSiteHost=" + host +
                                           "\r\n[Login]\r\nRememberMe=1\r\nUserName=demo\r\n"
                                           "PassWord=" +
                                           EncryptPassword("miravon") + "\r\n");
  ASSERT_NO_FATAL_FAILURE(Launch({}));
  ASSERT_TRUE(test::WaitFor(
      [&] {
        return service.Logged(
            R"(GET /servlet/UserInfoPlayer 200[\s\S]*GET /servlet/UserPlayList 200)");
      },
      60s))
      << service.Log();

  // The type value is already encoded in the link: it reaches the service as it stands.
  test::OpenUri("peloplayer///add/song/2/a%20b");
  ASSERT_TRUE(test::WaitFor(
      [&] { return service.Logged(R"(POST /servlet/UserSongPlayer\?usid=2&type=a%20b 200)"); },
      30s))
      << service.Log();
  const std::string lists = UserLists(service.port(), "demo", "miravon");
  EXPECT_NE(lists.find("<name>我的收藏</name>"), std::string::npos) << lists;
  EXPECT_NE(lists.find("/media/song/2.mp3"), std::string::npos) << lists;
  EXPECT_FALSE(service.Logged("a%2520b")) << service.Log();
  EXPECT_EQ(Quit(), 0);
}

// A service with another key page key, the player told the same key, and the demo device
// plugged in after start-up into a simulated device folder that was empty at start.
TEST_F(ServiceLinksE2eTest, KeyPageAsksWithTheConfiguredKeyForALateDrive) {
  test::TempDir service_folder;
  test::DemoService service(service_folder.path(), {"--key-page-key", "K-7777"});
  ASSERT_GT(service.port(), 0) << service.Log();
  const std::string host = "127.0.0.1:" + std::to_string(service.port());
  test::WriteFile(home / "system.ini",
                  "[Service]\r\nServiceHost=" + host + "\r\nKeyPageKey=K-7777\r\n");
  test::TempDir device_root;
  test::TempDir drive;
  test::LaunchOptions options;
  options.environment = {"MIRAVON_DEVICE_ROOT=" + device_root.path()};
  ASSERT_NO_FATAL_FAILURE(Launch({}, options));
  ASSERT_TRUE(test::WaitFor([&] { return service.Logged(R"(GET /servlet/PlayerInfo 200)"); }, 60s))
      << service.Log();

  const std::string script =
      std::string(std::getenv("MIRAVON_TEST_SOURCE_DIR")) + "/scripts/simulate-drive.sh";
  const std::string plug =
      "sh '" + script + "' '" + device_root.path() + "' plug '" + drive.path() + "' >/dev/null";
  ASSERT_EQ(std::system(plug.c_str()), 0) << plug;

  EXPECT_TRUE(test::WaitFor(
      [&] {
        return service.Logged(R"(GET /key.html\?key=K-7777&op=40MID&MID=MIRAVON-M100-0001 200)");
      },
      40s))
      << service.Log();
  EXPECT_TRUE(test::WaitFor(
      [&] { return service.Logged(R"(GET /key.html\?key=K-7777&MID=MIRAVON-M100-0001 200)"); },
      40s))
      << service.Log();
  EXPECT_FALSE(service.Logged(R"(GET /key.html\S* 403)")) << service.Log();
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace miravon
