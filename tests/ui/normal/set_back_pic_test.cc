// The back-picture dialog: opening with or without a saved picture, the check boxes and the
// zoom bar, dragging, and saving exactly what the frame shows as a 24-bit "NmBackPic.bmp" that
// replaces the old one whole.
#include "ui/normal/frm_set_back_pic.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest/QTest>
#include <filesystem>
#include <memory>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/ports/task_runner.h"
#include "main_window_support.h"
#include "support/manual_runner.h"
#include "support/test_support.h"
#include "ui/controls/vx_image.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// A picture whose every pixel differs from its neighbours, so any shift or scale shows.
QImage Pattern(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 11) % 256, ((x + y) * 3) % 256));
  return image;
}

// A BMP header that claims a picture of w x h pixels, with no pixels after it.
std::string BmpHeaderOnly(std::int32_t w, std::int32_t h) {
  std::string b(54, '\0');
  auto put32 = [&b](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  return b;
}

class SetBackPicTest : public ::testing::Test {
 protected:
  SetBackPicTest() {
    test::MainWindowApp();
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    test::SeedShippedSkins(home.path());
    EXPECT_TRUE(LoadSkin(home / "Skin2.ini", true));
  }
  std::string Saved() const { return home / "NmBackPic.bmp"; }
  // Loads a picture file through the dialog's own path: decoded off the main thread.
  bool LoadFile(TFrmSetBackPic& dialog, const std::string& path) {
    QSignalSpy loaded(&dialog, &TFrmSetBackPic::pictureLoaded);
    dialog.choose_picture_file = [path] { return QString::fromStdString(path); };
    dialog.btnLoadClick();
    if (!loaded.wait(5000))
      return false;
    return loaded.at(0).at(0).toBool();
  }

  test::TempDir home;
  test::ScriptedPrompter prompter;
  TaskRunner runner;  // last, so its jobs are joined before the folder goes
};

TEST_F(SetBackPicTest, OpensEmptyWithoutASavedPictureAndWithItOtherwise) {
  {
    TFrmSetBackPic dialog(runner);
    EXPECT_EQ(dialog.size(), QSize(517, 362));
    EXPECT_EQ(dialog.windowTitle(), "设置图像背景");
    EXPECT_TRUE(dialog.picture().isNull());
    EXPECT_EQ(dialog.Label3->text(), "1倍");
    EXPECT_EQ(dialog.view().Box(), (FaceRect{45, 51, 382, 141}));
    EXPECT_EQ(dialog.pnPic->toolTip(),
              "中部矩形区域即为最后所选区域。\r\n可直接拖动图片进行设置。");
    // An empty frame saves white.
    EXPECT_EQ(dialog.RenderFrame().pixelColor(100, 100), QColor(Qt::white));
  }
  ASSERT_TRUE(Pattern(300, 200).save(QString::fromStdString(Saved()), "BMP"));
  TFrmSetBackPic dialog(runner);
  EXPECT_EQ(dialog.picture().size(), QSize(300, 200));
  // "默认图片": the skin's picture.
  dialog.SpeedButton1Click();
  EXPECT_EQ(dialog.picture().size(), SkinImage(CurrentSkin().NmFrmBp.ImgNmFrmBk).size());
}

TEST_F(SetBackPicTest, CheckBoxesAndZoomBarShapeThePicture) {
  TFrmSetBackPic dialog(runner);
  dialog.SetPicture(Pattern(800, 600));
  struct Step {
    const char* what;
    std::function<void()> act;
    FaceRect box;
    FaceRect picture;
    bool zoom_enabled;
    const char* label;
  };
  const Step steps[] = {
      {"zoom 5",
       [&] { dialog.tbZoom->setValue(5); },
       {45, 51, 573, 212},
       {45, 51, 283, 212},
       true,
       "1.5倍"},
      {"stretch",
       [&] { dialog.cbStrech->setChecked(true); },
       {45, 51, 573, 212},
       {45, 51, 573, 212},
       true,
       "1.5倍"},
      {"no stretch",
       [&] { dialog.cbStrech->setChecked(false); },
       {45, 51, 382, 141},
       {45, 51, 188, 141},
       true,
       "1.0倍"},
      {"zoom 10",
       [&] { dialog.tbZoom->setValue(10); },
       {45, 51, 764, 282},
       {45, 51, 376, 282},
       true,
       "2.0倍"},
      {"natural size",
       [&] { dialog.cbAutoSize->setChecked(true); },
       {45, 51, 800, 600},
       {45, 51, 800, 600},
       false,
       "2.0倍"},
      {"back to the starting size",
       [&] { dialog.cbAutoSize->setChecked(false); },
       {45, 51, 382, 141},
       {45, 51, 188, 141},
       true,
       "1.0倍"},
      {"dragged",
       [&] { dialog.DragPicture(-20, 15); },
       {25, 66, 382, 141},
       {25, 66, 188, 141},
       true,
       "1.0倍"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(dialog.view().Box(), s.box);
    EXPECT_EQ(dialog.view().PictureRect(), s.picture);
    EXPECT_EQ(dialog.tbZoom->isEnabled(), s.zoom_enabled);
    EXPECT_EQ(dialog.Label3->text(), s.label);
  }
}

TEST_F(SetBackPicTest, DraggingWithTheMouseMovesThePicture) {
  TFrmSetBackPic dialog(runner);
  dialog.SetPicture(Pattern(400, 300));
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTest::mousePress(dialog.pnPic, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  QTest::mouseMove(dialog.pnPic, QPoint(90, 130));
  QTest::mouseRelease(dialog.pnPic, Qt::LeftButton, Qt::NoModifier, QPoint(90, 130));
  EXPECT_EQ(dialog.view().Box(), (FaceRect{35, 81, 382, 141}));
  // A press beside the picture drags nothing.
  QTest::mousePress(dialog.pnPic, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  QTest::mouseMove(dialog.pnPic, QPoint(40, 40));
  QTest::mouseRelease(dialog.pnPic, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
  EXPECT_EQ(dialog.view().Box(), (FaceRect{35, 81, 382, 141}));
}

TEST_F(SetBackPicTest, OKSavesWhatTheFrameShowsAs24BitBmp) {
  const std::string source = home / "photo.png";
  ASSERT_TRUE(Pattern(640, 480).save(QString::fromStdString(source), "PNG"));
  test::WriteFile(Saved(), "an older picture");
  TFrmSetBackPic dialog(runner);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  ASSERT_TRUE(LoadFile(dialog, source));
  dialog.tbZoom->setValue(3);
  dialog.DragPicture(-25, 10);
  QCoreApplication::processEvents();
  const QImage shown = dialog.pnPic->grab(QRect(43, 49, 382, 141)).toImage();

  QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const std::string bytes = test::ReadFile(Saved());
  ASSERT_GT(bytes.size(), 54u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24u) << "bits per pixel";
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(Saved()), "BMP"));
  EXPECT_EQ(saved.size(), QSize(382, 141));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
            dialog.RenderFrame().convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
            shown.convertToFormat(QImage::Format_RGB32))
      << "the saved picture is what the frame showed";
  // The picture was moved left: the frame's left edge shows the picture, not the panel.
  EXPECT_NE(saved.pixelColor(0, 20), QColor(Qt::white));
  // Nothing but the picture is left behind in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(home.path()))
    EXPECT_EQ(entry.path().filename().string().find("NmBackPic.bmp."), std::string::npos)
        << entry.path();
}

TEST_F(SetBackPicTest, AFailedSaveKeepsTheDialogOpenAndWritesNothing) {
  // Where the picture should go there is a folder: the rename cannot replace it.
  ASSERT_TRUE(CreateFolder(Saved()));
  TFrmSetBackPic dialog(runner);
  dialog.SetPicture(Pattern(100, 100));
  dialog.btnOKClick();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_TRUE(DirectoryExists(Saved()));
  EXPECT_NE(test::TodaysLogText(home.path()).find("SetBackPic"), std::string::npos);
}

TEST_F(SetBackPicTest, CancelAndCloseWriteNothing) {
  TFrmSetBackPic dialog(runner);
  dialog.SetPicture(Pattern(100, 100));
  dialog.btnCancel->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  TFrmSetBackPic other(runner);
  QTest::mouseClick(other.ImgClose, Qt::LeftButton);
  EXPECT_EQ(other.result(), QDialog::Rejected);
  EXPECT_FALSE(PathExists(Saved()));
}

TEST_F(SetBackPicTest, PicturesThatCannotBeReadLeaveThePictureAsItWas) {
  TFrmSetBackPic dialog(runner);
  dialog.SetPicture(Pattern(50, 40));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not-a-picture.jpg", "hello"},
      {"truncated.png", std::string("\x89PNG\r\n\x1a\n", 8)},
      // Claims 30000 x 30000 pixels: refused from its header, never decoded.
      {"huge.bmp", BmpHeaderOnly(30000, 30000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = home / c.name;
    test::WriteFile(path, c.bytes);
    EXPECT_TRUE(TFrmSetBackPic::DecodePicture(QString::fromStdString(path)).isNull());
    EXPECT_FALSE(LoadFile(dialog, path));
    EXPECT_EQ(dialog.picture().size(), QSize(50, 40));
  }
  EXPECT_FALSE(LoadFile(dialog, home / "missing.png"));
}

TEST_F(SetBackPicTest, APictureDecodedAfterItsDialogWentReachesNoDialog) {
  // Two dialogs load a picture each; the decoding waits in the runner, and the first dialog
  // goes before it is done. Its picture arrives to nothing; the other dialog gets its own.
  const std::string path = home / "pattern.png";
  ASSERT_TRUE(Pattern(300, 200).save(QString::fromStdString(path), "PNG"));
  test::ManualRunner held;
  auto gone = std::make_unique<TFrmSetBackPic>(held);
  TFrmSetBackPic kept(held);
  for (TFrmSetBackPic* dialog : {gone.get(), &kept}) {
    dialog->choose_picture_file = [path] { return QString::fromStdString(path); };
    dialog->btnLoadClick();
  }
  ASSERT_EQ(held.waiting(), 2u);
  EXPECT_TRUE(kept.picture().isNull()) << "decoded off the main thread, not inside the click";
  QSignalSpy loaded(&kept, &TFrmSetBackPic::pictureLoaded);
  gone.reset();
  EXPECT_EQ(held.RunAll(), 2);
  ASSERT_TRUE(loaded.wait(5000));
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_EQ(kept.picture().size(), QSize(300, 200));
}

}  // namespace
}  // namespace miravon
