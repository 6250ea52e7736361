#include "ui/main/account_plate.h"

#include <QPixmap>
#include <utility>
#include <vector>

#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/main/click_label.h"
#include "ui/main/edge_anchors.h"
#include "ui/main/skin_part.h"

namespace miravon {
namespace {

// Places on the user plate the skin does not give, from the plate's top-left corner.
constexpr int kAccountTextLeft = 96;
constexpr int kCommunityLeft = 258;  // the community links' column
constexpr int kServiceLeft = 490;    // the information links' column
constexpr int kCommunityLinkWidth = 76;
constexpr int kServiceLinkWidth = 90;
constexpr int kLinkHeight = 20;

}  // namespace

TAccountPlate::TAccountPlate(QWidget* parent) : QWidget(parent), anchors_(new EdgeAnchors(this)) {
  face = new TVxImage(this);
  LbNick = NewLabel(this, "昵称：");
  LbSort = NewLabel(this, "星点：");
  community_title = NewLabel(this, "我的Miravon星空间");
  info_title = NewLabel(this, "Miravon星球情报站");
  for (TClickLabel* title : {community_title, info_title}) {
    QFont bold = font();
    bold.setBold(true);
    title->setFont(bold);
    title->adjustSize();
  }
  login_link = NewLabel(this, "登录");
  register_link = NewLabel(this, "我要注册");
  for (TClickLabel* link : {login_link, register_link})
    link->setCursor(Qt::PointingHandCursor);
  const char* service_links[] = {"娱乐情报", "明星星空间", "专辑情报",
                                 "音乐星座", "点歌快递",   "演出信息"};
  const char* community_links[] = {"心情日记", "留言板", "相册", "好友列表", "视频", "我要充值"};
  for (int i = 1; i <= 12; ++i) {
    auto* link = new TVxImgLabel(this);
    link->setCaption(QString::fromUtf8(i <= 6 ? service_links[i - 1] : community_links[i - 7]));
    link->setProperty("Tag", i <= 6 ? i : i - 6);
    link->setCursor(Qt::PointingHandCursor);
    VxImgLabel[i] = link;
    // The links underline under the mouse. What their clicks open (the service pages by Tag,
    // the community pages for a signed-in user), and the login and registration, come with the
    // service client.
    connect(link, &TVxImgLabel::mouseEntered, link, [link] { link->setIsUnderLine(true); });
    connect(link, &TVxImgLabel::mouseLeft, link, [link] { link->setIsUnderLine(false); });
  }
  FollowSkin(this, [this] { Dress(); });
}

void TAccountPlate::Dress() {
  const SkinValues& s = CurrentSkin();
  const QColor label = ToQColor(s.Colors.LabelColor);
  const QColor sel = ToQColor(s.Colors.SelColor);
  for (TClickLabel* l : {LbNick, LbSort})
    SetTextColor(l, label);
  // The titles and the account's actions take the selection colour.
  for (TClickLabel* l : {community_title, info_title, login_link, register_link})
    SetTextColor(l, sel);
  face->loadTriple(s.ImgUserInfoDefault.ImgUserInfoDefault, s.ImgUserInfoDefault.ImgUserInfoDefault,
                   s.ImgUserInfoDefault.ImgUserInfoDefault);

  // Every place in the window's coordinates, as the skin gives them for a 1024-wide window.
  const int left = s.ImgUserInfo.Left;
  const int top = s.ImgUserInfo.Top;
  std::vector<std::pair<QWidget*, QRect>> places;
  auto at = [&places](QWidget* w, int x, int y) {
    places.emplace_back(w, QRect({x, y}, w->size()));
  };
  places.emplace_back(face, QRect(s.ImgUserInfoDefault.Left, s.ImgUserInfoDefault.Top,
                                  s.ImgUserInfoDefault.width, s.ImgUserInfoDefault.height));
  at(LbNick, left + kAccountTextLeft, top + 12);
  at(LbSort, left + kAccountTextLeft, top + 36);
  at(login_link, left + kAccountTextLeft, top + 60);
  at(register_link, left + kAccountTextLeft + login_link->width() + 12, top + 60);
  at(community_title, left + kCommunityLeft + 4, top + 9);
  at(info_title, left + kServiceLeft + 4, top + 9);
  const std::string* community_marks[] = {&s.TP.diary,   &s.TP.MusicBox, &s.TP.Photo,
                                          &s.TP.friends, &s.TP.Video,    &s.TP.repay};
  for (int i = 1; i <= 12; ++i) {
    TVxImgLabel* link = VxImgLabel[i];
    link->setFontColor(label);
    QPixmap mark;
    if (i <= 6) {
      if (LoadSkinPicture(s.StarSpaceIco.Icon, mark))
        link->setActiveBmp(mark);
      if (LoadSkinPicture(s.StarSpaceIco.Icon1, mark))
        link->setDisActiveBMp(mark);
      const int n = i - 1;
      places.emplace_back(link, QRect(left + kServiceLeft + (n % 3) * kServiceLinkWidth,
                                      top + 34 + (n / 3) * 24, kServiceLinkWidth, kLinkHeight));
    } else {
      if (LoadSkinPicture(*community_marks[i - 7], mark))
        link->setActiveBmp(mark);
      const int n = i - 7;
      places.emplace_back(link, QRect(left + kCommunityLeft + (n % 3) * kCommunityLinkWidth,
                                      top + 34 + (n / 3) * 24, kCommunityLinkWidth, kLinkHeight));
    }
  }

  // In the window's width, the plate is the rectangle around them; each control sits inside it
  // where the skin says, and keeps its distance to its own edge when the window's width changes.
  QWidget* window = parentWidget();
  const int window_width = window ? window->width() : kSkinDesignWidth;
  bool any_left = false;
  bool any_right = false;
  std::vector<Qt::Edge> sides;
  QRect bounds;
  for (auto& [widget, place] : places) {
    const bool right = FollowsRightEdge(place);
    (right ? any_right : any_left) = true;
    sides.push_back(right ? Qt::RightEdge : Qt::LeftEdge);
    place = PlaceForWidth(place, window_width);
    bounds = bounds.united(place);
  }
  setGeometry(bounds);
  for (std::size_t i = 0; i < places.size(); ++i) {
    places[i].first->setGeometry(places[i].second.translated(-bounds.topLeft()));
    anchors_->Anchor(places[i].first, Qt::TopEdge | sides[i]);
  }
  if (window) {
    Qt::Edges edges = Qt::TopEdge;
    if (any_left)
      edges |= Qt::LeftEdge;
    if (any_right)
      edges |= Qt::RightEdge;
    anchors_->Anchor(this, edges);
  }
  emit dressed();
}

}  // namespace miravon
