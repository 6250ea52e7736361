// The account plate: the user's face, nickname and points, the login and registration links,
// and the two columns of community and information links. It stands on the user plate the
// window's background draws, and places itself where the skin puts that plate. The skin gives the
// places in a window 1024 pixels wide: in a wider one the controls in the right half of that keep
// their distance to the right edge, the others to the left, and the plate stretches between.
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

  TVxImage* Image6 = nullptr;
  TClickLabel* LbNick = nullptr;
  TClickLabel* LbSort = nullptr;
  TClickLabel* Label11 = nullptr;
  TClickLabel* Label2 = nullptr;
  TClickLabel* Label3 = nullptr;
  TClickLabel* Label4 = nullptr;
  // VxImgLabel[1..6] the information links, [7..12] the community links; [0] is unused.
  TVxImgLabel* VxImgLabel[13] = {};

 signals:
  void dressed();

 private:
  EdgeAnchors* anchors_ = nullptr;
};

}  // namespace miravon
