// The login window TFrmLogin: a small borderless window dressed from the skin, with the user
// name, the password, "记住我", a status line and the two links to the community's
// registration and password pages. It asks the account session to log in and shows what the
// session tells it; closing it only hides it.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "core/service/account_session.h"
#include "ui/controls/bg_bmp.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace miravon {

class TClickLabel;
class TVxImage;

class TFrmLogin : public QDialog, public AccountObserver {
  Q_OBJECT

 public:
  static constexpr int kWidth = 285;
  static constexpr int kHeight = 139;

  // open_page opens a community page signed in (the registration and password links); the
  // window registers itself with the session and leaves it when destroyed.
  TFrmLogin(AccountSession& session, const Settings& settings,
            std::function<void(const std::string&)> open_page, QWidget* parent = nullptr);
  ~TFrmLogin() override;

  // ShowLogin: centred on the screen, modal, without blocking the caller.
  void ShowLogin();

  // Handlers, named after their controls; public so that tests drive them.
  void sbOkClick();
  void Label4Click();
  void Label5Click();

  // --- AccountObserver: the login window's share ---
  void ShowLoginStatus(const std::string& text) override;
  void EnableLoginOk(bool enabled) override;
  void EnableLoginCancel(bool enabled) override;
  void FocusLoginUser() override;
  void CloseLoginWindow() override;

  // The skin's background, colours and close picture.
  void DressFromSkin();

  QLabel* Label3 = nullptr;  // the title bar; drags the window
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* eUser = nullptr;
  QLineEdit* ePassWord = nullptr;
  QCheckBox* cbRememberMe = nullptr;
  QLabel* lbLoginInfo = nullptr;
  QPushButton* sbOk = nullptr;
  QPushButton* sbCancel = nullptr;
  TClickLabel* Label4 = nullptr;
  TClickLabel* Label5 = nullptr;
  TVxImage* ImgClose = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate(const Settings& settings);

  AccountSession& session_;
  std::string site_host_;
  std::function<void(const std::string&)> open_page_;
  TBGBmp background_{kWidth, kHeight};
};

}  // namespace miravon
