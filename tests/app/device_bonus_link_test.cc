// The device bonus points as the program wires them: the start-up key page over the service
// link's channel, the device skin fetched by a real download engine from a local HTTP server,
// installed on a worker thread, offered and applied as the running skin; and the charge window,
// made once and charging over the link's page browser.
#include "app/device_bonus_link.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/service_link.h"
#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/settings.h"
#include "core/device_bonus/device_bonus_replies.h"
#include "core/device_bonus/zip_fixture.h"
#include "core/ports/task_runner.h"
#include "core/service/fake_browser.h"
#include "core/skin/skin_loader.h"
#include "support/gui_test_support.h"
#include "support/hand_timer.h"
#include "support/local_http_server.h"
#include "support/test_support.h"
#include "ui/charge/frm_charge.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// The device id that goes into the bonus and key page addresses.
constexpr char kDevice[] = "DEV-7";

// Widgets need a QApplication, so SetUp calls this before anything makes one.
QApplication& App() {
  return test::TestApplication("device_bonus_link_test");
}

class DeviceBonusLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    test::DressHomeWithShippedSkins(home_, "Skin2.ini");

    // The archive also brings files named as the user's back picture and a shipped skin's.
    test::MakeZip(home_ / "m7.zip", {{"m7.ini",
                                      "[Skin]\r\nSkinName=M7\r\n[ImgCation]\r\n"
                                      "ImgTopBg=m7-back.png\r\nImgCation=skin2-classic/"
                                      "top_strip.png\r\n"},
                                     {"m7/m7-back.png", "PNG"},
                                     {"NmBackPic.bmp", "device's back"},
                                     {"Skin.ini", "[Skin]\r\nSkinName=device's\r\n"}});
    // The archive is kept in memory for the server to send and is removed from the data folder.
    // Any m7.zip seen later must come from the download.
    archive_ = test::ReadFile(home_ / "m7.zip");
    std::filesystem::remove(home_ / "m7.zip");
    // Only this path is served. The missing-archive test asks for another path and gets no
    // archive.
    server_.server().Get("/skins/m7.zip", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(archive_, "application/zip");
    });
    ASSERT_TRUE(server_.Start());
    host_ = server_.host();
    // The key "4242" must match the one scripted into the addresses the first test expects.
    AppSettings().ServiceHost = host_;
    AppSettings().KeyPageKey = "4242";
    AppSettings().WebTimeout = 3000;

    ServiceLinkParts parts;
    // Each browser is a reference into browsers_, so tests script pages and read navigations
    // through queue() and page(). The loaded notice is dropped, so replies are only picked up by
    // the wait ticks in Drain.
    parts.make_browser = [this](const std::string& name, std::function<void()>) {
      return std::make_unique<test::FakeBrowserRef>(browsers_[name]);
    };
    // These timers never fire on their own; Drain ticks the channel by hand instead.
    parts.timers = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<test::HandTimer>();
    };
    parts.clock = &clock_;
    parts.service_host = host_;
    parts.install_id_file = home_ / "UIID.UID";
    service_ = std::make_unique<ServiceLink>(std::move(parts));
    // Marks the service reachable up front, so queued requests are not held back.
    service_->OnEchoReply(true);

    DeviceBonusLinkParts link;
    link.service = service_.get();
    main_window_ = std::make_unique<QWidget>();
    link.main_window = main_window_.get();
    link.rebuild_skin_menu = [this] { ++menu_builds_; };
    link.app_dir = home_.path();
    link.runner = &runner_;
    link_ = std::make_unique<DeviceBonusLink>(std::move(link));
  }
  void TearDown() override {
    // The link is destroyed before the window and service it points to. The server stops last,
    // once nothing can download from it.
    link_.reset();
    main_window_.reset();
    service_.reset();
    server_.Stop();
  }

  test::FakeBrowser& queue() { return browsers_[ServiceLink::kQueueBrowserName]; }
  test::FakeBrowser& page() { return browsers_[ServiceLink::kPageBrowserName]; }
  // Each round starts at most one queued request and then delivers a finished page. Ten rounds are
  // more than the two start-up requests of the first test need.
  void Drain() {
    for (int i = 0; i < 10; ++i) {
      service_->channel().PumpTick();
      service_->channel().WaitTick();
    }
  }
  // Polls for up to 30 seconds, running Qt events in 20 ms slices so that results posted back by
  // the download and the install reach the main thread. It returns the final check, so a timeout
  // fails the caller's assertion.
  template <typename F>
  bool WaitFor(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  // runner_ is declared first, so it is destroyed last, after everything that posts installs to
  // it.
  TaskRunner runner_;  // the archive installs
  test::TempDir home_;
  // Answers with kAnswerOk and records each prompt, which the first test reads back.
  test::ScriptedPrompter prompter_{kAnswerOk};
  test::ManualClock clock_;
  test::LocalHttpServer server_;
  std::string host_;
  std::string archive_;
  // std::map keeps its elements in place as names are added, which the FakeBrowserRef handles
  // depend on.
  std::map<std::string, test::FakeBrowser> browsers_;
  std::unique_ptr<ServiceLink> service_;
  std::unique_ptr<QWidget> main_window_;
  std::unique_ptr<DeviceBonusLink> link_;
  int menu_builds_ = 0;
};

TEST_F(DeviceBonusLinkTest, TheStartupKeyPageInstallsOffersAndAppliesTheDeviceSkin) {
  link_->bonus().QueueStartupRequests(kDevice);
  // The key page's fourth line is the archive's address on the local server. Its fifth line is the
  // name that appears in the prompt.
  queue().pages[BonusPointsUrl(host_, "4242", kDevice)] = {"25", "", true, false};
  queue().pages[KeyPageUrl(host_, "4242", kDevice)] = {
      "1\r\n2\r\n3\r\nhttp://" + host_ + "/skins/m7.zip\r\nMiravon M7", "", true, false};
  Drain();
  EXPECT_EQ(link_->bonus().BonusPoints(), 25);
  // The user's back picture and the shipped Skin.ini are recorded here. The checks below can then
  // show that the archive's files of the same names did not replace them.
  const std::string user_back = home_ / "NmBackPic.bmp";
  test::WriteFile(user_back, "user's back");
  const std::string shipped = test::ReadFile(home_ / "Skin.ini");
  // The menu is rebuilt only once the install has finished. The test stops here if it never does,
  // since every later check reads installed files.
  ASSERT_TRUE(WaitFor([this] { return menu_builds_ > 0; })) << "the skin was never installed";
  // Unpacked into a folder of its own: the user's back picture and the shipped skin stay.
  EXPECT_EQ(test::ReadFile(home_ / "skins/m7/m7-back.png"), "PNG");
  EXPECT_EQ(test::ReadFile(home_ / "skins/m7/NmBackPic.bmp"), "device's back");
  EXPECT_EQ(test::ReadFile(user_back), "user's back");
  EXPECT_EQ(test::ReadFile(home_ / "Skin.ini"), shipped);
  // The archive's picture exists only under skins/m7, never in the data folder's root.
  EXPECT_FALSE(FileExists(home_ / "m7-back.png"));
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].caption, "提示");
  EXPECT_EQ(prompter_.asked()[0].text, "您已经成功下载 Miravon M7 专用皮肤，是否现在使用?");
  EXPECT_EQ(prompter_.asked()[0].buttons, PromptButtons::kOkCancel);
  // Applied from its folder, its own pictures first and the data folder's for the rest; the
  // menu lists it, checked; the archive and the download folder's files are gone.
  EXPECT_EQ(AppSettings().CurrSkinFile, "skins/m7/m7.ini");
  EXPECT_EQ(AppSettings().CurrSkinName, "M7");
  // ImgTopBg is found in the skin's own folder. ImgCation, given under skin2-classic, resolves
  // against the data folder.
  EXPECT_EQ(CurrentSkin().ImgCation.ImgTopBg, home_ / "skins/m7/m7-back.png");
  EXPECT_EQ(CurrentSkin().ImgCation.ImgCation, home_ / "skin2-classic/top_strip.png");
  const std::vector<SkinMenuItem> menu = BuildSkinMenu(home_.path(), AppSettings().CurrSkinFile);
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu.back().caption, "M7");
  EXPECT_EQ(menu.back().file, home_ / "skins/m7/m7.ini");
  EXPECT_TRUE(menu.back().checked);
  // Exactly one item is checked, so the previously current skin was unchecked.
  EXPECT_EQ(
      std::count_if(menu.begin(), menu.end(), [](const SkinMenuItem& i) { return i.checked; }), 1);
  // The downloaded archive is deleted after it is unpacked.
  EXPECT_FALSE(FileExists(home_ / ".device-skin/m7.zip"));
}

TEST_F(DeviceBonusLinkTest, AMissingArchiveAsksNothing) {
  // The server has no handler for this path, so the download fails and nothing should be
  // installed.
  link_->bonus().OfferDeviceSkin("http://" + host_ + "/skins/none.zip");
  // The download no longer pending marks the end of the attempt. Only after that do the missing
  // prompt and menu rebuild mean anything.
  ASSERT_TRUE(WaitFor([this] { return !link_->bonus().skin_download_pending(); }));
  EXPECT_TRUE(prompter_.asked().empty());
  EXPECT_EQ(menu_builds_, 0);
  EXPECT_FALSE(FileExists(home_ / "none.ini"));
}

TEST_F(DeviceBonusLinkTest, TheChargeWindowIsMadeOnceAndChargesOverThePageBrowser) {
  // The charge window does not exist until it is first shown.
  EXPECT_EQ(link_->charge_window(), nullptr);
  link_->ShowCharge();
  TFrmCharge* window = link_->charge_window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->parentWidget(), main_window_.get());
  EXPECT_TRUE(window->isVisible());
  // Zero points are shown, since no bonus reply has been handled in this test.
  EXPECT_EQ(window->Label4->text(), "0 星点");
  // The page is scripted before the click, which sends the page browser to this address.
  page().pages[ChargeUrl(host_, "")] = {"-1", "", true, false};
  window->SpeedButton1->click();
  EXPECT_FALSE(window->isVisible());
  ASSERT_FALSE(page().navigations.empty());
  EXPECT_EQ(page().navigations.back(), ChargeUrl(host_, ""));
  // A second ShowCharge reuses the window made the first time.
  link_->ShowCharge();
  EXPECT_EQ(link_->charge_window(), window);
}

}  // namespace
}  // namespace miravon
