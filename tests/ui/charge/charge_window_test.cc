// The charge window: its texts and controls, the charge on "确定" (once, however often it is
// pressed while the charge waits), "取消" and the close picture that only close it, its shape,
// and its dress in each shipped skin. With MIRAVON_SHOT_DIR set, a picture of the window in each
// skin is written there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/app_paths.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "ui/charge/frm_charge.h"
#include "ui/controls/vx_image.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

QApplication& App() {
  return test::TestApplication("charge_ui_test");
}

class ChargeWindowTest : public ::testing::Test {
 protected:
  ChargeWindowTest() {
    App();
    test::DressHomeWithShippedSkins(home_, "Skin2.ini");
  }

  ChargeWindowHooks Hooks() {
    ChargeWindowHooks hooks;
    hooks.device_text = [this] { return "您购买的" + device_ + "内附"; };
    hooks.points_text = [this] { return std::to_string(points_) + " 星点"; };
    hooks.charge = [this] {
      ++charges_;
      if (window_)  // a second press while the charge waits
        window_->SpeedButton1->click();
      points_ = 0;
    };
    return hooks;
  }

  test::TempDir home_;
  std::string device_ = "Miravon M100";
  int points_ = 300;
  int charges_ = 0;
  TFrmCharge* window_ = nullptr;
};

TEST_F(ChargeWindowTest, ShowsTheDeviceAndItsPoints) {
  TFrmCharge window(Hooks());
  window.ShowCharge(nullptr);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isModal());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window.Label1->text().trimmed(), "优惠信息");
  EXPECT_EQ(window.Label2->text(), "您购买的Miravon M100内附");
  EXPECT_EQ(window.Label3->text(), "Miravon星球星点：");
  EXPECT_EQ(window.Label4->text(), "300 星点");
  EXPECT_EQ(window.Label5->text(), "马上充值到当前用户帐号？");
  EXPECT_EQ(window.SpeedButton1->text(), "确定");
  EXPECT_EQ(window.SpeedButton2->text(), "取消");
  EXPECT_EQ(window.ImgClose->toolTip(), "关闭");
  for (QWidget* child : window.findChildren<QWidget*>()) {
    if (child->parentWidget() == &window) {
      EXPECT_TRUE(window.rect().contains(child->geometry())) << child->metaObject()->className();
    }
  }
  // Square top corners, round bottom ones.
  EXPECT_TRUE(window.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(window.mask().contains(QPoint(0, window.height() - 1)));
  EXPECT_TRUE(window.mask().contains(QPoint(window.width() / 2, window.height() - 1)));

  // Shown again later, the texts follow the values of that moment; a device name that would
  // read as markup shows as written.
  window.hide();
  device_ = "<b>M2</b>";
  points_ = 15;
  window.ShowCharge(nullptr);
  EXPECT_EQ(window.Label2->text(), "您购买的<b>M2</b>内附");
  EXPECT_EQ(window.Label2->textFormat(), Qt::PlainText);
  EXPECT_EQ(window.Label4->text(), "15 星点");
}

TEST_F(ChargeWindowTest, OkChargesOnceAndCloses) {
  TFrmCharge window(Hooks());
  window_ = &window;
  window.ShowCharge(nullptr);
  window.SpeedButton1->click();
  EXPECT_EQ(charges_, 1);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.SpeedButton1->isEnabled());
}

TEST_F(ChargeWindowTest, CancelAndClosePictureCloseWithoutCharging) {
  TFrmCharge window(Hooks());
  window.ShowCharge(nullptr);
  window.SpeedButton2->click();
  EXPECT_FALSE(window.isVisible());
  window.ShowCharge(nullptr);
  emit window.ImgClose->clicked();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(charges_, 0);
  EXPECT_EQ(points_, 300);
}

TEST_F(ChargeWindowTest, CentredOnTheMainWindow) {
  QWidget main_window;
  main_window.setGeometry(100, 80, 800, 600);
  main_window.show();
  TFrmCharge window(Hooks());
  window.ShowCharge(&main_window);
  const QPoint offset = window.frameGeometry().center() - main_window.frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 4);
}

TEST_F(ChargeWindowTest, DressedFromEachSkinAndRedressedOnASwitch) {
  TFrmCharge window(Hooks());
  window.ShowCharge(nullptr);
  const char* shots = std::getenv("MIRAVON_SHOT_DIR");
  for (const char* skin : {"Skin.ini", "Skin2.ini", "Skin3.ini"}) {
    SCOPED_TRACE(skin);
    ApplySkin(home_ / skin);
    const SkinValues& values = CurrentSkin();
    EXPECT_EQ(window.Label3->palette().color(QPalette::WindowText).rgb(),
              ToQColor(values.Colors.LabelColor).rgb());
    EXPECT_EQ(window.Label4->palette().color(QPalette::WindowText).rgb(),
              ToQColor(values.Colors.SelColor).rgb());
    EXPECT_FALSE(window.ImgClose->picture().isNull());
    const QImage shot = window.grab().toImage();
    // Between the texts and the buttons lies the skin's background.
    EXPECT_EQ(shot.pixelColor(TFrmCharge::kWidth - 20, 100).rgb(),
              ToQColor(values.Colors.BackColor).rgb());
    if (shots)
      shot.save(QString::fromStdString(std::string(shots) + "/charge-" + skin + ".png"));
  }
}

}  // namespace
}  // namespace miravon
