// The account plate: the user's face, nickname and points, the login and registration links,
// and the two columns of community and information links. It stands on the user plate the
// window's background draws, and places itself where the skin puts that plate. The skin gives the
// places in a window 1024 pixels wide: in a wider one the controls in the right half of that keep
// their distance to the right edge, the others to the left, and the plate stretches between.
// Design names: Image6 = face, Label11 = community_title, Label2 = info_title, Label3 =
// login_link, Label4 = register_link.
#pragma once

#include <QWidget>

namespace miravon {

class EdgeAnchors;
class TClickLabel;
class TVxImage;
class TVxImgLabel;

class TAccountPlate : public QWidget {
  Q_OBJECT

 public:
  explicit TAccountPlate(QWidget* parent = nullptr);

  // Pictures, colours and places from the current skin. The plate takes the smallest rectangle
  // around its controls, so its own surface stays the window's.
  void Dress();

  TVxImage* face = nullptr;
  TClickLabel* LbNick = nullptr;
  TClickLabel* LbSort = nullptr;
  // The titles over the community and the information links.
  TClickLabel* community_title = nullptr;
  TClickLabel* info_title = nullptr;
  // "登录" (or "注销" while signed in) and "我要注册".
  TClickLabel* login_link = nullptr;
  TClickLabel* register_link = nullptr;
  // VxImgLabel[1..6] the information links, [7..12] the community links; [0] is unused.
  TVxImgLabel* VxImgLabel[13] = {};

 signals:
  void dressed();

 private:
  EdgeAnchors* anchors_ = nullptr;
};

}  // namespace miravon
