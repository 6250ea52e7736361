// The service's exchanges, over HTTP against a server running in this process on a free port.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/base/files.h"
#include "crypto.h"
#include "http_util.h"
#include "service.h"
#include "store.h"
#include "support/test_support.h"

namespace miravon::service {
namespace {

// The text a text reply carries: the body's content with the markup removed and entities
// decoded, as the player reads it.
std::string BodyText(const std::string& html) {
  // Returns the text between the first <body> and the last </body>, or the whole input when either
  // tag is missing, so a reply without markup is compared as it is.
  const std::size_t open = html.find("<body>");
  const std::size_t close = html.rfind("</body>");
  if (open == std::string::npos || close == std::string::npos)
    return html;
  // 6 is the length of "<body>".
  std::string text = html.substr(open + 6, close - open - 6);
  // &amp; is decoded last so an escaped entity such as "&amp;lt;" ends as "&lt;" and is not
  // decoded a second time into "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
      text.replace(at, std::string(from).size(), to);
  return text;
}

// Splits on '\n' and drops one trailing '\r' from each line, so "a\r\nb" gives {"a", "b"}. Because
// the loop runs while start <= size, text ending in '\n' adds an empty last line ("a\n" gives
// {"a", ""}) and empty text gives {""}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Each test gets its own temporary folder, store and server on a free port, with seeded songs, an
// album and three users. The store reads time from clock_, so a test moves time forward by adding
// seconds instead of sleeping.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateFolderPath(dir_.path() + "songs/");
    StoreOptions store_options;
    store_options.password_iterations = 1000;  // fast tests; the rounds are not under test here
    // The server's threads read this clock while the test writes it, so clock_ is atomic.
    store_options.clock = [this] { return clock_.load(); };
    store_ = std::make_unique<ServiceStore>(dir_ / "service.db", store_options);
    // Byte i holds i*7 mod 256, so a range taken at a wrong offset gives different bytes and the
    // range checks can compare content.
    song_bytes_ = std::string(5000, '\0');
    for (std::size_t i = 0; i < song_bytes_.size(); ++i)
      song_bytes_[i] = static_cast<char>(i * 7);
    WriteFileAtomically(dir_ / "songs/one.mp3", song_bytes_);
    // The album's price is 30 points, and the '<' and '>' in its name check escaping in the album
    // reply.
    album_ = store_->AddAlbum(Album{0, "星河 <Album>", "林晓月", 30, ""});
    for (int i = 0; i < 3; ++i)
      album_songs_.push_back(store_->AddSong(
          Song{0, "专辑歌 " + std::to_string(i), "林晓月", album_, "", 5, "one.mp3", "", 65}));
    // Priced at 10 points with a lyric; 225 seconds shows as "3:45", and the markup in the title
    // and the '&' in the artist check escaping in pages and lists.
    priced_ = store_->AddSong(
        Song{0, "<script>alert(1)</script>", "A & B", 0, "", 10, "one.mp3", "[00:01.00]你好", 225});
    free_ = store_->AddSong(Song{0, "Free Song", "Demo", 0, "", 0, "one.mp3", "", 30});
    // demo starts with 500 points and poor with 12; most balances the tests check are derived from
    // these.
    demo_ = store_->CreateUser("demo", "miravon", "星空旅人", 500);
    poor_ = store_->CreateUser("poor", "poor", "穷", 12, false, false);
    store_->CreateUser("banned", "banned", "X", 100, true);

    ServiceOptions options;
    options.data_dir = dir_.path();
    options.log = false;
    // Sixteen threads leave room for the eight parallel requests of the concurrent charge test.
    options.threads = 16;
    server_ = std::make_unique<ServiceServer>(*store_, options);
    // Binding to port 0 returns the port the system chose, and every client uses port_.
    port_ = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    // Run blocks, so it gets its own thread; the loop waits up to 30 s for IsRunning so that no
    // test connects before the server is serving.
    thread_ = std::thread([this] { server_->Run(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_->IsRunning() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server_->IsRunning());
  }

  void TearDown() override {
    // Stop comes first so that Run can return and the join below can finish.
    server_->Stop();
    if (thread_.joinable())
      thread_.join();
  }

  httplib::Client Client() { return httplib::Client("127.0.0.1", port_); }

  // A client signed in as the user; the cookies are kept in the returned headers.
  httplib::Headers Login(const std::string& email, const std::string& password) {
    // Fails the current test through EXPECT when the login does not answer "0", and returns empty
    // headers when no reply came at all.
    auto client = Client();
    auto res = client.Get("/servlet/UserLoginPlayer?email=" + EncodeUrlValue(email) +
                          "&password=" + EncodeUrlValue(password));
    EXPECT_TRUE(res);
    if (!res)
      return {};
    EXPECT_EQ(BodyText(res->body), "0");
    std::string cookie;
    // Each Set-Cookie header is cut to name=value and joined with "; ", giving one Cookie header
    // with both session cookies.
    for (std::size_t i = 0; i < res->get_header_value_count("Set-Cookie"); ++i) {
      const std::string set = res->get_header_value("Set-Cookie", i);
      cookie += (cookie.empty() ? "" : "; ") + set.substr(0, set.find(';'));
    }
    return {{"Cookie", cookie}};
  }

  std::string GetText(const std::string& path, const httplib::Headers& headers = {}) {
    auto client = Client();
    auto res = client.Get(path, headers);
    EXPECT_TRUE(res) << path;
    // Gives an empty string when the request failed, after the EXPECT has already marked the test
    // failed.
    return res ? BodyText(res->body) : std::string();
  }

  // The path and query of the first song address in a play list reply.
  std::string StreamPath(const std::string& list_path, const httplib::Headers& headers = {}) {
    auto client = Client();
    auto res = client.Get(list_path, headers);
    EXPECT_TRUE(res) << list_path;
    if (!res)
      return std::string();
    const std::string& body = res->body;
    // Takes the first song address in the list, ending at the next '<', and turns every &amp; back
    // into '&' so it can be requested as is.
    std::size_t at = body.find("/media/song/");
    EXPECT_NE(at, std::string::npos) << body;
    if (at == std::string::npos)
      return std::string();
    std::string path = body.substr(at, body.find('<', at) - at);
    for (std::size_t amp = path.find("&amp;"); amp != std::string::npos; amp = path.find("&amp;"))
      path.replace(amp, 5, "&");
    return path;
  }

  test::TempDir dir_;
  // Seconds: the tests add 24 * 3600 for a day and 60 for a minute.
  std::atomic<std::int64_t> clock_{1'800'000'000};
  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<ServiceServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::string song_bytes_;
  std::int64_t album_ = 0, priced_ = 0, free_ = 0, demo_ = 0, poor_ = 0;
  std::vector<std::int64_t> album_songs_;
};

// Code 0 signs in, 1 is any wrong, missing or unknown value, and 2 is a banned account with its
// right password; the banned account with a wrong password still gets 1.
TEST_F(ServiceTest, LoginCodesAndSessionCookies) {
  store_->CreateUser("张三", "p&s #+密 码", "张三", 0);
  const struct {
    std::string query;
    const char* code;
  } cases[] = {
      {"email=demo&password=miravon", "0"},
      {"email=%20demo%20&password=miravon", "0"},  // the name is trimmed
      {"email=DEMO&password=miravon", "0"},        // names compare without case
      {"email=demo&password=miravoN", "1"},
      {"email=demo&password=miravon%20", "1"},  // the password is exact
      {"email=nobody&password=x", "1"},
      {"email=demo", "1"},
      {"password=miravon", "1"},
      {"email=banned&password=banned", "2"},
      {"email=banned&password=wrong", "1"},
      {"email=" + EncodeUrlValue("张三") + "&password=" + EncodeUrlValue("p&s #+密 码"), "0"},
  };
  for (const auto& c : cases) {
    auto client = Client();
    auto res = client.Get("/servlet/UserLoginPlayer?" + c.query);
    ASSERT_TRUE(res) << c.query;
    EXPECT_EQ(BodyText(res->body), c.code) << c.query;
    const bool ok = std::string(c.code) == "0";
    // Success sets exactly two cookies, the session one first and UHASH second; every failure sets
    // none.
    EXPECT_EQ(res->get_header_value_count("Set-Cookie"), ok ? 2u : 0u) << c.query;
    if (ok) {
      EXPECT_EQ(res->get_header_value("Set-Cookie", 0).rfind("U@Pelorin=", 0), 0u);
      EXPECT_EQ(res->get_header_value("Set-Cookie", 1).rfind("UHASH=", 0), 0u);
    }
  }
}

TEST_F(ServiceTest, UserInformationNeedsBothCookiesAndEndsAtLogOut) {
  EXPECT_EQ(GetText("/servlet/UserInfoPlayer"), "-1");
  const auto session = Login("demo", "miravon");
  const auto lines = Lines(GetText("/servlet/UserInfoPlayer", session));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "星空旅人");
  EXPECT_EQ(lines[3], "500");

  // Login returns one header, the Cookie, whose value holds both name=value pairs.
  std::string cookie = session.begin()->second;
  // Keeps everything up to "UHASH=" and replaces the hash value with "0000", so the session cookie
  // is intact but the pair no longer matches.
  const std::string forged = cookie.substr(0, cookie.find("UHASH=") + 6) + "0000";
  EXPECT_EQ(GetText("/servlet/UserInfoPlayer", {{"Cookie", forged}}), "-1");

  auto client = Client();
  auto res = client.Get("/servlet/UserLogout?page=/", session);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 302);
  EXPECT_EQ(res->get_header_value("Location"), "/");
  EXPECT_EQ(GetText("/servlet/UserInfoPlayer", session), "-1");
  // A page value that names another host is not followed; the redirect goes to "/".
  res = client.Get("/servlet/UserLogout?page=http://evil.example/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Location"), "/");
}

// The first install bonus answers "1" and the 50 points, any later one "0"; 500 + 50 = 550.
TEST_F(ServiceTest, InstallBonusIsGivenOnce) {
  EXPECT_EQ(GetText("/servlet/PlayerPoint?op=install"), "-1");
  const auto session = Login("demo", "miravon");
  EXPECT_EQ(Lines(GetText("/servlet/PlayerPoint?op=install", session)),
            (std::vector<std::string>{"1", "50"}));
  EXPECT_EQ(GetText("/servlet/PlayerPoint?op=install", session), "0");
  EXPECT_EQ(Lines(GetText("/servlet/UserInfoPlayer", session))[3], "550");
  EXPECT_TRUE(store_->LedgerConsistent());
}

TEST_F(ServiceTest, SongPurchaseChargesOnceAndServesTheFile) {
  // -1 means not signed in; with a session, PlayerDownload1 gives the price (10) or -2 for an
  // unknown song.
  EXPECT_EQ(GetText("/servlet/PlayerDownload1?sid=" + std::to_string(priced_)), "-1");
  const auto session = Login("demo", "miravon");
  const std::string sid = std::to_string(priced_);
  EXPECT_EQ(GetText("/servlet/PlayerDownload1?sid=" + sid, session), "10");
  EXPECT_EQ(GetText("/servlet/PlayerDownload1?sid=999", session), "-2");
  // A charge answers three lines: the code, the song title as stored (markup included, since the
  // body text is decoded) and the file's address; 500 - 10 = 490 left.
  auto charged = Lines(GetText("/servlet/PlayerDownload2?sid=" + sid, session));
  ASSERT_EQ(charged.size(), 3u);
  EXPECT_EQ(charged[0], "0");
  EXPECT_EQ(charged[1], "<script>alert(1)</script>");
  EXPECT_EQ(Lines(GetText("/servlet/UserInfoPlayer", session))[3], "490");
  // Paid once: free to download again, and a second charge takes nothing.
  EXPECT_EQ(Lines(GetText("/servlet/PlayerDownload1?sid=" + sid, session))[0], "0");
  EXPECT_EQ(Lines(GetText("/servlet/PlayerDownload2?sid=" + sid, session))[0], "0");
  EXPECT_EQ(Lines(GetText("/servlet/UserInfoPlayer", session))[3], "490");
  EXPECT_EQ(Lines(GetText("/servlet/PlayerDownload1?sid=" + std::to_string(free_), session))[0],
            "0");

  // The address is absolute, with this server's host and port, so the prefix is stripped to get
  // the path for the client.
  const std::string address = charged[2];
  const std::string prefix = "http://127.0.0.1:" + std::to_string(port_);
  ASSERT_EQ(address.rfind(prefix, 0), 0u) << address;
  const std::string path = address.substr(prefix.size());
  auto client = Client();
  auto res = client.Get(path);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, song_bytes_);
  // Replacing the last two characters of the signed address with "00" must be refused with 403.
  res = client.Get(path.substr(0, path.size() - 2) + "00");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
}

// poor has 12 points: a 5-point song is charged and leaves 7, and the 10-point song is then
// refused with -3 while the 7 stays untouched.
TEST_F(ServiceTest, ChargeRefusedBelowThePriceLeavesTheBalance) {
  const auto session = Login("poor", "poor");
  const std::string sid = std::to_string(album_songs_[0]);
  EXPECT_EQ(Lines(GetText("/servlet/PlayerDownload2?sid=" + sid, session))[0], "0");  // 5 of 12
  EXPECT_EQ(Lines(GetText("/servlet/PlayerDownload2?sid=" + std::to_string(priced_), session))[0],
            "-3");
  EXPECT_EQ(Lines(GetText("/servlet/UserInfoPlayer", session))[3], "7");
  EXPECT_TRUE(store_->LedgerConsistent());
}

// Traced against the 5000-byte file: "bytes=-5" is the last five bytes 4995-4999; an end past the
// file is cut, so 4000-9999 gives 1000 bytes; a start at 5000 or an end before the start gives
// 416; more than one range gives the whole file with 200.
TEST_F(ServiceTest, ByteRangesOfSongFiles) {
  const std::string path = StreamPath("/servlet/UserSongPlayer?usid=" + std::to_string(free_));
  const struct {
    const char* range;
    int status;
    std::size_t first, length;
  } cases[] = {
      {"bytes=0-99", 206, 0, 100}, {"bytes=4990-", 206, 4990, 10},
      {"bytes=-5", 206, 4995, 5},  {"bytes=4000-9999", 206, 4000, 1000},
      {"bytes=5000-", 416, 0, 0},  {"bytes=300-200", 416, 0, 0},
      {"bytes=abc", 416, 0, 0},    {"bytes=0-1,3-4", 200, 0, 5000},
  };
  auto client = Client();
  for (const auto& c : cases) {
    auto res = client.Get(path, {{"Range", c.range}});
    ASSERT_TRUE(res) << c.range;
    EXPECT_EQ(res->status, c.status) << c.range;
    if (c.status != 416) {
      EXPECT_EQ(res->body, song_bytes_.substr(c.first, c.length)) << c.range;
    }
    if (c.status == 206) {
      // The Content-Range end is inclusive: first 4990 and length 10 give "bytes 4990-4999/5000".
      EXPECT_EQ(res->get_header_value("Content-Range"), "bytes " + std::to_string(c.first) + "-" +
                                                            std::to_string(c.first + c.length - 1) +
                                                            "/5000")
          << c.range;
    }
  }
  auto head = client.Head(path);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->get_header_value("Content-Length"), "5000");
  // A range is sent only under the file's own tag; under another one, the whole file.
  const std::string tag = head->get_header_value("ETag");
  ASSERT_FALSE(tag.empty());
  // A strong tag begins with '"'; a weak one would begin with W/.
  EXPECT_EQ(tag.front(), '"') << "a strong tag";
  auto same = client.Get(path, {{"Range", "bytes=4990-"}, {"If-Range", tag}});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 206);
  EXPECT_EQ(same->body, song_bytes_.substr(4990));
  // Neither a different tag nor a date matches the file's tag, so the range is dropped and the
  // whole file comes back with 200.
  for (const char* other : {"\"another\"", "Mon, 14 Dec 2026 01:00:00 GMT"}) {
    auto changed = client.Get(path, {{"Range", "bytes=4990-"}, {"If-Range", other}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200) << other;
    EXPECT_EQ(changed->body, song_bytes_) << other;
  }
  // A file of many read pieces: a range across them, and the whole file, come out exact.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>((i * 131) ^ (i >> 9));
  // The song row still points at one.mp3, so writing a bigger file under that name changes what
  // the same address streams.
  WriteFileAtomically(dir_ / "songs/one.mp3", big);
  auto across = client.Get(path, {{"Range", "bytes=65530-1000000"}});
  ASSERT_TRUE(across);
  EXPECT_EQ(across->status, 206);
  // The inclusive range 65530-1000000 holds 1000000 - 65530 + 1 = 934471 bytes.
  EXPECT_TRUE(across->body == big.substr(65530, 1000000 - 65530 + 1));
  auto whole = client.Get(path);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->body == big);
  auto past = client.Get(path, {{"Range", "bytes=" + std::to_string(big.size()) + "-"}});
  ASSERT_TRUE(past);
  EXPECT_EQ(past->status, 416);
  EXPECT_EQ(past->get_header_value("Content-Range"), "bytes */" + std::to_string(big.size()));
}

// An address from a list asked for without a session carries "?a=", one from a signed-in request
// carries "?s=" tied to the session, and any change of song, key or session number is refused with
// 403.
TEST_F(ServiceTest, StreamAddressesAreSignedForWhoAskedForTheList) {
  const std::string song = std::to_string(priced_);
  const std::string anonymous = StreamPath("/servlet/UserSongPlayer?usid=" + song);
  const auto session = Login("demo", "miravon");
  store_->AddToFavourites(demo_, priced_);
  const std::string signed_in = StreamPath("/servlet/UserPlayList", session);
  const std::string from_album_list =
      StreamPath("/servlet/AlbumPlayer?aid=" + std::to_string(album_), session);
  ASSERT_NE(signed_in.find("?s="), std::string::npos) << signed_in;
  ASSERT_NE(anonymous.find("?a="), std::string::npos) << anonymous;
  auto swap_song = [&](const std::string& path) {
    std::string other = path;
    // The first match of the id is the one in "/media/song/<id>.mp3", since no digits come before
    // it in the path.
    other.replace(other.find(song), song.size(), std::to_string(free_));
    return other;
  };
  auto bad_key = [](const std::string& path) {
    std::string other = path;
    // Flipping the last character between '0' and '1' always changes the key.
    other.back() = other.back() == '0' ? '1' : '0';
    return other;
  };
  const struct {
    std::string name;
    std::string path;
    int status;
  } cases[] = {
      {"anonymous list address", anonymous, 200},
      {"signed-in list address", signed_in, 200},
      {"album list address of the session", from_album_list, 200},
      {"bare path", "/media/song/" + song + ".mp3", 403},
      {"key of another song", swap_song(signed_in), 403},
      {"anonymous key of another song", swap_song(anonymous), 403},
      {"altered key", bad_key(signed_in), 403},
      {"altered anonymous key", bad_key(anonymous), 403},
      {"session number of another",
       "/media/song/" + song + ".mp3?s=999&k=" + signed_in.substr(signed_in.find("k=") + 2), 403},
      {"no key", "/media/song/" + song + ".mp3?a=9999999999", 403},
  };
  auto client = Client();
  for (const auto& c : cases) {
    auto res = client.Get(c.path);
    ASSERT_TRUE(res) << c.name;
    EXPECT_EQ(res->status, c.status) << c.name << ": " << c.path;
    if (c.status == 200) {
      EXPECT_EQ(res->body, song_bytes_) << c.name;
    }
  }
  // The anonymous address ends after a day; the session's address ends with the session.
  clock_ += 24 * 3600 + 1;
  auto late = client.Get(anonymous);
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 403);
  auto still = client.Get(signed_in);
  ASSERT_TRUE(still);
  EXPECT_EQ(still->status, 200);
  ASSERT_TRUE(client.Get("/servlet/UserLogout", session));
  auto ended = client.Get(signed_in);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 403);
}

// Eight requests run at once on one account of 12 points, odd threads asking for song a and even
// ones for b. Whatever the order, exactly one song is paid and 12 - 10 = 2 points remain.
TEST_F(ServiceTest, ConcurrentChargesNeverBothPass) {
  // 12 points pay for one of two 10-point songs, never both.
  for (int round = 0; round < 5; ++round) {
    // Each round uses a fresh account and fresh songs, so no payment carries over between rounds.
    const std::int64_t user = store_->CreateUser("racer" + std::to_string(round), "pw", "r", 12);
    const std::int64_t a = store_->AddSong(Song{0, "A", "x", 0, "", 10, "one.mp3", "", 1});
    const std::int64_t b = store_->AddSong(Song{0, "B", "x", 0, "", 10, "one.mp3", "", 1});
    const auto session = Login("racer" + std::to_string(round), "pw");
    std::atomic<int> charged{0}, refused{0};
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        const std::string code = Lines(
            GetText("/servlet/PlayerDownload2?sid=" + std::to_string(t % 2 ? a : b), session))[0];
        (code == "0" ? charged : refused)++;
      });
    }
    for (auto& thread : threads)
      thread.join();
    const auto after = store_->UserById(user);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->points, 2) << round;
    EXPECT_EQ(store_->IsSongPaid(user, a) + store_->IsSongPaid(user, b), 1) << round;
    // Those who asked for the paid song got it free; the others were refused.
    EXPECT_GE(charged.load(), 1);
    // Every request ends as a charge or a refusal; requests for the song already paid count as
    // charged because a paid song costs nothing more.
    EXPECT_EQ(charged + refused, 8);
  }
  EXPECT_TRUE(store_->LedgerConsistent());
}

// op=one only quotes the album price and the user's points, with no songs and no charge. op=two
// charges 30 points and lists the songs (500 - 30 = 470); a second op=two costs 0, and a user
// below the price gets no songs and keeps the balance.
TEST_F(ServiceTest, AlbumPriceThenChargeThenFree) {
  const std::string id = std::to_string(album_);
  EXPECT_NE(GetText("/servlet/AlbumDownload?op=one&album_id=" + id).find("<album>-1</album>"),
            std::string::npos);
  const auto session = Login("demo", "miravon");
  auto client = Client();
  auto one = client.Get("/servlet/AlbumDownload?op=one&album_id=" + id, session);
  ASSERT_TRUE(one);
  EXPECT_NE(one->body.find("<albumPoint>30</albumPoint>"), std::string::npos);
  EXPECT_NE(one->body.find("<userPoint>500</userPoint>"), std::string::npos);
  EXPECT_NE(one->body.find("<name>星河 &lt;Album&gt;</name>"), std::string::npos);
  EXPECT_NE(one->body.find("<songs></songs>"), std::string::npos);
  auto two = client.Get("/servlet/AlbumDownload?op=two&album_id=" + id, session);
  ASSERT_TRUE(two);
  // Counts the occurrences of "<song>"; each search restarts one character after the previous
  // match.
  std::size_t songs = 0;
  for (std::size_t at = two->body.find("<song>"); at != std::string::npos;
       at = two->body.find("<song>", at + 1))
    ++songs;
  EXPECT_EQ(songs, 3u);
  EXPECT_EQ(store_->UserById(demo_)->points, 470);
  // The album's songs are paid with it.
  EXPECT_EQ(
      Lines(GetText("/servlet/PlayerDownload1?sid=" + std::to_string(album_songs_[1]), session))[0],
      "0");
  auto again = client.Get("/servlet/AlbumDownload?op=two&album_id=" + id, session);
  ASSERT_TRUE(again);
  EXPECT_NE(again->body.find("<albumPoint>0</albumPoint>"), std::string::npos);
  EXPECT_EQ(store_->UserById(demo_)->points, 470);

  const auto poor = Login("poor", "poor");
  auto refused = client.Get("/servlet/AlbumDownload?op=two&album_id=" + id, poor);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->body.find("<songs></songs>"), std::string::npos);
  EXPECT_EQ(store_->UserById(poor_)->points, 12);
  EXPECT_TRUE(store_->LedgerConsistent());
}

TEST_F(ServiceTest, PlayListsListsAndLyrics) {
  auto client = Client();
  auto album = client.Get("/servlet/AlbumPlayer?aid=" + std::to_string(album_));
  ASSERT_TRUE(album);
  EXPECT_EQ(album->body.find("<?xml"), 0u);
  EXPECT_NE(album->body.find("<length>1:05</length>"), std::string::npos);
  auto song = client.Get("/servlet/UserSongPlayer?usid=" + std::to_string(priced_) + "&type=1");
  ASSERT_TRUE(song);
  EXPECT_NE(song->body.find("<length>3:45</length>"), std::string::npos);
  // The lyric link sits inside XML, so its '&' appears as &amp;.
  EXPECT_NE(song->body.find("<Lrc>Lrc?t=txt&amp;s=" + std::to_string(priced_) + "</Lrc>"),
            std::string::npos);
  EXPECT_NE(song->body.find("<songtitle>&lt;script&gt;"), std::string::npos);

  // The txt form answers the lyric as bare text; the lrc form is read through BodyText, and a song
  // without a lyric gives 404.
  auto lyric = client.Get("/servlet/Lrc?t=txt&s=" + std::to_string(priced_));
  ASSERT_TRUE(lyric);
  EXPECT_EQ(lyric->body, "[00:01.00]你好");
  EXPECT_EQ(GetText("/servlet/Lrc?t=lrc&s=" + std::to_string(priced_)), "[00:01.00]你好");
  auto none = client.Get("/servlet/Lrc?t=lrc&s=" + std::to_string(free_));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);

  const auto session = Login("demo", "miravon");
  // A POST with a song id answers "=" and puts the song in the session user's favourites list,
  // which the next request shows.
  auto posted = client.Post("/servlet/UserSongPlayer?usid=" + std::to_string(free_) + "&type=1",
                            session, "", "application/x-www-form-urlencoded");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->body, "=");
  auto lists = client.Get("/servlet/UserPlayList", session);
  ASSERT_TRUE(lists);
  EXPECT_NE(lists->body.find("<name>我的收藏</name><SongList><song><songtitle>Free Song"),
            std::string::npos);
  EXPECT_NE(lists->body.find("<count>1</count></SongList>"), std::string::npos);
}

// The reply without a session has the news link only; a session adds the diary link and a face
// picture under this server's address, and a user without a space gets the friend link but no
// diary.
TEST_F(ServiceTest, PlayerInfoLinksFollowTheSession) {
  auto client = Client();
  auto anonymous = client.Get("/servlet/PlayerInfo");
  ASSERT_TRUE(anonymous);
  EXPECT_NE(anonymous->body.find("<entinfo><url>"), std::string::npos);
  EXPECT_NE(anonymous->body.find("<title>娱乐情报</title>"), std::string::npos);
  EXPECT_EQ(anonymous->body.find("<diary>"), std::string::npos);
  EXPECT_EQ(anonymous->body.find("<icon>"), std::string::npos);
  auto signed_in = client.Get("/servlet/PlayerInfo", Login("demo", "miravon"));
  ASSERT_TRUE(signed_in);
  EXPECT_NE(signed_in->body.find("<diary><url>"), std::string::npos);
  EXPECT_NE(signed_in->body.find("<icon><url>http://127.0.0.1:" + std::to_string(port_) +
                                 "/pictures/face-"),
            std::string::npos);
  auto face = client.Get("/pictures/face-" + std::to_string(demo_) + ".bmp");
  ASSERT_TRUE(face);
  // Windows bitmap files start with "BM".
  EXPECT_EQ(face->body.substr(0, 2), "BM");
  // A user without a space gets the friend link only.
  auto poor = client.Get("/servlet/PlayerInfo", Login("poor", "poor"));
  ASSERT_TRUE(poor);
  EXPECT_EQ(poor->body.find("<diary>"), std::string::npos);
  EXPECT_NE(poor->body.find("<friend>"), std::string::npos);
}

TEST_F(ServiceTest, InstallIdentityReports) {
  // op=first creates an install and answers its id; later reports must carry the InstallReportHash
  // of that id, URL-encoded because the hash may hold characters that need escaping in a query.
  const std::string id = GetText("/servlet/PlayerIdServlet?op=first&sid=D03");
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(store_->InstallExists(id));
  const std::string hash = EncodeUrlValue(InstallReportHash(id, "MiravonStandInKey"));
  EXPECT_EQ(GetText("/servlet/PlayerIdServlet?op=second&id=" + id + "&hash=" + hash), "ok");
  EXPECT_EQ(
      GetText("/servlet/PlayerIdServlet?op=runtime&id=" + id + "&hash=" + hash + "&runtime=42"),
      "ok");
  EXPECT_EQ(store_->InstallRunTime(id), 42);
  auto client = Client();
  auto wrong = client.Get("/servlet/PlayerIdServlet?op=second&id=" + id + "&hash=AAAA");
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  EXPECT_NE(wrong->body.find("error"), std::string::npos);
  auto unknown = client.Get("/servlet/PlayerIdServlet?op=second&id=nope&hash=" + hash);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  auto bad_runtime =
      client.Get("/servlet/PlayerIdServlet?op=runtime&id=" + id + "&hash=" + hash + "&runtime=-5");
  ASSERT_TRUE(bad_runtime);
  EXPECT_EQ(bad_runtime->status, 400);
  EXPECT_EQ(store_->InstallRunTime(id), 42);
}

// The device's 300 points show for its MID and 0 for an unknown one. The page for a known device
// has five lines, the fourth being the skin address on this server; an unknown MID gets one line,
// and a wrong key value 403.
TEST_F(ServiceTest, DeviceKeyPagePointsAndCharge) {
  store_->AddDevice(Device{"DEV-1", "Miravon M100", 300, "m100.zip"});
  EXPECT_EQ(GetText("/key.html?key=5140625&op=40MID&MID=DEV-1"), "300");
  EXPECT_EQ(GetText("/key.html?key=5140625&op=40MID&MID=OTHER"), "0");
  const auto lines = Lines(GetText("/key.html?key=5140625&MID=DEV-1"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3], "http://127.0.0.1:" + std::to_string(port_) + "/skins/m100.zip");
  EXPECT_EQ(lines[4], "Miravon M100");
  EXPECT_EQ(Lines(GetText("/key.html?key=5140625&MID=OTHER")).size(), 1u);
  auto client = Client();
  auto wrong_key = client.Get("/key.html?key=1&MID=DEV-1");
  ASSERT_TRUE(wrong_key);
  EXPECT_EQ(wrong_key->status, 403);

  EXPECT_EQ(GetText("/servlet/PlayerPoint?op=query&key=DEV-1"), "300");
  EXPECT_EQ(GetText("/servlet/PlayerPoint?op=add&key=DEV-1"), "-1");  // not signed in
  const auto session = Login("demo", "miravon");
  // Adding the device's points answers "1" and the new balance, 500 + 300 = 800; a second add
  // gives -1 and the device then holds 0.
  EXPECT_EQ(Lines(GetText("/servlet/PlayerPoint?op=add&key=DEV-1", session)),
            (std::vector<std::string>{"1", "800"}));
  EXPECT_EQ(GetText("/servlet/PlayerPoint?op=add&key=DEV-1", session), "-1");
  EXPECT_EQ(GetText("/servlet/PlayerPoint?op=query&key=DEV-1"), "0");
  EXPECT_TRUE(store_->LedgerConsistent());
}

// Each title and artist appears escaped in the chart and search pages, never as raw markup, and
// the play and download links use the peloplayer scheme with the song or album id.
TEST_F(ServiceTest, PagesEscapeEveryValueAndCarryCommandLinks) {
  auto client = Client();
  auto chart = client.Get("/index.jsp");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->body.find("<script>alert"), std::string::npos);
  EXPECT_NE(chart->body.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(chart->body.find("A &amp; B"), std::string::npos);
  EXPECT_NE(chart->body.find("peloplayer///play/song/" + std::to_string(priced_) + "/1"),
            std::string::npos);
  EXPECT_NE(chart->body.find("peloplayer///download/album/" + std::to_string(album_)),
            std::string::npos);

  auto search = client.Get("/servlet/Search?kw=" + EncodeUrlValue("<script>") + "&type=song");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->body.find("<script>"), std::string::npos);
  EXPECT_NE(search->body.find("peloplayer///download/song/" + std::to_string(priced_) + "/1"),
            std::string::npos);
  auto albums = client.Get("/servlet/Search?kw=" + EncodeUrlValue("星河") + "&type=album");
  ASSERT_TRUE(albums);
  EXPECT_NE(albums->body.find("peloplayer///play/album/" + std::to_string(album_)),
            std::string::npos);
  auto lyrics = client.Get("/servlet/Search?kw=" + EncodeUrlValue("你好") + "&type=lyrics");
  ASSERT_TRUE(lyrics);
  EXPECT_NE(lyrics->body.find("peloplayer///play/song/" + std::to_string(priced_)),
            std::string::npos);

  // Each of these static pages must answer 200 with a complete HTML document.
  for (const char* path :
       {"/mv/index.jsp", "/news/photo.jsp?type=2", "/guanggao.jsp", "/promotion/pelo100.jsp",
        "/promotion/album.jsp", "/user/reg.jsp", "/user/forgetpassword.jsp", "/user/pointCard.jsp",
        "/info/entinfo.jsp"}) {
    auto page = client.Get(path);
    ASSERT_TRUE(page) << path;
    EXPECT_EQ(page->status, 200) << path;
    EXPECT_NE(page->body.find("</html>"), std::string::npos) << path;
  }
}

TEST_F(ServiceTest, RegistrationAndPointCardPages) {
  auto client = Client();
  // The markup in the new sign-in name comes back escaped on the page, and the same unescaped name
  // then signs in.
  auto made =
      client.Post("/user/reg.jsp", "email=" + EncodeUrlValue("新人<b>") + "&nickname=n&password=pw",
                  "application/x-www-form-urlencoded");
  ASSERT_TRUE(made);
  EXPECT_NE(made->body.find("新人&lt;b&gt;"), std::string::npos);
  const auto session = Login("新人<b>", "pw");
  auto taken =
      client.Post("/user/reg.jsp", "email=demo&password=x", "application/x-www-form-urlencoded");
  ASSERT_TRUE(taken);
  EXPECT_NE(taken->body.find("已被使用"), std::string::npos);

  store_->AddCard("CARD-1", 100);
  // The card's 100 points are added once; the second use is refused, and the balance shows the one
  // redemption.
  auto redeemed = client.Post("/user/pointCard.jsp", session, "card=CARD-1",
                              "application/x-www-form-urlencoded");
  ASSERT_TRUE(redeemed);
  EXPECT_NE(redeemed->body.find("充值成功"), std::string::npos);
  auto twice = client.Post("/user/pointCard.jsp", session, "card=CARD-1",
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(twice);
  EXPECT_NE(twice->body.find("无效"), std::string::npos);
  EXPECT_EQ(Lines(GetText("/servlet/UserInfoPlayer", session))[3], "100");
}

TEST_F(ServiceTest, PlayerCookieSignsTheBrowserInAndSendsItOn) {
  const auto session = Login("demo", "miravon");
  const std::string cookie = session.begin()->second;
  // "U@Pelorin=" is 10 characters, so the token is the session cookie's value up to the first ';'.
  const std::string token = cookie.substr(10, cookie.find(';') - 10);
  const std::string hash = cookie.substr(cookie.find("UHASH=") + 6);
  auto client = Client();
  const std::string target = "http://127.0.0.1:" + std::to_string(port_) + "/space/diary.jsp?uid=1";
  // Valid cookie values sign the browser in with the two cookies and redirect to the given address
  // on this server.
  auto res = client.Post("/servlet/PlayerCookie",
                         "c=" + token + "&h=" + hash + "&pid=1007&url=" + EncodeUrlValue(target),
                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 302);
  EXPECT_EQ(res->get_header_value("Location"), target);
  EXPECT_EQ(res->get_header_value_count("Set-Cookie"), 2u);

  // Bad values set no cookie, and a javascript: address is replaced by "/".
  res = client.Post("/servlet/PlayerCookie", "c=bad&h=bad&pid=&url=javascript:alert(1)",
                    "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Location"), "/");
  EXPECT_EQ(res->get_header_value_count("Set-Cookie"), 0u);
}

// Every malformed query answers its status with a body starting "error: ": non-numeric or missing
// ids, an invalid percent escape or byte, unknown op values, an unknown song, unknown paths, and
// an encoded "../" under /skins.
TEST_F(ServiceTest, MalformedQueriesGetClearErrorsAndUnknownPaths404) {
  const struct {
    const char* path;
    int status;
  } cases[] = {
      {"/servlet/PlayerDownload1?sid=abc", 400},
      {"/servlet/PlayerDownload1", 400},
      {"/servlet/PlayerDownload2?sid=%", 400},
      {"/servlet/AlbumDownload?op=three&album_id=1", 400},
      {"/servlet/AlbumDownload?op=one&album_id=1e3", 400},
      {"/servlet/UserLoginPlayer?email=%FF&password=x", 400},
      {"/servlet/PlayerPoint?op=steal", 400},
      {"/servlet/PlayerIdServlet", 400},
      {"/key.html?key=5140625", 400},
      {"/servlet/Lrc?s=", 400},
      {"/servlet/UserSongPlayer?usid=99999", 404},
      {"/no/such/page", 404},
      {"/servlet/Nothing", 404},
      {"/skins/..%2Fservice.db", 404},
  };
  auto client = Client();
  for (const auto& c : cases) {
    auto res = client.Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_EQ(res->body.rfind("error: ", 0), 0u) << c.path << ": " << res->body;
  }
  // The service still answers afterwards.
  EXPECT_EQ(GetText("/servlet/UserInfoPlayer"), "-1");
}

}  // namespace
}  // namespace miravon::service

namespace miravon::service {
namespace {

// Both values are URL-encoded, so names or passwords with '&', '+' or spaces reach the server
// whole.
std::string LoginPath(const std::string& email, const std::string& password) {
  return "/servlet/UserLoginPlayer?email=" + EncodeUrlValue(email) +
         "&password=" + EncodeUrlValue(password);
}

// Traced for one account: six failures pass, then it waits 1 s even for the right password and in
// any letter case; after each wait one more failure doubles the wait to 2 s, then 4 s. An address
// gets twenty failures before its own wait of 1 s.
TEST_F(ServiceTest, FailedLoginsWaitLongerPerAccountAndPerAddress) {
  auto client = Client();
  auto attempt = [&](const std::string& email, const std::string& password) {
    auto res = client.Get(LoginPath(email, password));
    EXPECT_TRUE(res);
    // A 429 reply is reduced to its Retry-After value in seconds, any other reply to its body
    // text.
    return res ? std::make_pair(res->status, res->status == 429
                                                 ? res->get_header_value("Retry-After")
                                                 : BodyText(res->body))
               : std::make_pair(0, std::string());
  };
  using Seen = std::pair<int, std::string>;
  // Five failures are free; each further one makes the account wait, twice as long each time.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(attempt("demo", "guess"), (Seen{200, "1"})) << i;
  EXPECT_EQ(attempt("demo", "miravon"), (Seen{429, "1"}));  // even the right password waits
  EXPECT_EQ(attempt("DEMO", "guess"), (Seen{429, "1"}));    // the same account in any case
  // This address has only a few failures so far, below its own limit, so another account still
  // signs in.
  EXPECT_EQ(attempt("poor", "poor"), (Seen{200, "0"}));     // other accounts are not held
  clock_ += 1;
  EXPECT_EQ(attempt("demo", "guess"), (Seen{200, "1"}));
  EXPECT_EQ(attempt("demo", "guess"), (Seen{429, "2"}));
  clock_ += 2;
  EXPECT_EQ(attempt("demo", "guess"), (Seen{200, "1"}));
  EXPECT_EQ(attempt("demo", "miravon"), (Seen{429, "4"}));
  clock_ += 4;
  // A success clears the account's failures.
  EXPECT_EQ(attempt("demo", "miravon"), (Seen{200, "0"}));
  EXPECT_EQ(attempt("demo", "guess"), (Seen{200, "1"}));
  EXPECT_EQ(attempt("demo", "miravon"), (Seen{200, "0"}));

  // One address guessing across many accounts is held too, whatever account it tries next.
  clock_ += 7200;
  // Twenty failures are free for an address (a shared address holds many users).
  for (int i = 0; i < 21; ++i)
    EXPECT_EQ(attempt("nobody" + std::to_string(i), "x"), (Seen{200, "1"})) << i;
  EXPECT_EQ(attempt("poor", "poor"), (Seen{429, "1"}));
  clock_ += 1;
  EXPECT_EQ(attempt("poor", "poor"), (Seen{200, "0"}));
}

// Each use within 29 days keeps the session and restarts its period; 30 days and a minute without
// use ends it, and it stays ended.
TEST_F(ServiceTest, SessionsEndAfterThirtyDaysUnused) {
  const auto session = Login("demo", "miravon");
  const std::int64_t day = 24 * 3600;
  const struct {
    std::int64_t advance;
    const char* first_line;
  } steps[] = {
      {29 * day, "1"},  // used within the period: kept, and the use counts
      {29 * day, "1"},
      {30 * day + 60, "-1"},  // unused for longer: ended
      {0, "-1"},
  };
  for (const auto& step : steps) {
    clock_ += step.advance;
    // The first info line is the user's id for a live session, or -1.
    EXPECT_EQ(Lines(GetText("/servlet/UserInfoPlayer", session))[0],
              step.first_line == std::string("1") ? std::to_string(demo_) : "-1");
  }
}

TEST_F(ServiceTest, OldPasswordHashesAreUpgradedAtTheNextLogin) {
  // The default is 600000 rounds, and the fixture uses 1000.
  EXPECT_EQ(StoreOptions{}.password_iterations, 600000);
  // A record hashed with only 10 rounds, stored as it is.
  const PasswordRecord old{"0011223344556677", HashPassword("secret", "0011223344556677", 10), 10};
  store_->CreateUserWithHash("old", old, "Old", 0);
  auto client = Client();
  auto wrong = client.Get(LoginPath("old", "wrong"));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(BodyText(wrong->body), "1");
  EXPECT_EQ(store_->PasswordOf("old")->iterations, 10);  // a wrong password changes nothing

  auto right = client.Get(LoginPath("old", "secret"));
  ASSERT_TRUE(right);
  EXPECT_EQ(BodyText(right->body), "0");
  const auto upgraded = store_->PasswordOf("old");
  ASSERT_TRUE(upgraded);
  // The right password rehashes the record with the store's 1000 rounds and a new salt, and the
  // new hash still verifies on the next login.
  EXPECT_EQ(upgraded->iterations, 1000);  // the store's rounds
  EXPECT_NE(upgraded->salt, old.salt);
  EXPECT_EQ(upgraded->hash, HashPassword("secret", upgraded->salt, 1000));
  auto again = client.Get(LoginPath("old", "secret"));
  ASSERT_TRUE(again);
  EXPECT_EQ(BodyText(again->body), "0");
}

// Installs and registrations without a session draw on one shared bucket of ten per address. Five
// of each use it up; 60 s later one creation passes and the next install is refused again, and
// after an hour the bucket holds ten, not sixty.
TEST_F(ServiceTest, CreationsWithoutASessionAreLimitedPerAddress) {
  auto client = Client();
  auto new_install = [&] {
    auto res = client.Get("/servlet/PlayerIdServlet?op=first&sid=D03");
    EXPECT_TRUE(res);
    return res ? res->status : 0;
  };
  auto register_account = [&](const std::string& email) {
    auto res = client.Post("/user/reg.jsp", "email=" + email + "&password=pw",
                           "application/x-www-form-urlencoded");
    EXPECT_TRUE(res);
    return res ? res->status : 0;
  };
  // Ten at once, installs and accounts alike; then one a minute.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(new_install(), 200) << i;
    EXPECT_EQ(register_account("new" + std::to_string(i)), 200) << i;
  }
  EXPECT_EQ(new_install(), 429);
  EXPECT_EQ(register_account("late"), 429);
  EXPECT_FALSE(store_->FindUser("late"));
  clock_ += 60;
  EXPECT_EQ(register_account("late"), 200);
  EXPECT_TRUE(store_->FindUser("late"));
  EXPECT_EQ(new_install(), 429);
  clock_ += 3600;  // a long pause refills the bucket only up to its size
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(new_install(), 200) << i;
  EXPECT_EQ(new_install(), 429);
}

// A relative path, or an absolute address with this server's host and port in any scheme letter
// case, is followed; every other form, including a different port, credentials before another host
// or a non-HTTP scheme, gives "/".
TEST_F(ServiceTest, PlayerCookieSendsTheBrowserOnlyToThisService) {
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  const struct {
    std::string url;
    bool kept;
  } cases[] = {
      {"/user/pointCard.jsp", true},
      {own + "/space/diary.jsp?uid=1", true},
      {"HTTPS://127.0.0.1:" + std::to_string(port_) + "/x", true},
      {"//evil.example/", false},
      {"/\\evil.example/", false},
      {"http://evil.example/", false},
      {"http://127.0.0.1:" + std::to_string(port_) + "@evil.example/", false},
      {"http://127.0.0.1/", false},  // another port is another service
      {"https://evil.example/?next=" + own, false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"", false},
  };
  auto client = Client();
  for (const auto& c : cases) {
    auto res = client.Post("/servlet/PlayerCookie", "c=&h=&pid=1&url=" + EncodeUrlValue(c.url),
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << c.url;
    EXPECT_EQ(res->status, 302) << c.url;
    EXPECT_EQ(res->get_header_value("Location"), c.kept ? c.url : "/") << c.url;
  }
}

}  // namespace
}  // namespace miravon::service
