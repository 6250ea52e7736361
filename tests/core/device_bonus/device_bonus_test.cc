// The device bonus points over a scripted service: the start-up replies of tags 3 and 6, the
// arrival check with its four tries, the skin offer and the charge.
#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/device_bonus/device_bonus.h"
#include "core/device_bonus/device_bonus_replies.h"
#include "core/device_bonus/zip_fixture.h"
#include "core/service/fake_browser.h"
#include "core/service/request_channel.h"
#include "support/hand_timer.h"
#include "support/test_support.h"

namespace miravon {
namespace {

constexpr char kHost[] = "svc.test";
// Not the default key: the addresses must carry the one the parts give.
constexpr char kKey[] = "k 77";
constexpr char kId[] = "DEV-0001";
constexpr char kSkinUrl[] = "http://svc.test/skins/m100.zip";

// Builds a FakeBrowser page from its text, an empty second field, whether it loads and whether it
// is unreadable.
test::FakeBrowser::Page P(std::string text, bool loads = true, bool unreadable = false) {
  return {std::move(text), "", loads, unreadable};
}

class DeviceBonusTest : public ::testing::Test {
 protected:
  // The channel is made once per fixture and outlives every DeviceBonus that Make builds and
  // replaces.
  DeviceBonusTest() {
    channel_ = std::make_unique<RequestChannel>(queue_browser_, clock_, 3000);
    channel_->OnEchoReply(true);
  }

  // Builds a fresh DeviceBonus from the fixture's flags, so a loop can change a flag and call Make
  // again for each case. The timer factory keeps the tick callback and a HandTimer that the test
  // drives by hand. The download part keeps its done callback so the test can call it later.
  void Make() {
    DeviceBonusParts parts;
    parts.channel = channel_.get();
    parts.page_browser = &page_browser_;
    parts.clock = &clock_;
    parts.timers = [this](std::chrono::milliseconds interval, std::function<void()> tick) {
      // Timer4 is expected to run every 3000 ms.
      EXPECT_EQ(interval, std::chrono::milliseconds(3000));
      tick_ = std::move(tick);
      auto timer = std::make_unique<test::HandTimer>();
      timer_ = timer.get();
      return timer;
    };
    // With library_ false the device-id reader is left unset, and the library test expects the
    // check to stop at once.
    if (library_)
      parts.read_device_id = [this]() -> std::optional<std::string> {
        ++reads_;
        // Each failed read uses up one of fail_reads_. After those, the fixed identity is
        // returned.
        if (fail_reads_ > 0) {
          --fail_reads_;
          return std::nullopt;
        }
        return std::string(kId);
      };
    parts.internet_connected = [this] { return connected_; };
    parts.logged_in = [this] { return logged_in_; };
    parts.service_host = [] { return std::string(kHost); };
    parts.key_page_key = [] { return std::string(kKey); };
    parts.app_dir = dir_.path();
    parts.show_charge = [this] { ++charge_windows_; };
    parts.show_balance = [this](const std::string& b) { balances_.push_back(b); };
    parts.ask = [this](const std::string& q) {
      questions_.push_back(q);
      return answer_;
    };
    parts.apply_skin = [this](const std::string& f) { applied_.push_back(f); };
    parts.rebuild_skin_menu = [this] { ++menu_builds_; };
    parts.no_skin_chosen = [this] { return no_skin_chosen_; };
    parts.download = [this](const std::string& url, const std::string& path,
                            std::function<void(const std::string&)> done) {
      downloads_.push_back({url, path});
      done_ = std::move(done);
    };
    parts.log = [this](const std::string& t) { log_.push_back(t); };
    bonus_.reset();  // the old one takes its handlers off the channel first
    bonus_ = std::make_unique<DeviceBonus>(std::move(parts));
  }

  // The pages of one full check.
  void ServeDevice(const std::string& points, const std::string& key_page) {
    // The arrival check loads the bonus page and the point query through the page browser. The key
    // page goes through the channel's queue browser.
    page_browser_.pages[BonusPointsUrl(kHost, kKey, kId)] = P(points);
    page_browser_.pages[PointQueryUrl(kHost, kId)] = P(points);
    queue_browser_.pages[KeyPageUrl(kHost, kKey, kId)] = P(key_page);
  }

  void Drain() {
    // Runs up to ten pump-and-wait rounds and stops early once the channel is idle with an empty
    // queue. The ASSERT then fails any test whose requests never finished.
    for (int i = 0; i < 10 && !(channel_->idle() && channel_->queue().size() == 0); ++i) {
      channel_->PumpTick();
      channel_->WaitTick();
    }
    ASSERT_TRUE(channel_->idle());
  }

  test::TempDir dir_;
  test::ManualClock clock_;
  test::FakeBrowser queue_browser_;
  test::FakeBrowser page_browser_;
  std::unique_ptr<RequestChannel> channel_;
  std::unique_ptr<DeviceBonus> bonus_;
  std::function<void()> tick_;
  test::HandTimer* timer_ = nullptr;
  bool library_ = true;
  int fail_reads_ = 0;
  int reads_ = 0;
  bool connected_ = true;
  bool logged_in_ = true;
  bool answer_ = true;
  bool no_skin_chosen_ = false;
  int charge_windows_ = 0;
  int menu_builds_ = 0;
  std::vector<std::string> balances_;
  std::vector<std::string> questions_;
  std::vector<std::string> applied_;
  std::vector<std::pair<std::string, std::string>> downloads_;
  std::function<void(const std::string&)> done_;
  std::vector<std::string> log_;
};

TEST_F(DeviceBonusTest, StartupRepliesSetThePointsAndOfferTheNamedSkin) {
  Make();
  bonus_->QueueStartupRequests(kId);
  // Start-up queues exactly two requests before any page exists. The pages are served only
  // afterwards, when Drain runs them.
  ASSERT_EQ(channel_->queue().size(), 2u);
  queue_browser_.pages[BonusPointsUrl(kHost, kKey, kId)] = P("300\r\n");
  queue_browser_.pages[KeyPageUrl(kHost, kKey, kId)] =
      P(std::string("1\r\n") + kId + "\r\n300\r\n" + kSkinUrl + "\r\nMiravon M100");
  Drain();
  EXPECT_EQ(bonus_->BonusPoints(), 300);
  EXPECT_EQ(bonus_->DeviceName(), "Miravon M100");
  ASSERT_EQ(downloads_.size(), 1u);
  // The key page's fourth line is the address that is fetched, and its fifth line gives the device
  // name.
  EXPECT_EQ(downloads_[0].first, kSkinUrl);
  // The archive waits in a folder of its own, never under a name of the data folder itself.
  EXPECT_EQ(downloads_[0].second, dir_ / ".device-skin/m100.zip");
  EXPECT_EQ(bonus_->ChargeDeviceText(), "您购买的Miravon M100内附");
  EXPECT_EQ(bonus_->ChargePointsText(), "300 星点");
}

TEST_F(DeviceBonusTest, StartupRepliesOfOtherShapes) {
  const struct {
    const char* points;
    const char* key_page;
    std::int32_t bonus;
    const char* name;
    std::size_t downloads;
  } cases[] = {
      {"abc", "1\r\n2\r\n3\r\nhttp://svc.test/skins/m100.zip", 0, "", 1},  // four lines
      {"", "0", 0, "", 0},
      {"-3", "1\r\n2\r\n3\r\n\r\nName", 0, "Name", 0},  // no address
      {"12", "1\r\n2\r\n3\r\nfile:///etc/passwd.zip\r\nX", 12, "X", 0},
  };
  for (const auto& c : cases) {
    // Make does not clear the download list, so it is cleared here before each row.
    downloads_.clear();
    Make();
    bonus_->QueueStartupRequests(kId);
    queue_browser_.pages[BonusPointsUrl(kHost, kKey, kId)] = P(c.points);
    queue_browser_.pages[KeyPageUrl(kHost, kKey, kId)] = P(c.key_page);
    Drain();
    EXPECT_EQ(bonus_->BonusPoints(), c.bonus) << c.points;
    EXPECT_EQ(bonus_->DeviceName(), c.name) << c.key_page;
    EXPECT_EQ(downloads_.size(), c.downloads) << c.key_page;
  }
}

TEST_F(DeviceBonusTest, UnreadableRepliesLeaveTheChannelIdle) {
  Make();
  bonus_->QueueStartupRequests(kId);
  queue_browser_.pages[BonusPointsUrl(kHost, kKey, kId)] = P("300", true, true);
  queue_browser_.pages[KeyPageUrl(kHost, kKey, kId)] = P("", true, true);
  Drain();
  // Unreadable replies leave the points at 0 and start no download, while Drain still finds the
  // channel idle.
  EXPECT_EQ(bonus_->BonusPoints(), 0);
  EXPECT_TRUE(downloads_.empty());
}

TEST_F(DeviceBonusTest, NoIdentityQueuesNothing) {
  Make();
  bonus_->QueueStartupRequests("");
  EXPECT_EQ(channel_->queue().size(), 0u);
}

// Each failed identity read uses one of four tries. With 0 failures the identity is read once and
// checked. With 3 failures it is read four times, and the fourth read succeeds. With 4 or more
// failures it stops after four reads, with no check and the timer off.
TEST_F(DeviceBonusTest, ArrivalCheckTriesTheIdentityFourTimes) {
  const struct {
    int failures;
    int reads;
    bool checked;
  } cases[] = {{0, 1, true}, {3, 4, true}, {4, 4, false}, {9, 4, false}};
  for (const auto& c : cases) {
    reads_ = 0;
    fail_reads_ = c.failures;
    charge_windows_ = 0;
    page_browser_.navigations.clear();
    Make();
    ServeDevice("50", std::string("1\r\n2\r\n3\r\n") + kSkinUrl + "\r\nM100");
    bonus_->OnDeviceArrival();
    // Timer4 ticks while it is enabled; a fifth tick never comes.
    int ticks = 0;
    // The cap of ten ticks ends the loop even if the timer is never disabled.
    while (timer_->enabled() && ticks < 10) {
      tick_();
      ++ticks;
    }
    EXPECT_EQ(reads_, c.reads) << c.failures;
    // arrival_tries counts the reads made for the current arrival.
    EXPECT_EQ(bonus_->arrival_tries(), c.reads);
    EXPECT_FALSE(timer_->enabled());
    EXPECT_EQ(charge_windows_, c.checked ? 1 : 0) << c.failures;
    EXPECT_EQ(bonus_->BonusPoints(), c.checked ? 50 : 0);
    if (c.checked) {
      // The device is first told it was seen, then asked for its points.
      ASSERT_EQ(page_browser_.navigations.size(), 2u);
      EXPECT_EQ(page_browser_.navigations[0], BonusPointsUrl(kHost, kKey, kId));
      EXPECT_EQ(page_browser_.navigations[1], PointQueryUrl(kHost, kId));
      EXPECT_EQ(bonus_->DeviceName(), "M100");
    }
  }
}

// After two failed ticks, a new arrival resets the count to 0 and enables the timer again. Four
// more ticks make 2 + 4 = 6 reads before the timer stops.
TEST_F(DeviceBonusTest, ANewArrivalStartsTheCountAgain) {
  fail_reads_ = 100;
  Make();
  bonus_->OnDeviceArrival();
  tick_();
  tick_();
  EXPECT_EQ(bonus_->arrival_tries(), 2);
  bonus_->OnDeviceArrival();
  EXPECT_EQ(bonus_->arrival_tries(), 0);
  EXPECT_TRUE(timer_->enabled());
  for (int i = 0; i < 4; ++i)
    tick_();
  EXPECT_EQ(reads_, 6);
  EXPECT_FALSE(timer_->enabled());
}

// The point-query page is missing, so the check waits and sleeps on the clock. The on_sleep hook
// then delivers a second arrival and a tick in the middle of that check.
TEST_F(DeviceBonusTest, AnArrivalDuringACheckIsCheckedAfterIt) {
  Make();
  ServeDevice("30", "0");
  page_browser_.pages.erase(PointQueryUrl(kHost, kId));  // this page never arrives
  bool arrived_again = false;
  clock_.on_sleep = [&] {
    // While the check waits for its page, another device arrives and Timer4 ticks.
    if (arrived_again)
      return;
    // arrived_again makes the hook act on the first sleep only.
    arrived_again = true;
    bonus_->OnDeviceArrival();
    tick_();
  };
  bonus_->OnDeviceArrival();
  tick_();
  clock_.on_sleep = nullptr;
  // The nested tick read nothing while the first check was running, but it left the timer on. The
  // next tick therefore checks the second arrival: reads becomes 2 and the 30 points arrive.
  EXPECT_EQ(reads_, 1);
  EXPECT_TRUE(timer_->enabled());
  page_browser_.pages[PointQueryUrl(kHost, kId)] = P("30");
  tick_();
  EXPECT_EQ(reads_, 2);
  EXPECT_EQ(bonus_->BonusPoints(), 30);
  EXPECT_FALSE(timer_->enabled());
}

TEST_F(DeviceBonusTest, WithoutTheLibraryTheCheckStopsAtOnce) {
  library_ = false;
  Make();
  bonus_->OnDeviceArrival();
  tick_();
  EXPECT_FALSE(timer_->enabled());
  EXPECT_TRUE(page_browser_.navigations.empty());
}

// The window opens only for a point count above 0 together with a login. "x" parses to 0, just
// like "0".
TEST_F(DeviceBonusTest, TheChargeWindowNeedsPointsAndALogin) {
  const struct {
    const char* points;
    bool logged_in;
    int windows;
  } cases[] = {{"50", true, 1}, {"50", false, 0}, {"0", true, 0}, {"x", true, 0}};
  for (const auto& c : cases) {
    charge_windows_ = 0;
    logged_in_ = c.logged_in;
    Make();
    ServeDevice(c.points, "0");
    bonus_->OnDeviceArrival();
    tick_();
    EXPECT_EQ(charge_windows_, c.windows) << c.points << c.logged_in;
  }
}

TEST_F(DeviceBonusTest, UnreachableServiceAsksNothingAndKeepsTheOldValues) {
  Make();
  bonus_->QueueStartupRequests(kId);
  queue_browser_.pages[BonusPointsUrl(kHost, kKey, kId)] = P("20");
  queue_browser_.pages[KeyPageUrl(kHost, kKey, kId)] = P("1\r\n2\r\n3\r\n\r\nOld name");
  Drain();
  // Start-up set 20 points and "Old name". The offline arrival then loads no page, so the new 70
  // points and "New name" never arrive.
  connected_ = false;
  ServeDevice("70", "1\r\n2\r\n3\r\n\r\nNew name");
  bonus_->OnDeviceArrival();
  tick_();
  EXPECT_TRUE(page_browser_.navigations.empty());
  EXPECT_EQ(bonus_->BonusPoints(), 20);
  EXPECT_EQ(bonus_->DeviceName(), "Old name");
  EXPECT_EQ(charge_windows_, 1);  // the points from start-up are still waiting
}

TEST_F(DeviceBonusTest, AFailedPointQueryIsLoggedAndGivesNoPoints) {
  Make();
  ServeDevice("40", "0");
  page_browser_.pages[PointQueryUrl(kHost, kId)].unreadable = true;
  bonus_->OnDeviceArrival();
  tick_();
  EXPECT_EQ(bonus_->BonusPoints(), 0);
  ASSERT_FALSE(log_.empty());
  // rfind at position 0 checks that the first log entry begins with this prefix.
  EXPECT_EQ(log_[0].rfind("得到小机星点时出错：", 0), 0u) << log_[0];
  EXPECT_EQ(charge_windows_, 0);
}

TEST_F(DeviceBonusTest, AnInstalledSkinIsOfferedOnlyWhileNoSkinIsChosen) {
  // The installed device skin is a skin file inside skins/m100/ under the data folder.
  std::filesystem::create_directories(dir_ / "skins/m100");
  test::WriteFile(dir_ / "skins/m100/m100.ini", "[Skin]\r\nSkinName=M100\r\n");
  // A skin file of that name in the data folder itself is not the device's skin.
  test::WriteFile(dir_ / "m200.ini", "[Skin]\r\nSkinName=M200\r\n");
  Make();
  no_skin_chosen_ = false;
  bonus_->OfferDeviceSkin(kSkinUrl);
  // While a skin is chosen, the installed device skin is neither offered nor fetched again.
  EXPECT_TRUE(questions_.empty());
  EXPECT_TRUE(downloads_.empty());

  no_skin_chosen_ = true;
  bonus_->OfferDeviceSkin(kSkinUrl);
  ASSERT_EQ(questions_.size(), 1u);
  // No key page was read, so the device name is empty and the question contains two spaces.
  EXPECT_EQ(questions_[0], "您已经成功下载  专用皮肤，是否现在使用?");
  // The skin is applied from its own folder; no copy is made beside the shipped skins.
  ASSERT_EQ(applied_.size(), 1u);
  EXPECT_EQ(applied_[0], dir_ / "skins/m100/m100.ini");
  EXPECT_FALSE(FileExists(dir_ / "Skin1.ini"));

  answer_ = false;
  // A "no" answer applies nothing, and the installed skin still needs no download.
  bonus_->OfferDeviceSkin(kSkinUrl);
  EXPECT_EQ(applied_.size(), 1u);
  EXPECT_TRUE(downloads_.empty());

  bonus_->OfferDeviceSkin("http://svc/skins/m200.zip");
  EXPECT_EQ(downloads_.size(), 1u);  // fetched: the data folder's m200.ini is not it
}

TEST_F(DeviceBonusTest, DeviceSkinFolderIsNamedAfterTheArchive) {
  // The folder is named after the archive name up to its first dot, or after the whole name when
  // it has no dot.
  EXPECT_EQ(DeviceSkinFolder("/d/", "m100.zip"), "/d/skins/m100/");
  EXPECT_EQ(DeviceSkinFolder("/d/", "m100.skin.zip"), "/d/skins/m100/");
  EXPECT_EQ(DeviceSkinFolder("/d/", "M7"), "/d/skins/M7/");
}

TEST_F(DeviceBonusTest, OneDownloadPerAddressAtATime) {
  Make();
  bonus_->OfferDeviceSkin(kSkinUrl);
  // A second offer of the same address starts no download while the first one is pending.
  bonus_->OfferDeviceSkin(kSkinUrl);
  EXPECT_EQ(downloads_.size(), 1u);
  EXPECT_TRUE(bonus_->skin_download_pending());
  // A failed download asks nothing and lets a later offer try again.
  done_("");
  EXPECT_FALSE(bonus_->skin_download_pending());
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(menu_builds_, 0);
  bonus_->OfferDeviceSkin(kSkinUrl);
  EXPECT_EQ(downloads_.size(), 2u);
}

TEST_F(DeviceBonusTest, ADownloadedSkinIsInstalledOfferedAndListed) {
  Make();
  bonus_->QueueStartupRequests(kId);
  queue_browser_.pages[BonusPointsUrl(kHost, kKey, kId)] = P("0");
  queue_browser_.pages[KeyPageUrl(kHost, kKey, kId)] =
      P(std::string("1\r\n2\r\n3\r\n") + kSkinUrl + "\r\nMiravon M100");
  Drain();
  ASSERT_EQ(downloads_.size(), 1u);
  const std::string archive = downloads_[0].second;
  // Only entries that stay inside the skin folder are written, so "../escape.png" is skipped. The
  // picture is expected under skins/m100/, not in the data folder itself.
  test::MakeZip(archive, {{"m100.ini", "[Skin]\r\nSkinName=M100\r\n"},
                          {"m100/m100-back.png", "PNG"},
                          {"../escape.png", "x"}});
  // Finishing the download installs the skin. It then asks once with the device name, applies the
  // skin file from its own folder and rebuilds the menu once.
  done_(archive);
  EXPECT_EQ(test::ReadFile(dir_ / "skins/m100/m100-back.png"), "PNG");
  EXPECT_FALSE(FileExists(dir_ / "m100-back.png"));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "您已经成功下载 Miravon M100 专用皮肤，是否现在使用?");
  ASSERT_EQ(applied_.size(), 1u);
  EXPECT_EQ(applied_[0], dir_ / "skins/m100/m100.ini");
  EXPECT_EQ(menu_builds_, 1);
  // The archive is gone, and nothing was written above the data folder.
  EXPECT_FALSE(FileExists(archive));
  EXPECT_FALSE(PathExists(dir_ / "../escape.png"));
  EXPECT_FALSE(PathExists(dir_ / "escape.png"));
}

TEST_F(DeviceBonusTest, ABrokenOrSkinlessArchiveAsksNothing) {
  // A non-zip file and an archive holding only ".." entries install nothing and rebuild no menu.
  // Pictures without m100.ini are installed and the menu is rebuilt, but with no skin file nothing
  // is asked or applied.
  const struct {
    const char* what;
    std::vector<test::Entry> entries;
    bool garbage;
    int menu_builds;
  } cases[] = {
      {"not an archive", {}, true, 0},
      {"only hostile entries", {{"../m100.ini", "[Skin]"}}, false, 0},
      {"pictures without the skin file", {{"m100-back.png", "PNG"}}, false, 1},
  };
  for (const auto& c : cases) {
    questions_.clear();
    menu_builds_ = 0;
    Make();
    bonus_->OfferDeviceSkin(kSkinUrl);
    ASSERT_TRUE(done_) << c.what;
    const std::string archive = dir_ / ".device-skin/m100.zip";
    if (c.garbage)
      test::WriteFile(archive, "<html>404</html>");
    else
      test::MakeZip(archive, c.entries);
    done_(archive);
    EXPECT_TRUE(questions_.empty()) << c.what;
    EXPECT_TRUE(applied_.empty()) << c.what;
    EXPECT_EQ(menu_builds_, c.menu_builds) << c.what;
    // In every row the downloaded archive is deleted afterwards.
    EXPECT_FALSE(FileExists(archive)) << c.what;
    EXPECT_FALSE(FileExists(dir_ / "m100.ini")) << c.what;
    EXPECT_FALSE(FileExists(dir_ / "skins/m100/m100.ini")) << c.what;
  }
}

// A balance reply updates the label and clears the points. "-1" leaves the label alone but still
// clears the points. An empty reply changes neither, so the 80 points stay.
TEST_F(DeviceBonusTest, ChargeRepliesSetTheBalanceAndClearThePoints) {
  const struct {
    const char* reply;
    bool loads;
    std::vector<std::string> balances;
    std::int32_t points_after;
  } cases[] = {
      {"1\r\n650", true, {"650"}, 0},
      {"-1", true, {}, 0},  // failed: the label stays, the points still go
      {"", true, {}, 80},   // no reply: nothing changes
  };
  for (const auto& c : cases) {
    balances_.clear();
    Make();
    ServeDevice("80", "0");
    // The charge is loaded through the page browser at ChargeUrl for the device identity.
    page_browser_.pages[ChargeUrl(kHost, kId)] = P(c.reply, c.loads);
    bonus_->OnDeviceArrival();
    tick_();
    // The arrival check must first set the 80 points that the charge spends.
    ASSERT_EQ(bonus_->BonusPoints(), 80);
    bonus_->Charge();
    EXPECT_EQ(balances_, c.balances) << c.reply;
    EXPECT_EQ(bonus_->BonusPoints(), c.points_after) << c.reply;
  }
}

}  // namespace
}  // namespace miravon
