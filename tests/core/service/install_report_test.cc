// The install and run-time reports over a scripted report browser: obtaining the identity, the
// addresses they load, the waits, and their failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/ports/event_pump.h"
#include "core/service/fake_browser.h"
#include "core/service/install_identity.h"
#include "core/service/install_report.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Every address the reporter builds starts with this host, and FakeBrowser finds its pages by the
// full address string, so the scripted pages match only while kFirst and the built addresses use
// the same host.
constexpr char kHost[] = "svc:8580";
constexpr char kSalt[] = "MiravonStandInKey";
// kFirst is written out by hand rather than built from kHost, so a change to kHost must be made
// here as well or the identity request will find no scripted page.
const std::string kFirst = "http://svc:8580/servlet/PlayerIdServlet?op=first&sid=D03";

// Reports bundles one InstallReporter with the fake browser, clock and log it reports through.
// browser, clock and log are declared before reporter, so they are already constructed when the
// constructor body hands them to the reporter.
struct Reports {
  explicit Reports(const std::string& id_file, std::int64_t web_timeout_ms = 3000) {
    InstallReportConfig config;
    config.service_host = kHost;
    config.salt = kSalt;
    config.id_file = id_file;
    config.web_timeout_ms = web_timeout_ms;
    // The log callback captures this and appends to the struct's own vector. Tests read failures
    // from r.log and expect it to stay empty when everything succeeds.
    config.log = [this](const std::string& text) { log.push_back(text); };
    reporter = std::make_unique<InstallReporter>(browser, clock, config);
  }
  test::FakeBrowser browser;
  test::ManualClock clock;
  std::vector<std::string> log;
  std::unique_ptr<InstallReporter> reporter;
};

TEST(InstallReportTest, FirstRunAsksForAnIdentityKeepsItThenReports) {
  test::TempDir dir;
  const std::string id_file = dir / "state/UIID.UID";
  Reports r(id_file);
  r.browser.pages[kFirst].text = "  MV00000001 \r\nignored";
  // There is no id file yet, so the reporter first loads kFirst and takes the first trimmed token
  // of its reply. It writes that token to the id file with CRLF and only then loads the install
  // report address, which makes two navigations.
  EXPECT_TRUE(r.reporter->SendInstallReport());
  EXPECT_EQ(r.reporter->install_id(), "MV00000001");
  EXPECT_EQ(test::ReadFile(id_file), "MV00000001\r\n");
  const std::vector<std::string> expected = {kFirst, InstallReportUrl(kHost, "MV00000001", kSalt)};
  EXPECT_EQ(r.browser.navigations, expected);
  // Once per run.
  EXPECT_FALSE(r.reporter->SendInstallReport());
  EXPECT_EQ(r.browser.navigations.size(), 2u);
  EXPECT_TRUE(r.log.empty());
}

TEST(InstallReportTest, AKnownIdentityIsReadFromTheFileAndNotAskedFor) {
  test::TempDir dir;
  const std::string id_file = dir / "UIID.UID";
  // The file already holds an identity. The kFirst page is scripted only so the test can show it
  // is never loaded and the file is left as it was.
  test::WriteFile(id_file, "MV0000000d\r\n");
  Reports r(id_file);
  r.browser.pages[kFirst].text = "MVnew";
  EXPECT_TRUE(r.reporter->SendInstallReport());
  ASSERT_EQ(r.browser.navigations.size(), 1u);
  EXPECT_EQ(
      r.browser.navigations[0],
      "http://svc:8580/servlet/PlayerIdServlet?op=second&id=MV0000000d&hash=JF8p%2f%2b%2f379if");
  EXPECT_EQ(test::ReadFile(id_file), "MV0000000d\r\n");
}

TEST(InstallReportTest, AnUnusableIdentityReplySendsNothingAndWritesNothing) {
  // The empty reply, the replies containing spaces, and the one with a control byte and a
  // non-UTF-8 byte are all rejected as identities.
  const char* replies[] = {"", "service error 500", "a b c",
                           "MV\x01"
                           "2\xff"};
  for (const char* reply : replies) {
    test::TempDir dir;
    const std::string id_file = dir / "UIID.UID";
    Reports r(id_file);
    r.browser.pages[kFirst].text = reply;
    EXPECT_FALSE(r.reporter->SendInstallReport()) << reply;
    EXPECT_EQ(r.browser.navigations, std::vector<std::string>{kFirst}) << reply;
    EXPECT_FALSE(FileExists(id_file)) << reply;
    EXPECT_EQ(r.reporter->install_id(), "") << reply;
    // Neither report goes in this run.
    EXPECT_FALSE(r.reporter->SendRunTimeReport(5000)) << reply;
  }
}

TEST(InstallReportTest, AnIdentityThatCannotBeWrittenIsLoggedAndKeptForTheRunTimeReport) {
  test::TempDir dir;
  test::WriteFile(dir / "plain", "a file where the folder should be");
  Reports r(dir / "plain/UIID.UID");
  r.browser.pages[kFirst].text = "MV00000001";
  EXPECT_FALSE(r.reporter->SendInstallReport());
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_EQ(r.log[0].rfind("SendToWebServer Error:", 0), 0u) << r.log[0];
  EXPECT_EQ(r.browser.navigations, std::vector<std::string>{kFirst});
  EXPECT_EQ(r.reporter->install_id(), "MV00000001");

  const std::string runtime = RunTimeReportUrl(kHost, "MV00000001", kSalt, 4);
  r.browser.pages[runtime].text = "ok";
  // RunTimeSeconds(3500) rounds the half to even and gives 4, which is why the scripted address
  // carries runtime=4.
  EXPECT_TRUE(r.reporter->SendRunTimeReport(3500));
  EXPECT_EQ(r.browser.navigations.back(), runtime);
  EXPECT_EQ(r.browser.navigations.size(), 2u);  // no second "op=first"
}

TEST(InstallReportTest, RunTimeReportWaitsForItsPageAtMostWebTimeoutLessHalfASecond) {
  struct Case {
    const char* name;
    std::int64_t web_timeout_ms;
    bool page_loads;
    std::int64_t min_wait, max_wait;
  };
  // With a 3000 ms time-out the reporter waits on the manual clock for at most 3000 - 500 = 2500
  // ms. A page that loads ends the wait at once. 400 ms is below the half second, so the reporter
  // does not wait at all.
  const Case cases[] = {
      {"page arrives", 3000, true, 0, 0},
      {"page never arrives", 3000, false, 2500, 2520},
      {"short time-out: no wait", 400, false, 0, 0},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string id_file = dir / "UIID.UID";
    test::WriteFile(id_file, "MV00000001\r\n");
    Reports r(id_file, c.web_timeout_ms);
    const std::string url = RunTimeReportUrl(kHost, "MV00000001", kSalt, 1);
    if (c.page_loads)
      r.browser.pages[url].text = "ok";
    const std::int64_t before = r.clock.NowMs();
    // 1499 ms rounds to 1 second, matching the address built above. The call returns true even
    // when the page never arrives.
    EXPECT_TRUE(r.reporter->SendRunTimeReport(1499)) << c.name;
    const std::int64_t waited = r.clock.NowMs() - before;
    EXPECT_GE(waited, c.min_wait) << c.name;
    EXPECT_LE(waited, c.max_wait) << c.name;
    EXPECT_EQ(r.browser.navigations, std::vector<std::string>{url}) << c.name;
    // The second call returns false whatever happened on the first, because the report goes out at
    // most once per run.
    EXPECT_FALSE(r.reporter->SendRunTimeReport(1499)) << c.name;  // once per run
  }
}

TEST(InstallReportTest, AnEmptyHashEndsTheAddress) {
  test::TempDir dir;
  const std::string id_file = dir / "UIID.UID";
  // The digest of this identity starts with a zero byte, so its hash is empty and "hash=" is
  // followed directly by "&runtime". 2500 ms rounds half to even to 2.
  test::WriteFile(id_file, "MV0000007d\r\n");
  Reports r(id_file);
  ASSERT_TRUE(r.reporter->SendRunTimeReport(2500));
  EXPECT_EQ(r.browser.navigations.back(),
            "http://svc:8580/servlet/PlayerIdServlet?op=runtime&id=MV0000007d&hash=&runtime=2");
}

// The program closes while the install report waits for its identity: the run-time report asked
// for then must not take the report browser from it (the report's reply, "ok", would be kept as
// the installation's identity); it goes out once the install report is done.
TEST(InstallReportTest, ARunTimeReportAskedForDuringTheInstallReportFollowsIt) {
  test::TempDir dir;
  const std::string id_file = dir / "UIID.UID";
  Reports r(id_file);
  r.browser.pages[kFirst].text = "MV00000007";
  // run_time_sent starts as true so that the false checked below must come from the value
  // SendRunTimeReport actually returned.
  bool run_time_sent = true;
  bool asked = false;
  // The pump callback runs while the install report waits for its page. The asked flag makes only
  // the first pump call SendRunTimeReport, so the request is made exactly once.
  InstallEventPump([&] {
    if (asked)
      return;
    asked = true;
    run_time_sent = r.reporter->SendRunTimeReport(12'000);
  });
  EXPECT_TRUE(r.reporter->SendInstallReport());
  // The pump callback is cleared so it stops running once the install report is done.
  InstallEventPump(nullptr);
  ASSERT_TRUE(asked);
  // The run-time report asked for during the wait returns false, yet it is still loaded third,
  // after the install report, with 12000 ms rounded to 12 seconds.
  EXPECT_FALSE(run_time_sent);
  EXPECT_EQ(test::ReadFile(id_file), "MV00000007\r\n");
  const std::vector<std::string> expected = {
      kFirst, InstallReportUrl(kHost, "MV00000007", kSalt),
      RunTimeReportUrl(kHost, "MV00000007", kSalt, RunTimeSeconds(12'000))};
  EXPECT_EQ(r.browser.navigations, expected);
  // Once per run.
  EXPECT_FALSE(r.reporter->SendRunTimeReport(13'000));
  EXPECT_EQ(r.browser.navigations.size(), 3u);
  EXPECT_TRUE(r.log.empty());
}

}  // namespace
}  // namespace miravon
