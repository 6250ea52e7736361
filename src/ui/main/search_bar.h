// The search bar PanSearch: the search-type button with its caption and menu, the search box
// with its hint, and the search button. The window places the bar level with the tabs.
// Design names: Image2 = query_frame, Edit1 = query_edit, Label5 = type_caption, PopupMenu1 =
// type_menu, N1 = song_name_item, N3 = lyrics_item, N4 = album_item.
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
  // Where type_menu opens (screen coordinates): just below the type button.
  QPoint TypeMenuPosition() const;
  void OpenTypeMenu();
  // An item of type_menu: the search type and the caption on the type button.
  void ChooseType(QAction* item);
  const std::string& search_type() const { return search_type_; }

  // The white frame behind the box, and the box.
  QWidget* query_frame = nullptr;
  QLineEdit* query_edit = nullptr;
  // The search-type button and the caption over it; the search button.
  TVxImage* ImgSearchType = nullptr;
  TClickLabel* type_caption = nullptr;
  TVxImage* ImgMusicSch = nullptr;
  // The search types "歌曲名称", "歌词" and "专辑".
  QMenu* type_menu = nullptr;
  QAction* song_name_item = nullptr;
  QAction* lyrics_item = nullptr;
  QAction* album_item = nullptr;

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
