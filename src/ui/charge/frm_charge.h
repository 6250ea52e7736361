// The charge window TFrmCharge: a small borderless window that stays on top, centred on the
// main window and drawn on the skin's background, offering the points that came with a device
// to the logged-in account. "确定" charges them; "取消" and the close picture only close it, so
// the points are offered again later. It is shown without blocking.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "ui/controls/bg_bmp.h"

class QLabel;
class QPushButton;

namespace miravon {

class TVxImage;

// What the window shows and does; the device bonus points stand behind it.
struct ChargeWindowHooks {
  std::function<std::string()> device_text;  // "您购买的" + DeviceName + "内附"
  std::function<std::string()> points_text;  // BonusPoints + " 星点"
  std::function<void()> charge;              // the charge itself (a blocking fetch)
};

class TFrmCharge : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 150;

  explicit TFrmCharge(ChargeWindowHooks hooks, QWidget* parent = nullptr);

  // ShowCharge: centred on the main window (else the screen), refreshed, shown and raised.
  void ShowCharge(QWidget* main_window);
  // FormShow: the device's texts and the skin's colours and close picture.
  void FormShow();
  // "确定": the charge, then the window closes.
  void SpeedButton1Click();
  void DressFromSkin();

  QLabel* Label1 = nullptr;  // the title; drags the window
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  TVxImage* ImgClose = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ChargeWindowHooks hooks_;
  TBGBmp background_{kWidth, kHeight};
  QPoint drag_offset_;
  bool dragging_ = false;
  bool charging_ = false;
};

}  // namespace miravon
