// TFrmSetBackPic ("设置图像背景"): the dialog that chooses and crops the normal window's back
// picture. The picture lies in a white panel under a selection frame of 382 x 141; it can be
// dragged, shown at its natural size, stretched, or zoomed from 1.0 to 2.0 times. OK saves what
// the frame shows as "NmBackPic.bmp" in the data folder, replacing the old file atomically.
//
// Threads: the dialog lives on the main thread; a chosen picture file is decoded by a job on the
// background runner it is given, which holds the path and a guarded pointer to the dialog and
// hands the picture back through the main-thread queue; a dialog that is gone by then gets
// nothing.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "core/faces/back_picture_view.h"
#include "core/ports/background_runner.h"
#include "ui/controls/bg_bmp.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace miravon {

class TClickLabel;
class TVxImage;
class WindowDrag;

class TFrmSetBackPic : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 517;
  static constexpr int kHeight = 362;
  // Pictures larger than this (in pixels) are refused before they are decoded.
  static constexpr qint64 kMaxPicturePixels = 64LL * 1024 * 1024;

  // runner decodes the chosen pictures; it outlives the dialog.
  explicit TFrmSetBackPic(BackgroundRunner& runner, QWidget* parent = nullptr);
  ~TFrmSetBackPic() override;

  // The open-file dialog of btnLoad; tests answer it. Empty: nothing chosen.
  std::function<QString()> choose_picture_file;
  // The dialog it shows: in the user's pictures folder, dressed from the skin.
  static std::unique_ptr<QFileDialog> MakePictureFileDialog(QWidget* parent);

  // Decodes a picture file off the main thread; pictureLoaded() follows with the result (a
  // picture that cannot be read, or is too large, leaves the picture as it was).
  void LoadPictureFile(const QString& path);
  // Decodes a picture file within the size limit; a null image when it cannot.
  static QImage DecodePicture(const QString& path);
  // The picture in the panel (null: none).
  const QImage& picture() const { return picture_; }
  void SetPicture(const QImage& picture);
  const BackPictureView& view() const { return view_; }
  // What the selection frame shows now: the saved picture.
  QImage RenderFrame() const;
  // Writes RenderFrame() as a 24-bit "NmBackPic.bmp" in the data folder, atomically. False (and
  // a log record) when it cannot be written; the old file is then untouched.
  bool SavePicture();

  // Handlers, named after their controls; public so that tests drive them.
  void btnLoadClick();
  void SpeedButton1Click();
  void btnOKClick();
  void cbAutoSizeClick(bool checked);
  void cbStrechClick(bool checked);
  void tbZoomChange(int position);
  // A drag of the picture by the mouse, in panel pixels.
  void DragPicture(int dx, int dy);

  TClickLabel* lbTitle = nullptr;
  QCheckBox* cbAutoSize = nullptr;
  QCheckBox* cbStrech = nullptr;
  QLabel* Label2 = nullptr;
  QSlider* tbZoom = nullptr;
  QLabel* Label3 = nullptr;
  QWidget* pnPic = nullptr;
  QPushButton* btnLoad = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  TVxImage* ImgClose = nullptr;

 signals:
  // A picture file chosen with btnLoad was decoded (ok) or refused.
  void pictureLoaded(bool ok);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class PicturePanel;
  void Dress();
  // The picture scaled to its painted size, made again only when that size changes.
  const QImage& ScaledPicture() const;

  BackPictureView view_;
  QImage picture_;
  mutable QImage scaled_;
  BackgroundRunner& runner_;
  TBGBmp background_;
  WindowDrag* drag_ = nullptr;
};

}  // namespace miravon
