// The login window and the main window's account area over a scripted service: the window's
// controls and keys, its links and dragging, and the account area through a whole login, a skin
// switch and a log-out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/account_link.h"
#include "core/base/app_paths.h"
#include "core/base/settings.h"
#include "core/service/fake_browser.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "ui/account/account_view.h"
#include "ui/account/login_window.h"
#include "ui/common/plain_text.h"
#include "ui/common/qt_prompter.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/main/account_plate.h"
#include "ui/main/click_label.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// The service host that the fixture writes into settings_.ServiceHost; the fake browser's page
// keys are built from it with U, so they match the URLs the session asks for.
constexpr char kHost[] = "svc.test";

// Qt needs a QApplication before any widget is made, so the fixture and the free test call this
// first.
QApplication& App() {
  return test::TestApplication("account_ui_test");
}

std::string U(const std::string& path) {
  return std::string("http://") + kHost + path;
}

// Delivers one synthetic mouse event straight to target with sendEvent, so it is handled before
// this returns. The global point is mapped from local, so a handler that reads either one sees the
// same spot. The changing button is always the left one; buttons is the set held after the event,
// NoButton on release.
void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
  const QPoint global = target->mapToGlobal(local);
  QMouseEvent event(type, QPointF(local), QPointF(global), Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// Members are built in declaration order, so browser_ and clock_ already exist when channel_ is
// built from them. All the parts the sessions get are pointers into this fixture, so each test
// keeps its session or link inside the test's lifetime.
class AccountUiTest : public ::testing::Test {
 protected:
  // App() runs first, so the QApplication exists before the skins are dressed into home_ and
  // before any window is built.
  AccountUiTest() : channel_(browser_, clock_, 3000) {
    App();
    test::DressHomeWithShippedSkins(home_, "Skin2.ini");
    settings_.ServiceHost = kHost;
    settings_.SiteHost = "site.test";
  }

  // Gives the session pointers, not copies, so changes to settings_ made after this call are still
  // seen by a window built later, as the first test relies on.
  AccountSessionParts SessionParts() {
    AccountSessionParts parts;
    parts.channel = &channel_;
    parts.logout_browser = &logout_browser_;
    parts.settings = &settings_;
    parts.settings_path = home_ / "system.ini";
    return parts;
  }

  test::TempDir home_;
  test::ScriptedPrompter prompter_;
  test::FakeBrowser browser_;
  test::FakeBrowser logout_browser_;
  test::ManualClock clock_;
  RequestChannel channel_;
  Settings settings_;
};

TEST_F(AccountUiTest, LoginWindowHasItsControlsAndTexts) {
  AccountSession session(SessionParts());
  // A fresh window is built on each pass, so it reads RememberMe, UserName and Password as they
  // are at construction. With remember off, the fields stay empty even though the settings hold
  // values; with it on, the spaces in " demo " are kept.
  for (const bool remember : {true, false}) {
    SCOPED_TRACE(remember);
    settings_.RememberMe = remember;
    settings_.UserName = " demo ";
    settings_.Password = "p w";
    TFrmLogin window(session, settings_, nullptr);
    EXPECT_EQ(window.size(), QSize(285, 139));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.windowTitle(), "登录");
    EXPECT_EQ(window.Label3->text(), " 请输入用户名密码");
    EXPECT_EQ(window.Label1->text(), "登录名");
    EXPECT_EQ(window.Label2->text(), "密  码");
    EXPECT_EQ(window.cbRememberMe->text(), "记住我");
    EXPECT_EQ(window.sbOk->text(), "确 定");
    EXPECT_EQ(window.sbCancel->text(), "取 消");
    EXPECT_EQ(window.Label4->text(), "我要注册");
    EXPECT_EQ(window.Label5->text(), "忘记密码");
    EXPECT_EQ(window.ImgClose->toolTip(), "关闭");
    EXPECT_EQ(window.ePassWord->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(window.lbLoginInfo->text().isEmpty());
    EXPECT_EQ(window.cbRememberMe->isChecked(), remember);
    EXPECT_EQ(window.eUser->text(), remember ? " demo " : "");
    EXPECT_EQ(window.ePassWord->text(), remember ? "p w" : "");
    // Every control lies inside the window.
    for (QWidget* child : window.findChildren<QWidget*>()) {
      // Only direct children are checked, because a child's geometry is in its parent's
      // coordinates and only direct children can be compared with window.rect().
      if (child->parentWidget() == &window) {
        EXPECT_TRUE(window.rect().contains(child->geometry())) << child->metaObject()->className();
      }
    }
    // Dressed: the close picture of the skin, the skin's background colour.
    EXPECT_FALSE(window.ImgClose->picture().isNull());
    // grab paints the window off screen, so the colour can be read without showing the window.
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(140, 100).rgb(), ToQColor(CurrentSkin().Colors.BackColor).rgb());
  }
}

// The name is trimmed ("  张三 " becomes "张三"), but the password is passed to LoginUrl as typed,
// with its '&', '#' and spaces.
TEST_F(AccountUiTest, EnterMovesOnThenSubmitsAndTheSessionDrivesTheButtons) {
  AccountSession session(SessionParts());
  TFrmLogin window(session, settings_, nullptr);
  window.ShowLogin();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.eUser->setText("  张三 ");
  window.ePassWord->setText("a&b #");
  QTest::keyClick(window.eUser, Qt::Key_Return);
  EXPECT_EQ(window.focusWidget(), window.ePassWord);
  EXPECT_EQ(channel_.queue().size(), 0u);
  QTest::keyClick(window.ePassWord, Qt::Key_Return);
  ASSERT_EQ(channel_.queue().size(), 1u);
  // TakeFirst removes the entry, so the queue is empty again and the next Enter can be checked
  // against zero.
  EXPECT_EQ(ParseRequestEntry(*channel_.queue().TakeFirst())->url,
            session.LoginUrl("张三", "a&b #"));
  EXPECT_FALSE(window.sbOk->isEnabled());
  EXPECT_FALSE(window.sbCancel->isEnabled());
  // While disabled, Enter submits nothing more.
  QTest::keyClick(window.ePassWord, Qt::Key_Enter);
  EXPECT_EQ(channel_.queue().size(), 0u);

  // A refused login: the message, the buttons back, the name selected for another try.
  browser_.pages[session.LoginUrl("张三", "a&b #")] = {"1", "", true, false};
  channel_.queue().Enqueue(session.LoginUrl("张三", "a&b #"), kTagLogin);
  channel_.SetNetState(NetState::kReachable);
  channel_.PumpTick();
  channel_.WaitTick();
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "用户名密码错误，请重试！");
  EXPECT_TRUE(window.sbOk->isEnabled());
  EXPECT_TRUE(window.sbCancel->isEnabled());
  EXPECT_EQ(window.focusWidget(), window.eUser);
  // After a refusal, the whole untrimmed name is selected, leading spaces included, so typing
  // replaces it.
  EXPECT_EQ(window.eUser->selectedText(), "  张三 ");

  // An empty name is refused with a message and nothing queued.
  prompter_.Clear();
  window.eUser->setText("   ");
  window.sbOk->click();
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "请输入用户名！");
  EXPECT_EQ(channel_.queue().size(), 0u);
  EXPECT_TRUE(window.sbOk->isEnabled());
}

TEST_F(AccountUiTest, LinksOpenTheCommunityPagesAndTheTitleDragsTheWindow) {
  AccountSession session(SessionParts());
  std::vector<std::string> opened;
  // The link callback gets full URLs built on settings_.SiteHost, "site.test".
  TFrmLogin window(session, settings_, [&](const std::string& url) { opened.push_back(url); });
  window.ShowLogin();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  emit window.Label4->clicked();
  emit window.Label5->clicked();
  EXPECT_EQ(opened, (std::vector<std::string>{"http://site.test/user/reg.jsp",
                                              "http://site.test/user/forgetpassword.jsp"}));

  // The press at (10,10) and the move to (40,30) shift the window by their difference, (30,20),
  // not to the pointer's position.
  const QPoint before = window.pos();
  SendMouse(window.Label3, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  SendMouse(window.Label3, QEvent::MouseMove, {40, 30}, Qt::LeftButton);
  SendMouse(window.Label3, QEvent::MouseButtonRelease, {40, 30}, Qt::NoButton);
  EXPECT_EQ(window.pos(), before + QPoint(30, 20));

  // Closing only hides it.
  emit window.ImgClose->clicked();
  EXPECT_FALSE(window.isVisible());
  window.ShowLogin();
  EXPECT_TRUE(window.isVisible());
  window.sbCancel->click();
  EXPECT_FALSE(window.isVisible());
}

// The service down: the window says why the login failed, or why it waits, in full.
TEST_F(AccountUiTest, TheLoginWindowSaysWhyTheLoginFailed) {
  AccountSession session(SessionParts());
  TFrmLogin window(session, settings_, nullptr);
  window.ShowLogin();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The message must be visible and fit: its width in pixels must be no more than the label's
  // width, so nothing is cut off.
  const auto fits = [&window] {
    const QLabel* info = window.lbLoginInfo;
    return info->isVisible() &&
           info->fontMetrics().horizontalAdvance(info->text()) <= info->width();
  };

  window.eUser->setText("demo");
  window.ePassWord->setText("pw");
  channel_.SetNetState(NetState::kUnreachable);
  window.sbOk->click();
  EXPECT_EQ(window.lbLoginInfo->text().toStdString(), kLoginWaitingText);
  EXPECT_TRUE(fits());
  EXPECT_TRUE(window.sbCancel->isEnabled());

  // The service is reachable again, but the login gets no answer.
  browser_.pages[session.LoginUrl("demo", "pw")] = {"", "", true, false};
  channel_.SetNetState(NetState::kReachable);
  channel_.PumpTick();
  channel_.WaitTick();
  EXPECT_EQ(window.lbLoginInfo->text().toStdString(), kLoginNoAnswerText);
  EXPECT_TRUE(fits());
  EXPECT_TRUE(window.sbOk->isEnabled());
  EXPECT_TRUE(window.sbCancel->isEnabled());
}

TEST_F(AccountUiTest, TheBonusBoxShowsTheServicesTextAsPlainText) {
  QtPrompter boxes;
  // A real QtPrompter is installed so the bonus opens a real QMessageBox. InstallPrompter returns
  // the one it replaced, which is put back once the ticks are done.
  Prompter* scripted = InstallPrompter(&boxes);
  AccountSession session(SessionParts());
  browser_.cookies = "U@Pelorin=t; UHASH=h";
  browser_.pages[session.LoginUrl("demo", "pw")] = {"0", "", true, false};
  // The second line of the bonus reply is shown after the thank-you text, and its markup must stay
  // literal, so the box must be PlainText.
  browser_.pages[U("/servlet/PlayerPoint?op=install")] = {"1\r\n<img src=x>50", "", true, false};
  Qt::TextFormat format = Qt::AutoText;
  QString shown;
  // The box's modal loop blocks inside WaitTick, so this timer polls every 20 ms. It records the
  // text and format, then accepts the box so the tick can return.
  QTimer closer;
  closer.setInterval(20);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      format = box->textFormat();
      shown = box->text();
      box->accept();
    }
  });
  closer.start();
  ASSERT_TRUE(session.SubmitLogin({"demo", "pw", false}));
  channel_.SetNetState(NetState::kReachable);
  channel_.PumpTick();
  channel_.WaitTick();  // the login reply
  channel_.WaitTick();  // the bonus: the box
  InstallPrompter(scripted);
  EXPECT_EQ(shown, "感谢您使用Miravon，赠星点<img src=x>50");
  EXPECT_EQ(format, Qt::PlainText);
}

// The plate is a Qt child of host_window_ and is freed with it; plate_ is only a pointer to it.
// download_face writes a 40×40 red PNG at once but only stores done, so each test decides when the
// download finishes.
class AccountLinkTest : public AccountUiTest {
 protected:
  AccountLinkTest() {
    host_window_->resize(1024, 700);
    plate_ = new TAccountPlate(host_window_.get());
    AccountLinkParts parts;
    parts.channel = &channel_;
    parts.logout_browser = &logout_browser_;
    parts.settings = &settings_;
    parts.settings_path = home_ / "system.ini";
    parts.face_dir = home_.path();
    parts.plate = plate_;
    parts.download_face = [this](const std::string&, const std::string& path,
                                 std::function<void(bool)> done) {
      QImage face(40, 40, QImage::Format_RGB32);
      face.fill(Qt::red);
      face.save(QString::fromStdString(path), "PNG");
      face_done_ = std::move(done);
    };
    link_ = std::make_unique<AccountLink>(std::move(parts));

    browser_.cookies = "U@Pelorin=tok; UHASH=hh";
    // The install reply "0" raises no bonus box. In the user info reply, the second line is the
    // nickname and the fourth the points, as the plate's labels show after a login.
    Page(link_->session().LoginUrl("demo", "pw"), "0");
    Page(U("/servlet/PlayerPoint?op=install"), "0");
    Page(U("/servlet/UserInfoPlayer"), "7\r\n星空旅人\r\n\r\n500");
    browser_.pages[U("/servlet/UserPlayList")] = {"", "<root/>", true, false};
    browser_.pages[U("/servlet/PlayerInfo")] = {
        "",
        "<PlayerInfo><info><showinfo><url>http://s/x</url><title>演出</title></showinfo></info>"
        "<user><icon><url>http://s/f.png</url></icon></user></PlayerInfo>",
        true, false};
  }
  void Page(const std::string& url, const std::string& text) {
    browser_.pages[url] = {text, "", true, false};
  }
  // One pump, then up to 20 waits: replies may queue further requests, and each needs its own
  // tick. The bound keeps a stuck channel from hanging the test, and the ASSERT then fails it.
  void RunChannel() {
    channel_.PumpTick();
    for (int i = 0; i < 20 && !channel_.idle(); ++i)
      channel_.WaitTick();
    ASSERT_TRUE(channel_.idle());
  }

  // host_window_ is declared before link_, so by default link_ is destroyed first.
  // TheMainWindowMayGoBeforeTheLink reverses that order on purpose.
  std::unique_ptr<QWidget> host_window_ = std::make_unique<QWidget>();
  TAccountPlate* plate_ = nullptr;
  std::unique_ptr<AccountLink> link_;
  std::function<void(bool)> face_done_;
};

TEST_F(AccountLinkTest, TheAccountAreaFollowsALoginASkinSwitchAndALogOut) {
  EXPECT_EQ(plate_->login_link->text(), "登录");
  EXPECT_EQ(plate_->LbNick->text(), "昵称：");
  // The spy must exist before the login, so that it counts exactly one change. It carries the
  // token and hash taken from browser_.cookies, "tok" and "hh".
  QSignalSpy cookies(link_.get(), &AccountLink::sessionCookiesChanged);

  // The login link opens the login window, made now and kept.
  channel_.SetNetState(NetState::kReachable);
  emit plate_->login_link->clicked();
  TFrmLogin* window = link_->login_window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  window->eUser->setText("demo");
  window->ePassWord->setText("pw");
  window->sbOk->click();
  RunChannel();

  EXPECT_TRUE(link_->session().LoggedIn());
  EXPECT_FALSE(window->isVisible());
  // The login window hides after success but is kept: the same pointer comes back.
  EXPECT_EQ(link_->login_window(), window);
  EXPECT_EQ(plate_->login_link->text(), "注销");
  EXPECT_EQ(plate_->LbNick->text(), "昵称：星空旅人");
  EXPECT_EQ(plate_->LbSort->text(), "星点：500");
  // The nickname label is at least as wide as its size hint, so the longer text is not clipped.
  EXPECT_GE(plate_->LbNick->width(), plate_->LbNick->sizeHint().width());
  EXPECT_EQ(plate_->VxImgLabel[6]->toolTip(), "演出");
  ASSERT_EQ(cookies.count(), 1);
  EXPECT_EQ(cookies.at(0).at(0).toString(), "tok");
  EXPECT_EQ(cookies.at(0).at(1).toString(), "hh");

  // The face picture, and again after a skin switch re-dressed the plate.
  ASSERT_TRUE(face_done_);
  // Finishing the stored download only now shows that the face appears when the download reports
  // success.
  face_done_(true);
  // The face counts as shown only if the widget is visible, has a picture and the centre pixel of
  // that picture is the red of the written file. The same check after ApplySkin shows that
  // re-dressing the plate keeps the face.
  auto shows_face = [this] {
    const QImage shown = plate_->face->picture().toImage();
    return !plate_->face->isHidden() && !shown.isNull() &&
           shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::red);
  };
  EXPECT_TRUE(shows_face());
  ApplySkin(home_ / "Skin3.ini");
  EXPECT_TRUE(shows_face());

  // Log-out.
  emit plate_->login_link->clicked();
  EXPECT_FALSE(link_->session().LoggedIn());
  EXPECT_EQ(plate_->login_link->text(), "登录");
  EXPECT_EQ(plate_->LbNick->text(), "昵称：");
  EXPECT_EQ(plate_->LbSort->text(), "星点：");
  EXPECT_TRUE(plate_->face->isHidden());
  EXPECT_TRUE(plate_->face->picture().isNull());
  // The log-out goes through logout_browser_, not the channel. Applying a skin afterwards must not
  // bring back the cleared face.
  EXPECT_EQ(logout_browser_.navigations, std::vector<std::string>{U("/servlet/UserLogout?page=/")});
  ApplySkin(home_ / "Skin2.ini");
  EXPECT_TRUE(plate_->face->isHidden());
}

// Texts from the service that look like markup are shown as they are: a picture named in a
// nickname is never loaded (it is tall, so a label that loaded it would grow), and tool tips,
// which Qt reads as rich text when they look like it, show the text itself.
TEST_F(AccountLinkTest, ServiceTextsThatLookLikeMarkupAreShownLiterally) {
  const std::string tall = home_ / "tall.png";
  QImage picture(10, 400, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString(tall), "PNG"));
  const std::string nick = "<img src=\"" + tall + "\"><b>x</b>";
  const std::string points = "<img src=\"file://" + tall + "\">9";
  const std::string title = "<img src=\"" + tall + "\">&amp;<i>t</i>";
  Page(U("/servlet/UserInfoPlayer"), "7\r\n" + nick + "\r\n\r\n" + points);
  browser_.pages[U("/servlet/PlayerInfo")] = {
      "",
      "<PlayerInfo><info><showinfo><url>http://s/x</url><title>" +
          QString::fromStdString(title).toHtmlEscaped().toStdString() +
          "</title></showinfo></info></PlayerInfo>",
      true, false};
  channel_.SetNetState(NetState::kReachable);
  ASSERT_TRUE(link_->session().SubmitLogin({"demo", "pw", false}));
  RunChannel();
  ASSERT_TRUE(link_->session().LoggedIn());

  EXPECT_EQ(plate_->LbNick->text().toStdString(), "昵称：" + nick);
  EXPECT_EQ(plate_->LbSort->text().toStdString(), "星点：" + points);
  for (QLabel* label : {static_cast<QLabel*>(plate_->LbNick), static_cast<QLabel*>(plate_->LbSort)})
    EXPECT_LT(label->sizeHint().height(), 100) << label->text().toStdString();
  // Every label of the plate and of the login window is plain, not only these two.
  QList<QLabel*> labels = plate_->findChildren<QLabel*>();
  // Logging out and clicking again builds the login window, so its labels can be checked along
  // with the plate's.
  emit plate_->login_link->clicked();  // log-out
  emit plate_->login_link->clicked();  // the login window
  ASSERT_NE(link_->login_window(), nullptr);
  for (QLabel* label : link_->login_window()->findChildren<QLabel*>())
    labels.push_back(label);
  for (QLabel* label : labels)
    EXPECT_EQ(label->textFormat(), Qt::PlainText)
        << label->objectName().toStdString() << " " << label->text().toStdString();
  // The community link's title as a tool tip reads back as the text itself.
  QTextDocument tip;
  // The tool tip is rendered as HTML, the way Qt may read it, and must give back the title
  // unchanged.
  tip.setHtml(plate_->VxImgLabel[6]->toolTip());
  EXPECT_EQ(tip.toPlainText().toStdString(), title);
}

TEST(PlainToolTipTest, ShowsEveryTextAsItIs) {
  App();
  const char* texts[] = {
      "plain",      "a < b > c",  "<b>x</b>",         "<img src=\"/dev/zero\">",
      "<qt>t</qt>", "&amp; &lt;", "line 1\nline <2>", "/music/<i>.mp3",
      "",
  };
  for (const char* text : texts) {
    const QString tip = PlainToolTip(QString::fromUtf8(text));
    // A tip that does not look like rich text must equal the input unchanged, the empty string
    // included. One that does must render back to the input and hold no "<img", so no picture,
    // such as /dev/zero, is ever opened.
    if (!Qt::mightBeRichText(tip)) {
      EXPECT_EQ(tip.toStdString(), text);
      continue;
    }
    QTextDocument shown;
    shown.setHtml(tip);
    EXPECT_EQ(shown.toPlainText().toStdString(), text);
    EXPECT_EQ(tip.indexOf(QStringLiteral("<img")), -1) << text;
  }
}

TEST_F(AccountLinkTest, ARememberedLoginAtStartUpMakesTheWindowHiddenAndSignsIn) {
  settings_.RememberMe = true;
  settings_.UserName = "demo";
  settings_.Password = "pw";
  channel_.SetNetState(NetState::kReachable);
  ASSERT_TRUE(link_->session().StartRememberedLogin());
  RunChannel();
  ASSERT_NE(link_->login_window(), nullptr);
  // A remembered login builds the window but keeps it hidden. It fills in the name and signs in
  // without asking anything.
  EXPECT_FALSE(link_->login_window()->isVisible());
  EXPECT_EQ(link_->login_window()->eUser->text(), "demo");
  EXPECT_TRUE(link_->session().LoggedIn());
  EXPECT_EQ(plate_->LbNick->text(), "昵称：星空旅人");
  EXPECT_TRUE(prompter_.asked().empty());
}

TEST_F(AccountLinkTest, OfflineLabel3ExplainsInsteadOfOpeningTheWindow) {
  channel_.SetNetState(NetState::kUnreachable);
  emit plate_->login_link->clicked();
  // While offline, the login link only shows one message and builds no window.
  EXPECT_EQ(link_->login_window(), nullptr);
  ASSERT_EQ(prompter_.asked().size(), 1u);
  EXPECT_EQ(prompter_.asked()[0].text, "您的现在的网络连接不正常，请稍候重试！");
}

TEST_F(AccountLinkTest, TheMainWindowMayGoBeforeTheLink) {
  channel_.SetNetState(NetState::kReachable);
  emit plate_->login_link->clicked();
  ASSERT_NE(link_->login_window(), nullptr);
  host_window_.reset();  // takes the plate and the login window along
  // login_window() follows the window's destruction with its Qt parent and returns null
  // afterwards.
  EXPECT_EQ(link_->login_window(), nullptr);
  // Replies still arrive: the session goes on with nothing to show them on.
  Page(U("/servlet/UserInfoPlayer"), "-1");
  // A reply arrives after the plate is gone. The session must handle it, and a later Label3Click,
  // with nothing to show them on, before link_ is freed.
  channel_.queue().EnqueueEntry(U("/servlet/UserInfoPlayer") + " !@#$ 16");
  RunChannel();
  link_->session().Label3Click();
  link_.reset();
}

}  // namespace
}  // namespace miravon
