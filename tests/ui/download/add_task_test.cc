// The add-task dialog: what it shows from the settings, what "确定" stores (only with a
// settings file), and the properties mode.
#include "ui/download/frm_add_task.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "core/base/app_paths.h"
#include "core/base/ini_file.h"
#include "core/base/settings.h"
#include "download_test_support.h"

namespace miravon {
namespace {

// Each test starts from a skinned data folder. It resets the three settings fields that the tests
// read or change, because AppSettings returns the same object in every test.
class AddTaskTest : public ::testing::Test {
 protected:
  AddTaskTest() {
    EXPECT_TRUE(home_.loaded);
    Settings& s = AppSettings();
    s.DownloadFolder = home_.home / "DownLoad/";
    s.ShowAddTaskHint = true;
    s.AutoRename = false;
  }
  std::string Ini() { return Paths().AppDir + kSystemIni; }
  std::string Read(const char* key) {
    return IniFile::Load(Ini()).ReadString("DownLoad", key, "<none>");
  }
  test::SkinnedHome home_;
};

// AutoRename checks the box and disables the name field; clicking the box enables the field again.
TEST_F(AddTaskTest, AddModeShowsTheSettingsAndTheProposedName) {
  AppSettings().AutoRename = true;
  TFrmAddTask dialog;
  dialog.PrepareAdd("晴天.mp3");
  EXPECT_EQ(dialog.lbTitle->text(), QStringLiteral("添加下载任务"));
  EXPECT_EQ(dialog.edtFileName->text(), QStringLiteral("晴天.mp3"));
  EXPECT_EQ(dialog.edtPath->text().toStdString(), AppSettings().DownloadFolder);
  EXPECT_EQ(dialog.edtPath->toolTip(), dialog.edtPath->text());
  EXPECT_TRUE(dialog.cbAutoName->isChecked());
  EXPECT_FALSE(dialog.edtFileName->isEnabled());  // named automatically
  EXPECT_FALSE(dialog.cbNotHint->isChecked());
  dialog.cbAutoName->click();
  EXPECT_TRUE(dialog.edtFileName->isEnabled());
  EXPECT_EQ(dialog.size(), QSize(382, 155));
}

// A settings file holding only the section header is enough to let OK store its choices. The
// folder gains a trailing slash, and the checked box turns the hint off in memory and writes "0".
TEST_F(AddTaskTest, OkStoresTheChoicesWhenTheSettingsFileExists) {
  test::WriteFile(Ini(), "[DownLoad]\n");
  TFrmAddTask dialog;
  dialog.PrepareAdd("a.mp3");
  dialog.edtFileName->setText(QStringLiteral("新名字.mp3"));
  dialog.edtPath->setText(QString::fromStdString(home_.home / "music"));
  dialog.cbNotHint->setChecked(true);
  dialog.btnOKClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.FileName(), "新名字.mp3");
  EXPECT_EQ(AppSettings().DownloadFolder, home_.home / "music/");
  EXPECT_FALSE(AppSettings().ShowAddTaskHint);  // the next song is added without the dialog
  EXPECT_EQ(Read("DefaultDownloadDir"), home_.home / "music/");
  EXPECT_EQ(Read("IsAddTaskShowHint"), "0");
  EXPECT_EQ(Read("IsAutoRename"), "0");
}

// A folder equal to AppDir + "DownLoad" is kept in memory but not written as DefaultDownloadDir,
// while the hint flag is still written. With the file removed, OK changes neither the hint nor the
// folder and creates no file.
TEST_F(AddTaskTest, TheDefaultFolderIsNotWrittenAndNothingIsStoredWithoutASettingsFile) {
  test::WriteFile(Ini(), "[DownLoad]\n");
  {
    TFrmAddTask dialog;
    dialog.PrepareAdd("a.mp3");
    dialog.edtPath->setText(QString::fromStdString(Paths().AppDir + "DownLoad"));
    dialog.btnOKClick();
    EXPECT_EQ(Read("DefaultDownloadDir"), "<none>");
    EXPECT_EQ(Read("IsAddTaskShowHint"), "1");
  }
  std::filesystem::remove(Ini());
  TFrmAddTask dialog;
  dialog.PrepareAdd("a.mp3");
  dialog.cbNotHint->setChecked(true);
  dialog.edtPath->setText(QStringLiteral("/elsewhere/"));
  dialog.btnOKClick();
  EXPECT_TRUE(AppSettings().ShowAddTaskHint);
  EXPECT_EQ(AppSettings().DownloadFolder, Paths().AppDir + "DownLoad/");
  EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// Cancel leaves both memory and file untouched even though the box was checked.
TEST_F(AddTaskTest, CancelStoresNothing) {
  test::WriteFile(Ini(), "[DownLoad]\n");
  TFrmAddTask dialog;
  dialog.PrepareAdd("a.mp3");
  dialog.cbNotHint->setChecked(true);
  dialog.btnCancel->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(AppSettings().ShowAddTaskHint);
  EXPECT_EQ(Read("IsAddTaskShowHint"), "<none>");
}

// Properties mode shows the given path read-only and disables the folder and auto-name controls.
// OK stores only the hint choice.
TEST_F(AddTaskTest, PropertiesModeIsReadOnlyAndStoresOnlyTheHintChoice) {
  test::WriteFile(Ini(), "[DownLoad]\n");
  TFrmAddTask dialog;
  dialog.PrepareProperties("/music/down/", "夜曲.mp3");
  EXPECT_EQ(dialog.lbTitle->text(), QStringLiteral("查看下载任务属性"));
  EXPECT_EQ(dialog.edtPath->text(), QStringLiteral("/music/down/"));
  EXPECT_TRUE(dialog.edtPath->isReadOnly());
  EXPECT_TRUE(dialog.edtFileName->isReadOnly());
  EXPECT_FALSE(dialog.btnSavePath->isEnabled());
  EXPECT_FALSE(dialog.cbAutoName->isEnabled());
  dialog.cbNotHint->setChecked(true);
  dialog.btnOKClick();
  EXPECT_FALSE(AppSettings().ShowAddTaskHint);
  EXPECT_EQ(AppSettings().DownloadFolder, home_.home / "DownLoad/");
  EXPECT_EQ(Read("IsAddTaskShowHint"), "0");
  EXPECT_EQ(Read("DefaultDownloadDir"), "<none>");
}

// AskAddAlbum runs the dialog modally, so a zero-delay single-shot timer works on it from inside
// its event loop, finding it as the active modal widget. An untyped path returns the album folder
// as given, and a typed one comes back with "/" appended.
TEST_F(AddTaskTest, AlbumModeShowsTheAlbumFolderAndKeepsTheDefaultFolder) {
  test::WriteFile(Ini(), "[DownLoad]\n");
  const std::string album_folder = home_.home / "DownLoad/林晓月-星河漫步/";
  // The album folder chosen, and another one typed in: the songs go there, the default stays.
  for (const std::string& typed : {std::string(), home_.home / "elsewhere"}) {
    SCOPED_TRACE(typed);
    QTimer::singleShot(0, [&typed] {
      auto* dialog = qobject_cast<TFrmAddTask*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(dialog->albumMode());
      EXPECT_EQ(dialog->edtFileName->text(), QStringLiteral("林晓月-星河漫步"));
      EXPECT_TRUE(dialog->edtFileName->isReadOnly());
      EXPECT_FALSE(dialog->cbAutoName->isEnabled());
      EXPECT_TRUE(dialog->btnSavePath->isEnabled());
      if (!typed.empty())
        dialog->edtPath->setText(QString::fromStdString(typed));
      dialog->btnOK->click();
    });
    std::string folder = album_folder;
    EXPECT_TRUE(AskAddAlbum("林晓月-星河漫步", folder));
    EXPECT_EQ(folder, typed.empty() ? album_folder : typed + "/");
    EXPECT_EQ(AppSettings().DownloadFolder, home_.home / "DownLoad/");
    EXPECT_EQ(Read("DefaultDownloadDir"), "<none>");
    EXPECT_EQ(Read("IsAutoRename"), "<none>");
  }

  // "不再提示" is kept, as in the other modes; Cancel gives nothing back.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TFrmAddTask*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->cbNotHint->setChecked(true);
    dialog->btnOK->click();
  });
  // The hint choice is stored in album mode too, and the cancelled run below returns false.
  std::string folder = album_folder;
  EXPECT_TRUE(AskAddAlbum("a-b", folder));
  EXPECT_FALSE(AppSettings().ShowAddTaskHint);
  EXPECT_EQ(Read("IsAddTaskShowHint"), "0");
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TFrmAddTask*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->btnCancel->click();
  });
  EXPECT_FALSE(AskAddAlbum("a-b", folder));
}

// AskAddTask returns true on OK and replaces the name passed in with the text of the name field.
TEST_F(AddTaskTest, AskAddTaskGivesTheChosenNameBack) {
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TFrmAddTask*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->edtFileName->setEnabled(true);
    dialog->edtFileName->setText(QStringLiteral("b.mp3"));
    dialog->btnOK->click();
  });
  std::string name = "a.mp3";
  EXPECT_TRUE(AskAddTask(name));
  EXPECT_EQ(name, "b.mp3");
}

}  // namespace
}  // namespace miravon
