/*
 * Exercises the sync window against a simulated removable drive: the fixture makes a computer
 * folder and a player folder under a temporary directory, registers a fake USB disk whose
 * partition is mounted at the player folder, and points the program at it through an environment
 * variable. Each test builds a window with MakeWindow, waits with Spin for its background listing,
 * chooses folders through the browse entry, checks rows and runs Sync. It then compares list
 * columns, summary lines, prompter questions and files on disk. Some tests pass their own
 * CopyFileSystem to fail or hold the copy, so cancelling and drive removal can be seen mid-copy.
 * The last test checks the pulsing picture's key-colour blend and alpha swing on their own.
 */
#include "ui/sync/frm_sync.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <future>

#include "core/base/settings.h"
#include "core/library/database.h"
#include "core/metadata/mp3_fixtures.h"
#include "core/ports/task_runner.h"
#include "core/sync/copy_file.h"
#include "core/sync/drive_scan.h"
#include "core/sync/fake_devices.h"
#include "core/sync/gated_file_system.h"
#include "core/text/encoding.h"
#include "ui/common/dialog_layer.h"
#include "ui/common/qt_prompter.h"
#include "ui/controls/vx_image.h"
#include "ui/download/download_test_support.h"
#include "ui/main/click_label.h"
#include "ui/sync/vx_alpha_bmp.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

// Runs the event loop (where listings and copy results arrive) until done holds.
bool Spin(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    // Gives up after 30 seconds, so a listing or copy that never finishes fails the test instead
    // of hanging it.
    if (timer.elapsed() > 30000)
      return false;
    // Handles at most 20 ms of events per pass; the short sleep after it lets worker threads move
    // on without a busy loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Every attempt to create the temporary copy fails with EROFS, as on a read-only mount; only
// CreateTemporary is overridden.
class ReadOnlyFileSystem final : public CopyFileSystem {
 public:
  int CreateTemporary(const std::string&, std::string&) override {
    errno = EROFS;
    return -1;
  }
};

// Reads one column of the top-level rows in display order, so a test can compare a whole column,
// its sort order included.
std::vector<std::string> Column(QTreeWidget* list, int column) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    texts.push_back(list->topLevelItem(i)->text(column).toStdString());
  return texts;
}

class SyncWindowTest : public ::testing::Test {
 protected:
  // dm is built from home's path in the initializer list, which relies on home being declared
  // before dm.
  SyncWindowTest() : dm(std::make_unique<TDm>(home.home.path())) {
    fs::create_directories(pc);
    fs::create_directories(player);
    devices.AddDisk("sdb", 8, 16, /*usb=*/true, /*removable=*/true, "MIRAVON-M100-0001");
    devices.AddPartition("sdb", "sdb1", 8, 17);
    // The mount point is the player folder without its trailing slash; the tests unmount with the
    // same trimmed path.
    devices.Mount(8, 17, player.substr(0, player.size() - 1));
    // Starts each test with no sync folder, so a device-to-computer sync has to ask for one
    // through the folder dialog.
    AppSettings().SyncFolder.clear();
    // The program's own way to a simulated drive: the mount table and sysfs below this folder.
    setenv("MIRAVON_DEVICE_ROOT", devices.root().c_str(), 1);
  }
  // Removes the variable so nothing after this fixture still sees the simulated device root.
  ~SyncWindowTest() override { unsetenv("MIRAVON_DEVICE_ROOT"); }

  std::unique_ptr<TFrmSync> MakeWindow(CopyFileSystem* fs = nullptr) {
    SyncWindowLinks links;
    links.dm = dm.get();
    // Scans again on every call, so after an Unmount a later FillDeviceDrives no longer finds the
    // drive.
    links.known_drives = [] { return ScanRemovableDrives(DeviceRoot()); };
    links.sync_device = [this] { return player; };
    // Records every dialog title and, like a cancelled dialog, returns false while chosen is
    // empty; otherwise it hands back chosen.
    links.browse_folder = [this](const std::string& title, const std::string&,
                                 std::string& folder) {
      titles.push_back(title);
      if (chosen.empty())
        return false;
      folder = chosen;
      return true;
    };
    links.fs = fs;
    links.runner = &runner;
    auto window = std::make_unique<TFrmSync>(std::move(links));
    window->show();
    // Waits for the listing that follows show to end, so each test starts from settled lists.
    EXPECT_TRUE(Spin([&] { return !window->listing(); }));
    return window;
  }

  // Chooses a folder for a side through "浏览...".
  void ChooseFolder(TFrmSync& w, bool pc_side, const std::string& folder) {
    chosen = folder;
    QComboBox* combo = pc_side ? w.pcCombo() : w.deviceCombo();
    // The browse entry is the last item of either combo (for example index 1 of 2 with one drive),
    // so closing up on it opens the browse callback, which returns chosen.
    if (pc_side)
      w.sListBoxCloseUp(combo->count() - 1);
    else
      w.tListBoxCloseUp(combo->count() - 1);
    ASSERT_TRUE(Spin([&] { return !w.listing(); }));
  }

  void Sync(TFrmSync& w) {
    w.ImgSyncBtClick();
    // Waits on listing as well as running, because after a copy the target side is listed again.
    ASSERT_TRUE(Spin([&] { return !w.running() && !w.listing(); }));
  }

  TaskRunner runner;  // the windows' listings; outlives every window made here
  test::SkinnedHome home;
  test::TempDir dir;
  test::FakeDevices devices{dir / "root/"};
  const std::string pc = dir / "pc/";
  const std::string player = dir / "media/player/";
  std::unique_ptr<TDm> dm;
  std::string chosen;
  std::vector<std::string> titles;
};

TEST_F(SyncWindowTest, ComputerToDeviceCopiesCheckedSongsWithLyrics) {
  // 2000 bytes show as 2.0Kb in the size column and, once checked, as 1.95 Kb in the summary (2000
  // / 1024 = 1.953).
  test::WriteFile(pc + "a.mp3", std::string(2000, 'a'));
  // The lyrics file gets no row of its own, yet is copied with its song.
  test::WriteFile(pc + "a.lrc", "[00:01.00]la");
  // One byte rounds down to 0.0Kb (1 / 1024 = 0.001).
  test::WriteFile(pc + "b.mp3", "b");
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow();
  EXPECT_EQ(w->direction(), 0);
  // The drive is listed first in the device combo, then "浏览...".
  ASSERT_EQ(w->deviceCombo()->count(), 2);
  EXPECT_EQ(w->deviceCombo()->itemText(0).toStdString(), player);
  EXPECT_EQ(w->deviceCombo()->itemText(1).toStdString(), "浏览...");
  EXPECT_TRUE(w->deviceInfo()->text().startsWith(QStringLiteral("可用空间：")));

  ChooseFolder(*w, true, pc);
  EXPECT_EQ(titles, (std::vector<std::string>{"选择路径"}));
  EXPECT_EQ(Column(w->pcList(), 0), (std::vector<std::string>{"a.mp3", "b.mp3"}));
  EXPECT_EQ(Column(w->pcList(), 1), (std::vector<std::string>{"可同步", "可同步"}));
  EXPECT_EQ(Column(w->pcList(), 2), (std::vector<std::string>{"2.0Kb", "0.0Kb"}));
  EXPECT_TRUE(Column(w->deviceList(), 1) == std::vector<std::string>{});
  // Nothing is checked yet, so the count and the total are both zero.
  EXPECT_EQ(w->pcInfo()->text().toStdString(), "0 个项目，共计 0.00 Kb");

  // A left press on the first row checks it.
  QTreeWidget* list = w->pcList();
  const QRect row = list->visualItemRect(list->topLevelItem(0));
  // Pressed at the centre of the first row's rectangle, so the press lands on that row.
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_TRUE(w->pcEntries()[0].checked);
  EXPECT_EQ(w->pcInfo()->text().toStdString(), "1 个项目，共计 1.95 Kb");

  Sync(*w);
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "确定要将选中的文件同步吗？");
  EXPECT_EQ(test::ReadFile(player + "a.mp3"), std::string(2000, 'a'));
  EXPECT_EQ(test::ReadFile(player + "a.lrc"), "[00:01.00]la");
  // The unchecked row is left behind.
  EXPECT_FALSE(fs::exists(player + "b.mp3"));
  EXPECT_EQ(Column(w->pcList(), 1), (std::vector<std::string>{"完成同步", "可同步"}));
  EXPECT_EQ(w->fileLine()->text().toStdString(), "选中 1 个项目，同步了 1 个项目。");
  // The target side is listed again, without statuses or check boxes.
  EXPECT_EQ(Column(w->deviceList(), 0), (std::vector<std::string>{"a.mp3"}));
  EXPECT_EQ(Column(w->deviceList(), 1), (std::vector<std::string>{""}));
  EXPECT_TRUE(w->deviceList()->topLevelItem(0)->icon(0).isNull());
  EXPECT_FALSE(w->progressPanel()->isVisible());
  EXPECT_TRUE(w->pcCombo()->isEnabled());
}

TEST_F(SyncWindowTest, DeviceToComputerFillsTheChosenListWithTags) {
  test::WriteFile(player + "t.mp3",
                  test::Id3Tag(3, {test::Id3Frame(3, "TIT2", test::TextContent(0, "Tagged")),
                                   test::Id3Frame(3, "TPE1", test::TextContent(0, "Singer"))}) +
                      test::CbrAudio(4));
  test::WriteFile(player + "t.lrc", "[00:02.00]x");
  // The name is stored in GB18030 bytes on disk, and the list shows it decoded as "歌.mp3".
  const std::string gb = Utf8ToGb18030("歌") + ".mp3";
  test::WriteFile(player + gb, test::CbrAudio(2));
  // The pc combo lists this stored list first, so it becomes the computer side once the direction
  // changes.
  const std::int32_t list_id = dm->CreateList("同步歌单");
  ASSERT_GT(list_id, 0);
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow();
  EXPECT_EQ(w->pcCombo()->itemText(0).toStdString(), "同步歌单");
  // Switches to device-to-computer; the window lists both sides again, hence the wait.
  w->ImgMp3Click();
  ASSERT_TRUE(Spin([&] { return !w->listing(); }));
  EXPECT_EQ(w->direction(), 1);
  EXPECT_EQ(Column(w->deviceList(), 0), (std::vector<std::string>{"t.mp3", "歌.mp3"}));
  EXPECT_EQ(Column(w->deviceList(), 1), (std::vector<std::string>{"可同步", "可同步"}));
  EXPECT_TRUE(w->pcInfo()->text().startsWith(QStringLiteral("可用空间：")));
  // The check-all box sits on the source side now, and checks every row there.
  EXPECT_EQ(w->checkAll()->parentWidget(), w->deviceList()->parentWidget());
  w->ImgChkAllClick();
  EXPECT_EQ(w->deviceInfo()->text().left(4).toStdString(), "2 个项");

  chosen = pc;  // no sync folder yet: the folder dialog asks for one
  Sync(*w);
  EXPECT_EQ(AppSettings().SyncFolder, pc);
  // The chosen folder is also written to system.ini, not only kept in the settings object.
  EXPECT_NE(test::ReadFile(home.home / "system.ini").find("SyncPath=" + pc), std::string::npos);
  EXPECT_TRUE(fs::exists(pc + "t.mp3"));
  EXPECT_EQ(test::ReadFile(pc + "t.lrc"), "[00:02.00]x");
  EXPECT_TRUE(fs::exists(pc + gb));
  const TRows<TSongRecord> songs = dm->LoadSyncListSongs(list_id);
  ASSERT_EQ(songs.rows.size(), 2u);
  EXPECT_EQ(songs.rows[0].MusicName, "Tagged");
  EXPECT_EQ(songs.rows[0].Singers, "Singer");
  EXPECT_EQ(songs.rows[0].FilePath, pc + "t.mp3");
  EXPECT_EQ(songs.rows[0].LrcFile, pc + "t.lrc");
  // A file without tags keeps its file name as the song name.
  EXPECT_EQ(songs.rows[1].MusicName, "歌.mp3");
  // The computer side (the list) is listed again with the new songs.
  EXPECT_EQ(Column(w->pcList(), 0), (std::vector<std::string>{"Tagged", "歌.mp3"}));
}

// The sync window stays on top: its questions open over it (and on top too), even when
// another window of the program is the active one when they come.
TEST_F(SyncWindowTest, ItsQuestionsOpenOverItWhicheverWindowIsActive) {
  test::WriteFile(pc + "s.mp3", "new");
  test::WriteFile(player + "s.mp3", "old");
  // Real message boxes under the program's dialog layering; the earlier prompter is kept in before
  // and put back once the sync ends.
  InstallDialogLayering(*qApp);
  QtPrompter boxes;
  Prompter* before = InstallPrompter(&boxes);
  auto w = MakeWindow();
  ChooseFolder(*w, true, pc);
  w->ToggleRow(0);
  // A separate top-level window takes the focus, so the questions arrive while the sync window is
  // not the active one.
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  struct Seen {
    QString text;
    QWidget* parent;
    bool on_top;
  };
  std::vector<Seen> seen;
  // Each box is answered as it opens: "是" to the confirmation, "否" to the overwrite question.
  QTimer answer;
  // Polls every 10 ms for the active modal box and answers it once it is visible, since the boxes
  // block inside Sync.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
      return;
    seen.push_back({box->text(), box->parentWidget(), KeptOnTop(*box)});
    // The first box is the confirmation and gets Yes; the second, the overwrite question, gets No.
    box->button(seen.size() == 1 ? QMessageBox::Yes : QMessageBox::No)->click();
  });
  answer.start(10);
  Sync(*w);
  answer.stop();
  InstallPrompter(before);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].text, QStringLiteral("目标文件（s.mp3）已经存在，是否覆盖？"));
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.text.toStdString());
    EXPECT_EQ(s.parent, w.get());
    EXPECT_TRUE(s.on_top);
  }
  // Answering No keeps the device's file, so nothing counts as synced.
  EXPECT_EQ(test::ReadFile(player + "s.mp3"), "old");
  EXPECT_EQ(w->fileLine()->text().toStdString(), "选中 1 个项目，同步了 0 个项目。");
}

TEST_F(SyncWindowTest, OverwriteQuestionAnswers) {
  const struct {
    int answer;
    const char* status;
    const char* after;
    const char* summary;  // counts what was copied
  } cases[] = {{kAnswerYes, "完成同步", "new", "选中 1 个项目，同步了 1 个项目。"},
               {kAnswerNo, "取消同步", "old", "选中 1 个项目，同步了 0 个项目。"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Both files are written again on each pass, because the Yes case replaced the old one.
    test::WriteFile(pc + "s.mp3", "new");
    test::WriteFile(player + "s.mp3", "old");
    // A new prompter and window per case keep one case's answers and rows out of the next.
    test::ScriptedPrompter prompter(kAnswerYes);
    auto w = MakeWindow();
    ChooseFolder(*w, true, pc);
    w->ToggleRow(0);
    prompter.QueueAnswer(kAnswerYes);  // the confirmation
    prompter.QueueAnswer(c.answer);    // the overwrite question
    Sync(*w);
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[1].text, "目标文件（s.mp3）已经存在，是否覆盖？");
    EXPECT_EQ(Column(w->pcList(), 1), (std::vector<std::string>{c.status}));
    EXPECT_EQ(test::ReadFile(player + "s.mp3"), c.after);
    EXPECT_EQ(w->fileLine()->text().toStdString(), c.summary);
  }
}

TEST_F(SyncWindowTest, PromptsBeforeAnythingStarts) {
  test::WriteFile(pc + "a.mp3", "a");
  test::ScriptedPrompter prompter(kAnswerNo);
  auto w = MakeWindow();
  ChooseFolder(*w, true, pc);
  // With no row checked the sync stops at the notice and asks nothing more.
  w->ImgSyncBtClick();  // nothing checked
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "请选择要同步的文件！");
  EXPECT_EQ(prompter.asked()[0].caption, "提示信息");
  w->ToggleRow(0);
  w->ImgSyncBtClick();  // "No" to the confirmation
  ASSERT_EQ(prompter.asked().size(), 2u);
  // Answering No to the confirmation starts nothing and copies nothing.
  EXPECT_FALSE(w->running());
  EXPECT_FALSE(fs::exists(player + "a.mp3"));

  // Without a drive the device side offers only "浏览...", and there is no target.
  devices.Unmount(player.substr(0, player.size() - 1));
  w->FillDeviceDrives();
  EXPECT_EQ(w->deviceCombo()->count(), 1);
  EXPECT_EQ(w->deviceList()->topLevelItemCount(), 0);
  w->ImgSyncBtClick();
  ASSERT_EQ(prompter.asked().size(), 3u);
  EXPECT_EQ(prompter.asked()[2].text, "请选择目标磁盘或目录！");
}

TEST_F(SyncWindowTest, CancelEndsTheSyncWithoutAPartialFile) {
  // Three chunks make the copy take several steps, so the gate can hold it partway through the
  // first file.
  test::WriteFile(pc + "big.mp3", std::string(3 * TVxCopyFile::kChunkSize, 'b'));
  test::WriteFile(pc + "next.mp3", "n");
  test::GatedFileSystem gated;
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow(&gated);
  ChooseFolder(*w, true, pc);
  w->ImgChkAllClick();
  const QPixmap start_picture = w->syncButton()->picture();
  w->ImgSyncBtClick();
  EXPECT_TRUE(w->running());
  EXPECT_FALSE(w->pcCombo()->isEnabled());
  EXPECT_TRUE(w->progressPanel()->isVisible());
  EXPECT_TRUE(w->pulse()->active());
  EXPECT_NE(w->syncButton()->picture().cacheKey(), start_picture.cacheKey());  // a stop button
  // Blocks until the gated file system reports the copy under way; the cancel click is then made
  // while the copy is held, and the gate is released after it.
  gated.started.get_future().wait();
  w->ImgSyncBtClick();  // cancel
  gated.release.set_value();
  ASSERT_TRUE(Spin([&] { return !w->running() && !w->listing(); }));
  // The held file fails and the second file is never tried, so it stays syncable.
  EXPECT_EQ(Column(w->pcList(), 1), (std::vector<std::string>{"同步失败", "可同步"}));
  EXPECT_EQ(w->fileLine()->text().toStdString(), "选中 2 个项目，同步了 0 个项目。");
  // The cancelled file leaves nothing on the device, not even a partial copy.
  EXPECT_TRUE(fs::is_empty(player));
  EXPECT_FALSE(w->pulse()->active());
  EXPECT_FALSE(w->progressPanel()->isVisible());
  EXPECT_EQ(w->progressBar()->value(), 0);
}

TEST_F(SyncWindowTest, ReadOnlyDeviceFailsEveryFile) {
  test::WriteFile(pc + "a.mp3", "a");
  test::WriteFile(pc + "b.mp3", "b");
  ReadOnlyFileSystem read_only;
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow(&read_only);
  ChooseFolder(*w, true, pc);
  w->ImgChkAllClick();
  Sync(*w);
  // Each file fails at its own temporary-file step, so every row shows a failure.
  EXPECT_EQ(Column(w->pcList(), 1), (std::vector<std::string>{"同步失败", "同步失败"}));
  EXPECT_EQ(w->fileLine()->text().toStdString(), "选中 2 个项目，同步了 0 个项目。");
  EXPECT_TRUE(fs::is_empty(player));
}

TEST_F(SyncWindowTest, DriveRemovedDuringTheSync) {
  // Two chunks are enough for the gate to hold the copy after it starts.
  test::WriteFile(pc + "big.mp3", std::string(2 * TVxCopyFile::kChunkSize, 'b'));
  test::WriteFile(pc + "next.mp3", "n");
  test::GatedFileSystem gated;
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow(&gated);
  ChooseFolder(*w, true, pc);
  w->ImgChkAllClick();
  w->ImgSyncBtClick();
  gated.started.get_future().wait();
  // The drive goes: its folder vanishes under the copy, and the watcher reports it.
  fs::remove_all(player);
  devices.Unmount(player.substr(0, player.size() - 1));
  w->FillDeviceDrives();  // waits for the end of the sync
  gated.release.set_value();
  ASSERT_TRUE(Spin([&] { return !w->running() && !w->listing(); }));
  // The held file and the one after it both fail once the drive has gone.
  EXPECT_EQ(Column(w->pcList(), 1), (std::vector<std::string>{"同步失败", "同步失败"}));
  EXPECT_FALSE(fs::exists(player));  // nothing was made where the drive was
  // Only the browse entry remains in the device combo.
  EXPECT_EQ(w->deviceCombo()->count(), 1);
}

TEST_F(SyncWindowTest, StoredListRowsShowWhetherTheirFilesAreThere) {
  test::WriteFile(pc + "here.mp3", "h");
  const std::int32_t list_id = dm->CreateList("list");
  const auto add = [&](const std::string& path, const std::string& name) {
    TSongRecord song;
    song.FilePath = path;
    song.FileName = name;
    song.MusicName = name;
    ASSERT_GT(dm->AddListEntry(list_id, song), 0);
  };
  // Three stored rows: a file that exists, a path with no file, and a web address.
  add(pc + "here.mp3", "here");
  add(pc + "gone.mp3", "gone");
  add("http://127.0.0.1:1/song.mp3", "web");
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow();
  EXPECT_EQ(Column(w->pcList(), 0), (std::vector<std::string>{"here", "gone", "web"}));
  EXPECT_EQ(Column(w->pcList(), 1), (std::vector<std::string>{"可同步", "请确认原始文件路径",
                                                              "Miravon星球试听版请先下载"}));
  w->ImgChkAllClick();
  Sync(*w);
  // Only the row whose file exists is copied; both others fail in the sync.
  EXPECT_EQ(Column(w->pcList(), 1), (std::vector<std::string>{"完成同步", "同步失败", "同步失败"}));
  // The copied file on the device is here.mp3.
  EXPECT_EQ(fs::directory_iterator(player)->path().filename(), "here.mp3");
}

TEST_F(SyncWindowTest, HeadersSortTheirSide) {
  // Sizes of 10, 9 and 100 KiB: as text "100.0Kb" would sort before "9.0Kb", so the size order
  // below shows a numeric sort.
  test::WriteFile(pc + "b.mp3", std::string(10 * 1024, 'b'));
  test::WriteFile(pc + "A.mp3", std::string(9 * 1024, 'a'));
  test::WriteFile(pc + "c.mp3", std::string(100 * 1024, 'c'));
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow();
  ChooseFolder(*w, true, pc);
  w->ToggleRow(0);  // checks follow their rows through a sort
  const std::string checked_name = w->pcEntries()[0].name;
  // The first header click sorts by name in ascending order; a second click on the same header
  // reverses it.
  QTest::mouseClick(w->header(true, 0), Qt::LeftButton);
  EXPECT_EQ(Column(w->pcList(), 0), (std::vector<std::string>{"A.mp3", "b.mp3", "c.mp3"}));
  QTest::mouseClick(w->header(true, 0), Qt::LeftButton);
  EXPECT_EQ(Column(w->pcList(), 0), (std::vector<std::string>{"c.mp3", "b.mp3", "A.mp3"}));
  w->SortClick(true, 2);
  EXPECT_EQ(Column(w->pcList(), 2), (std::vector<std::string>{"9.0Kb", "10.0Kb", "100.0Kb"}));
  for (const SyncEntry& e : w->pcEntries())
    EXPECT_EQ(e.checked, e.name == checked_name) << e.name;
}

TEST_F(SyncWindowTest, TenThousandFilesListAndCheck) {
  const std::string many = dir / "many/";
  fs::create_directories(many);
  // Ten thousand empty files make the summary total 0.00 Kb even with every row checked.
  for (int i = 0; i < 10000; ++i)
    test::WriteFile(many + std::to_string(i) + ".mp3", "");
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow();
  ChooseFolder(*w, true, many);
  EXPECT_EQ(w->pcList()->topLevelItemCount(), 10000);
  w->ImgChkAllClick();
  EXPECT_EQ(w->pcInfo()->text().toStdString(), "10000 个项目，共计 0.00 Kb");
}

TEST_F(SyncWindowTest, ReshownWindowKeepsItsFoldersAndSkinsDress) {
  test::WriteFile(pc + "a.mp3", "a");
  test::ScriptedPrompter prompter(kAnswerYes);
  auto w = MakeWindow();
  ChooseFolder(*w, true, pc);
  // Closing hides the window without destroying it, so it can be shown again.
  w->ImgCloseClick();
  EXPECT_FALSE(w->isVisible());
  w->show();
  ASSERT_TRUE(Spin([&] { return !w->listing(); }));
  // The chosen folder stays in the combo and is listed again as its first entry.
  EXPECT_EQ(w->pcCombo()->itemText(0).toStdString(), pc);
  EXPECT_EQ(Column(w->pcList(), 0), (std::vector<std::string>{"a.mp3"}));
  for (const char* skin : {"Skin2.ini", "Skin3.ini"}) {
    // Each skin is loaded and applied with Dress; the window's background must follow the skin,
    // and the sync button must keep a picture.
    ASSERT_TRUE(LoadSkin(home.home / skin, false));
    w->Dress();
    EXPECT_EQ(w->palette().color(QPalette::Window), ToQColor(CurrentSkin().SyncFrm.bkColor));
    EXPECT_FALSE(w->syncButton()->picture().isNull()) << skin;
  }
}

TEST(SyncPulse, BlendsAgainstTheKeyAndSwingsBetween34And100) {
  QImage picture(2, 1, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(200, 100, 0));
  picture.setPixel(1, 0, qRgb(10, 20, 30));  // the key colour: stays
  // At alpha 50 each channel lands halfway between the pixel and the key: (200 + 10) / 2 = 105,
  // (100 + 20) / 2 = 60, (0 + 30) / 2 = 15.
  const QImage out = BlendWithKey(picture, QColor(10, 20, 30), 50);
  // Only the colour bits are compared; the alpha byte is masked off.
  EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, qRgb(105, 60, 15) & 0xFFFFFF);
  EXPECT_EQ(out.pixel(1, 0) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
  // At alpha 0 a pixel turns into the key colour.
  EXPECT_EQ(BlendWithKey(picture, QColor(10, 20, 30), 0).pixel(0, 0) & 0xFFFFFF,
            qRgb(10, 20, 30) & 0xFFFFFF);

  // An application object has to exist before the pulse widget is made.
  test::App();
  TVxAlphaBmp pulse;
  pulse.SetPicture(picture, QColor(10, 20, 30));
  // The pulse starts fully faded, at alpha 0.
  EXPECT_EQ(pulse.alpha(), 0);
  int low = 100;
  int high = 0;
  for (int i = 0; i < 50; ++i)
    pulse.Tick();
  // Fifty ticks bring it to full strength, and it turns to fading there.
  EXPECT_EQ(pulse.alpha(), 100);
  EXPECT_FALSE(pulse.rising());
  // Two hundred more ticks cover several swings; the lowest and highest values reached are
  // recorded.
  for (int i = 0; i < 200; ++i) {
    pulse.Tick();
    low = std::min(low, pulse.alpha());
    high = std::max(high, pulse.alpha());
  }
  EXPECT_EQ(low, 34);
  EXPECT_EQ(high, 100);
}

}  // namespace
}  // namespace miravon
