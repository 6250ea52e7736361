// TFrmPage: the window a service page opens (the community pages, the star links): a borderless
// window dressed like the program's others (the skin's background and border, a title bar with
// the page's title and the close picture, dragged by its title), 1000 x 700 and centred on the
// screen at first, resizable from its lower right corner. The page's view fills its content
// area; the window goes (with the view) when it is closed.
#pragma once

#include <QWidget>

#include "ui/controls/bg_bmp.h"

class QLabel;
class QSizeGrip;

namespace miravon {

class TVxImage;

class TFrmPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 1000;
  static constexpr int kHeight = 700;
  static constexpr int kTitleHeight = 24;
  static constexpr int kBorder = 4;

  explicit TFrmPage(QWidget* parent = nullptr);

  // A new window, centred on the screen, not shown yet: the view goes into content(), whose
  // layout it fills, and the window is shown once it is there.
  static TFrmPage* Open();

  // The area the page views fill, one in front of the other (a stacked layout showing all).
  QWidget* content() const { return content_; }
  QLabel* title_label() const { return title_; }
  TVxImage* close_image() const { return close_; }

  void DressFromSkin();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PlaceParts();

  QLabel* title_ = nullptr;
  TVxImage* close_ = nullptr;
  QWidget* content_ = nullptr;
  QSizeGrip* grip_ = nullptr;
  TBGBmp background_{kWidth, kHeight};
};

}  // namespace miravon
