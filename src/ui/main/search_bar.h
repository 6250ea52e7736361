// The search bar PanSearch: the search-type button with its caption and menu, the search box
// with its hint, and the search button. The window places the bar level with the tabs.
#pragma once

#include <QWidget>
#include <string>

class QAction;
class QActionGroup;
class QLineEdit;
class QMenu;

namespace miravon {

class TClickLabel;
class TVxImage;

class TSearchBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kSearchHint[] = "请在这儿输入搜索关键字";

  explicit TSearchBar(QWidget* parent = nullptr);

  // Pictures, colours and the inner layout from the current skin; the bar is at least
  // row_height high (the tabs' height, so it lines up with them).
  void Dress(int row_height);
  // The tabs' height changed: the bar is laid out again, not dressed.
  void SetRowHeight(int row_height);
  // Where PopupMenu1 opens (screen coordinates): just below the type button.
  QPoint TypeMenuPosition() const;
  void OpenTypeMenu();
  // N1, N3, N4: the search type and the caption on the type button.
  void ChooseType(QAction* item);
  const std::string& search_type() const { return search_type_; }

  QWidget* Image2 = nullptr;
  QLineEdit* Edit1 = nullptr;
  TVxImage* ImgSearchType = nullptr;
  TClickLabel* Label5 = nullptr;
  TVxImage* ImgMusicSch = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* N1 = nullptr;
  QAction* N3 = nullptr;
  QAction* N4 = nullptr;

 signals:
  // The search button or Enter in the box.
  void searchRequested();
  // The bar has been dressed from the skin.
  void dressed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOut();

  QActionGroup* group_ = nullptr;
  std::string search_type_ = "song";
  int row_height_ = 0;
};

}  // namespace miravon
