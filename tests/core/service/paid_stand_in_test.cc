// The paid downloads against the stand-in service's real replies: a song bought with points
// (one charge, a second download free), an album bought (one charge, every song handed over in
// its folder, again free the second time), a purchase the balance cannot pay for, and the
// blocking address fetch for a bought song. The addresses handed over really fetch the song.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/base/files.h"
#include "core/service/paid_download.h"
#include "core/service/request_channel.h"
#include "core/service/url_encode.h"
#include "demo_seed.h"
#include "service.h"
#include "store.h"
#include "support/drain_channel.h"
#include "support/stand_in_browser.h"
#include "support/stand_in_server.h"
#include "support/test_support.h"

namespace miravon {
namespace {

constexpr char kSongBytes[] = "ID3\x03\x00 a song's bytes";

class PaidStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every song below names one.mp3, so this one file backs each download, and Fetch results are
    // compared with kSongBytes.
    CreateFolderPath(dir_ / "songs");
    test::WriteFile(dir_ / "songs/one.mp3", kSongBytes);
    store_ = std::make_unique<service::ServiceStore>(dir_ / "service.db");
    album_ = store_->AddAlbum(service::Album{0, "星河", "林晓月", 40, ""});
    for (const char* title : {"晚风", "潮汐", "灯塔"})
      album_songs_.push_back(store_->AddSong(
          service::Song{0, title, "林晓月", album_, "星河", 0, "one.mp3", "[00:01.00]词", 200}));
    // Album id 0 with an empty album name keeps this song outside any album; its price of 30 is
    // what the first test's prompt and the drop from 100 to 70 rest on.
    priced_song_ =
        store_->AddSong(service::Song{0, "夜航", "林晓月", 0, "", 30, "one.mp3", "", 180});
    // The starting 100 points give the expected balances: 100 - 30 = 70 for the song, 100 - 40 =
    // 60 for the album, 100 - 90 = 10 before the refused purchase.
    user_ = store_->CreateUser("王五", "secret", "王五", 100);
    server_ = std::make_unique<test::StandInServer>(*store_, dir_.path());
    // An assertion failure here ends SetUp, so no test body runs against a server that never
    // started.
    ASSERT_TRUE(server_->running()) << "the stand-in service did not start";
    port_ = server_->port();
    host_ = server_->host();

    browser_ = std::make_unique<test::HttpBrowser>(port_);
    channel_ = std::make_unique<RequestChannel>(*browser_, clock_, 3000);
    channel_->OnEchoReply(true);
    // Signed in: the browser keeps the session cookies of this login.
    browser_->Navigate(ServiceUrl(
        host_, "/servlet/UserLoginPlayer?email=" + UrlEncode("王五") + "&password=secret"));
    PaidDownloadParts parts;
    parts.channel = channel_.get();
    // Login is always reported true and refresh toggling is ignored; refresh_now only counts
    // calls, so a test can check that a purchase triggers exactly one refresh.
    parts.logged_in = [] { return true; };
    parts.set_refresh_enabled = [](bool) {};
    parts.refresh_now = [this] { ++refresh_ticks_; };
    parts.service_host = [this] { return host_; };
    parts.download_folder = [this] { return dir_ / "down/"; };
    parts.lyrics_folder = [this] { return dir_ / "lrc/"; };
    parts.show_add_task_hint = [this] { return show_hint_; };
    // Both dialogs log a "song …" or "album …" entry and accept the suggested name and folder
    // unchanged, so the paths in tasks_ are the ones PaidDownloads proposed.
    parts.add_task_dialog = [this](const std::string& name,
                                   const std::string& folder) -> std::optional<AddTaskChoice> {
      questions_.push_back("song " + name + "|" + folder);
      return AddTaskChoice{name, folder};
    };
    parts.add_album_dialog = [this](const std::string& album,
                                    const std::string& folder) -> std::optional<std::string> {
      questions_.push_back("album " + album + "|" + folder);
      return folder;
    };
    parts.save_picture = [this](const std::string& url, const std::string& path) {
      pictures_.push_back(path);
      (void)url;
    };
    // Each task is recorded and reported as added; the fifth argument is ignored.
    parts.add_task = [this](const std::string& url, const std::string& file_save,
                            const std::string& file_id, const std::string& lrc_file,
                            const std::string&) {
      tasks_.push_back({url, file_save, file_id, lrc_file});
      return true;
    };
    paid_ = std::make_unique<PaidDownloads>(std::move(parts));
  }
  void TearDown() override {
    // paid_ is released before the server; the other members are then destroyed in reverse
    // declaration order.
    paid_.reset();
    server_.reset();
  }

  void Drain() { EXPECT_TRUE(test::DrainChannel(*channel_)); }
  // Reads the balance straight from the store, not through the service, so charges are checked
  // where they are recorded.
  std::int64_t Balance() { return store_->UserById(user_)->points; }
  // The bytes behind a download address the service handed out.
  std::string Fetch(const std::string& url) {
    const std::string prefix = "http://" + host_;
    EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
    httplib::Client client("127.0.0.1", port_);
    client.set_url_encode(false);
    auto res = client.Get(url.substr(prefix.size()));
    return res && res->status == 200 ? res->body : std::string();
  }

  struct Task {
    std::string url, file_save, file_id, lrc_file;
  };

  test::TempDir dir_;
  std::unique_ptr<service::ServiceStore> store_;
  std::unique_ptr<test::StandInServer> server_;
  int port_ = 0;
  std::string host_;
  std::int64_t album_ = 0, priced_song_ = 0, user_ = 0;
  std::vector<std::int64_t> album_songs_;
  SystemSteadyClock clock_;
  std::unique_ptr<test::HttpBrowser> browser_;
  std::unique_ptr<RequestChannel> channel_;
  std::unique_ptr<PaidDownloads> paid_;
  int refresh_ticks_ = 0;
  bool show_hint_ = false;
  std::vector<std::string> questions_;  // the add-task dialog's, in order
  std::vector<std::string> pictures_;
  std::vector<Task> tasks_;
};

TEST_F(PaidStandInTest, SongBoughtWithPointsIsChargedOnce) {
  test::ScriptedPrompter prompter(kAnswerYes);
  paid_->RequestSongDownload(std::to_string(priced_song_));
  Drain();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "下载该歌曲需要扣去您30星点，您确认要下载吗？");
  ASSERT_EQ(tasks_.size(), 1u);
  // The file is saved under the download folder, named after the song's title.
  EXPECT_EQ(tasks_[0].file_save, dir_ / "down/夜航.mp3");
  EXPECT_EQ(tasks_[0].file_id, std::to_string(priced_song_));
  EXPECT_EQ(Fetch(tasks_[0].url), kSongBytes);
  // One prompt and a charge of 30 lower the balance from 100 to 70.
  EXPECT_EQ(Balance(), 70);
  EXPECT_EQ(refresh_ticks_, 1);

  // Bought once: the second download asks nothing and charges nothing.
  prompter.Clear();
  paid_->RequestSongDownload(std::to_string(priced_song_));
  Drain();
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(tasks_.size(), 2u);
  EXPECT_EQ(Balance(), 70);
  // The repeat request adds a task but must not add a second charge to the ledger.
  EXPECT_TRUE(store_->LedgerConsistent());
}

TEST_F(PaidStandInTest, DecliningTheChargeCostsNothing) {
  test::ScriptedPrompter prompter(kAnswerNo);
  paid_->RequestSongDownload(std::to_string(priced_song_));
  Drain();
  EXPECT_EQ(prompter.asked().size(), 1u);
  EXPECT_TRUE(tasks_.empty());
  // Declining leaves the balance at its starting 100 and records no task.
  EXPECT_EQ(Balance(), 100);
}

TEST_F(PaidStandInTest, AlbumBoughtOnceGivesEverySongInItsFolder) {
  test::ScriptedPrompter prompter(kAnswerOk);
  paid_->RequestAlbumDownload(std::to_string(album_));
  Drain();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "下载该专辑需要扣除星点：40，是否要下载？");
  // Album songs go into an "artist-album" folder under the download folder, which must exist after
  // the request.
  const std::string folder = dir_ / "down/林晓月-星河/";
  EXPECT_TRUE(DirectoryExists(folder));
  ASSERT_EQ(tasks_.size(), 3u);
  const char* titles[] = {"晚风", "潮汐", "灯塔"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(tasks_[i].file_save, folder + titles[i] + ".mp3");
    EXPECT_EQ(tasks_[i].file_id, std::to_string(album_songs_[i]));
    // Tasks come in the order the songs were added, each with its own song id.
    EXPECT_FALSE(tasks_[i].lrc_file.empty());  // the lyric fetched by id
  }
  EXPECT_EQ(Fetch(tasks_[2].url), kSongBytes);
  // Exactly one picture is saved, named after the album with a .bmp extension, inside the album
  // folder.
  EXPECT_EQ(pictures_, (std::vector<std::string>{folder + "星河.bmp"}));
  EXPECT_EQ(Balance(), 60);

  prompter.Clear();
  paid_->RequestAlbumDownload(std::to_string(album_));
  Drain();
  EXPECT_TRUE(prompter.asked().empty());  // paid already: no question, no charge
  EXPECT_EQ(tasks_.size(), 6u);
  EXPECT_EQ(Balance(), 60);
  EXPECT_TRUE(store_->LedgerConsistent());
}

// The demo catalogue's first album (six songs) bought by the demo account with the add-task
// dialog on: one question for the purchase, showing the album's folder, and every song in it.
TEST_F(PaidStandInTest, DemoAlbumAsksTheAddTaskDialogOnceWithItsFolder) {
  // Adds the demo catalogue to the same store; the album is then looked up by name, not by a fixed
  // id.
  service::SeedDemo(*store_, dir_.path(), "");
  std::optional<service::Album> album;
  for (const service::Album& a : store_->Albums())
    if (a.name == "星河漫步")
      album = a;
  ASSERT_TRUE(album.has_value());
  const std::size_t songs = store_->AlbumSongs(album->id).size();
  ASSERT_EQ(songs, 6u);
  // Logs in as the demo account instead, so this purchase is charged to that user rather than the
  // fixture's.
  browser_->Navigate(ServiceUrl(host_, "/servlet/UserLoginPlayer?email=demo&password=miravon"));
  // With the hint on, the album dialog is asked once for the whole album, and no per-song dialog
  // entries are expected in questions_.
  show_hint_ = true;
  test::ScriptedPrompter prompter(kAnswerOk);
  paid_->RequestAlbumDownload(std::to_string(album->id));
  Drain();
  ASSERT_EQ(prompter.asked().size(), 1u);  // the charge
  const std::string folder = dir_ / ("down/" + album->artist + "-星河漫步/");
  EXPECT_EQ(questions_, std::vector<std::string>{"album " + album->artist + "-星河漫步|" + folder});
  ASSERT_EQ(tasks_.size(), songs);
  for (const Task& task : tasks_)
    EXPECT_EQ(task.file_save.substr(0, folder.size()), folder) << task.file_save;
  EXPECT_TRUE(DirectoryExists(folder));
}

TEST_F(PaidStandInTest, AlbumTooDearIsRefused) {
  // Removing 90 points leaves 10, below the album's price of 40.
  ASSERT_TRUE(store_->GrantPoints(user_, -90, "test"));
  test::ScriptedPrompter prompter(kAnswerOk);
  paid_->RequestAlbumDownload(std::to_string(album_));
  Drain();
  // The single message is the refusal itself; no task is added and the balance stays at 10.
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "下载该专辑需要星点：40，你的星点不足，不能下载！");
  EXPECT_TRUE(tasks_.empty());
  EXPECT_EQ(Balance(), 10);
}

TEST_F(PaidStandInTest, FetchSongUrlBuysAndRefreshesTheAddress) {
  test::ScriptedPrompter prompter(kAnswerYes);
  // FetchSongUrl returns the address directly instead of adding a task; the id is narrowed to
  // int32 for its signature.
  const auto address = paid_->FetchSongUrl(static_cast<std::int32_t>(priced_song_));
  ASSERT_TRUE(address);
  EXPECT_EQ(Fetch(*address), kSongBytes);
  EXPECT_EQ(Balance(), 70);
  prompter.Clear();
  EXPECT_TRUE(paid_->FetchSongUrl(static_cast<std::int32_t>(priced_song_)));
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(Balance(), 70);
  EXPECT_EQ(paid_->FetchSongUrl(999999), std::nullopt);
  // The prompter was cleared and the repeat call asked nothing, so the last message comes from the
  // unknown id 999999.
  EXPECT_EQ(prompter.asked().back().text, "文件不存在，暂无法下载！");
}

}  // namespace
}  // namespace miravon
