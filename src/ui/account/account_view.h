// The main window's account area as the account session reports it: the login link's caption and
// its click, the nickname and points texts, the face picture, and the hints of the information
// links. The plate re-dresses itself on a skin switch; the face picture is put back after it.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>

#include "core/service/account_session.h"

namespace miravon {

class TAccountPlate;

class TAccountView : public QObject, public AccountObserver {
  Q_OBJECT

 public:
  // Shows the session's current texts at once, and follows it from then on.
  TAccountView(TAccountPlate& plate, AccountSession& session, QObject* parent = nullptr);
  ~TAccountView() override;

  void ShowLoginCaption(const std::string& text) override;
  void ShowNick(const std::string& text) override;
  void ShowPoints(const std::string& text) override;
  void ShowFace(const std::string& path) override;
  void HideFace() override;
  void CommunityLinksChanged(const CommunityLinks& links) override;

  const QPixmap& face() const { return face_; }

 private:
  void PutFace();

  // The plate goes with the main window; after that the view shows nothing.
  QPointer<TAccountPlate> plate_;
  AccountSession& session_;
  QPixmap face_;
  bool face_hidden_ = false;
};

}  // namespace miravon
