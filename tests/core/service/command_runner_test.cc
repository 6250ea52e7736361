// Running command links: what each address sets off, the login rule of downloads, Timer5 held
// off around a command, the browsers' cancel test, and the self-submitting community page.
#include "core/service/command_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/text/strings.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::ScriptedPrompter;
using test::TempDir;

constexpr char kHost[] = "svc.example:8580";

// Records every action in order as "name:value".
struct Recorder {
  std::vector<std::string> calls;
  bool logged_in = true;
  bool worker_busy = false;

  CommandRunner MakeRunner() {
    CommandLinkActions a;
    a.enqueue_play_url = [this](const std::string& url) { calls.push_back("play:" + url); };
    a.post_form = [this](const std::string& url) { calls.push_back("post:" + url); };
    a.request_song_download = [this](const std::string& sid) { calls.push_back("song:" + sid); };
    a.request_album_download = [this](const std::string& id) { calls.push_back("album:" + id); };
    a.logged_in = [this] { return logged_in; };
    a.show_login = [this] { calls.push_back("login"); };
    a.set_timer5 = [this](bool on) { calls.push_back(on ? "t5on" : "t5off"); };
    a.play_list_worker_busy = [this] { return worker_busy; };
    CommandRunner runner(std::move(a));
    runner.SetServiceHost(kHost);
    return runner;
  }
};

struct RunCase {
  const char* address;
  bool taken;
  std::vector<std::string> calls;
};

TEST(CommandRunnerTest, RunsEachAddressAsItsCommand) {
  const std::string base = std::string("http://") + kHost;
  const RunCase cases[] = {
      {"peloplayer///play/song/12/1",
       true,
       {"t5off", "play:" + base + "/servlet/UserSongPlayer?usid=12&type=1", "t5on"}},
      {"peloplayer///play/album/7",
       true,
       {"t5off", "play:" + base + "/servlet/AlbumPlayer?aid=7", "t5on"}},
      {"peloplayer///add/song/5/2",
       true,
       {"t5off", "post:" + base + "/servlet/UserSongPlayer?usid=5&type=2", "t5on"}},
      {"peloplayer///add/album/9",
       true,
       {"t5off", "post:" + base + "/servlet/AlbumPlayer?aid=9", "t5on"}},
      {"peloplayer///download/song/42/x", true, {"t5off", "song:42", "t5on"}},
      {"peloplayer///download/album/3", true, {"t5off", "album:3", "t5on"}},
      // After other text (a link resolved against the page's address).
      {"http://h/index.jsp/peloplayer///play/album/12",
       true,
       {"t5off", "play:" + base + "/servlet/AlbumPlayer?aid=12", "t5on"}},
      // Capitals at the very start still run.
      {"PELOPLAYER///play/album/12",
       true,
       {"t5off", "play:" + base + "/servlet/AlbumPlayer?aid=12", "t5on"}},
      // Taken as command links, but nothing to run: Timer5 still goes off and on again.
      {"peloplayer///Play/album/12", true, {"t5off", "t5on"}},
      {"peloplayer///play/mv/3", true, {"t5off", "t5on"}},
      {"peloplayer///add/mv/3", true, {"t5off", "t5on"}},
      {"peloplayer///", true, {"t5off", "t5on"}},
      {"peloplayer///delete/song/1/2", true, {"t5off", "t5on"}},
      // A missing value is an empty one; the service answers for it.
      {"peloplayer///play/song/12",
       true,
       {"t5off", "play:" + base + "/servlet/UserSongPlayer?usid=12&type=", "t5on"}},
      {"peloplayer///play/album/",
       true,
       {"t5off", "play:" + base + "/servlet/AlbumPlayer?aid=", "t5on"}},
      {"peloplayer///download/song/42", true, {"t5off", "song:", "t5on"}},
      {"peloplayer///download/song//", true, {"t5off", "song:", "t5on"}},
      // Not command links at all: nothing, Timer5 untouched.
      {"", false, {}},
      {"http://h/index.jsp", false, {}},
      {"http://h/PELOPLAYER///play/album/12", false, {}},
      {"peloplayer//play/album/12", false, {}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.address);
    Recorder rec;
    ScriptedPrompter prompter;
    CommandRunner runner = rec.MakeRunner();
    EXPECT_EQ(runner.RunCommandLink(c.address), c.taken);
    EXPECT_EQ(rec.calls, c.calls);
    EXPECT_TRUE(prompter.asked().empty());
  }
}

// Values reach the service as the link holds them (already encoded); only what no address may
// hold is encoded.
TEST(CommandRunnerTest, QueryValuesPassOnAsTheyAppear) {
  Recorder rec;
  CommandRunner runner = rec.MakeRunner();
  runner.RunCommandLink("peloplayer///play/song/1%26x/a%20b c");
  ASSERT_EQ(rec.calls.size(), 3u);
  EXPECT_EQ(rec.calls[1], std::string("play:http://") + kHost +
                              "/servlet/UserSongPlayer?usid=1%26x&type=a%20b%20c");
}

TEST(CommandRunnerTest, DownloadsWhileLoggedOutAskForTheLoginAndQueueNothing) {
  for (const char* address : {"peloplayer///download/song/42/", "peloplayer///download/album/3"}) {
    SCOPED_TRACE(address);
    Recorder rec;
    rec.logged_in = false;
    ScriptedPrompter prompter;
    CommandRunner runner = rec.MakeRunner();
    runner.RunCommandLink(address);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"t5off", "login", "t5on"}));
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text, "请先登录！");
    EXPECT_EQ(prompter.asked()[0].caption, "Miravon提示");
    EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::kInformation);
  }
  // Playing needs no login.
  Recorder rec;
  rec.logged_in = false;
  ScriptedPrompter prompter;
  CommandRunner runner = rec.MakeRunner();
  runner.RunCommandLink("peloplayer///play/album/3");
  EXPECT_EQ(rec.calls.size(), 3u);
  EXPECT_TRUE(prompter.asked().empty());
}

TEST(CommandRunnerTest, TimerStaysOffWhileThePlayListWorkerIsBusy) {
  Recorder rec;
  rec.worker_busy = true;
  CommandRunner runner = rec.MakeRunner();
  runner.RunCommandLink("peloplayer///play/album/3");
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls.front(), "t5off");
  EXPECT_EQ(rec.calls.back().rfind("play:", 0), 0u);
}

TEST(CommandRunnerTest, EmptyActionsDoNothingAndLoggedOutIsAssumed) {
  ScriptedPrompter prompter;
  CommandRunner runner;
  EXPECT_TRUE(runner.RunCommandLink("peloplayer///play/album/3"));
  EXPECT_TRUE(runner.RunCommandLink("peloplayer///download/album/3"));
  EXPECT_EQ(prompter.asked().size(), 1u);
}

TEST(CommandRunnerTest, BrowsersCancelOnlyTheExactPrefixAnywhere) {
  const std::pair<const char*, bool> cases[] = {
      {"peloplayer///play/album/1", true},
      {"http://h/x/peloplayer///play/song/1/2", true},
      {"peloplayer///", true},
      {"PELOPLAYER///play/album/1", false},
      {"peloplayer//play", false},
      {"http://h/index.jsp", false},
      {"", false},
  };
  for (const auto& [address, cancel] : cases)
    EXPECT_EQ(ShouldCancelNavigation(address), cancel) << address;
}

TEST(CommunityPageTest, PageHoldsTheFormInOrderAndEndsInCrLf) {
  const std::string page = CommunityPageText("h:1", "C1", "H2", "1007", "http://site/d.jsp");
  EXPECT_EQ(page,
            " <html><body><form action=\"http://h:1/servlet/PlayerCookie\" method=\"post\" "
            "name=\"form1\" id=\"form1\" target=_blank>"
            "<input name=\"c\"  type=\"hidden\" value=\"C1\">"
            "<input name=\"h\"  type=\"hidden\" value=\"H2\">"
            "<input name=\"pid\"  type=\"hidden\" value=\"1007\">"
            "<input name=\"url\"  type=\"hidden\" value=\"http://site/d.jsp\">"
            "<input type=\"submit\" name=\"aa\" value=\"fdsafs\"></form>"
            "<script language=javascript>form1.submit();</script></body></html>\r\n");
}

TEST(CommunityPageTest, EveryValueIsEscaped) {
  const std::string hostile = "\"><script>alert('x')</script>&";
  const std::string page = CommunityPageText("h\"", hostile, hostile, hostile, hostile);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("h\"/servlet"), std::string::npos);
  EXPECT_NE(page.find("value=\"&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;\""),
            std::string::npos);
  EXPECT_EQ(HtmlEscape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  EXPECT_EQ(HtmlEscape("普通"), "普通");
}

TEST(CommunityPageTest, WrittenForTheOwnerOnlyAndRemoved) {
  TempDir dir;
  // An older page readable by everyone is replaced by one only its owner reads.
  test::WriteFile(dir / "temp.html", "old");
  ASSERT_EQ(::chmod((dir / "temp.html").c_str(), 0644), 0);
  const std::string path = WriteCommunityPage(dir.path(), "page\r\n");
  EXPECT_EQ(path, dir / "temp.html");
  EXPECT_EQ(test::ReadFile(path), "page\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  RemoveCommunityPage(path);
  EXPECT_FALSE(FileExists(path));
}

TEST(CommunityPageTest, UnwritableFolderThrows) {
  TempDir dir;
  EXPECT_THROW(WriteCommunityPage(dir / "missing/", "x"), FileError);
}

}  // namespace
}  // namespace miravon
