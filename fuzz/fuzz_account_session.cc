// Feeds arbitrary replies to the account session's chain and refresh: the input is cut at NUL
// bytes into the replies of the login, the install bonus, the user information, the song lists,
// "PlayerInfo" and the refresh. Whatever they hold, the channel must come back to idle.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/prompter.h"
#include "core/service/account_session.h"

using namespace miravon;

namespace {

// Answers every prompt at once with kAnswerOk, so no prompt the session raises can stall a run.
class SilentPrompter final : public Prompter {
 public:
  int Ask(const PromptRequest&) override { return kAnswerOk; }
};

class ScriptedBrowser final : public PageBrowser {
 public:
  void Navigate(const std::string& url) override { current = url; }
  void Stop() override {}
  bool PageLoaded() const override { return true; }
  std::string ReplyText() override { return Reply(); }
  std::string ReplyXml() override { return Reply(); }
  std::string CookieString() override { return cookies; }

  // Returns the reply at the index of the first path fragment found in the current address, e.g.
  // an address holding "UserInfoPlayer" gets replies[2]; an address matching no fragment, or one
  // whose reply was not supplied, gets an empty text.
  std::string Reply() const {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (current.find(paths[i]) != std::string::npos)
        return i < replies.size() ? replies[i] : std::string();
    }
    return {};
  }

  std::vector<std::string> paths = {"UserLoginPlayer", "PlayerPoint", "UserInfoPlayer",
                                    "UserPlayList", "PlayerInfo"};
  std::vector<std::string> replies;
  std::string cookies;
  std::string current;
};

class StillClock final : public SteadyClock {
 public:
  std::int64_t NowMs() const override { return now; }
  // Advances the clock instead of sleeping, so waits inside the session cost no real time.
  void SleepMs(int ms) override { now += ms; }
  std::int64_t now = 0;
};

std::string Folder() {
  // The folder is made once per process with mkdtemp and shared by every input; if mkdtemp fails,
  // /tmp/ is used instead.
  static const std::string folder = [] {
    char pattern[] = "/tmp/fuzz_account_XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) + "/" : std::string("/tmp/");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SilentPrompter prompter;
  InstallPrompter(&prompter);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ScriptedBrowser browser;
  std::size_t start = 0;
  // Cuts the input at each NUL into at most seven replies; because start may equal the size, a
  // trailing NUL adds a last empty reply, so "a\0b" gives "a" and "b" while "a\0" gives "a" and
  // "".
  while (start <= bytes.size() && browser.replies.size() < 7) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos)
      end = bytes.size();
    browser.replies.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  // The sixth piece is also handed out as the cookie string.
  if (browser.replies.size() > 5)
    browser.cookies = browser.replies[5];

  StillClock clock;
  // The loop below moves the clock 3001 ms per wait, one more than the 3000 given here.
  RequestChannel channel(browser, clock, 3000);
  ScriptedBrowser logout;
  Settings settings;
  settings.ServiceHost = "svc";
  AccountSessionParts parts;
  parts.channel = &channel;
  parts.logout_browser = &logout;
  parts.settings = &settings;
  parts.settings_path = Folder() + "system.ini";
  parts.face_dir = Folder();
  // Reports failure at once, so no picture is ever written.
  parts.download_face = [](const std::string& url, const std::string& path,
                           std::function<void(bool)> done) {
    // The picture always lands directly in the face folder.
    if (path.rfind(Folder(), 0) != 0 || path.find('/', Folder().size()) != std::string::npos ||
        url.empty())
      std::abort();
    done(false);
  };
  AccountSession session(std::move(parts));

  channel.SetNetState(NetState::kReachable);
  if (!session.SubmitLogin({"user", "pw", false}))
    std::abort();
  // The refresh reply is whatever the user information page says.
  session.Timer5Timer();
  // Each of the two rounds pumps the channel once, then allows up to 40 waits, each 3001 ms later,
  // for it to drain; a channel still busy after that aborts.
  for (int round = 0; round < 2; ++round) {
    channel.PumpTick();
    for (int i = 0; i < 40 && !channel.idle(); ++i) {
      clock.now += 3001;
      channel.WaitTick();
    }
    if (!channel.idle())
      std::abort();
  }
  session.Label3Click();
  // Clears the static prompter installed at the start of this run.
  InstallPrompter(nullptr);
  return 0;
}
