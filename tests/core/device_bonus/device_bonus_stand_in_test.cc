// The device bonus points against the stand-in service's real replies: the start-up key page
// and points, the arrival check's point query, the charge of the points to a signed-in account
// (once: a second charge fails), and the offer of the device's skin, fetched from the service
// and installed into the data folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/base/files.h"
#include "core/device_bonus/device_bonus.h"
#include "core/device_bonus/device_bonus_replies.h"
#include "core/service/fake_browser.h"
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

// The identity that read_device_id always returns. It is also registered in the store with 120
// bonus points.
constexpr char kDevice[] = "MIRAVON-TEST-0042";

class DeviceBonusStandInTest : public ::testing::Test {
 protected:
  // Builds a real service with its own store and skins folder. It then wires DeviceBonus to that
  // service through two HttpBrowser instances and through callbacks that record what the program
  // would show.
  void SetUp() override {
    CreateFolderPath(service_dir_ / "skins");
    // Without MIRAVON_TEST_SOURCE_DIR, the resources are looked for under the working folder.
    const char* source = std::getenv("MIRAVON_TEST_SOURCE_DIR");
    test::WriteFile(service_dir_ / "skins/m42.zip",
                    service::MakeDeviceSkinArchive(
                        "m42", "M42 专用", std::string(source ? source : ".") + "/resources"));
    store_ = std::make_unique<service::ServiceStore>(service_dir_ / "service.db");
    // The account starts with 100 points, so one charge of the device's 120 makes 220.
    user_ = store_->CreateUser("王五", "secret", "王五", 100);
    store_->AddDevice(service::Device{kDevice, "Miravon M42", 120, "m42.zip"});
    server_ = std::make_unique<test::StandInServer>(*store_, service_dir_.path());
    // An ASSERT in SetUp ends the test before its body can run against a server that never
    // started.
    ASSERT_TRUE(server_->running()) << "the stand-in service did not start";
    port_ = server_->port();
    host_ = server_->host();

    // The channel's queued requests and DeviceBonus's direct page loads go through separate
    // browsers.
    queue_browser_ = std::make_unique<test::HttpBrowser>(port_);
    page_browser_ = std::make_unique<test::HttpBrowser>(port_);
    channel_ = std::make_unique<RequestChannel>(*queue_browser_, clock_, 3000);
    channel_->OnEchoReply(true);

    DeviceBonusParts parts;
    parts.channel = channel_.get();
    parts.page_browser = page_browser_.get();
    parts.clock = &clock_;
    parts.read_device_id = [] { return std::optional<std::string>(kDevice); };
    parts.logged_in = [this] { return logged_in_; };
    parts.service_host = [this] { return host_; };
    parts.app_dir = app_dir_.path();
    parts.show_charge = [this] { ++charge_windows_; };
    parts.show_balance = [this](const std::string& b) { balances_.push_back(b); };
    parts.ask = [this](const std::string& q) {
      questions_.push_back(q);
      return true;
    };
    parts.apply_skin = [this](const std::string& f) { applied_.push_back(f); };
    parts.rebuild_skin_menu = [this] { ++menu_builds_; };
    // Returning false here does not stop the offer of a skin that is not yet installed, since the
    // start-up test expects the question.
    parts.no_skin_chosen = [] { return false; };
    // The download: a plain GET of the address into the file, handed back at once.
    parts.download = [this](const std::string& url, const std::string& path,
                            std::function<void(const std::string&)> done) {
      const std::string prefix = "http://" + host_;
      ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
      httplib::Client client("127.0.0.1", port_);
      auto res = client.Get(url.substr(prefix.size()));
      if (!res || res->status != 200) {
        done("");
        return;
      }
      test::WriteFile(path, res->body);
      done(path);
    };
    bonus_ = std::make_unique<DeviceBonus>(std::move(parts));
  }
  // Resets DeviceBonus before the server it talks to.
  void TearDown() override {
    bonus_.reset();
    server_.reset();
  }

  void Drain() { EXPECT_TRUE(test::DrainChannel(*channel_)); }
  // Signs in through page_browser_, the same browser DeviceBonus uses for the charge, and only
  // then reports logged_in_ as true.
  void SignIn() {
    page_browser_->Navigate(ServiceUrl(
        host_, "/servlet/UserLoginPlayer?email=" + UrlEncode("王五") + "&password=secret"));
    logged_in_ = true;
  }
  // Reads the account's points straight from the store.
  std::int64_t Balance() { return store_->UserById(user_)->points; }

  test::TempDir service_dir_;
  test::TempDir app_dir_;
  std::unique_ptr<service::ServiceStore> store_;
  std::unique_ptr<test::StandInServer> server_;
  int port_ = 0;
  std::string host_;
  std::int64_t user_ = 0;
  test::ManualClock clock_;
  std::unique_ptr<test::HttpBrowser> queue_browser_;
  std::unique_ptr<test::HttpBrowser> page_browser_;
  std::unique_ptr<RequestChannel> channel_;
  std::unique_ptr<DeviceBonus> bonus_;
  bool logged_in_ = false;
  int charge_windows_ = 0;
  int menu_builds_ = 0;
  std::vector<std::string> balances_;
  std::vector<std::string> questions_;
  std::vector<std::string> applied_;
};

TEST_F(DeviceBonusStandInTest, StartupKeyPageGivesPointsNameAndTheInstalledSkin) {
  // Queues the start-up requests, which Drain then runs through the channel until it is idle.
  bonus_->QueueStartupRequests(kDevice);
  Drain();
  EXPECT_EQ(bonus_->BonusPoints(), 120);
  EXPECT_EQ(bonus_->DeviceName(), "Miravon M42");
  // The skin came from the service, was unpacked into a folder of its own, offered and listed.
  EXPECT_TRUE(FileExists(app_dir_ / "skins/m42/m42.ini"));
  EXPECT_FALSE(FileExists(app_dir_ / "m42.ini"));
  EXPECT_FALSE(FileExists(app_dir_ / ".device-skin/m42.zip"));
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_EQ(questions_[0], "您已经成功下载 Miravon M42 专用皮肤，是否现在使用?");
  ASSERT_EQ(applied_.size(), 1u);
  EXPECT_EQ(applied_[0], app_dir_ / "skins/m42/m42.ini");
  EXPECT_NE(test::ReadFile(app_dir_ / "skins/m42/m42.ini").find("SkinName=M42 专用"),
            std::string::npos);
  EXPECT_EQ(menu_builds_, 1);
}

TEST_F(DeviceBonusStandInTest, ArrivalOffersTheChargeWhichPaysOnce) {
  SignIn();
  bonus_->OnDeviceArrival();
  bonus_->Timer4Timer();
  EXPECT_EQ(bonus_->BonusPoints(), 120);
  EXPECT_EQ(charge_windows_, 1);
  // Both charge texts are built from the points and the device name that the key page gave.
  EXPECT_EQ(bonus_->ChargePointsText(), "120 星点");
  EXPECT_EQ(bonus_->ChargeDeviceText(), "您购买的Miravon M42内附");

  bonus_->Charge();
  // 100 + 120 = 220, and the reply's balance reaches show_balance as text.
  EXPECT_EQ(Balance(), 220);
  EXPECT_EQ(balances_, std::vector<std::string>{"220"});
  EXPECT_EQ(bonus_->BonusPoints(), 0);

  // The device's points are spent: the next arrival finds none and offers nothing.
  bonus_->OnDeviceArrival();
  bonus_->Timer4Timer();
  EXPECT_EQ(bonus_->BonusPoints(), 0);
  // No second charge window opens, since the point query now gives 0.
  EXPECT_EQ(charge_windows_, 1);
  // A second charge is refused by the service: the label is left alone.
  bonus_->Charge();
  EXPECT_EQ(Balance(), 220);
  EXPECT_EQ(balances_.size(), 1u);
}

TEST_F(DeviceBonusStandInTest, ChargeWithoutASessionFailsAndKeepsTheAccount) {
  bonus_->OnDeviceArrival();
  bonus_->Timer4Timer();
  EXPECT_EQ(charge_windows_, 0);  // not signed in: no window
  bonus_->Charge();
  EXPECT_TRUE(balances_.empty());
  EXPECT_EQ(bonus_->BonusPoints(), 0);
  // The service refuses the charge, so the account keeps its 100 points and the device keeps its
  // 120. DeviceBonus still clears its own points.
  EXPECT_EQ(Balance(), 100);
  EXPECT_EQ(store_->FindDevice(kDevice)->bonus_points, 120);
}

TEST_F(DeviceBonusStandInTest, AnUnknownDeviceHasNoPointsAndNoSkin) {
  bonus_->QueueStartupRequests("NOT-A-DEVICE");
  Drain();
  // The unknown identity gets no points and no skin address, so nothing is asked or listed.
  EXPECT_EQ(bonus_->BonusPoints(), 0);
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(menu_builds_, 0);
}

}  // namespace
}  // namespace miravon
