// The paid downloads against scripted pages: the song's price and charge (tags 13 and 14), the
// album's price and songs (tags 11 and 12), the blocking song exchange, the download target
// steps (names, extensions, album folders, the picture, the lyric), every malformed reply shape
// and the refresh timer around each exchange.
#include "core/service/paid_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "fake_browser.h"
#include "support/drain_channel.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// U builds every service address from this host. Pages are scripted under those full strings, so
// they match only while service_host returns the same host.
constexpr char kHost[] = "svc.test:8580";

std::string U(const std::string& path) {
  return std::string("http://") + kHost + path;
}

// These are the exact addresses expected for song 5 and album 7. FakeBrowser looks pages up by the
// whole string, so a different parameter order would leave a page unscripted.
const std::string kPrice5 = U("/servlet/PlayerDownload1?sid=5");
const std::string kCharge5 = U("/servlet/PlayerDownload2?sid=5");
const std::string kLyric5 = U("/servlet/Lrc?t=lrc&s=5");
const std::string kAlbumOne7 = U("/servlet/AlbumDownload?op=one&album_id=7");
const std::string kAlbumTwo7 = U("/servlet/AlbumDownload?op=two&album_id=7");
// The query with "&" checks that the song address is handed to add_task unchanged.
const std::string kSongAddress = "http://files.test/download/song/5.mp3?u=1&k=ab";

// AddedTask holds the five add_task arguments in the order they are passed.
struct AddedTask {
  std::string url, file_save, file_id, lrc_file, file_name;
};

class PaidDownloadTest : public ::testing::Test {
 protected:
  // channel_ is declared after browser_ and clock_, so it is built on them. Its failure log
  // collects into failures_, where the unreadable page cases check it.
  PaidDownloadTest() : channel_(browser_, clock_, 3000) {
    channel_.OnEchoReply(true);
    channel_.SetFailureLog([this](const std::string& text) { failures_.push_back(text); });
    download_folder_ = dir_ / "down/";
    lyrics_folder_ = dir_ / "lrc/";
    PaidDownloadParts parts;
    parts.channel = &channel_;
    // Each part is a lambda that captures this and reads fixture members when it is called, so a
    // test can change logged_in_, show_hint_ or the queued answers between requests.
    parts.logged_in = [this] { return logged_in_; };
    parts.show_login = [this] { ++logins_shown_; };
    parts.set_refresh_enabled = [this](bool on) { refresh_states_.push_back(on); };
    parts.refresh_now = [this] { ++refresh_ticks_; };
    parts.service_host = [] { return std::string(kHost); };
    parts.download_folder = [this] { return download_folder_; };
    parts.lyrics_folder = [this] { return lyrics_folder_; };
    parts.show_add_task_hint = [this] { return show_hint_; };
    // The song dialog records "name|folder". With no queued answer it keeps the proposed name and
    // folder. Otherwise it pops the front answer, where nullopt stands for a cancel.
    parts.add_task_dialog = [this](const std::string& name,
                                   const std::string& folder) -> std::optional<AddTaskChoice> {
      dialog_calls_.push_back(name + "|" + folder);
      if (dialog_answers_.empty())
        return AddTaskChoice{name, folder};
      auto answer = dialog_answers_.front();
      dialog_answers_.erase(dialog_answers_.begin());
      return answer;
    };
    // The album dialog records the album and folder the same way. By default it keeps the proposed
    // folder, and a queued nullopt cancels.
    parts.add_album_dialog = [this](const std::string& album,
                                    const std::string& folder) -> std::optional<std::string> {
      dialog_calls_.push_back("album " + album + "|" + folder);
      if (album_answers_.empty())
        return folder;
      auto answer = album_answers_.front();
      album_answers_.erase(album_answers_.begin());
      return answer;
    };
    parts.save_picture = [this](const std::string& url, const std::string& path) {
      pictures_.push_back(url + " -> " + path);
    };
    parts.add_task = [this](const std::string& url, const std::string& file_save,
                            const std::string& file_id, const std::string& lrc_file,
                            const std::string& file_name) {
      tasks_.push_back({url, file_save, file_id, lrc_file, file_name});
      // add_task reports success for every task it is given.
      return true;
    };
    paid_ = std::make_unique<PaidDownloads>(std::move(parts));
  }

  // Runs the channel until it is idle with nothing queued.
  void Drain() { EXPECT_TRUE(test::DrainChannel(channel_)); }
  // Page scripts the text and the optional XML body that the fake browser returns for an address.
  void Page(const std::string& url, std::string text, std::string xml = {}) {
    browser_.pages[url] = {std::move(text), std::move(xml)};
  }
  // Texts keeps only the message text of each prompt, in the order asked.
  std::vector<std::string> Texts() const { return Texts(prompter_); }
  static std::vector<std::string> Texts(const test::ScriptedPrompter& prompter) {
    std::vector<std::string> texts;
    for (const auto& r : prompter.asked())
      texts.push_back(r.text);
    return texts;
  }
  bool Navigated(const std::string& url) const {
    for (const auto& n : browser_.navigations) {
      if (n == url)
        return true;
    }
    return false;
  }
  // LastRefresh gives the last value passed to set_refresh_enabled, or nullopt if it was never
  // called, which shows whether the refresh timer was left on.
  std::optional<bool> LastRefresh() const {
    if (refresh_states_.empty())
      return std::nullopt;
    return refresh_states_.back();
  }

  test::TempDir dir_;
  test::FakeBrowser browser_;
  test::ManualClock clock_;
  RequestChannel channel_;
  // prompter_ answers kAnswerNo when nothing is queued. Tests that declare their own
  // ScriptedPrompter read the prompts from that one instead.
  test::ScriptedPrompter prompter_{kAnswerNo};
  std::unique_ptr<PaidDownloads> paid_;
  std::string download_folder_, lyrics_folder_;
  bool logged_in_ = true;
  bool show_hint_ = false;
  int logins_shown_ = 0;
  int refresh_ticks_ = 0;
  std::vector<bool> refresh_states_;
  std::vector<std::string> failures_, pictures_, dialog_calls_;
  std::vector<std::optional<AddTaskChoice>> dialog_answers_;
  std::vector<std::optional<std::string>> album_answers_;
  std::vector<AddedTask> tasks_;
};

TEST(DownloadExtensionTest, TakesTheLastDotOfThePathOnly) {
  const struct {
    const char* address;
    const char* extension;
  } cases[] = {
      {"http://h/a/song.mp3", ".mp3"},
      {"http://h/a/song.mp3?u=1&k=2", ".mp3"},
      {"http://h/a/song.wma?x=1.5", ".wma"},  // a "." in the query is no extension
      {"http://h/a.b/song?x=1.5", ""},        // nor one in a folder name
      {"http://h/a/song.tar.gz#part", ".gz"},
      {"http://h/a/song", ""},
      {"", ""},
  };
  // The extension comes from the last dot of the path alone, ignoring any query or fragment, and
  // the dot must sit in the last segment.
  for (const auto& c : cases)
    EXPECT_EQ(DownloadExtension(c.address), c.extension) << c.address;
}

TEST_F(PaidDownloadTest, RequestsNeedALogin) {
  // When logged out, each request shows the login message and calls show_login while queueing
  // nothing, so two requests give two messages and logins_shown_ of 2.
  logged_in_ = false;
  paid_->RequestSongDownload("5");
  paid_->RequestAlbumDownload("7");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"请先登录！", "请先登录！"}));
  EXPECT_EQ(prompter_.asked()[0].caption, "Miravon提示");
  EXPECT_EQ(logins_shown_, 2);
  EXPECT_EQ(channel_.queue().size(), 0u);
}

TEST_F(PaidDownloadTest, FreeSongIsHandedOverWithItsLyricAndExtension) {
  // The price reply is the price, the name and the address on CRLF-separated lines. A price of 0
  // means free, so there is no question and no charge page.
  Page(kPrice5, "0\r\n晚风\r\n" + kSongAddress);
  Page(kLyric5, "[00:01.00]晚风吹");
  paid_->RequestSongDownload("5");
  // pending_song_id is set as soon as the request is made, before the channel runs it.
  EXPECT_EQ(paid_->pending_song_id(), "5");
  Drain();
  EXPECT_TRUE(prompter_.asked().empty());
  ASSERT_EQ(tasks_.size(), 1u);
  EXPECT_EQ(tasks_[0].url, kSongAddress);
  EXPECT_EQ(tasks_[0].file_save, download_folder_ + "晚风.mp3");
  EXPECT_EQ(tasks_[0].file_name, "晚风.mp3");
  EXPECT_TRUE(DirectoryExists(download_folder_));  // made for the engine to write in
  EXPECT_EQ(tasks_[0].file_id, "5");
  ASSERT_FALSE(tasks_[0].lrc_file.empty());
  EXPECT_EQ(tasks_[0].lrc_file.rfind(lyrics_folder_, 0), 0u);
  EXPECT_TRUE(FileExists(tasks_[0].lrc_file));
  // Refresh is switched off when the exchange starts and on again when it ends.
  EXPECT_EQ(refresh_states_, (std::vector<bool>{false, true}));
}

TEST_F(PaidDownloadTest, SongWithoutLyricIsStillHandedOver) {
  Page(kPrice5, "0\r\n晚风\r\n" + kSongAddress);
  Page(kLyric5, "");
  paid_->RequestSongDownload("5");
  Drain();
  ASSERT_EQ(tasks_.size(), 1u);
  EXPECT_EQ(tasks_[0].lrc_file, "");
}

TEST_F(PaidDownloadTest, SongPriceRepliesTakeTheirPaths) {
  const struct {
    const char* name;
    std::string reply;
    bool unreadable;
    std::vector<std::string> messages;
    int logins;
  } cases[] = {
      {"empty", "  \r\n", false, {"从网络上获取信息时出错！"}, 0},
      {"not a number", "abc\r\nx\r\ny", false, {"文件不存在，暂无法下载！"}, 0},
      {"missing", "-2", false, {"文件不存在，暂无法下载！"}, 0},
      {"not logged in", "-1", false, {"请先登录！"}, 1},
      {"negative price", "-7", false, {"从网络上获取信息时出错！"}, 0},
      {"free without an address", "0\r\n晚风", false, {}, 0},
      {"free without anything", "0", false, {}, 0},
      {"unreadable", "0\r\n晚风\r\nhttp://x/a.mp3", true, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompter_.Clear();
    tasks_.clear();
    refresh_states_.clear();
    logins_shown_ = 0;
    // The last field marks the fake page as unreadable, which reaches the channel's failure log
    // rather than the prompter.
    browser_.pages[kPrice5] = {c.reply, "", true, c.unreadable};
    paid_->RequestSongDownload("5");
    Drain();
    EXPECT_EQ(Texts(), c.messages);
    EXPECT_TRUE(tasks_.empty());
    // Only the -1 reply calls show_login. A price of -2 or an unreadable number gives the
    // missing-file message, and any other negative price gives the network error.
    EXPECT_EQ(logins_shown_, c.logins);
    EXPECT_EQ(LastRefresh(), true);  // Timer5 is on again whatever the outcome
    EXPECT_FALSE(Navigated(kCharge5));
  }
  EXPECT_EQ(failures_.size(), 1u);  // the unreadable page reached the log
}

TEST_F(PaidDownloadTest, PricedSongAsksAndChargesOnlyWhenAgreed) {
  Page(kPrice5, "30");
  Page(kCharge5, "0\r\n晚风\r\n" + kSongAddress);
  // A price of 30 asks a Yes/No question quoting the price. No stops before the charge page, and
  // Yes loads it and hands over the song from its reply.
  prompter_.QueueAnswer(kAnswerNo);
  paid_->RequestSongDownload("5");
  Drain();
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "下载该歌曲需要扣去您30星点，您确认要下载吗？");
  EXPECT_EQ(prompter_.asked()[0].buttons, PromptButtons::kYesNo);
  EXPECT_FALSE(Navigated(kCharge5));
  EXPECT_TRUE(tasks_.empty());

  prompter_.QueueAnswer(kAnswerYes);
  paid_->RequestSongDownload("5");
  Drain();
  EXPECT_TRUE(Navigated(kCharge5));
  ASSERT_EQ(tasks_.size(), 1u);
  EXPECT_EQ(tasks_[0].file_save, download_folder_ + "晚风.mp3");
  // refresh_now runs once, after the charge succeeds. A free song does not call it.
  EXPECT_EQ(refresh_ticks_, 1);
  EXPECT_EQ(LastRefresh(), true);
}

// The id of a link is already encoded: it reaches both exchanges as it appears.
TEST_F(PaidDownloadTest, LinkIdsReachTheServiceAsTheyAppear) {
  // Ids arrive already encoded, so "%2F" and "%20" must reach the addresses unchanged rather than
  // be encoded again.
  const std::string price = U("/servlet/PlayerDownload1?sid=a%2Fb");
  Page(price, "30");
  Page(U("/servlet/PlayerDownload2?sid=a%2Fb"), "-1");
  Page(U("/servlet/AlbumDownload?op=one&album_id=x%20y"), "", "<album>-1</album>");
  prompter_.QueueAnswer(kAnswerYes);
  paid_->RequestSongDownload("a%2Fb");
  Drain();
  EXPECT_TRUE(Navigated(price));
  EXPECT_TRUE(Navigated(U("/servlet/PlayerDownload2?sid=a%2Fb")));
  paid_->RequestAlbumDownload("x%20y");
  Drain();
  EXPECT_TRUE(Navigated(U("/servlet/AlbumDownload?op=one&album_id=x%20y")));
}

TEST_F(PaidDownloadTest, SongChargeRepliesTakeTheirPaths) {
  const struct {
    const char* name;
    std::string reply;
    bool unreadable;
    std::vector<std::string> messages;
  } cases[] = {
      {"short", "-3", false, {"点数不足！"}},
      {"other", "5\r\n晚风\r\nhttp://x/a.mp3", false, {}},
      {"empty", "", false, {}},
      {"unreadable", "0\r\n晚风\r\nhttp://x/a.mp3", true, {}},
  };
  Page(kPrice5, "30");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedPrompter prompter(kAnswerYes);
    refresh_states_.clear();
    browser_.pages[kCharge5] = {c.reply, "", true, c.unreadable};
    paid_->RequestSongDownload("5");
    Drain();
    std::vector<std::string> texts = Texts(prompter);
    ASSERT_FALSE(texts.empty());
    texts.erase(texts.begin());  // the charge question
    EXPECT_EQ(texts, c.messages);
    EXPECT_EQ(LastRefresh(), true);
  }
  EXPECT_TRUE(tasks_.empty());
  EXPECT_EQ(refresh_ticks_, 0);
}

TEST_F(PaidDownloadTest, NamesFromTheServiceStayInsideTheDownloadFolder) {
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"../../etc/evil", ".._.._etc_evil.mp3"},
      {"a\tb", "a_b.mp3"},
      {"", "5.mp3"},  // ".mp3" alone would be a hidden name: the song id stands in
      {"..", "...mp3"},
  };
  // Each "/" or tab in the service's name becomes "_", so no name can leave the download folder.
  // An empty name uses the song id, and ".." plus ".mp3" gives "...mp3", a plain file name.
  for (const auto& c : cases) {
    tasks_.clear();
    Page(kPrice5, "0\r\n" + c.name + "\r\n" + kSongAddress);
    paid_->RequestSongDownload("5");
    Drain();
    ASSERT_EQ(tasks_.size(), 1u) << c.name;
    EXPECT_EQ(tasks_[0].file_save, download_folder_ + c.file) << c.name;
  }
}

TEST_F(PaidDownloadTest, AddTaskDialogMayRenameOrCancel) {
  show_hint_ = true;
  Page(kPrice5, "0\r\n晚风\r\n" + kSongAddress);
  // The first answer renames the file and moves it to dir_/other, and ".mp3" is still appended.
  // The second answer cancels.
  dialog_answers_.push_back(AddTaskChoice{"改名", dir_ / "other"});
  dialog_answers_.push_back(std::nullopt);
  paid_->RequestSongDownload("5");
  Drain();
  paid_->RequestSongDownload("5");
  Drain();
  ASSERT_EQ(dialog_calls_.size(), 2u);
  EXPECT_EQ(dialog_calls_[0], "晚风.mp3|" + download_folder_);
  ASSERT_EQ(tasks_.size(), 1u);                             // the cancelled one was dropped
  EXPECT_EQ(tasks_[0].file_save, dir_ / "other/改名.mp3");  // the extension was appended
  EXPECT_EQ(LastRefresh(), true);
}

// AlbumXml builds the op=one reply. albumPoint is the price, userPoint is the user's balance, and
// the id defaults to 7.
std::string AlbumXml(const std::string& album_points, const std::string& user_points,
                     const std::string& id = "7") {
  return "<album><id>" + id +
         "</id><name>星河</name><star>林晓月</star>"
         "<image>http://h/pictures/album-7.bmp</image><albumPoint>" +
         album_points + "</albumPoint><userPoint>" + user_points +
         "</userPoint><download>false</download><songs/></album>";
}

TEST_F(PaidDownloadTest, AlbumPriceRepliesTakeTheirPaths) {
  const struct {
    const char* name;
    std::string xml;
    int answer;
    std::vector<std::string> messages;
    bool queued;
    int logins;
  } cases[] = {
      {"empty", "", kAnswerOk, {"获取信息时专辑出错，请重试！"}, false, 0},
      {"not logged in", "<album>-1</album>", kAnswerOk, {"请先登录！"}, false, 1},
      {"no album", "<error>no such album</error>", kAnswerOk, {}, false, 0},
      {"not XML", "<album><id>7</id>", kAnswerOk, {}, false, 0},
      {"too dear",
       AlbumXml("30", "10"),
       kAnswerOk,
       {"下载该专辑需要星点：30，你的星点不足，不能下载！"},
       false,
       0},
      {"declined",
       AlbumXml("30", "100"),
       kAnswerCancel,
       {"下载该专辑需要扣除星点：30，是否要下载？"},
       false,
       0},
      {"agreed",
       AlbumXml("30", "100"),
       kAnswerOk,
       {"下载该专辑需要扣除星点：30，是否要下载？"},
       true,
       0},
      {"free", AlbumXml("0", "0"), kAnswerOk, {}, true, 0},
      {"points absent", "<album><id>7</id><name>星河</name></album>", kAnswerOk, {}, true, 0},
      {"price unreadable", AlbumXml("abc", "100"), kAnswerOk, {}, false, 0},
      {"negative price", AlbumXml("-5", "100"), kAnswerOk, {}, false, 0},
      {"no id", AlbumXml("0", "0", ""), kAnswerOk, {}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedPrompter prompter(c.answer);
    browser_.navigations.clear();
    refresh_states_.clear();
    logins_shown_ = 0;
    Page(kAlbumOne7, "", c.xml);
    paid_->RequestAlbumDownload("7");
    // One pump and one wait tick run just the op=one exchange and leave its follow-up in the
    // queue, whose size is checked and then cleared for the next case.
    channel_.PumpTick();
    channel_.WaitTick();
    EXPECT_EQ(Texts(prompter), c.messages);
    EXPECT_EQ(channel_.queue().size(), c.queued ? 1u : 0u);
    EXPECT_EQ(logins_shown_, c.logins);
    EXPECT_EQ(LastRefresh(), false);  // tag 12 turns Timer5 on again
    channel_.queue().Clear();
  }
}

// AlbumSongsXml builds the op=two reply. Each song URL uses "&amp;", which must come out as "&" in
// the task address.
std::string AlbumSongsXml(const std::string& star, const std::string& name,
                          const std::string& songs) {
  return "<album><id>7</id><name>" + name + "</name><star>" + star +
         "</star><image>http://h/pictures/album-7.bmp?x=1</image><albumPoint>30</albumPoint>"
         "<userPoint>70</userPoint><download>true</download><songs>" +
         songs + "</songs></album>";
}

std::string SongXml(int id, const std::string& name) {
  return "<song><id>" + std::to_string(id) + "</id><name>" + name +
         "</name><url>http://h/download/song/" + std::to_string(id) +
         ".mp3?u=1&amp;k=z</url><lrc></lrc></song>";
}

TEST_F(PaidDownloadTest, AlbumOfThreeSongsGoesToItsFolderWithItsPicture) {
  Page(kAlbumOne7, "", AlbumXml("0", "0"));
  Page(kAlbumTwo7, "",
       AlbumSongsXml("林晓月", "星河", SongXml(1, "一") + SongXml(2, "二") + SongXml(3, "三")));
  paid_->RequestAlbumDownload("7");
  Drain();
  // The album folder is the star and the album name joined by "-" under the download folder, and
  // it is created before the tasks are handed over.
  const std::string folder = download_folder_ + "林晓月-星河/";
  EXPECT_TRUE(DirectoryExists(folder));
  ASSERT_EQ(tasks_.size(), 3u);
  const char* names[] = {"一", "二", "三"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tasks_[i].file_save, folder + names[i] + ".mp3");
    EXPECT_EQ(tasks_[i].file_id, std::to_string(i + 1));
    EXPECT_EQ(tasks_[i].url, "http://h/download/song/" + std::to_string(i + 1) + ".mp3?u=1&k=z");
  }
  // The picture is saved as the album name plus ".bmp" even though its address ends in a query.
  EXPECT_EQ(pictures_, (std::vector<std::string>{"http://h/pictures/album-7.bmp?x=1 -> " + folder +
                                                 "星河.bmp"}));
  // refresh_now runs once for the whole album, not once per song.
  EXPECT_EQ(refresh_ticks_, 1);
  EXPECT_EQ(LastRefresh(), true);

  // A picture already there is not fetched again.
  test::WriteFile(folder + "星河.bmp", "BM");
  pictures_.clear();
  paid_->RequestAlbumDownload("7");
  Drain();
  EXPECT_TRUE(pictures_.empty());
}

TEST_F(PaidDownloadTest, AlbumSongRepliesTakeTheirPaths) {
  const struct {
    const char* name;
    std::string xml;
    std::vector<std::string> messages;
    std::size_t tasks;
    std::string folder;
  } cases[] = {
      {"no songs",
       AlbumSongsXml("a", "b", ""),
       {"非常抱歉，该专辑中目前没有歌曲可供下载！"},
       0,
       ""},
      {"songs missing", "<album><id>7</id><name>b</name></album>", {}, 0, ""},
      {"not logged in", "<album>-1</album>", {}, 0, ""},
      {"not XML", "<album><songs>", {}, 0, ""},
      {"no album", "<error/>", {}, 0, ""},
      {"song without address",
       AlbumSongsXml("a", "b", "<song><id>1</id><name>x</name></song>"),
       {},
       0,
       ""},
      {"hostile names",
       AlbumSongsXml("../..", "x/y", SongXml(1, "../z")),
       {},
       1,
       ".._..-x_y/.._z.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prompter_.Clear();
    tasks_.clear();
    refresh_states_.clear();
    Page(kAlbumOne7, "", AlbumXml("0", "0"));
    Page(kAlbumTwo7, "", c.xml);
    paid_->RequestAlbumDownload("7");
    Drain();
    EXPECT_EQ(Texts(), c.messages);
    ASSERT_EQ(tasks_.size(), c.tasks);
    if (c.tasks) {
      EXPECT_EQ(tasks_[0].file_save, download_folder_ + c.folder);
    }
    EXPECT_EQ(LastRefresh(), true);
  }
}

TEST_F(PaidDownloadTest, AddressesThatAreNotHttpAreNeverHandedOver) {
  const std::string local = dir_ / "secret.txt";
  test::WriteFile(local, "secret");
  const std::string addresses[] = {"file://" + local, "FILE://" + local, local, "ftp://h/song.mp3"};
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    tasks_.clear();
    pictures_.clear();
    // The single song path.
    Page(kPrice5, "0\r\n晚风\r\n" + address);
    paid_->RequestSongDownload("5");
    Drain();
    EXPECT_TRUE(tasks_.empty());
    EXPECT_EQ(LastRefresh(), true) << "the channel is idle again";
    // The album path: the song with such an address and such a picture are left out, the
    // others go on.
    Page(kAlbumOne7, "", AlbumXml("0", "0"));
    Page(kAlbumTwo7, "",
         "<album><id>7</id><name>星河</name><star>林晓月</star><image>" + address +
             "</image><songs>" + SongXml(1, "一") + "<song><id>2</id><name>二</name><url>" +
             address + "</url></song>" + SongXml(3, "三") + "</songs></album>");
    paid_->RequestAlbumDownload("7");
    Drain();
    ASSERT_EQ(tasks_.size(), 2u);
    EXPECT_EQ(tasks_[0].file_id, "1");
    EXPECT_EQ(tasks_[1].file_id, "3");
    EXPECT_TRUE(pictures_.empty());
  }
}

TEST_F(PaidDownloadTest, AnAlbumAsksOnceWithItsFolder) {
  const std::string album_folder = download_folder_ + "林晓月-星河/";
  const std::string other = dir_ / "other";
  const struct {
    const char* name;
    bool hint;
    std::optional<std::string> answer;
    bool asked;
    // An answer folder without a trailing "/" gets one added, so "other" becomes "other/".
    std::string folder;  // where the songs and the picture go; empty: nothing handed over
  } cases[] = {
      {"the album folder kept", true, album_folder, true, album_folder},
      {"another folder chosen", true, other, true, other + "/"},
      {"cancelled", true, std::nullopt, true, ""},
      {"not asked", false, std::nullopt, false, album_folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialog_calls_.clear();
    tasks_.clear();
    pictures_.clear();
    // Both folders are removed before each case, so the DirectoryExists check sees only what this
    // case made.
    std::filesystem::remove_all(download_folder_);
    std::filesystem::remove_all(other);
    show_hint_ = c.hint;
    album_answers_ = {c.answer};
    Page(kAlbumOne7, "", AlbumXml("0", "0"));
    Page(kAlbumTwo7, "",
         AlbumSongsXml("林晓月", "星河", SongXml(1, "一") + SongXml(2, "二") + SongXml(3, "三")));
    paid_->RequestAlbumDownload("7");
    Drain();
    // One question for the purchase, never one per song, showing the album's folder.
    if (c.asked) {
      EXPECT_EQ(dialog_calls_, std::vector<std::string>{"album 林晓月-星河|" + album_folder});
    } else {
      EXPECT_TRUE(dialog_calls_.empty());
    }
    if (c.folder.empty()) {
      EXPECT_TRUE(tasks_.empty());
      EXPECT_TRUE(pictures_.empty());
      EXPECT_FALSE(DirectoryExists(album_folder)) << "no folder is made for a cancelled album";
    } else {
      ASSERT_EQ(tasks_.size(), 3u);
      for (const AddedTask& task : tasks_)
        EXPECT_EQ(task.file_save.substr(0, c.folder.size()), c.folder) << task.file_save;
      EXPECT_EQ(tasks_[2].file_save, c.folder + "三.mp3");
      EXPECT_EQ(pictures_, std::vector<std::string>{"http://h/pictures/album-7.bmp?x=1 -> " +
                                                    c.folder + "星河.bmp"});
    }
    EXPECT_EQ(LastRefresh(), true);
  }
}

// FetchSongUrl runs the price and charge pages to the end before returning. It gives the address
// on success, "" when the exchange ends without an http(s) address, and nullopt when it fails or
// is declined. Refresh goes off and back on exactly once in every case.
TEST_F(PaidDownloadTest, FetchSongUrlRunsTheExchangeBlocking) {
  const struct {
    const char* name;
    std::string price;
    std::string charge;
    int answer;
    std::optional<std::string> result;
    std::vector<std::string> messages;
    int refresh_ticks;
  } cases[] = {
      {"free", "0\r\n晚风\r\nhttp://x/new.mp3", "", kAnswerNo, "http://x/new.mp3", {}, 0},
      {"free without address", "0\r\n晚风", "", kAnswerNo, "", {}, 0},
      // An address that is not http(s) is no address: the queue reports the error.
      {"free, a local file", "0\r\n晚风\r\nfile:///etc/passwd", "", kAnswerNo, "", {}, 0},
      {"charged, another scheme",
       "30",
       "0\r\n晚风\r\nftp://x/paid.mp3",
       kAnswerYes,
       "",
       {"下载该歌曲需要扣去您30星点，您确认要下载吗？"},
       1},
      {"empty", "", "", kAnswerNo, std::nullopt, {"从网络上获取信息时出错！"}, 0},
      {"missing", "-2", "", kAnswerNo, std::nullopt, {"文件不存在，暂无法下载！"}, 0},
      {"not logged in", "-1", "", kAnswerNo, std::nullopt, {"请先登录！"}, 0},
      {"declined",
       "30",
       "0\r\n晚风\r\nhttp://x/paid.mp3",
       kAnswerNo,
       std::nullopt,
       {"下载该歌曲需要扣去您30星点，您确认要下载吗？"},
       0},
      {"charged",
       "30",
       "0\r\n晚风\r\nhttp://x/paid.mp3",
       kAnswerYes,
       "http://x/paid.mp3",
       {"下载该歌曲需要扣去您30星点，您确认要下载吗？"},
       1},
      {"short",
       "30",
       "-3",
       kAnswerYes,
       std::nullopt,
       {"下载该歌曲需要扣去您30星点，您确认要下载吗？", "点数不足！"},
       0},
      {"charge refused",
       "30",
       "9",
       kAnswerYes,
       std::nullopt,
       {"下载该歌曲需要扣去您30星点，您确认要下载吗？"},
       0},
      {"charge empty",
       "30",
       "",
       kAnswerYes,
       std::nullopt,
       {"下载该歌曲需要扣去您30星点，您确认要下载吗？"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedPrompter prompter(c.answer);
    refresh_ticks_ = 0;
    refresh_states_.clear();
    browser_.navigations.clear();
    Page(kPrice5, c.price);
    Page(kCharge5, c.charge);
    EXPECT_EQ(paid_->FetchSongUrl(5), c.result);
    EXPECT_EQ(Texts(prompter), c.messages);
    EXPECT_EQ(refresh_ticks_, c.refresh_ticks);
    EXPECT_EQ(refresh_states_, (std::vector<bool>{false, true}));
    // The charge page is loaded only when the price is 30 and the user answers Yes.
    EXPECT_EQ(Navigated(kCharge5), c.answer == kAnswerYes && c.price == "30");
  }
}

TEST_F(PaidDownloadTest, FetchSongUrlWaitsWhileTheChannelIsBusyOrLoggedOut) {
  // A queued page still loading: no fetch, no message; the queue asks again later.
  channel_.queue().Enqueue(U("/servlet/Slow"), 99);
  channel_.PumpTick();
  ASSERT_FALSE(channel_.idle());
  EXPECT_EQ(paid_->FetchSongUrl(5), std::nullopt);
  EXPECT_TRUE(prompter_.asked().empty());
  EXPECT_FALSE(Navigated(kPrice5));

  logged_in_ = false;
  // Logged out, it shows the login message and calls show_login once.
  EXPECT_EQ(paid_->FetchSongUrl(5), std::nullopt);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"请先登录！"}));
  EXPECT_EQ(logins_shown_, 1);
}

TEST_F(PaidDownloadTest, HandlersLeaveTheChannelWithTheObject) {
  // After PaidDownloads is destroyed, a price reply still arriving through the channel creates no
  // task, so its handlers must no longer be registered.
  paid_.reset();
  Page(kPrice5, "0\r\n晚风\r\n" + kSongAddress);
  channel_.queue().Enqueue(kPrice5, kTagSongPrice);
  Drain();
  EXPECT_TRUE(tasks_.empty());
}

}  // namespace
}  // namespace miravon
