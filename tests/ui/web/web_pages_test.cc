// The service pages against a small HTTP server run by the test: the program starts without the
// web engine; the banner switches between the local page and the service's; the second tab
// loads its page once; the search asks the service with the encoded keyword; a command link
// met by a page runs and is never loaded; the community page posts the session values.
#include <httplib.h>

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/web_link.h"
#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/run_state.h"
#include "core/base/settings.h"
#include "platform/device_identity.h"
#include "support/local_http_server.h"
#include "support/raw_http_server.h"
#include "support/test_support.h"
#include "ui/controls/vx_image.h"
#include "ui/main/banner.h"
#include "ui/main/main_window_support.h"
#include "ui/main/search_bar.h"
#include "ui/web/frm_page.h"
#include "ui/web/frm_web.h"
#include "ui/web/service_pages.h"
#include "ui/web/service_panel.h"
#include "ui/web/unreachable_page.h"

namespace miravon {
namespace {

constexpr int kWebWaitMs = 30000;  // the web engine's first start is slow on a busy machine

// The service as far as these pages need it; counts what it is asked.
class PageServer {
 public:
  PageServer() {
    httplib::Server& http = local_.server();
    http.Get("/index.jsp", [this](const httplib::Request&, httplib::Response& res) {
      ++chart_loads;
      // The page sends itself to a command link as soon as it has loaded.
      res.set_content(
          "<html><body><p>chart</p><script>setTimeout(function(){"
          "location.href='peloplayer///play/album/12';},50);</script></body></html>",
          "text/html; charset=utf-8");
    });
    http.Get("/servlet/Search", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        searches.emplace_back(req.get_param_value("kw"), req.get_param_value("type"));
      }
      // The page reports every mouse button pressed on it.
      res.set_content(
          "<html><body style='height:100%'>found<script>document.addEventListener("
          "'mousedown',function(e){fetch('/button?b='+e.button);});fetch('/ready');</script>"
          "</body></html>",
          "text/html; charset=utf-8");
    });
    // The page asks for this once its mouse listener is in place.
    http.Get("/ready", [this](const httplib::Request&, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        page_ready = true;
      }
      res.set_content("", "text/plain");
    });
    http.Get("/button", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        buttons.push_back(req.get_param_value("b"));
      }
      res.set_content("", "text/plain");
    });
    http.Get("/guanggao.jsp", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_content(banner_html.empty()
                          ? "<html><body><p>banner <img src=\"/pic.png\"> "
                            "<a href=\"peloplayer///play/album/5\">go</a></p></body></html>"
                          : banner_html,
                      "text/html; charset=utf-8");
    });
    http.Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
      ++picture_loads;
      QImage image(4, 3, QImage::Format_RGB32);
      image.fill(Qt::red);
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      res.set_content(png.toStdString(), "image/png");
    });
    http.Post("/servlet/PlayerCookie", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        for (const char* name : {"c", "h", "pid", "url"})
          posted[name] = req.get_param_value(name);
      }
      ++cookie_posts;
      // The page the community window shows: its title and a wide orange field.
      res.set_content(
          "<html><head><meta charset=\"utf-8\"><title>心情日记</title></head>"
          "<body style=\"background:#ff6600;margin:0\">signed in</body></html>",
          "text/html");
    });
    http.Get("/cookies", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        cookie_header = req.get_header_value("Cookie");
      }
      ++cookie_pages;
      res.set_content("<html><body>cookies</body></html>", "text/html");
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response&) {
      if (req.path.find("peloplayer") != std::string::npos)
        ++command_link_requests;
    });
    if (!local_.Start())
      ADD_FAILURE() << "the page server did not start";
  }
  ~PageServer() { local_.Stop(); }
  std::string host() const { return local_.host(); }
  std::vector<std::pair<std::string, std::string>> Searches() {
    std::lock_guard lock(mutex_);
    return searches;
  }
  bool PageReady() {
    std::lock_guard lock(mutex_);
    return page_ready;
  }
  std::vector<std::string> Buttons() {
    std::lock_guard lock(mutex_);
    return buttons;
  }
  std::string CookieHeader() {
    std::lock_guard lock(mutex_);
    return cookie_header;
  }
  std::map<std::string, std::string> Posted() {
    std::lock_guard lock(mutex_);
    return posted;
  }
  // The banner page served from now on (empty: the usual one).
  void SetBanner(std::string html) {
    std::lock_guard lock(mutex_);
    banner_html = std::move(html);
  }

  std::atomic<int> chart_loads{0};
  std::atomic<int> picture_loads{0};
  std::atomic<int> cookie_posts{0};
  std::atomic<int> cookie_pages{0};
  std::atomic<int> command_link_requests{0};

 private:
  test::LocalHttpServer local_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> searches;
  std::map<std::string, std::string> posted;
  std::string cookie_header;
  std::vector<std::string> buttons;
  bool page_ready = false;
  std::string banner_html;
};

// Lets events run until done() holds or ms have passed; false on time-out.
template <typename Done>
bool WaitFor(Done done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QTest::qWait(20);
  }
  return true;
}

// True when the web engine's library is mapped into this process.
bool WebEngineMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly))
    return false;
  return maps.readAll().contains("libQt6WebEngine");
}

class WebPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    test::MainWindowApp();
    ServicePages::Instance().SetModulePath(QStringLiteral(MIRAVON_TEST_WEB_MODULE));
  }

  WebPagesTest() {
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    test::SeedShippedSkins(home.path());
    test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin2.ini\n");
    test::WriteFile(home / "ad.html", "<html><body>local page</body></html>");
    window = std::make_unique<TFrmMain>("", rig.Parts());
    steps = test::RunStartupSteps(*window, identity);
    AppSettings().ServiceHost = server.host();
    AppSettings().SiteHost = server.host();
    content = new QWidget();
    service_panel = new QWidget(content);
    service_panel->setGeometry(0, 0, 600, 400);
    window->SetMusicWindow(content, service_panel);
    link = std::make_unique<WebLink>(*window, rig.runner);
    link->SetEnqueuePlayUrl([this](const std::string& url) { played.push_back(url); });
    link->SetLoggedIn([this] { return logged_in; });
    link->SetShowLogin([this] { ++login_shown; });
  }
  ~WebPagesTest() override {
    link.reset();
    window.reset();
    steps.reset();
    delete content;
  }

  void ShowWindow() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->MediaButtonClick(0);
  }

  PageServer server;
  test::TempDir home;
  test::ScriptedPrompter prompter;
  DeviceIdentityLibrary identity;
  test::PlayerRig rig;
  std::unique_ptr<TFrmMain> window;
  std::unique_ptr<StartupSteps> steps;
  QWidget* content = nullptr;
  QWidget* service_panel = nullptr;
  std::unique_ptr<WebLink> link;
  std::vector<std::string> played;
  bool logged_in = false;
  int login_shown = 0;
};

TEST_F(WebPagesTest, StartingTheWindowLoadsNoWebEngineUntilAPageIsShown) {
  ShowWindow();
  AppRunState().Net = NetState::kUnreachable;
  window->Timer2Tick();
  QTest::qWait(300);
  EXPECT_FALSE(ServicePages::Instance().loaded());
  EXPECT_FALSE(WebEngineMapped());
  // Nor the OpenGL context it shares with the program: making it loads the OpenGL driver.
  EXPECT_EQ(QOpenGLContext::globalShareContext(), nullptr);
  // The first page shown brings it in.
  window->LabelTab2Click();
  EXPECT_TRUE(ServicePages::Instance().loaded());
  EXPECT_TRUE(WebEngineMapped());
  EXPECT_NE(QOpenGLContext::globalShareContext(), nullptr);
  EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
  AppRunState().Net = NetState::kUnknown;
}

TEST_F(WebPagesTest, SecondTabLoadsItsPageOnceAndACommandLinkOnItRunsWithoutLoading) {
  ShowWindow();
  window->LabelTab2Click();
  EXPECT_EQ(window->tab_index(), 1);
  EXPECT_TRUE(service_panel->isVisible());
  ServicePanelPage& page = ServicePanelPage::For(service_panel);
  ASSERT_NE(page.view(), nullptr);
  // The page's script goes to a command link: it plays album 12 and is never requested.
  ASSERT_TRUE(WaitFor([&] { return !played.empty(); }, kWebWaitMs));
  EXPECT_EQ(page.view()->CurrentUrl().toString().toStdString(),
            "http://" + server.host() + "/index.jsp");
  EXPECT_EQ(played[0], "http://" + server.host() + "/servlet/AlbumPlayer?aid=12");
  EXPECT_EQ(server.chart_loads.load(), 1);
  // Back and forth: the list again, then the page only shown.
  window->LabelTab1Click();
  EXPECT_FALSE(service_panel->isVisible());
  window->LabelTab2Click();
  EXPECT_TRUE(service_panel->isVisible());
  QTest::qWait(500);
  EXPECT_EQ(server.chart_loads.load(), 1);
  EXPECT_EQ(server.command_link_requests.load(), 0);
}

// A service that is not there: the page says so in Chinese, in the skin's colours, instead of
// the engine's own error page.
TEST_F(WebPagesTest, UnreachableServiceShowsOurOwnPage) {
  // A port held bound without listening: connections to it are refused.
  const test::RawListener refusing(false);
  const int closed_port = refusing.port();
  ASSERT_GT(closed_port, 0);
  AppSettings().ServiceHost = "127.0.0.1:" + std::to_string(closed_port);
  ShowWindow();
  window->LabelTab2Click();
  ServicePanelPage& page = ServicePanelPage::For(service_panel);
  ASSERT_NE(page.view(), nullptr);
  ASSERT_TRUE(WaitFor([&] { return page.view()->Title() == QString::fromUtf8(kUnreachableTitle); },
                      kWebWaitMs))
      << page.view()->Title().toStdString();
  // Still the address that failed, so that the page's link tries it again.
  EXPECT_EQ(page.view()->CurrentUrl().port(), closed_port);
}

TEST(UnreachablePageTest, ShowsTheAddressAsTextInThePaletteColours) {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(0x10, 0x20, 0x30));
  palette.setColor(QPalette::WindowText, QColor(0xa0, 0xb0, 0xc0));
  palette.setColor(QPalette::Highlight, QColor(0xff, 0x80, 0x00));
  const QString page =
      UnreachablePageHtml(palette, QUrl(QStringLiteral("http://svc.test/a?<b>=\"x\"")));
  EXPECT_TRUE(page.contains(QStringLiteral("background:#102030")));
  EXPECT_TRUE(page.contains(QStringLiteral("color:#a0b0c0")));
  EXPECT_TRUE(page.contains(QStringLiteral("color:#ff8000")));
  EXPECT_TRUE(page.contains(QString::fromUtf8(kUnreachableTitle)));
  EXPECT_TRUE(page.contains(QString::fromUtf8(kUnreachableAdvice)));
  // Nothing of the address can become markup.
  EXPECT_FALSE(page.contains(QStringLiteral("<b>")));
  EXPECT_TRUE(page.contains(QString::fromUtf8(kUnreachableRetry)));
  // Only a web address is offered again.
  const QString local = UnreachablePageHtml(palette, QUrl(QStringLiteral("file:///etc/passwd")));
  EXPECT_FALSE(local.contains(QStringLiteral("href")));
  EXPECT_FALSE(local.contains(QString::fromUtf8(kUnreachableRetry)));
}

TEST_F(WebPagesTest, SearchAsksTheServiceWithTheEncodedKeywordAndType) {
  ShowWindow();
  window->SearchTypeChosen(window->search_bar().lyrics_item);
  const std::string type = window->search_type();
  window->search_bar().query_edit->setText(QStringLiteral("周杰伦 &x"));
  window->ImgMusicSchClick();
  TFrmWeb* search = window->search_window();
  ASSERT_NE(search, nullptr);
  EXPECT_TRUE(search->isVisible());
  EXPECT_EQ(search->parentWidget(), service_panel);
  EXPECT_EQ(search->geometry(), service_panel->rect());
  EXPECT_EQ(window->tab_index(), 0);  // the tabs look as the second, the index stays
  EXPECT_EQ(search->last_url().toString(QUrl::FullyEncoded).toStdString(),
            "http://" + server.host() +
                "/servlet/Search?kw=%E5%91%A8%E6%9D%B0%E4%BC%A6+%26x&type=" + type);
  ASSERT_TRUE(WaitFor([&] { return !server.Searches().empty(); }, kWebWaitMs));
  EXPECT_EQ(server.Searches()[0], (std::pair<std::string, std::string>{"周杰伦 &x", type}));
  // Right mouse presses never reach the page; left ones do.
  QWidget* surface = search->wbSearch()->widget()->focusProxy();
  ASSERT_NE(surface, nullptr);
  // A press made before the page's script listens, or before the engine routes input to the
  // page, is lost. So left presses go first until one arrives: from then on the page hears
  // every press, and a right press it does not hear was kept from it.
  ASSERT_TRUE(WaitFor([&] { return server.PageReady(); }, kWebWaitMs));
  ASSERT_TRUE(WaitFor(
      [&] {
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
        return WaitFor([&] { return !server.Buttons().empty(); }, 1000);
      },
      kWebWaitMs));
  QTest::qWait(300);  // a late answer to an earlier press
  const std::size_t heard = server.Buttons().size();
  QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(20, 20));
  QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 20));
  ASSERT_TRUE(WaitFor([&] { return server.Buttons().size() > heard; }, kWebWaitMs));
  QTest::qWait(300);
  const std::vector<std::string> buttons = server.Buttons();
  EXPECT_EQ(
      std::vector<std::string>(buttons.begin() + static_cast<std::ptrdiff_t>(heard), buttons.end()),
      std::vector<std::string>{"0"});
  // The second tab hides the search window again.
  window->LabelTab2Click();
  EXPECT_FALSE(search->isVisible());
}

TEST_F(WebPagesTest, BannerSwitchesBetweenTheLocalPageAndTheServicePage) {
  ShowWindow();
  TBanner& banner = window->banner();
  banner.refresh_timer().stop();
  std::vector<QUrl> opened;
  banner.open_external = [&opened](const QUrl& url) { opened.push_back(url); };

  AppRunState().Net = NetState::kUnreachable;
  banner.Timer2Tick();
  EXPECT_TRUE(banner.local());
  EXPECT_EQ(banner.page_view->address(),
            QUrl::fromLocalFile(QString::fromStdString(Paths().AdPage)));
  EXPECT_TRUE(banner.page_view->toPlainText().contains(QStringLiteral("local page")))
      << "[" << banner.page_view->toPlainText().toStdString() << "] [" << Paths().AdPage << "]";

  AppRunState().Net = NetState::kReachable;
  QSignalSpy shown(banner.page_view, &TBannerBrowser::remotePageShown);
  banner.Timer2Tick();
  EXPECT_FALSE(banner.local());
  EXPECT_EQ(banner.page_view->address().toString().toStdString(),
            "http://" + server.host() + "/guanggao.jsp");
  ASSERT_TRUE(shown.wait(kWebWaitMs));
  EXPECT_TRUE(shown.at(0).at(0).toBool());
  EXPECT_TRUE(banner.page_view->toPlainText().contains(QStringLiteral("banner")));
  // Its picture arrives from the worker thread.
  ASSERT_TRUE(WaitFor(
      [&] {
        return !banner.page_view->document()
                    ->resource(QTextDocument::ImageResource,
                               QUrl(QString::fromStdString("http://" + server.host() + "/pic.png")))
                    .value<QImage>()
                    .isNull();
      },
      kWebWaitMs));
  EXPECT_EQ(server.picture_loads.load(), 1);
  // A later tick leaves the page alone.
  banner.Timer2Tick();
  EXPECT_EQ(shown.count(), 1);
  // The banner's links: a command link runs, another address opens outside.
  banner.FollowLink(QUrl("peloplayer///play/album/5"));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], "http://" + server.host() + "/servlet/AlbumPlayer?aid=5");
  EXPECT_TRUE(opened.empty());
  banner.FollowLink(QUrl("/other.jsp"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString().toStdString(), "http://" + server.host() + "/other.jsp");
  EXPECT_FALSE(ServicePages::Instance().loaded());  // the banner needs no web engine

  // Unreachable again: back to the local page.
  AppRunState().Net = NetState::kUnreachable;
  banner.Timer2Tick();
  EXPECT_TRUE(banner.local());
  EXPECT_TRUE(banner.page_view->toPlainText().contains(QStringLiteral("local page")));
  // "刷新" follows the net state: the local page now, the service's page once reachable.
  banner.Refresh();
  EXPECT_EQ(banner.page_view->address(),
            QUrl::fromLocalFile(QString::fromStdString(Paths().AdPage)));
  AppRunState().Net = NetState::kReachable;
  banner.Refresh();
  ASSERT_TRUE(shown.wait(kWebWaitMs));
  EXPECT_TRUE(banner.page_view->toPlainText().contains(QStringLiteral("banner")));
  AppRunState().Net = NetState::kUnknown;
}

// A banner page made to hurt the light view: nested 3,000 tables deep, with pictures in local
// files and on another host, style sheets and backgrounds. It shows, reduced; only the service's
// own picture is fetched; nothing of it makes the view read a local file.
TEST_F(WebPagesTest, AHostileBannerPageShowsReducedAndReadsNoFile) {
  ShowWindow();
  TBanner& banner = window->banner();
  banner.refresh_timer().stop();
  test::TempDir local;
  const std::string tall = local / "tall.png";
  QImage picture(4, 300, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString(tall), "PNG"));
  std::string tables;
  for (int i = 0; i < 3000; ++i)
    tables += "<table><tr><td>level";
  server.SetBanner("<html><head><link rel=stylesheet href=\"file://" + tall +
                   "\"></head><body background=\"file://" + tall +
                   "\"><p>hostile</p><img src=\"file://" + tall + "\"><img src=\"" + tall +
                   "\"><img src=\"qrc:/x.png\">"
                   "<img src=\"http://127.0.0.1:9/other.png\"><img src=\"/pic.png\">" +
                   tables + "</body></html>");
  AppRunState().Net = NetState::kReachable;
  QSignalSpy shown(banner.page_view, &TBannerBrowser::remotePageShown);
  banner.Refresh();
  ASSERT_TRUE(shown.wait(kWebWaitMs));
  EXPECT_TRUE(shown.at(0).at(0).toBool());
  const QString text = banner.page_view->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("hostile")));
  EXPECT_TRUE(text.contains(QStringLiteral("level")));
  ASSERT_TRUE(WaitFor([&] { return server.picture_loads.load() == 1; }, kWebWaitMs));
  const QUrl own(QString::fromStdString("http://" + server.host() + "/pic.png"));
  ASSERT_TRUE(WaitFor(
      [&] {
        return !banner.page_view->document()
                    ->resource(QTextDocument::ImageResource, own)
                    .value<QImage>()
                    .isNull();
      },
      kWebWaitMs));
  // Asked for by name, a local or foreign picture or style sheet gives nothing: neither the
  // view's own loader nor the document's fallback (which reads local files) gives bytes.
  auto empty = [](const QVariant& value) {
    if (value.isNull())
      return true;
    if (value.typeId() == QMetaType::QImage)
      return value.value<QImage>().isNull();
    return value.toByteArray().isEmpty();
  };
  for (const QString& name :
       {QString::fromStdString("file://" + tall), QString::fromStdString(tall),
        QStringLiteral("qrc:/x.png"), QStringLiteral("http://127.0.0.1:9/other.png")}) {
    QTextDocument* document = banner.page_view->document();
    EXPECT_TRUE(empty(document->resource(QTextDocument::ImageResource, QUrl(name))))
        << name.toStdString();
    EXPECT_TRUE(empty(document->resource(QTextDocument::StyleSheetResource, QUrl(name))))
        << name.toStdString();
  }
  EXPECT_FALSE(banner.page_view->toHtml().contains(QStringLiteral("file:")));
  EXPECT_EQ(server.picture_loads.load(), 1);
  server.SetBanner("");
  AppRunState().Net = NetState::kUnknown;
}

TEST_F(WebPagesTest, SpaceLinksNeedALoginAndASpace) {
  std::vector<std::pair<std::string, std::string>> opened;
  link->open_community_page = [&opened](const std::string& address, const std::string& code) {
    opened.emplace_back(address, code);
  };
  // Logged out: the login window, nothing opened.
  link->SpaceLinkClick(1);
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "请先登陆！");
  EXPECT_EQ(login_shown, 1);
  // Logged in with only a friend list: no space.
  logged_in = true;
  CommunityLinks links;
  link->SetCommunityLinks([&links]() -> const CommunityLinks& { return links; });
  PlayerInfoReply friends;
  friends.items.push_back({CommunityItem::kFriend, "http://f/", ""});
  friends.ApplyTo(links);
  link->SpaceLinkClick(4);
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].text, "您尚未开通BLOG！");
  EXPECT_TRUE(opened.empty());
  // With a space every tag opens its page with its code.
  PlayerInfoReply space;
  space.has_space = true;
  space.items = {{CommunityItem::kDiary, "http://d/", ""},
                 {CommunityItem::kComment, "http://c/", ""},
                 {CommunityItem::kPhoto, "http://p/", ""},
                 {CommunityItem::kVideo, "http://v/", ""},
                 {CommunityItem::kEntInfo, "http://e/", "娱乐"}};
  space.ApplyTo(links);
  for (int tag = 1; tag <= 6; ++tag)
    link->SpaceLinkClick(tag);
  const std::string site = "http://" + server.host();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"http://d/", "1007"}, {"http://c/", "1008"}, {"http://p/", "1009"},
      {"http://f/", "1010"}, {"http://v/", "1011"}, {site + "/user/pointCard.jsp", "1012"}};
  EXPECT_EQ(opened, expected);
  // Information links need no login; an empty address opens unchanged.
  opened.clear();
  link->InfoLinkClick(1);
  link->InfoLinkClick(6);
  link->RegisterClick();
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{
                        {"http://e/", "1001"}, {"", "1006"}, {site + "/user/reg.jsp", ""}}));
  // The normal window's stars open the same pages with their page keys; other tags nothing.
  opened.clear();
  for (int tag : {1, 3, 6, 0, 7})
    link->StarClick(tag);
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, std::string>>{
                        {"http://e/", "entinfo"}, {"", "songmail"}, {"", "albuminfo"}}));
}

TEST_F(WebPagesTest, CommunityPagePostsTheSessionValuesAndIsDeleted) {
  link->SetSessionValues("cookie\"<1>", "hash&2");
  const std::string address = "http://" + server.host() + "/space/diary.jsp?u=1&v=2";
  link->open_community_page = [](const std::string& a, const std::string& code) {
    ServicePages::Instance().OpenCommunityPage(a, code);
  };
  PlayerInfoReply space;
  space.has_space = true;
  space.items = {{CommunityItem::kDiary, address, ""}};
  CommunityLinks links;
  space.ApplyTo(links);
  link->SetCommunityLinks([&links]() -> const CommunityLinks& { return links; });
  logged_in = true;
  link->SpaceLinkClick(1);
  ASSERT_TRUE(WaitFor([&] { return server.cookie_posts.load() == 1; }, kWebWaitMs));
  const std::map<std::string, std::string> expected = {
      {"c", "cookie\"<1>"}, {"h", "hash&2"}, {"pid", "1007"}, {"url", address}};
  EXPECT_EQ(server.Posted(), expected);
  ASSERT_TRUE(WaitFor([&] { return !FileExists(Paths().AppDir + "temp.html"); }, kWebWaitMs));

  // The page shows in a window of the program dressed like the others, named after the page,
  // with the page drawn in it.
  TFrmPage* page_window = nullptr;
  ASSERT_TRUE(WaitFor(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* p = qobject_cast<TFrmPage*>(w); p && p->isVisible())
            page_window = p;
        return page_window != nullptr;
      },
      kWebWaitMs));
  EXPECT_TRUE(page_window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(page_window->close_image()->picture().isNull()) << "the skin's close picture";
  ASSERT_TRUE(
      WaitFor([&] { return page_window->windowTitle() == QStringLiteral("心情日记"); }, kWebWaitMs))
      << page_window->windowTitle().toStdString();
  EXPECT_EQ(page_window->title_label()->text().trimmed(), QStringLiteral("心情日记"));
  auto orange_share = [&] {
    const QImage shot = page_window->grab().toImage();
    const QRect area = page_window->content()->geometry();
    int orange = 0;
    int all = 0;
    for (int y = area.top(); y < area.bottom(); y += 8) {
      for (int x = area.left(); x < area.right(); x += 8) {
        ++all;
        const QColor c = shot.pixelColor(x, y);
        if (c.red() > 230 && c.green() > 80 && c.green() < 130 && c.blue() < 30)
          ++orange;
      }
    }
    return all ? static_cast<double>(orange) / all : 0.0;
  };
  EXPECT_TRUE(WaitFor([&] { return orange_share() > 0.5; }, kWebWaitMs))
      << "the page is not drawn in its window: " << orange_share();
  page_window->close();
}

TEST_F(WebPagesTest, SessionCookiesReachThePages) {
  // Given before the engine exists: kept, then copied when the first page is made.
  link->SetCookies({{"U@Pelorin", "c123", "127.0.0.1", "/"}, {"UHASH", "h456", "127.0.0.1", "/"}});
  EXPECT_FALSE(ServicePages::Instance().loaded());
  QWidget holder;
  WebView* view = ServicePages::Instance().CreateView(&holder);
  ASSERT_NE(view, nullptr);
  view->Navigate(QUrl(QString::fromStdString("http://" + server.host() + "/cookies")));
  ASSERT_TRUE(WaitFor([&] { return server.cookie_pages.load() == 1; }, kWebWaitMs));
  const std::string header = server.CookieHeader();
  EXPECT_NE(header.find("U@Pelorin=c123"), std::string::npos) << header;
  EXPECT_NE(header.find("UHASH=h456"), std::string::npos) << header;
}

}  // namespace
}  // namespace miravon
