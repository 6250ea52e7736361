/*
 * TAccountView copies what the AccountSession reports into the account plate's widgets. The
 * constructor fills the three texts at once, wires the login link's click and the plate's dressed
 * signal, and registers as an observer until destruction. The observer callbacks then rewrite the
 * labels, the face and the tooltips. The face is kept in face_ and face_hidden_, so PutFace can
 * draw it again after a skin switch. Once plate_ turns null, the callbacks leave the widgets
 * alone.
 */
#include "ui/account/account_view.h"

#include "ui/common/plain_text.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/main/account_plate.h"
#include "ui/main/click_label.h"

namespace miravon {
namespace {

void SetLabelText(TClickLabel* label, const std::string& text) {
  label->setText(QString::fromStdString(text));
  // The label is resized to fit its new text, so a longer nickname or caption is not clipped.
  label->adjustSize();
}

// The information links VxImgLabel1 to VxImgLabel6, in the order of their Tags.
constexpr CommunityItem kInformationItems[] = {CommunityItem::kEntInfo,   CommunityItem::kStarSpace,
                                               CommunityItem::kAlbumInfo, CommunityItem::kHoroscope,
                                               CommunityItem::kSongGift,  CommunityItem::kShowInfo};

}  // namespace

TAccountView::TAccountView(TAccountPlate& plate, AccountSession& session, QObject* parent)
    : QObject(parent), plate_(&plate), session_(session) {
  SetLabelText(plate.login_link, session_.login_caption());
  SetLabelText(plate.LbNick, session_.nick_text());
  SetLabelText(plate.LbSort, session_.points_text());
  // The view is the connection's context object, so the click stops reaching session_ once the
  // view is destroyed.
  connect(plate.login_link, &TClickLabel::clicked, this, [this] { session_.Label3Click(); });
  // A skin switch puts the skin's default picture into the face: the user's own goes back.
  connect(&plate, &TAccountPlate::dressed, this, [this] { PutFace(); });
  session_.AddObserver(this);
}

TAccountView::~TAccountView() {
  session_.RemoveObserver(this);
}

void TAccountView::ShowLoginCaption(const std::string& text) {
  if (plate_)
    SetLabelText(plate_->login_link, text);
}

void TAccountView::ShowNick(const std::string& text) {
  if (plate_)
    SetLabelText(plate_->LbNick, text);
}

void TAccountView::ShowPoints(const std::string& text) {
  if (plate_)
    SetLabelText(plate_->LbSort, text);
}

void TAccountView::ShowFace(const std::string& path) {
  // An empty path or a picture that fails to load keeps the previous face_, but the face is still
  // unhidden and redrawn.
  if (!path.empty()) {
    QPixmap picture(QString::fromStdString(path));
    if (!picture.isNull())
      face_ = picture;
  }
  face_hidden_ = false;
  PutFace();
}

void TAccountView::HideFace() {
  face_ = QPixmap();
  face_hidden_ = true;
  PutFace();
}

void TAccountView::PutFace() {
  if (!plate_)
    return;
  TVxImage* image = plate_->face;
  if (face_hidden_) {
    image->setVxPicture(QPixmap());
    image->hide();
    return;
  }
  // With no face of its own, the image keeps whatever picture it already holds and is only shown.
  if (!face_.isNull()) {
    image->setVxPicture(face_.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  image->show();
}

void TAccountView::CommunityLinksChanged(const CommunityLinks& links) {
  if (!plate_)
    return;
  // Tags run from 1 to 6 while the array runs from 0, so tag 1 takes kEntInfo and tag 6 kShowInfo.
  // Missing labels are skipped.
  for (int tag = 1; tag <= 6; ++tag) {
    if (TVxImgLabel* label = plate_->VxImgLabel[tag])
      label->setToolTip(
          PlainToolTip(QString::fromStdString(links.Title(kInformationItems[tag - 1]))));
  }
}

}  // namespace miravon
