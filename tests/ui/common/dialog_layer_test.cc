// Where the program's questions and dialogs open, and how they look: over the window they
// belong to, above the program's stay-on-top windows, wide enough for their caption, in the
// skin's colours, and file dialogs in the user's own folders.
#include "ui/common/dialog_layer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWindow>

#include "core/base/files.h"
#include "support/gui_test_support.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/folder_dialog.h"
#include "ui/common/qt_prompter.h"
#include "ui/common/qt_translations.h"
#include "ui/common/skin_controls.h"
#include "ui/normal/frm_set_back_pic.h"
#include "ui/skin/dialog_dress.h"

namespace miravon {
namespace {

QApplication& App() {
  QApplication& app = test::TestApplication("ui_common_test");
  InstallDialogLayering(app);
  return app;
}

// A borderless window that stays on top, as the sync window, the compact list and the mini
// bar are.
std::unique_ptr<QWidget> StayOnTopWindow() {
  auto w = std::make_unique<QWidget>(nullptr,
                                     Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  w->resize(200, 100);
  return w;
}

TEST(DialogLayer, DialogsShownWhileAWindowStaysOnTopStayOnTopToo) {
  App();
  QWidget face(nullptr, Qt::Window);
  KeepOwnLayer(face);
  face.show();
  struct Case {
    const char* name;
    bool on_top_shown;
    Qt::WindowType type;
    bool expect_lifted;
  };
  const Case cases[] = {
      {"dialog, nothing on top", false, Qt::Dialog, false},
      {"dialog over a stay-on-top window", true, Qt::Dialog, true},
      {"page window over a stay-on-top window", true, Qt::Window, true},
      {"a tool window is left alone", true, Qt::Tool, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto on_top = StayOnTopWindow();
    if (c.on_top_shown)
      on_top->show();
    QWidget dialog(c.type == Qt::Dialog ? &face : nullptr, c.type);
    dialog.show();
    ASSERT_TRUE(dialog.windowHandle());
    EXPECT_EQ(dialog.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), c.expect_lifted);
    EXPECT_EQ(KeptOnTop(dialog), c.expect_lifted);
    // Shown again once the stay-on-top window has gone, it is an ordinary window again.
    dialog.hide();
    on_top->hide();
    dialog.show();
    EXPECT_FALSE(KeptOnTop(dialog));
  }
  // The program's own faces keep their layer even beside a stay-on-top window.
  face.hide();
  auto on_top = StayOnTopWindow();
  on_top->show();
  face.show();
  EXPECT_FALSE(KeptOnTop(face));
  EXPECT_TRUE(StayOnTopWindowShown(&face));
  EXPECT_FALSE(StayOnTopWindowShown(on_top.get()));
}

TEST(DialogLayer, QuestionsBelongToTheModalDialogThenTheClaimThenTheActiveWindow) {
  App();
  EXPECT_EQ(DialogOwner(), QApplication::activeWindow());
  auto sync = StayOnTopWindow();
  {
    DialogOwnerClaim claim(sync.get());
    // A claim counts only while its window is on the screen.
    EXPECT_NE(DialogOwner(), sync.get());
    sync->show();
    EXPECT_EQ(DialogOwner(), sync.get());
    // An open dialog's own questions go over it.
    QDialog modal(sync.get());
    QWidget* seen = nullptr;
    QTimer::singleShot(0, &modal, [&] {
      seen = DialogOwner();
      modal.reject();
    });
    modal.exec();
    EXPECT_EQ(seen, &modal);
  }
  EXPECT_NE(DialogOwner(), sync.get());
}

TEST(QtPrompter, TheQuestionOpensOverTheClaimingStayOnTopWindow) {
  test::SkinnedHome skin;
  App();
  auto sync = StayOnTopWindow();
  sync->show();
  DialogOwnerClaim claim(sync.get());
  QtPrompter prompter;
  QWidget* parent = nullptr;
  bool on_top = false;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    parent = box->parentWidget();
    on_top = KeptOnTop(*box);
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(prompter.Ask({"确认信息", "目标文件（a.mp3）已经存在，是否覆盖？",
                          PromptIcon::kQuestion, PromptButtons::kYesNo}),
            kAnswerNo);
  EXPECT_EQ(parent, sync.get());
  EXPECT_TRUE(on_top);
}

TEST(QtPrompter, TheBoxShowsItsWholeCaptionAndNoThemePictures) {
  test::SkinnedHome skin;
  ASSERT_TRUE(skin.loaded);
  App();
  const struct {
    const char* caption;
    const char* text;
    PromptButtons buttons;
    int count;
  } cases[] = {
      {"Miravon提示", "好", PromptButtons::kOk, 1},
      {"确认信息", "确定要将选中的文件同步吗？", PromptButtons::kYesNo, 2},
      {"提示", "当前下载列表中有文件尚未下载完成，确定要退出程序？", PromptButtons::kOkCancel, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    auto box = MakePromptBox({c.caption, c.text, PromptIcon::kInformation, c.buttons}, nullptr);
    box->adjustSize();
    EXPECT_GE(box->width(), PromptWidthForCaption(QString::fromUtf8(c.caption), box->font()));
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.caption));
    ASSERT_EQ(box->buttons().size(), c.count);
    for (QAbstractButton* b : box->buttons())
      EXPECT_TRUE(b->icon().isNull()) << b->text().toStdString();
    EXPECT_FALSE(box->iconPixmap().isNull());
    EXPECT_EQ(box->palette().color(QPalette::Window), SkinDialogPalette().color(QPalette::Window));
  }
  // Each kind has its own picture.
  EXPECT_NE(PromptIconPixmap(PromptIcon::kWarning, 32).toImage(),
            PromptIconPixmap(PromptIcon::kError, 32).toImage());
}

TEST(FileDialogs, StartInTheUsersFoldersAndWearTheSkin) {
  test::SkinnedHome skin;
  ASSERT_TRUE(skin.loaded);
  App();
  test::TempDir home;
  const char* saved_home = std::getenv("HOME");
  const std::string old_home = saved_home ? saved_home : "";
  ::setenv("HOME", home.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  auto start_of = [](const QFileDialog& d) { return d.directory().absolutePath().toStdString(); };
  const std::string bare = home.path().substr(0, home.path().size() - 1);
  // Without the usual folders: the home.
  EXPECT_EQ(start_of(*TFrmSetBackPic::MakePictureFileDialog(nullptr)), bare);
  EXPECT_EQ(start_of(*MakeFolderDialog("选择路径", "", "")), bare);
  CreateFolderPath(home / "Pictures/");
  CreateFolderPath(home / "Music/");
  const auto pictures = TFrmSetBackPic::MakePictureFileDialog(nullptr);
  EXPECT_EQ(start_of(*pictures), home / "Pictures");
  EXPECT_EQ(start_of(*MakeFolderDialog("选择路径", "", "")), home / "Music");
  // A folder given (the device's, the one chosen before) comes first.
  CreateFolderPath(home / "device/");
  EXPECT_EQ(start_of(*MakeFolderDialog("选择路径", home / "device", "")), home / "device");
  EXPECT_TRUE(pictures->testOption(QFileDialog::DontUseNativeDialog));
  const auto boxes = pictures->findChildren<QDialogButtonBox*>();
  ASSERT_FALSE(boxes.isEmpty());
  for (QAbstractButton* b : boxes.first()->buttons())
    EXPECT_TRUE(b->icon().isNull()) << b->text().toStdString();
  EXPECT_EQ(pictures->palette().color(QPalette::Window),
            SkinDialogPalette().color(QPalette::Window));
  ::setenv("HOME", old_home.c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(FileDialogs, TheTypeColumnSpeaksChinese) {
  QApplication& app = App();
  InstallQtChineseTranslations(app);
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"),
            QStringLiteral("文件夹"));
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg("mp3"),
            QStringLiteral("mp3 文件"));
  // The kinds of files come from the desktop's file type database in the program's language.
  EXPECT_EQ(QLocale().language(), QLocale::Chinese);
  // Other texts are left to Qt's own translation.
  EXPECT_EQ(QCoreApplication::translate("NoSuchContext", "Folder"), QStringLiteral("Folder"));
}

TEST(SkinControls, CheckSquaresAndListArrowsComeFromTheSkin) {
  test::SkinnedHome skin;
  ASSERT_TRUE(skin.loaded);
  App();
  QCheckBox box(QStringLiteral("记住我"));
  DressCheckBox(box, QColor(1, 2, 3));
  EXPECT_EQ(box.style(), &SkinControlStyle());
  EXPECT_EQ(box.palette().color(QPalette::WindowText), QColor(1, 2, 3));
  // The square drawn is the skin's own picture of a checked or empty box.
  const SkinValues& s = CurrentSkin();
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on);
    QImage drawn(14, 14, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QStyleOptionButton option;
    option.initFrom(&box);
    option.rect = drawn.rect();
    option.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    {
      QPainter p(&drawn);
      box.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, &box);
    }
    const QImage expected = SkinImage(on ? s.SyncFrm.ImgChked : s.SyncFrm.ImgUnChk)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(expected.size(), drawn.size());
    EXPECT_EQ(drawn, expected);
  }
  QComboBox combo;
  combo.addItem(QStringLiteral("浏览..."));
  combo.resize(160, 22);
  const DialogColours colours{QColor(200, 0, 0), QColor(240, 240, 240), QColor(7, 8, 9),
                              QColor(0, 0, 250), QColor(10, 11, 12),    QColor(13, 14, 15)};
  DressComboBox(combo, colours);
  EXPECT_EQ(combo.palette().color(QPalette::Base), QColor(240, 240, 240));
  EXPECT_EQ(combo.palette().color(QPalette::Highlight), QColor(0, 0, 250));
  EXPECT_EQ(combo.palette().color(QPalette::ButtonText), QColor(200, 0, 0));
  // The arrow is there, in the text colour, at the right end.
  const QImage drawn = combo.grab().toImage();
  int arrow_pixels = 0;
  for (int x = drawn.width() - 18; x < drawn.width(); ++x) {
    for (int y = 0; y < drawn.height(); ++y) {
      const QColor c = drawn.pixelColor(x, y);
      arrow_pixels += c.red() > 150 && c.green() < 80 && c.blue() < 80;
    }
  }
  EXPECT_GT(arrow_pixels, 4);
}

}  // namespace
}  // namespace miravon
