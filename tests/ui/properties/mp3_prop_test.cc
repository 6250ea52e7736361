/*
 * Tests the MP3 properties dialog and EditMp3File, which shows it modally for a song file. Before
 * the modal call, WhenShown arms a polling timer so the test can act on the dialog once it
 * appears. After EditMp3File returns, the test checks the file's bytes, the prompts the
 * ScriptedPrompter recorded and whether a backup file exists. The fixture points the app's data
 * folder at a temporary home and writes each song there under one fixed name.
 */
#include "ui/properties/mp3_prop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/metadata/mp3_info.h"
#include "core/metadata/replacement_file.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "ui/controls/vx_image.h"
#include "ui/playlist/song_files.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

QApplication& App() {
  return test::TestApplication("properties_test");
}

// Runs action on the dialog once it is shown modally.
void WhenShown(std::function<void(TFrmMp3Prop&)> action) {
  // The timer is created on the heap with no parent because it must outlive this function and keep
  // firing inside the modal loop that EditMp3File starts. It deletes itself once the dialog is
  // found.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    // Polls every 5 ms until the active modal widget is the properties dialog. Stopping the timer
    // before calling action makes action run once, even if it spins the event loop.
    if (auto* dialog = qobject_cast<TFrmMp3Prop*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      action(*dialog);
    }
  });
  timer->start();
}

class PropertiesTest : public ::testing::Test {
 protected:
  // App() comes first so a QApplication exists before any widget is made.
  PropertiesTest() {
    App();
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
  }
  std::string Song(const std::string& bytes) {
    test::WriteFile(path, bytes);
    return path;
  }
  test::TempDir home;
  test::ScriptedPrompter prompter;
  // The name holds non-ASCII characters and a space, so every path check runs on such a name.
  std::string path = home / "歌曲 song.mp3";
};

// Checks the fixed layout, the labels and the text round trip first. The key and mouse checks that
// follow need the window shown and active.
TEST_F(PropertiesTest, TheDialogsControls) {
  TFrmMp3Prop dialog;
  EXPECT_EQ(dialog.size(), QSize(403, 197));
  EXPECT_EQ(dialog.windowTitle().toStdString(), "MP3信息");
  EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(dialog.title_line()->text().toStdString(), "MP3信息属性");
  EXPECT_EQ(dialog.btnOK()->text().toStdString(), "确定");
  EXPECT_EQ(dialog.btnClose()->text().toStdString(), "关闭");
  EXPECT_TRUE(dialog.edtFile()->isReadOnly());
  std::vector<std::string> labels;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    labels.push_back(label->text().toStdString());
  for (const char* text : {"标    题：", "艺 术 家：", "唱片专集：", "发行年份：", "流    派：",
                           "版 权 人：", "文件位置："}) {
    EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
  }

  dialog.SetTexts(TagEdits{"题", "人", "辑", "2001", "Pop", "版权"}, "/m/a.mp3");
  const TagEdits shown = dialog.Texts();
  EXPECT_EQ(shown.title, "题");
  EXPECT_EQ(shown.artist, "人");
  EXPECT_EQ(shown.album, "辑");
  EXPECT_EQ(shown.year, "2001");
  EXPECT_EQ(shown.genre, "Pop");
  EXPECT_EQ(shown.comment, "版权");
  EXPECT_EQ(dialog.edtFile()->text().toStdString(), "/m/a.mp3");

  // Tab and Enter walk title, artist, album, year, genre, copyright, path.
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.e_Title()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), dialog.e_Title());
  const std::vector<QWidget*> order{dialog.e_Singer(), dialog.e_Disc(),      dialog.e_year(),
                                    dialog.e_Style(),  dialog.e_Copyright(), dialog.edtFile()};
  for (QWidget* next : order) {
    // Return moves focus to the next box instead of accepting the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  EXPECT_TRUE(dialog.isVisible());  // Enter never closed it

  // The title line drags the window.
  const QPoint before = dialog.pos();
  // Press at (20,10), then move to (50,30) with the left button held, so the window must move by
  // the difference, (30,20). The move event is built by hand so that it carries the held button.
  QTest::mousePress(dialog.title_line(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(50, 30),
                   dialog.title_line()->mapToGlobal(QPointF(50, 30)), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(dialog.title_line(), &move);
  QTest::mouseRelease(dialog.title_line(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
  EXPECT_EQ(dialog.pos() - before, QPoint(30, 20));

  // The close picture rejects.
  QTest::mouseClick(dialog.ImgClose(), Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(PropertiesTest, TheFormatLineIsPlainTextBesideTheButtons) {
  TFrmMp3Prop dialog;
  EXPECT_EQ(dialog.format_line()->text(), QString());
  // The text gains the 格式： prefix and stays plain text. An empty format clears the line rather
  // than showing the prefix alone.
  dialog.SetFormat("FLAC，24位，96000Hz");
  EXPECT_EQ(dialog.format_line()->text().toStdString(), "格式：FLAC，24位，96000Hz");
  EXPECT_EQ(dialog.format_line()->textFormat(), Qt::PlainText);
  // The format line ends left of the OK button, so the two never overlap.
  EXPECT_LT(dialog.format_line()->geometry().right(), dialog.btnOK()->geometry().left());
  dialog.SetFormat("");
  EXPECT_EQ(dialog.format_line()->text(), QString());
}

TEST_F(PropertiesTest, EditingRewritesTheSong) {
  const std::string audio = test::AudioFrames(60);
  // The file is an ID3v2 tag, then 60 audio frames, then a 128-byte ID3v1 block: TAG plus 125 zero
  // bytes.
  Song(test::Id3v2Tag({{"TIT2", "旧标题"},
                       {"TPE1", "旧歌手"},
                       {"TALB", "旧专辑"},
                       {"TYER", "1999"},
                       {"TCON", "(13)"},
                       {"TRCK", "7"}}) +
       audio + "TAG" + std::string(125, '\0'));
  WhenShown([this](TFrmMp3Prop& dialog) {
    EXPECT_EQ(dialog.e_Title()->text().toStdString(), "旧标题");
    EXPECT_EQ(dialog.e_Singer()->text().toStdString(), "旧歌手");
    EXPECT_EQ(dialog.e_Disc()->text().toStdString(), "旧专辑");
    EXPECT_EQ(dialog.e_year()->text().toStdString(), "1999");
    EXPECT_EQ(dialog.e_Style()->text().toStdString(), "Pop");  // (13) read as its name
    EXPECT_TRUE(dialog.e_Copyright()->text().isEmpty());
    EXPECT_EQ(dialog.edtFile()->text().toStdString(), path);
    // Nothing is written beside the song while the dialog is open.
    EXPECT_FALSE(FileExists(BackupPathFor(path)));
    // The padded title is saved trimmed, as the check on saved->title shows.
    dialog.e_Title()->setText("  新标题  ");
    dialog.e_Singer()->setText("新歌手");
    dialog.e_Style()->setText("Rock");
    dialog.e_Copyright()->setText("某公司");
    dialog.btnOK()->click();
  });
  // EditMp3File returns only after the dialog closes. With OK, it gives back the texts that were
  // saved.
  const std::optional<TagEdits> saved = EditMp3File(path, nullptr);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->title, "新标题");
  EXPECT_EQ(saved->artist, "新歌手");
  EXPECT_EQ(saved->genre, "Rock");
  EXPECT_FALSE(FileExists(BackupPathFor(path)));

  const std::string bytes = test::ReadFile(path);
  // A fresh 1024-byte tag, the audio, an empty ID3v1 block.
  ASSERT_EQ(bytes.size(), 1024 + audio.size() + 128);
  // Worked size: 1024 + 60*417 = 25020 bytes of audio + 128 = 26172 bytes.
  EXPECT_EQ(bytes.substr(1024, audio.size()), audio);
  EXPECT_EQ(bytes.substr(bytes.size() - 128, 3), "TAG");
  // The album and year were not edited, and the track number is not in the dialog at all. All
  // three survive the rewrite.
  TMp3Info info(path);
  ASSERT_TRUE(info.ReadInfo());
  EXPECT_EQ(info.texts().title, "新标题");
  EXPECT_EQ(info.texts().artist, "新歌手");
  EXPECT_EQ(info.texts().album, "旧专辑");
  EXPECT_EQ(info.texts().year, "1999");
  EXPECT_EQ(info.texts().genre, "Rock");
  EXPECT_EQ(info.texts().track, "7");
  // A successful save raises no prompt at all.
  EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(PropertiesTest, ClosingWithoutSavingLeavesTheSong) {
  const std::string original = test::TaggedMp3("题", "人", "辑");
  Song(original);
  WhenShown([](TFrmMp3Prop& dialog) {
    dialog.e_Title()->setText("不要");
    dialog.btnClose()->click();
  });
  // Close gives no texts, and the file stays byte for byte as it was.
  EXPECT_FALSE(EditMp3File(path, nullptr));
  EXPECT_EQ(test::ReadFile(path), original);
  EXPECT_FALSE(FileExists(BackupPathFor(path)));
}

TEST_F(PropertiesTest, AFailedSaveKeepsTheSong) {
  // Tags and no audio frame: writing would leave tags alone, so the save is refused.
  const std::string original = test::Id3v2Tag({{"TIT2", "只有标签"}}) + std::string(300, 'x');
  Song(original);
  WhenShown([](TFrmMp3Prop& dialog) { dialog.btnOK()->click(); });
  // A single error prompt is the only trace. Neither the file nor its backup path is touched.
  EXPECT_FALSE(EditMp3File(path, nullptr));
  EXPECT_EQ(test::ReadFile(path), original);
  EXPECT_FALSE(FileExists(BackupPathFor(path)));
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].caption, "错误信息");
  EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::kError);
}

TEST_F(PropertiesTest, NoDialogForServiceSongsOrMissingFiles) {
  // An empty path, and http URLs in either letter case, return at once with no prompt and no modal
  // dialog.
  EXPECT_FALSE(EditMp3File("", nullptr));
  EXPECT_FALSE(EditMp3File("http://host/a.mp3", nullptr));
  EXPECT_FALSE(EditMp3File("HTTP://host/a.mp3", nullptr));
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // A file that is gone cannot be copied: reported, no dialog.
  EXPECT_FALSE(EditMp3File(home / "gone.mp3", nullptr));
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].caption, "错误信息");
  EXPECT_FALSE(FileExists(home / "gone.mp3"));
}

TEST_F(PropertiesTest, TakesTheSkinsColours) {
  namespace fs = std::filesystem;
  // The source folder comes from the environment, falling back to the working directory. The
  // shipped skins are copied into the home so LoadSkin finds Skin2.ini there.
  const char* root = std::getenv("MIRAVON_TEST_SOURCE_DIR");
  fs::copy(std::string(root ? root : ".") + "/resources/skins/", home.path(),
           fs::copy_options::recursive);
  ASSERT_TRUE(LoadSkin(home / "Skin2.ini", true));
  TFrmMp3Prop dialog;
  dialog.SetTexts(TagEdits{"晴天", "周杰伦", "叶惠美", "2003", "Pop", ""}, home / "music/晴天.mp3");
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_FALSE(dialog.ImgClose()->picture().isNull());
  const QImage shot = dialog.grab().toImage();
  // Setting MIRAVON_RENDER_DIR also saves the rendered dialog as a picture.
  if (const char* dir = std::getenv("MIRAVON_RENDER_DIR"))
    shot.save(QString::fromStdString(std::string(dir) + "/playlist-properties.png"));
  // The window background is the skin's back colour.
  EXPECT_EQ(shot.pixelColor(200, 185).rgb(), ToQColor(CurrentSkin().Colors.BackColor).rgb());
  dialog.close();
}

}  // namespace
}  // namespace miravon
