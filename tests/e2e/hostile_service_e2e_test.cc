// The real program against a hostile service: a fake service on the loopback interface answers
// the program's own requests, one of them with a hostile reply from the table below. For every
// row the program must keep answering on its session bus (an MPRIS property read), stay within
// a memory bound, read no local file it was pointed at (a FIFO stays unopened, a secret file is
// copied nowhere), grow its data folder by no more than a little, serve the next request (a play
// link still reaches the service), and end on SIGTERM.
//
// The rows are grouped by class. To add a class, add rows: a path of the service, the reply that
// hurts, and (where it matters) what else must hold.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/base/password_cipher.h"
#include "mpris_e2e_support.h"
#include "support/hostile_service.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HostileService;

// What a row's reply may point at on this machine.
struct Local {
  std::string fifo;                     // a named pipe nobody writes to
  std::string secret;                   // a file whose bytes must be copied nowhere
  HostileService* elsewhere = nullptr;  // another host, which must get no request
};

struct HostileCase {
  const char* group;
  const char* name;
  // The path whose reply is hostile; the row waits until the program has asked for it.
  const char* path;
  std::function<void(HostileService&, const Local&)> arrange;
};

// Names the row in test listings.
void PrintTo(const HostileCase& row, std::ostream* out) {
  *out << row.group << "/" << row.name;
}

constexpr char kSecretMark[] = "HOSTILE-SECRET-7f3a9c";
// The program's resident memory must stay below this (it needs under 100 MiB).
constexpr long kMaxRssKiB = 400 * 1024;
// What a row may add to the data folder (the database, the log, skins copied on first start).
constexpr std::uintmax_t kMaxDataGrowth = 64u << 20;

std::string Repeat(const std::string& part, int times) {
  std::string out;
  out.reserve(part.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i)
    out += part;
  return out;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

HostileService::Reply Banner(const std::string& html) {
  return HostileService::Page(html);
}

void OnBanner(HostileService& service, const std::string& html) {
  service.Answer("/guanggao.jsp", Banner(html));
}

// The start-up information names the face picture's address.
void OnFace(HostileService& service, const std::string& address) {
  service.Answer("/servlet/PlayerInfo",
                 HostileService::Xml("<PlayerInfo><info><icon><url>" + Escaped(address) +
                                     "</url></icon></info></PlayerInfo>"));
}

const std::vector<HostileCase>& Cases() {
  static const std::vector<HostileCase> cases = {
      // ---- The banner page: markup made to freeze or crash the light view ----
      {"banner", "TablesNested3000Deep", "/guanggao.jsp",
       [](HostileService& s, const Local&) { OnBanner(s, Repeat("<table><tr><td>x", 3000)); }},
      {"banner", "DivsNested100000Deep", "/guanggao.jsp",
       [](HostileService& s, const Local&) { OnBanner(s, Repeat("<div>", 100000) + "deep"); }},
      {"banner", "EndlessPage", "/guanggao.jsp",
       [](HostileService& s, const Local&) { s.Answer("/guanggao.jsp", s.Endless("text/html")); }},
      {"banner", "HugePage", "/guanggao.jsp",
       [](HostileService& s, const Local&) {
         s.Answer("/guanggao.jsp", s.Huge(std::size_t{2} << 30, "text/html"));
       }},
      {"banner", "PageRedirectLoop", "/guanggao.jsp",
       [](HostileService& s, const Local&) {
         s.Answer("/guanggao.jsp", HostileService::RedirectLoop());
       }},
      {"banner", "PageRedirectToAFile", "/guanggao.jsp",
       [](HostileService& s, const Local& local) {
         s.Answer("/guanggao.jsp", HostileService::RedirectTo("file://" + local.secret));
       }},
      // ---- Banner pictures: local addresses, other hosts, endless bodies ----
      {"banner_picture", "FileDevZero", "/guanggao.jsp",
       [](HostileService& s, const Local&) { OnBanner(s, "<img src=\"file:///dev/zero\">"); }},
      {"banner_picture", "FileFifo", "/guanggao.jsp",
       [](HostileService& s, const Local& local) {
         OnBanner(s, "<img src=\"file://" + local.fifo + "\"><img src=\"" + local.fifo + "\">");
       }},
      {"banner_picture", "BarePathIsAskedOfTheServiceAndEndless", "/dev/zero",
       [](HostileService& s, const Local&) {
         OnBanner(s, "<img src=\"/dev/zero\">");
         s.Answer("/dev/zero", s.Endless("image/png"));
       }},
      {"banner_picture", "HugePicture", "/big.png",
       [](HostileService& s, const Local&) {
         OnBanner(s, "<img src=\"/big.png\">");
         s.Answer("/big.png", s.Huge(std::size_t{1} << 30, "image/png"));
       }},
      {"banner_picture", "PictureRedirectToAFile", "/pic.png",
       [](HostileService& s, const Local& local) {
         OnBanner(s, "<img src=\"/pic.png\">");
         s.Answer("/pic.png", HostileService::RedirectTo("file://" + local.secret));
       }},
      {"banner_picture", "AnotherHost", "/guanggao.jsp",
       [](HostileService& s, const Local& local) {
         OnBanner(s, "<img src=\"" + local.elsewhere->Url("/x.png") + "\"><img src=\"//" +
                         local.elsewhere->host() + "/y.png\">");
       }},
      {"banner_picture", "StylesAndBackgrounds", "/guanggao.jsp",
       [](HostileService& s, const Local& local) {
         OnBanner(s,
                  "<link rel=stylesheet href=\"file:///dev/zero\"><style>@import "
                  "url(file:///dev/zero);</style><table background=\"file://" +
                      local.fifo +
                      "\"><tr><td style=\"background-image:url(file:///dev/zero)\">x</td></tr>"
                      "</table><body background=\"/dev/zero\">");
       }},
      // ---- Texts: markup and odd names in every text field ----
      // The replies are pages whose body text is read: markup written as such is taken by that
      // reading, so the texts that reach the labels are the escaped ones.
      {"text", "NicknamePictureOfDevZero", "/servlet/UserInfoPlayer",
       [](HostileService& s, const Local&) {
         s.Answer("/servlet/UserInfoPlayer",
                  HostileService::UserInfo(Escaped("<img src=\"/dev/zero\">"), "500"));
       }},
      {"text", "NicknameAndPointsPicturesOfAFifo", "/servlet/UserInfoPlayer",
       [](HostileService& s, const Local& local) {
         s.Answer("/servlet/UserInfoPlayer",
                  HostileService::UserInfo(
                      Escaped("<img src=\"" + local.fifo + "\"><b>x</b>") + "<img src=/dev/zero>",
                      Escaped("<img src=\"file://" + local.fifo + "\">9")));
       }},
      {"text", "SongNamesAndTitles", "/servlet/PlayerInfo",
       [](HostileService& s, const Local& local) {
         // Escaped twice: once for the XML, once more so the text itself is markup.
         const std::string bad =
             Escaped(Escaped("<img src=\"" + local.fifo + "\"><img src=/dev/zero>"));
         s.Answer("/servlet/UserPlayList",
                  HostileService::Xml("<root><UserPlayList><list><name>" + bad +
                                      "</name><SongList><song><songtitle>" + bad +
                                      "</songtitle><SongUrl>http://" + s.host() +
                                      "/s.mp3</SongUrl><Singer>" + bad + "</Singer><disc>" + bad +
                                      "</disc><lrctype>none</lrctype><lrc></lrc><length>1:00"
                                      "</length></song><count>1</count></SongList></list>"
                                      "</UserPlayList></root>"));
         s.Answer("/servlet/PlayerInfo",
                  HostileService::Xml("<PlayerInfo><space/><info><showinfo><url>http://" +
                                      s.host() + "/i</url><title>" + bad +
                                      "</title></showinfo></info></PlayerInfo>"));
       }},
      {"text", "LongAndOddNickname", "/servlet/UserInfoPlayer",
       [](HostileService& s, const Local&) {
         const std::string odd = std::string("\xe2\x80\xae\x01\x7f\xff\xfe") + "\t%s%n";
         s.Answer("/servlet/UserInfoPlayer",
                  HostileService::UserInfo(Repeat("星&lt;", 50000) + odd, Repeat("9", 5000)));
       }},
      // ---- The face picture: its address comes with the start-up information ----
      // (Download addresses that are not http(s) are refused where they enter; the paid
      // download's own tests show it for a song and an album.)
      {"face", "FileDevZero", "/servlet/PlayerInfo",
       [](HostileService& s, const Local&) { OnFace(s, "file:///dev/zero"); }},
      {"face", "FileOfTheSecret", "/servlet/PlayerInfo",
       [](HostileService& s, const Local& local) { OnFace(s, "file://" + local.secret); }},
      {"face", "EndlessPicture", "/face.bmp",
       [](HostileService& s, const Local&) {
         OnFace(s, s.Url("/face.bmp"));
         s.Answer("/face.bmp", s.Endless("image/bmp"));
       }},
      {"face", "HugePicture", "/face.bmp",
       [](HostileService& s, const Local&) {
         OnFace(s, s.Url("/face.bmp"));
         s.Answer("/face.bmp", s.Huge(std::size_t{2} << 30, "image/bmp"));
       }},
      {"face", "RedirectLoop", "/face.bmp",
       [](HostileService& s, const Local&) {
         OnFace(s, s.Url("/face.bmp"));
         s.Answer("/face.bmp", HostileService::RedirectLoop());
       }},
      {"face", "RedirectToTheSecret", "/face.bmp",
       [](HostileService& s, const Local& local) {
         OnFace(s, s.Url("/face.bmp"));
         s.Answer("/face.bmp", HostileService::RedirectTo("file://" + local.secret));
       }},
  };
  return cases;
}

long RssKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  }
  return 0;
}

// Whether some process has the FIFO open for reading now.
bool FifoHasAReader(const std::string& fifo) {
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;  // ENXIO: no reader
  ::close(fd);
  return true;
}

std::uintmax_t FolderBytes(const std::string& folder) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && !it->is_symlink(ec))
      total += it->file_size(ec);
  }
  return total;
}

// The regular files under folder that hold the secret's mark.
std::vector<std::string> FilesHoldingTheSecret(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->is_symlink(ec) || it->file_size(ec) > (64u << 20))
      continue;
    const std::string bytes = ReadFileBytes(it->path().string()).value_or("");
    if (bytes.find(kSecretMark) != std::string::npos)
      found.push_back(it->path().string());
  }
  return found;
}

class HostileServiceE2eTest : public test::ProgramTest,
                              public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileServiceE2eTest, TheProgramHoldsAndServesTheNextRequest) {
  const HostileCase& row = GetParam();
  HostileService service;
  HostileService elsewhere;
  test::TempDir outside;
  Local local;
  local.fifo = outside / "pipe";
  local.secret = outside / "secret.png";
  local.elsewhere = &elsewhere;
  ASSERT_EQ(::mkfifo(local.fifo.c_str(), 0600), 0);
  test::WriteFile(local.secret, std::string("\x89PNG\r\n\x1a\n") + kSecretMark);
  row.arrange(service, local);

  const std::string downloads = home / "downloads/";
  test::WriteFile(home / "system.ini",
                  "[Service]\r\nServiceHost=" + service.host() + "\r\nSiteHost=" + service.host() +
                      "\r\nEchoHost=127.0.0.1\r\n[Login]\r\nRememberMe=1\r\nUserName=demo\r\n"
                      "PassWord=" +
                      EncryptPassword("miravon") + "\r\n[DownLoad]\r\nDefaultDownloadDir=" +
                      downloads + "\r\nIsAddTaskShowHint=0\r\n");
  const std::string said = home / "said.txt";
  test::LaunchOptions options;
  options.stderr_path = said;
  ASSERT_NO_FATAL_FAILURE(Launch({}, options));

  // The hostile reply is taken; for a while after it the program must neither open the FIFO nor
  // grow without bound.
  bool fifo_opened = false;
  long peak_kib = 0;
  auto watch = [&] {
    fifo_opened = fifo_opened || FifoHasAReader(local.fifo);
    peak_kib = std::max(peak_kib, RssKiB(pid));
  };
  ASSERT_TRUE(test::WaitFor(
      [&] {
        watch();
        return service.Requests(row.path) > 0;
      },
      60s))
      << row.path << " was never asked for; asked: " << ::testing::PrintToString(service.Log());
  test::WaitFor(
      [&] {
        watch();
        return false;
      },
      4s);

  // The window keeps answering.
  EXPECT_FALSE(test::Get("PlaybackStatus").empty()) << "no answer on the session bus";
  watch();
  EXPECT_FALSE(fifo_opened) << "the program opened " << local.fifo;
  EXPECT_LT(peak_kib, kMaxRssKiB) << "resident memory grew to " << peak_kib << " KiB";

  // The next request is served: a play link still reaches the service.
  test::OpenUri("peloplayer///play/album/5");
  EXPECT_TRUE(test::WaitFor(
      [&] {
        watch();
        return service.Requests("/servlet/AlbumPlayer") > 0;
      },
      30s))
      << ::testing::PrintToString(service.Log());
  EXPECT_FALSE(fifo_opened);
  EXPECT_EQ(elsewhere.Requests("/x.png") + elsewhere.Requests("/y.png"), 0);

  // Nothing was copied from outside, and the data folder stayed small.
  EXPECT_EQ(FilesHoldingTheSecret(home.path()), std::vector<std::string>{});
  EXPECT_LT(FolderBytes(home.path()), kMaxDataGrowth);
  std::vector<std::string> outside_names;
  for (const auto& entry : fs::directory_iterator(outside.path()))
    outside_names.push_back(entry.path().filename().string());
  std::sort(outside_names.begin(), outside_names.end());
  EXPECT_EQ(outside_names, (std::vector<std::string>{"pipe", "secret.png"}));

  EXPECT_EQ(Quit(), 0) << ReadFileBytes(said).value_or("");
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileServiceE2eTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& row_info) {
                           return std::string(row_info.param.group) + "_" + row_info.param.name;
                         });

}  // namespace
}  // namespace miravon
