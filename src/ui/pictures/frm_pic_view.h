// TFrmPicView: the picture face of the main window. A folder tree on the left, the chosen
// picture in the middle (fitted to the space, never larger than its own size), the thumbnail
// strip on the right, and a hidden panel for the service's photo pages (the second tab).
//
// The window is cheap to make: its folder tree is built the first time it is shown.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "core/pictures/picture_rules.h"

class QLabel;

namespace miravon {

class TFolderTree;
class TPictFileList;
class TPictSlot;
class TVxShardeLine;

// What the viewer reaches in the main window; every entry may be left empty.
struct PicViewHost {
  // The main window shows its second tab; a click in the tree switches back to the first.
  std::function<bool()> second_tab_shown;
  std::function<void()> show_first_tab;
  // Opens a file with the desktop's default program; empty: the desktop's own opener.
  std::function<void(const std::string& path)> open_file;
};

// The picture control: draws its picture stretched to its own size.
class TPicBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPicBox(QWidget* parent = nullptr);
  void SetPicture(const QImage& image);
  const QImage& picture() const { return picture_; }

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

class TFrmPicView : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmPicView(PicViewHost host = {}, QWidget* parent = nullptr);
  ~TFrmPicView() override;

  // The panel of the service's photo pages (hidden on the first tab).
  QWidget* ServicePanel() const { return panel2_; }

  // A folder chosen in the tree: the browser panel hides, the strip shows the folder, the
  // picture hides and its name clears.
  void ShowFolder(const std::string& folder);
  // The strip's selection callback: shows the slot's picture.
  void ShowPicture(const std::string& path);
  // The folder tree, made on first use.
  TFolderTree* EnsureTree();
  // Lays the controls out for the window's size.
  void FormResize();
  void Dress();

  // --- For tests ---
  TPictFileList* strip() const { return strip_; }
  TPicBox* picture_box() const { return image1_; }
  QLabel* picture_name() const { return lb_pic_name_; }
  TFolderTree* tree() const { return st_view_; }
  QSize picture_own_size() const { return own_size_; }
  const std::string& picture_path() const { return picture_path_; }
  ViewerGeometry Geometry() const;

 signals:
  // The shown picture was decoded and placed (tests wait for it).
  void pictureShown();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FitPicture();
  void TreeFolderChosen(const QString& folder);
  // Up and Down scroll the strip; true when the key was one of them.
  bool ScrollKey(int key);

  PicViewHost host_;
  QLabel* lb_folders_ = nullptr;
  QLabel* lb_view_ = nullptr;
  QLabel* lb_preview_ = nullptr;
  QLabel* lb_pic_name_ = nullptr;
  TVxShardeLine* top_line1_ = nullptr;
  TVxShardeLine* top_line2_ = nullptr;
  TVxShardeLine* top_line3_ = nullptr;
  TVxShardeLine* left_line_ = nullptr;
  TVxShardeLine* right_line_ = nullptr;
  TFolderTree* st_view_ = nullptr;
  TPicBox* image1_ = nullptr;
  QWidget* panel2_ = nullptr;
  TPictFileList* strip_ = nullptr;
  std::string picture_path_;
  QSize own_size_;
  bool created_ = false;
};

}  // namespace miravon
