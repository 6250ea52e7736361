// The caption bar: the strip along the window's top with the logo, the version, the skin menu
// button and the window buttons. The window stretches it over its width; the buttons whose
// skin place counts from the right edge follow that edge.
// Design names: Label1 = caption_strip, Image1 = logo.
#pragma once

#include <QWidget>
#include <vector>

class QActionGroup;
class QMenu;

namespace miravon {

class TClickLabel;
class TVxImage;

class TCaptionBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 34;

  explicit TCaptionBar(QWidget* parent = nullptr);

  // Pictures, places, colours and the version text from the current skin.
  void Dress();
  // The maximise button shows the window's state.
  void ShowMaximised(bool maximised);
  // pmSkin opens under the skin-menu button.
  void OpenSkinMenu();
  // Rebuilds pmSkin from the skin files present.
  void RebuildSkinMenu();
  // What moves the window when dragged: the caption, the logo, the version text.
  std::vector<QWidget*> DragHandles() const;

  // caption_strip lies under the other controls and fills the bar.
  TClickLabel* caption_strip = nullptr;
  TVxImage* logo = nullptr;  // the skin's [ImgCation] picture
  TClickLabel* lbVersion = nullptr;
  TVxImage* ImgMenu = nullptr;
  TVxImage* ImgXCh = nullptr;
  TVxImage* ImgMin = nullptr;
  TVxImage* ImgMax = nullptr;
  TVxImage* ImgClose = nullptr;
  QMenu* pmSkin = nullptr;

 signals:
  void minimiseClicked();
  // The maximise button, or a double click on the caption.
  void maximiseClicked();
  void closeClicked();
  // The bar has been dressed from the skin (its height may have changed).
  void dressed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The caption under everything, the buttons counted from the right edge.
  void PlaceForWidth();

  QActionGroup* skin_group_ = nullptr;
};

}  // namespace miravon
