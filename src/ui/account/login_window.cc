/*
 * TFrmLogin builds its controls at fixed pixel positions taken from the layout constants.
 * FormCreate then dresses them from the skin and fills them from the settings, and every later
 * skin switch dresses them again. OK hands the typed credentials to the session. The session
 * answers through the observer methods, which set the status text, enable or disable the buttons,
 * refocus the user field, or close the window. Enter in either field is caught by eventFilter and
 * never reaches the buttons.
 */
#include "ui/account/login_window.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <utility>

#include "core/service/url_encode.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/plain_text.h"
#include "ui/common/skin_controls.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/window_drag.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr int kTitleHeight = 24;
constexpr int kLabelLeft = 18;
constexpr int kFieldLeft = 72;
constexpr int kFieldWidth = 132;
constexpr int kLinkLeft = 214;
constexpr int kRowHeight = 20;
// The three rows sit 26 px apart (34, 60, 86), each 20 px high, and the button row follows at 111.
constexpr int kUserTop = 34;
constexpr int kPasswordTop = 60;
constexpr int kOptionTop = 86;
constexpr int kButtonTop = 111;
constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 22;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TFrmLogin::TFrmLogin(AccountSession& session, const Settings& settings,
                     std::function<void(const std::string&)> open_page, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      session_(session),
      site_host_(settings.SiteHost),
      open_page_(std::move(open_page)) {
  setWindowTitle(QStringLiteral("登录"));
  setFixedSize(kWidth, kHeight);
  setFont(SongFont(12));
  setWindowModality(Qt::ApplicationModal);
  setAttribute(Qt::WA_OpaquePaintEvent);

  Label3 = NewPlainLabel(QStringLiteral(" 请输入用户名密码"), this);
  // The title stops 28 px short of the right edge, which leaves room for the close picture placed
  // there by DressFromSkin.
  Label3->setGeometry(0, 0, kWidth - 28, kTitleHeight);
  (new WindowDrag(*this))->AddHandle(Label3);

  ImgClose = new TVxImage(this);
  ImgClose->setToolTip(QStringLiteral("关闭"));
  ImgClose->setCursor(Qt::PointingHandCursor);
  ImgClose->setAutoSize(true);
  connect(ImgClose, &TVxImage::clicked, this, &QDialog::reject);

  Label1 = NewPlainLabel(QStringLiteral("登录名"), this);
  // The label width is 72 - 18 - 4 = 50 px, so each label ends 4 px before its field.
  Label1->setGeometry(kLabelLeft, kUserTop, kFieldLeft - kLabelLeft - 4, kRowHeight);
  Label2 = NewPlainLabel(QStringLiteral("密  码"), this);
  Label2->setGeometry(kLabelLeft, kPasswordTop, kFieldLeft - kLabelLeft - 4, kRowHeight);

  eUser = new QLineEdit(this);
  eUser->setGeometry(kFieldLeft, kUserTop, kFieldWidth, kRowHeight);
  eUser->installEventFilter(this);
  ePassWord = new QLineEdit(this);
  ePassWord->setGeometry(kFieldLeft, kPasswordTop, kFieldWidth, kRowHeight);
  ePassWord->setEchoMode(QLineEdit::Password);
  ePassWord->installEventFilter(this);

  Label4 = new TClickLabel(this);
  Label4->setText(QStringLiteral("我要注册"));
  // The link fills the rest of the row to 6 px from the edge: 285 - 214 - 6 = 65 px.
  Label4->setGeometry(kLinkLeft, kUserTop, kWidth - kLinkLeft - 6, kRowHeight);
  Label5 = new TClickLabel(this);
  Label5->setText(QStringLiteral("忘记密码"));
  Label5->setGeometry(kLinkLeft, kPasswordTop, kWidth - kLinkLeft - 6, kRowHeight);
  for (TClickLabel* link : {Label4, Label5})
    link->setCursor(Qt::PointingHandCursor);
  connect(Label4, &TClickLabel::clicked, this, &TFrmLogin::Label4Click);
  connect(Label5, &TClickLabel::clicked, this, &TFrmLogin::Label5Click);

  // The status has a line of its own; "记住我" sits beside the buttons.
  lbLoginInfo = NewPlainLabel(this);
  lbLoginInfo->setGeometry(kLabelLeft, kOptionTop, kWidth - 2 * kLabelLeft, kRowHeight);
  cbRememberMe = new QCheckBox(QStringLiteral("记住我"), this);
  cbRememberMe->setGeometry(kLabelLeft - 2, kButtonTop + 1, 70, kRowHeight);

  sbOk = new QPushButton(QStringLiteral("确 定"), this);
  sbCancel = new QPushButton(QStringLiteral("取 消"), this);
  // OK starts at 285 - 132 - 14 = 139 and Cancel at 285 - 66 - 8 = 211, so a 6 px gap separates
  // the two 66 px buttons.
  sbOk->setGeometry(kWidth - 2 * kButtonWidth - 14, kButtonTop, kButtonWidth, kButtonHeight);
  sbCancel->setGeometry(kWidth - kButtonWidth - 8, kButtonTop, kButtonWidth, kButtonHeight);
  for (QPushButton* button : {sbOk, sbCancel}) {
    // Enter is the fields' own business (it moves on or submits); it never presses a button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
  }
  connect(sbOk, &QPushButton::clicked, this, &TFrmLogin::sbOkClick);
  connect(sbCancel, &QPushButton::clicked, this, &QDialog::reject);

  // The tab order covers the fields, the check box and the buttons only; the links and the close
  // picture are left out of it.
  QWidget::setTabOrder(eUser, ePassWord);
  QWidget::setTabOrder(ePassWord, cbRememberMe);
  QWidget::setTabOrder(cbRememberMe, sbOk);
  QWidget::setTabOrder(sbOk, sbCancel);

  // This runs after every control exists, because DressFromSkin styles all of them.
  FormCreate(settings);
  connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, this, [this] {
    // The background's top is reloaded before the re-dress, so the update() at the end of
    // DressFromSkin repaints with the new skin.
    background_.ReloadTop();
    DressFromSkin();
  });
  // Registration comes last, so the session's callbacks only ever reach a window whose controls
  // are all built.
  session_.AddObserver(this);
}

TFrmLogin::~TFrmLogin() {
  session_.RemoveObserver(this);
}

void TFrmLogin::FormCreate(const Settings& settings) {
  DressFromSkin();
  cbRememberMe->setChecked(settings.RememberMe);
  lbLoginInfo->clear();
  // When remember-me is off, both fields stay empty.
  if (settings.RememberMe) {
    eUser->setText(Q(settings.UserName));
    ePassWord->setText(Q(settings.Password));
  }
}

void TFrmLogin::ShowLogin() {
  // Without a primary screen, the window keeps its current position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
  // open() shows the application-modal dialog and returns at once, unlike exec().
  open();
  raise();
  activateWindow();
  eUser->setFocus();
}

void TFrmLogin::sbOkClick() {
  // Enter in the password field calls this directly, bypassing the button. The check keeps a
  // disabled OK from submitting a second time.
  if (!sbOk->isEnabled())
    return;
  session_.SubmitLogin(
      {eUser->text().toStdString(), ePassWord->text().toStdString(), cbRememberMe->isChecked()});
}

void TFrmLogin::Label4Click() {
  // Without an open_page function, both links do nothing.
  if (open_page_)
    open_page_(ServiceUrl(site_host_, "/user/reg.jsp"));
}

void TFrmLogin::Label5Click() {
  if (open_page_)
    open_page_(ServiceUrl(site_host_, "/user/forgetpassword.jsp"));
}

void TFrmLogin::ShowLoginStatus(const std::string& text) {
  lbLoginInfo->setText(Q(text));
}

void TFrmLogin::EnableLoginOk(bool enabled) {
  sbOk->setEnabled(enabled);
}

void TFrmLogin::EnableLoginCancel(bool enabled) {
  sbCancel->setEnabled(enabled);
}

void TFrmLogin::FocusLoginUser() {
  // A focus request that arrives while the window is hidden is ignored.
  if (!isVisible())
    return;
  eUser->setFocus();
  eUser->selectAll();
}

void TFrmLogin::CloseLoginWindow() {
  // reject() only hides the dialog; the window object and its session registration stay.
  if (isVisible())
    reject();
}

void TFrmLogin::DressFromSkin() {
  const SkinValues& skin = CurrentSkin();
  const DialogColours colours = DialogColoursOf(skin);
  QPalette links = DressWindowLabels(this, colours);
  // The two links get the window's palette with the selection colour as their text colour.
  links.setColor(QPalette::WindowText, colours.sel);
  Label4->setPalette(links);
  Label5->setPalette(links);
  DressCheckBox(*cbRememberMe, colours.text);

  // Password characters show as "*".
  const QString fields = QStringLiteral(
                             "QLineEdit{background:%1;color:%2;border:1px solid %3;"
                             "border-radius:2px;padding:0 3px;selection-background-color:%4;"
                             "lineedit-password-character:42;}"
                             "QLineEdit:focus{border-color:%4;}")
                             .arg(colours.field.name(), colours.text.name(), colours.border.name(),
                                  colours.sel.name());
  eUser->setStyleSheet(fields);
  ePassWord->setStyleSheet(fields);
  const QString buttons = DialogButtonStyle(colours, /*with_disabled=*/true);
  sbOk->setStyleSheet(buttons);
  sbCancel->setStyleSheet(buttons);

  // The close picture sits 6 px from the right edge, centred in the 24 px title bar.
  PlaceCloseImage(ImgClose, skin, kWidth, kTitleHeight, 6);
  update();
}

void TFrmLogin::paintEvent(QPaintEvent*) {
  // WA_OpaquePaintEvent is set, so the skin background must cover the whole window on each paint.
  PaintSkinBackground(this, background_);
}

bool TFrmLogin::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Returning true consumes Enter, so QDialog's default-button handling never sees it. Enter in
    // the user field moves to the password; Enter in the password field submits.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == eUser)
        ePassWord->setFocus();
      else if (watched == ePassWord)
        sbOkClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace miravon
