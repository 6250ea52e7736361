/*
 * Drives the playlist window TFrmMusicLst end to end inside a real Qt application. The fixture
 * copies the shipped skins into a temporary data folder, loads one skin, and opens a TDm database
 * there. It builds a PlaybackControl over a fake framework and a host whose callbacks hand back
 * answers the test chose and record what the window asked for. Tests then call the window's click
 * handlers or send synthetic drag, key and mouse events. They check the tree labels, the song
 * model's cells, the stored rows and the prompter's questions. Adding runs off the main thread, so
 * tests wait for busy() to clear. Every nested event-loop run goes through the installed pump,
 * which counts it.
 */
#include "ui/playlist/music_lst.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/settings.h"
#include "core/base/utilities.h"
#include "core/library/database.h"
#include "core/library/list_file.h"
#include "core/metadata/mp3_info.h"
#include "core/metadata/replacement_file.h"
#include "core/playback/fake_media.h"
#include "core/playback/play_object.h"
#include "core/playback/playback_control.h"
#include "core/ports/event_pump.h"
#include "core/skin/skin_loader.h"
#include "core/sync/fake_devices.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"
#include "ui/lyrics/img_lrc_read.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/song_files.h"
#include "ui/playlist/song_list_view.h"
#include "ui/properties/mp3_prop.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

// Runs action on a modal dialog of type T once it is shown.
template <class T>
void WhenShown(std::function<void(T&)> action) {
  // The timer has no parent and deletes itself once it finds the dialog. It must be armed before
  // the call that opens the dialog, because that call returns only after the dialog closes. Its 5
  // ms polls therefore run inside the dialog's own event loop.
  auto* timer = new QTimer;
  timer->setInterval(5);
  // Polling ends when the active modal widget casts to T. The timer is stopped before the action
  // runs, so a dialog closed by the action cannot trigger the action a second time.
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      action(*dialog);
    }
  });
  timer->start();
}

// Every fixture and the folder-tree test call this before making widgets, so all of them share one
// QApplication named "playlist_test".
QApplication& App() {
  return test::TestApplication("playlist_test");
}

// Only the lyric-label flag, the lyric-box flag and the list repaint count are recorded. The other
// overrides do nothing or return fixed values: volume 70, no video owner or size, and no lyric
// display object.
struct FakePlaybackView final : PlaybackView {
  bool add_lyrics = false;
  bool lyric_boxes = false;
  int repaint_lists = 0;
  void SetTransportPlaying(bool) override {}
  void SetStopButtonStopped(bool) override {}
  void SetSongTitle(const std::string&) override {}
  void SetTimeText(const std::string&) override {}
  void SetProgress(int) override {}
  void SetProgressEnabled(bool) override {}
  int VolumePosition() override { return 70; }
  void SetAddLyricsLabelVisible(bool v) override { add_lyrics = v; }
  void SetLyricBoxesVisible(bool v) override { lyric_boxes = v; }
  void RepaintLyrics() override {}
  void RepaintLists() override { ++repaint_lists; }
  void SetPlayModeLook(int) override {}
  void SetMuteLook(bool) override {}
  void SetPositionTimerEnabled(bool) override {}
  void SetStatusTimerEnabled(bool) override {}
  std::uintptr_t VideoOwner() override { return 0; }
  int VideoWidth() override { return 0; }
  int VideoHeight() override { return 0; }
  std::unique_ptr<LyricDisplay> CreateLyricDisplay(const std::string&) override { return nullptr; }
  void Inform(const std::string&) override {}
};

// The playlist's port straight over a playback control, recording the lyric files given.
class ControlPlayback final : public PlaylistPlayback {
 public:
  // Holds references only: the fixture owns the control and the vector of attached lyric paths,
  // and both must outlive this object.
  ControlPlayback(PlaybackControl& control, std::vector<std::string>& attached)
      : control_(control), attached_(attached) {}
  void PlayEntry(TSongRecord* entry) override { control_.PlayEntry(entry); }
  void PlayPath(const std::string& path) override { control_.PlayFile(path); }
  void Stop() override { control_.StopPlayback(); }
  // Space in the song list reaches this method. The first press starts the current path through
  // PlayClick and the second press pauses, which is the order
  // SpacePlaysAndPausesAndDeleteAndArrowKeys checks.
  void PlayPause() override {
    if (control_.play_state() == PlaybackControl::kPlaying)
      control_.PausePlayback();
    else
      control_.PlayClick();
  }
  std::string CurrentPath() const override { return control_.current_path(); }
  void SetTitle(const std::string& title) override { control_.set_title(title); }
  // False when the control has no player yet, before anything has played.
  bool IsPlaying() const override {
    return control_.player() != nullptr && control_.player()->playing();
  }
  // Every call is appended, so tests can count how many attachments reached the playing song.
  // AttachingALyricFile expects a menu attachment to another song to leave the count at one.
  void LyricAttached(const std::string& lrc_path) override {
    control_.set_lyric_path(lrc_path);
    attached_.push_back(lrc_path);
  }
  // Only an edit to the file now playing retitles the control; edits to any other file leave the
  // title alone.
  void TagsEdited(const std::string& path, const TSongTags& tags) override {
    if (control_.current_path() == path)
      control_.set_title(tags.MusicName);
  }

 private:
  PlaybackControl& control_;
  std::vector<std::string>& attached_;
};

// Each test gets a fresh data folder, database and window. Open() may be called again after
// window.reset() to simulate a new start on the same database.
class PlaylistWindowTest : public ::testing::Test {
 protected:
  // The order matters: the paths must point at the temporary folder before the skin loads, and
  // both must be in place before the database is created there.
  PlaylistWindowTest() {
    App();
    // Copying the skins in whole lets LoadSkin find Skin2.ini here and lets RendersSkinned apply
    // the other shipped skins at run time.
    fs::copy(test::ShippedSkinsFolder(), home.path(), fs::copy_options::recursive);
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    // The tooltip of a network row embeds this host, as
    // RowsShowColoursTheBoldPlayingRowAndTooltips expects.
    AppSettings().SiteHost = "site.example";
    EXPECT_TRUE(LoadSkin(home / "Skin2.ini", true));
    // The lyrics folder must exist for the folder-view lyric copy, and the music folder for every
    // Song() file.
    CreateFolderPath(home / "LRC/");
    CreateFolderPath(music);
    // Every nested event-loop run the code asks for passes through this lambda and raises pumped.
    // Tests that assert pumped stays 0 prove the window never spun a loop from inside its own
    // handlers.
    InstallEventPump([this] {
      ++pumped;
      if (on_pump)
        on_pump();
      QCoreApplication::processEvents();
    });
    // The database opens in the temporary folder set up above, so each test starts with no lists,
    // history or songs.
    dm = std::make_unique<TDm>(home.path());
  }
  // The pump is removed first so no callback touches a half-destroyed fixture. The window goes
  // before the control and the queue its host refers to. The database goes last, because closing
  // the window still writes to it, as TheEndOfTheRunStoresKnownLengths shows.
  ~PlaylistWindowTest() override {
    InstallEventPump(nullptr);
    window.reset();
    control.reset();
    now_playing.reset();
    dm.reset();
  }

  // A song file in the music folder.
  std::string Song(const std::string& name, const std::string& title = "",
                   const std::string& artist = "", int frames = 40) {
    // With both title and artist empty the file is untagged audio, and the window titles it by its
    // file stem. Otherwise it is a tagged MP3 with album "专辑". frames sets how much audio is
    // written.
    const std::string path = music + name;
    test::WriteFile(path, title.empty() && artist.empty()
                              ? test::AudioFrames(frames)
                              : test::TaggedMp3(title, artist, "专辑", frames));
    return path;
  }
  // The record has id 0, the file name, the given title, singer "歌手", type "MP3" and length 100. A
  // length of 100 seconds is what the length column shows as "01:40".
  static TSongRecord Record(const std::string& path, const std::string& title) {
    return MakeSongRecord(0, fs::path(path).filename().string(), title, path, "MP3", "歌手", "", "",
                          "", 100, 0);
  }

  // Each call replaces the control and the queue. Callers reset the old window first, since its
  // host points at both.
  void Open(const std::string& argument = "") {
    PlaybackDependencies deps;
    deps.framework = &framework;
    deps.timers = test::ManualTimers();
    // These lambdas read window lazily, so they are only valid once the window below has been
    // constructed.
    deps.now_playing = [this] { return &window->NowPlaying(); };
    // Every started entry is logged by path and becomes the window's playing record, which is what
    // bolds its row.
    deps.on_entry_started = [this](TSongRecord* record) {
      started.push_back(record->FilePath.str());
      window->SetPlayingRecord(record);
    };
    control.reset();
    // The queue is owned here, not by the window. It survives window.reset(), which is how
    // ClosingTheWindowWhileFilesAreAddedDropsTheRest can still count it afterwards.
    now_playing = std::make_unique<TMusicFileList>();
    control = std::make_unique<PlaybackControl>(playback_view, std::move(deps));
    MusicLstHost host;
    // Lyric attachments reach the test through this port: ControlPlayback writes each path into
    // attached.
    host.playback = std::make_shared<ControlPlayback>(*control, attached);
    host.now_playing = now_playing.get();
    // Each chooser returns the fixture field at call time. An empty value stands for a cancelled
    // dialog, and tests set these fields before triggering a command.
    host.flash_loaded = [this] { return flash_loaded; };
    host.show_music_tab = [this] { ++music_tab; };
    host.lyric_bitmap = &lyric_bitmap;
    host.choose_song_files = [this] { return chosen_files; };
    host.choose_lyric_file = [this] { return chosen_lyric; };
    // Each suggested export name is kept, so tests can check both the suggested name and whether
    // any dialog was asked for at all.
    host.choose_export_file = [this](const std::string& suggested) {
      suggested_exports.push_back(suggested);
      return chosen_export;
    };
    window = std::make_unique<TFrmMusicLst>(*dm, host, argument);
    // The fixed size gives stable geometry for the drop tests and for the pixel sampling in
    // RendersSkinned.
    window->resize(880, 440);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // Adding runs off the main thread: waits until every adding has ended, running events.
  void WaitIdle() {
    // Fails the test if adding has not finished within 60 seconds. Events keep running while it
    // waits, so worker batches are delivered.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->busy(); }, 60000));
  }

  TLstView& Rows() { return *window->song_view(); }
  int RowCount() { return Rows().songs().rowCount(); }
  // The column meanings the tests rely on are: 0 is the 1-based row number, 1 the title, 2 the
  // singer, 4 the length as mm:ss, 5 the source, and 6 is sampled for row colour.
  std::string Cell(int row, int column) {
    return Rows()
        .songs()
        .data(Rows().songs().index(row, column), Qt::DisplayRole)
        .toString()
        .toStdString();
  }
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (int row = 0; row < RowCount(); ++row)
      titles.push_back(Cell(row, 1));
    return titles;
  }
  // Selecting the item alone does not change the view; TVClick is what applies the current node.
  void Click(QTreeWidgetItem* item) {
    window->list_tree()->setCurrentItem(item);
    window->TVClick();
  }
  // Returns the first user list whose text matches exactly, or null if there is none. Tests use
  // the null result to check that a list was deleted or renamed away.
  QTreeWidgetItem* UserList(const std::string& name) {
    QTreeWidgetItem* lists = window->user_lists_node();
    for (int i = 0; i < lists->childCount(); ++i) {
      if (lists->child(i)->text(0).toStdString() == name)
        return lists->child(i);
    }
    return nullptr;
  }
  // Items are matched by their "miravonCaption" property rather than their displayed text. A
  // missing caption gives null.
  QAction* AddToItem(const std::string& caption) {
    for (QAction* item : window->add_to_menu()->actions()) {
      if (item->property("miravonCaption").toString().toStdString() == caption)
        return item;
    }
    return nullptr;
  }
  std::vector<std::string> AddToCaptions() {
    std::vector<std::string> captions;
    for (QAction* item : window->add_to_menu()->actions())
      captions.push_back(item->property("miravonCaption").toString().toStdString());
    return captions;
  }
  // Whole rows are selected. The first row given becomes current without changing the selection,
  // so commands that act on the focused row see it. An empty list leaves nothing selected.
  void SelectRows(std::initializer_list<int> rows) {
    Rows().clearSelection();
    for (int row : rows) {
      Rows().selectionModel()->select(Rows().songs().index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (rows.size() > 0) {
      Rows().selectionModel()->setCurrentIndex(Rows().songs().index(*rows.begin(), 0),
                                               QItemSelectionModel::NoUpdate);
    }
  }
  // Drops the selected rows on a tree node as the drag's end does.
  bool DropOnNode(QTreeWidgetItem* item) {
    // Scrolling first gives the item a visible rectangle to aim at. The payload carries only the
    // song drag type with empty data, so the window must take the songs from the song view's
    // selection.
    TListTree& tree = *window->list_tree();
    tree.scrollToItem(item);
    const QPoint at = tree.visualItemRect(item).center();
    QMimeData mime;
    mime.setData(kSongDragMime, QByteArray());
    // The application delivers moves and drops to the widget that accepted the drag's entry.
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &enter);
    // Each stage is checked in turn, so false means the node refused at the entry, move or drop
    // stage.
    if (!enter.isAccepted())
      return false;
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    if (!move.isAccepted())
      return false;
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &drop);
    return drop.isAccepted();
  }
  // Same three events as DropOnNode, aimed at the title cell of a row in the song view; used for
  // the row-swap test.
  bool DropOnRow(int row) {
    const QPoint at = Rows().visualRect(Rows().songs().index(row, 1)).center();
    QMimeData mime;
    mime.setData(kSongDragMime, QByteArray());
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Rows().viewport(), &enter);
    if (!enter.isAccepted())
      return false;
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Rows().viewport(), &move);
    if (!move.isAccepted())
      return false;
    QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Rows().viewport(), &drop);
    return drop.isAccepted();
  }
  // The fields follow the order of the song menu: add, delete, play, add-to submenu, properties
  // and add lyrics.
  struct MenuStates {
    bool add, remove, play, add_to, properties, lyrics;
    bool operator==(const MenuStates&) const = default;
  };
  // Enabled states are only recomputed by UpdateSongMenu, so it runs before the actions are read.
  MenuStates SongMenu() {
    window->UpdateSongMenu();
    return {
        window->action_add()->isEnabled(),        window->action_delete()->isEnabled(),
        window->action_play()->isEnabled(),       window->add_to_menu()->menuAction()->isEnabled(),
        window->action_properties()->isEnabled(), window->action_add_lyrics()->isEnabled()};
  }

  test::TempDir home;
  std::string music = home / "music/";
  // Unqueued questions are answered No, so a command that asks first does nothing unless the test
  // queues a Yes.
  test::ScriptedPrompter prompter{kAnswerNo};
  std::unique_ptr<TDm> dm;
  test::FakeFramework framework;
  FakePlaybackView playback_view;
  std::unique_ptr<TMusicFileList> now_playing;
  std::unique_ptr<PlaybackControl> control;
  std::unique_ptr<TFrmMusicLst> window;
  QImage lyric_bitmap;
  // Read through host.flash_loaded; SongMenuStatesFollowTheViewAndThePlayingSong shows that true
  // disables deleting.
  bool flash_loaded = false;
  int music_tab = 0;
  // Raised by the event pump; must stay 0 in the tests that check for nested loops.
  int pumped = 0;
  // Optional hook run inside the pump before events are processed.
  std::function<void()> on_pump;
  // Lyric paths passed to LyricAttached, and entry paths started by the control, in call order.
  std::vector<std::string> attached;
  std::vector<std::string> started;
  // The answers the host's chooser callbacks return; empty means cancelled.
  std::vector<std::string> chosen_files;
  std::string chosen_lyric;
  std::string chosen_export;
  std::vector<std::string> suggested_exports;
};

// --- Start ---

TEST_F(PlaylistWindowTest, StartBuildsTheTreeAndShowsTheNowPlayingList) {
  // Ids of created lists are positive. The second name's surrounding blanks are dropped, as its
  // tree text shows.
  const std::int32_t trip = dm->CreateList("旅行");
  const std::int32_t work = dm->CreateList("  工作  ");
  ASSERT_GT(trip, 0);
  ASSERT_GT(work, 0);
  const std::string a = Song("a.mp3"), b = Song("b.mp3"), c = Song("c.mp3");
  dm->AddHistoryEntry(Record(a, "甲"));
  dm->AddHistoryEntry(Record(b, "乙"));
  dm->AddListEntry(kDownloadedListId, Record(c, "丙"));
  Open();

  TListTree& tree = *window->list_tree();
  // The four top-level nodes in order: favourites, now playing, downloaded, and the user lists.
  ASSERT_EQ(tree.topLevelItemCount(), 4);
  EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), "我的最爱");
  // The labels carry counts: two History rows fill the queue and one row sits in the downloaded
  // list.
  EXPECT_EQ(tree.topLevelItem(1)->text(0).toStdString(), "正在播放 (2)");
  EXPECT_EQ(tree.topLevelItem(2)->text(0).toStdString(), "下载歌曲 (1)");
  EXPECT_EQ(tree.topLevelItem(3)->text(0).toStdString(), "歌单列表");
  ASSERT_EQ(window->user_lists_node()->childCount(), 2);
  EXPECT_EQ(window->user_lists_node()->child(1)->text(0).toStdString(), "工作");
  EXPECT_EQ(TFrmMusicLst::ListIdOf(UserList("旅行")), trip);
  // The add-to items are favourites and now playing, followed by the user lists in creation order.
  // Downloaded is not among them.
  EXPECT_EQ(AddToCaptions(), (std::vector<std::string>{"我的最爱", "正在播放", "旅行", "工作"}));

  // The window opens on the now-playing queue, filled from the History rows in their stored order.
  EXPECT_EQ(window->view_kind(), ViewKind::kNowPlaying);
  EXPECT_EQ(tree.currentItem(), window->now_playing_node());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(window->NowPlaying().Count(), 2u);
  // Without a program argument nothing is marked as playing, and nothing is asked.
  EXPECT_EQ(window->PlayingRecord(), nullptr);
  EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(PlaylistWindowTest, TheProgramArgumentIsQueuedAndMarkedAsPlaying) {
  const std::string a = Song("a.mp3");
  dm->AddHistoryEntry(Record(a, "甲"));
  const std::string arg = Song("Arg Song.mp3", "命令行歌曲", "歌手");
  // The blanks around the argument are trimmed. The song joins after the one History song, at
  // index 1, and its title comes from the tag.
  Open("  " + arg + " ");
  ASSERT_NE(window->PlayingRecord(), nullptr);
  EXPECT_EQ(window->PlayingRecord()->FilePath.str(), arg);
  EXPECT_EQ(window->PlayingRecord()->MusicName.str(), "命令行歌曲");
  EXPECT_EQ(window->NowPlaying().Index(), 1);
  // The control takes the tag title, and the argument's row becomes the focused selection.
  EXPECT_EQ(control->title(), "命令行歌曲");
  EXPECT_EQ(Rows().FocusedSelectedRow(), 1);
  EXPECT_EQ(window->NowPlaying().Count(), 2u);
  // Not a song: ignored.
  window.reset();
  // A path that is no song file is not queued, so only the History song remains.
  Open(home / "notes.txt");
  EXPECT_EQ(window->PlayingRecord(), nullptr);
  EXPECT_EQ(window->NowPlaying().Count(), 1u);
}

// --- Views and rows ---

TEST_F(PlaylistWindowTest, EachKindOfNodeShowsItsSongs) {
  const std::int32_t trip = dm->CreateList("旅行");
  const std::string a = Song("a.mp3"), b = Song("b.mp3"), c = Song("c.mp3");
  dm->AddListEntry(kFavouritesListId, Record(a, "最爱一"));
  dm->AddListEntry(trip, Record(b, "旅行一"));
  dm->AddListEntry(trip, Record(c, "旅行二"));
  Open();
  // A click on a stored list must raise the music-tab count and hide the service panel, which is
  // shown first so the hiding can be seen.
  const int tab_before = music_tab;
  window->ServicePanel()->show();

  // Only one tree shows its selection at a time: choosing a list hides the folder tree's
  // selection, and choosing a folder does the reverse.
  Click(window->favourites_node());
  EXPECT_TRUE(window->ServicePanel()->isHidden());
  EXPECT_EQ(window->view_kind(), ViewKind::kStoredList);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"最爱一"}));
  EXPECT_GT(music_tab, tab_before);
  EXPECT_TRUE(window->list_tree()->selection_shown());
  EXPECT_FALSE(window->folder_tree()->selection_shown());

  Click(UserList("旅行"));
  EXPECT_EQ(window->view_kind(), ViewKind::kStoredList);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"旅行一", "旅行二"}));
  // Row numbers start at 1, so the second row shows "2".
  EXPECT_EQ(Cell(1, 0), "2");
  EXPECT_EQ(Cell(1, 2), "歌手");
  // Record's length of 100 seconds shows as "01:40", and a local file's source shows as "本地".
  EXPECT_EQ(Cell(1, 4), "01:40");
  EXPECT_EQ(Cell(1, 5), "本地");

  Click(window->downloaded_node());
  EXPECT_TRUE(Titles().empty());
  // Showing the empty downloaded list also refreshes its label count to 0.
  EXPECT_EQ(window->downloaded_node()->text(0).toStdString(), "下载歌曲 (0)");

  // A folder: its audio files, read from the files.
  Song("f1.mp3", "文件夹歌曲", "某人");
  // The listing takes audio files whatever the case of their extension, so f2.WAV is shown, while
  // readme.txt is left out.
  test::WriteFile(music + "f2.WAV", "RIFF");
  test::WriteFile(music + "readme.txt", "x");
  window->folder_tree()->SetRoots({home.path()});
  // The folder is chosen by its path without the trailing slash.
  ASSERT_TRUE(window->folder_tree()->SelectPath(music.substr(0, music.size() - 1)));
  window->STViewClick();
  WaitIdle();
  EXPECT_EQ(window->view_kind(), ViewKind::kFolder);
  EXPECT_TRUE(window->folder_tree()->selection_shown());
  EXPECT_FALSE(window->list_tree()->selection_shown());
  std::vector<std::string> titles = Titles();
  // The order is not what is tested here, so titles are sorted. Untagged files show their stems
  // and the tagged one shows its tag title.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "b", "c", "f2", "文件夹歌曲"}));
  EXPECT_EQ(window->ShownList().Count(), 5u);

  Click(window->now_playing_node());
  EXPECT_EQ(window->view_kind(), ViewKind::kNowPlaying);
  EXPECT_TRUE(Titles().empty());
}

TEST_F(PlaylistWindowTest, RowsShowColoursTheBoldPlayingRowAndTooltips) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3");
  dm->AddHistoryEntry(Record(a, "甲"));
  dm->AddHistoryEntry(Record(b, "乙"));
  dm->AddHistoryEntry(
      MakeSongRecord(0, "n.mp3", "网络", "http://h/n.mp3", "", "", "", "", "", 0, 0));
  Open();
  // Colours, fonts and tooltips are read from the model's roles, so no painting is needed.
  SongListModel& model = Rows().songs();
  const SkinValues& skin = CurrentSkin();
  const auto role = [&](int row, int r) { return model.data(model.index(row, 1), r); };
  // Backgrounds alternate: row 0 uses Line1 and row 1 uses Line2.
  EXPECT_EQ(role(0, Qt::BackgroundRole).value<QColor>(), ToQColor(skin.ListView.Line1));
  EXPECT_EQ(role(1, Qt::BackgroundRole).value<QColor>(), ToQColor(skin.ListView.Line2));
  EXPECT_FALSE(role(1, Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(Cell(2, 5), "网络");

  Rows().SelectRow(1);
  // Playing the selected row makes it the playing record, shown bold in SelColor; other rows stay
  // regular.
  window->N9Click();
  EXPECT_TRUE(role(1, Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(role(1, Qt::ForegroundRole).value<QColor>(), ToQColor(skin.Colors.SelColor));
  EXPECT_FALSE(role(0, Qt::FontRole).value<QFont>().bold());

  // A local row's tooltip gives its file path after the prefix, while a network row's tooltip
  // names the site host set by the fixture.
  EXPECT_EQ(role(0, Qt::ToolTipRole).toString().toStdString(), "文件位置：" + a);
  EXPECT_EQ(role(2, Qt::ToolTipRole).toString().toStdString(),
            "文件位置：来自Miravon星球网: http://site.example");
}

// --- Menus ---

TEST_F(PlaylistWindowTest, SongMenuStatesFollowTheViewAndThePlayingSong) {
  const std::string a = Song("a.mp3", "甲", "歌手"), w = music + "b.wma";
  test::WriteFile(w, "wma");
  dm->AddListEntry(kFavouritesListId, Record(a, "甲"));
  dm->AddListEntry(kFavouritesListId, Record(w, "乙"));
  dm->AddHistoryEntry(Record(a, "甲"));
  Open();

  // Nothing selected.
  Rows().clearSelection();
  // With no selection only adding is offered.
  EXPECT_EQ(SongMenu(), (MenuStates{true, false, false, false, false, false}));
  Rows().SelectRow(0);
  EXPECT_EQ(SongMenu(), (MenuStates{true, true, true, true, true, true}));

  // Playing the song: its row cannot be deleted, in any list showing it.
  window->N9Click();
  // Deleting is off while the selected song plays, whichever list shows it, and comes back once
  // playback stops.
  ASSERT_NE(control->player(), nullptr);
  ASSERT_TRUE(control->player()->playing());
  EXPECT_EQ(SongMenu(), (MenuStates{true, false, true, true, true, true}));
  control->StopPlayback();
  EXPECT_EQ(SongMenu(), (MenuStates{true, true, true, true, true, true}));
  // A loaded flash object also blocks deleting.
  flash_loaded = true;
  EXPECT_FALSE(SongMenu().remove);
  flash_loaded = false;

  Click(window->favourites_node());
  Rows().SelectRow(1);  // the WMA file: no properties
  EXPECT_EQ(SongMenu(), (MenuStates{true, true, true, true, false, true}));
  // The add-to item of the list shown is disabled.
  EXPECT_FALSE(AddToItem("我的最爱")->isEnabled());
  // The disabled item is the one for the list on show; the other targets stay enabled.
  EXPECT_TRUE(AddToItem("正在播放")->isEnabled());

  // The downloaded list offers no adding.
  Click(window->downloaded_node());
  EXPECT_FALSE(SongMenu().add);

  // Service lists offer playing and the add-to items only.
  window->AddServiceLists(
      "<r><UserPlayList><l><name>网络一</name><SongList><s><songtitle>歌</songtitle>"
      "<SongUrl>http://h/1.mp3</SongUrl><length>3:00</length></s><end/></SongList></l>"
      "</UserPlayList></r>");
  // The service song has a URL, so it yields one row to select.
  Click(window->service_node()->child(0));
  Rows().SelectRow(0);
  // Service rows allow only playing and the add-to submenu.
  EXPECT_EQ(SongMenu(), (MenuStates{false, false, true, true, false, false}));

  // A folder: everything but deleting, and every add-to item.
  window->ShowFolder(music);
  WaitIdle();
  Rows().SelectRow(0);
  // A folder view allows adding but not deleting, and every add-to item is enabled, since no
  // stored list is on show.
  const MenuStates folder = SongMenu();
  EXPECT_TRUE(folder.add);
  EXPECT_FALSE(folder.remove);
  for (QAction* item : window->add_to_menu()->actions())
    EXPECT_TRUE(item->isEnabled());
}

TEST_F(PlaylistWindowTest, TreeMenuStates) {
  dm->CreateList("旅行");
  Open();
  // Only the current item is set; UpdateTreeMenu reads it to enable new-list and delete-list.
  const auto states = [&](QTreeWidgetItem* item) {
    window->list_tree()->setCurrentItem(item);
    window->UpdateTreeMenu();
    return std::pair{window->action_new_list()->isEnabled(),
                     window->action_delete_list()->isEnabled()};
  };
  // New lists can be made only on the user-lists node, and only a user list can be deleted.
  EXPECT_EQ(states(window->user_lists_node()), std::pair(true, false));
  EXPECT_EQ(states(window->favourites_node()), std::pair(false, false));
  EXPECT_EQ(states(window->now_playing_node()), std::pair(false, false));
  EXPECT_EQ(states(UserList("旅行")), std::pair(false, true));
}

// --- Lists ---

TEST_F(PlaylistWindowTest, NewListsAreNumberedAndStored) {
  Open();
  window->list_tree()->setCurrentItem(window->user_lists_node());
  // The first new list takes the bare name, becomes current and is shown as a stored list.
  window->N8Click();
  ASSERT_NE(UserList("新建歌单"), nullptr);
  EXPECT_EQ(window->list_tree()->currentItem(), UserList("新建歌单"));
  EXPECT_EQ(window->view_kind(), ViewKind::kStoredList);
  window->list_tree()->setCurrentItem(window->user_lists_node());
  window->N8Click();
  window->list_tree()->setCurrentItem(window->user_lists_node());
  window->N8Click();
  // Later names take a counter in brackets, starting from (0): the second new list is "新建歌单(0)"
  // and the third "新建歌单(1)".
  EXPECT_NE(UserList("新建歌单(0)"), nullptr);
  EXPECT_NE(UserList("新建歌单(1)"), nullptr);
  // Only with "歌单列表" chosen.
  window->list_tree()->setCurrentItem(window->favourites_node());
  // Here the favourites node is current, so no list is made and the count stays at 3.
  window->N8Click();
  EXPECT_EQ(window->user_lists_node()->childCount(), 3);

  // The lists are stored in creation order, and the newest is also the last add-to item.
  const TRows<TMusicListRow> stored = dm->LoadUserLists();
  ASSERT_EQ(stored.rows.size(), 3u);
  EXPECT_EQ(stored.rows[2].ListText, "新建歌单(1)");
  EXPECT_EQ(AddToCaptions().back(), "新建歌单(1)");
}

TEST_F(PlaylistWindowTest, RenamingRefusesTheNameOfAnotherList) {
  dm->CreateList("旅行");
  dm->CreateList("工作");
  Open();
  QTreeWidgetItem* trip = UserList("旅行");
  const std::int32_t id = TFrmMusicLst::ListIdOf(trip);

  // Setting the text stands in for finishing an inline edit. A name another list holds is refused:
  // the text reverts and one warning is shown.
  trip->setText(0, "工作");  // the edit ends with that text
  EXPECT_EQ(trip->text(0).toStdString(), "旅行");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "同名列表已经存在，请修改！");
  EXPECT_EQ(prompter.asked()[0].caption, "提示信息");
  EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::kWarning);

  // Setting the list's own name back is no clash, so nothing more is asked.
  trip->setText(0, "旅行");  // its own name
  EXPECT_EQ(prompter.asked().size(), 1u);

  // Quotes, an apostrophe and SQL-like text must be stored and shown verbatim. The add-to item
  // keeps the same list id under its new caption.
  const std::string quoted = "他说\"你好\" 'it''s' -- ; DROP TABLE MusicList;";
  trip->setText(0, QString::fromStdString(quoted));
  EXPECT_EQ(trip->text(0).toStdString(), quoted);
  EXPECT_EQ(AddToItem(quoted)->data().toInt(), id);
  EXPECT_EQ(AddToItem("旅行"), nullptr);
  EXPECT_EQ(prompter.asked().size(), 1u);

  // The names survive a new start.
  window.reset();
  Open();
  EXPECT_NE(UserList(quoted), nullptr);
  EXPECT_NE(UserList("工作"), nullptr);
  // Blank names are not taken.
  UserList(quoted)->setText(0, "   ");
  // A blank name reverts to the previous name.
  EXPECT_EQ(UserList(quoted)->text(0).toStdString(), quoted);
}

TEST_F(PlaylistWindowTest, DeletingAListAsksFirst) {
  const std::int32_t trip = dm->CreateList("旅行");
  dm->CreateList("工作");
  const std::string a = Song("a.mp3");
  dm->AddListEntry(trip, Record(a, "甲"));
  Open();
  Click(UserList("旅行"));
  // The prompter answers No by default, so the list and its node stay.
  window->N1Click();  // answered No
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "确定要删除目录(旅行)吗？");
  EXPECT_EQ(prompter.asked()[0].buttons, PromptButtons::kYesNo);
  EXPECT_NE(UserList("旅行"), nullptr);

  // After a Yes the node, its add-to item, the stored list and its song rows all go.
  prompter.QueueAnswer(kAnswerYes);
  window->N1Click();
  EXPECT_EQ(UserList("旅行"), nullptr);
  EXPECT_EQ(AddToItem("旅行"), nullptr);
  EXPECT_EQ(dm->LoadUserLists().rows.size(), 1u);
  // The deleted list's songs are gone from the database too.
  EXPECT_TRUE(dm->LoadListSongs(trip).rows.empty());
  // The view follows the node now chosen.
  ASSERT_NE(window->list_tree()->currentItem(), nullptr);
  EXPECT_NE(window->list_tree()->currentItem()->text(0).toStdString(), "旅行");
}

// --- Putting songs into lists ---

TEST_F(PlaylistWindowTest, DraggingSongsOntoAListMovesThem) {
  const std::int32_t trip = dm->CreateList("旅行");
  const std::string a = Song("a.mp3"), b = Song("b.mp3");
  dm->AddListEntry(kFavouritesListId, Record(a, "甲"));
  dm->AddListEntry(kFavouritesListId, Record(b, "乙"));
  Open();
  Click(window->favourites_node());
  SelectRows({0});

  // Not onto "歌单列表".
  EXPECT_FALSE(DropOnNode(window->user_lists_node()));
  EXPECT_TRUE(prompter.asked().empty());

  // Answered No: nothing moves.
  EXPECT_TRUE(DropOnNode(UserList("旅行")));
  // The drop itself is accepted before the question is asked, so a No still returns true while
  // nothing moves.
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "确定要将歌曲(甲)移动到 旅行 列表吗？");
  EXPECT_EQ(dm->LoadListSongs(kFavouritesListId).rows.size(), 2u);

  // After a Yes the song is in the target list and out of the source list, and the shown rows
  // reload.
  prompter.QueueAnswer(kAnswerYes);
  EXPECT_TRUE(DropOnNode(UserList("旅行")));
  EXPECT_EQ(dm->LoadListSongs(trip).rows.size(), 1u);
  EXPECT_EQ(dm->LoadListSongs(kFavouritesListId).rows.size(), 1u);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"乙"}));  // the view refreshed

  // Several rows onto the now-playing list: added there, no History row.
  Click(UserList("旅行"));
  SelectRows({0});
  prompter.QueueAnswer(kAnswerYes);
  // The question names the node by its label, count included.
  EXPECT_TRUE(DropOnNode(window->now_playing_node()));
  // A drop on the now-playing node adds to the queue and writes no History row. The source list
  // keeps its row, so this drop copies rather than moves.
  EXPECT_EQ(prompter.asked().back().text, "确定要将歌曲(甲)移动到 正在播放 (0) 列表吗？");
  EXPECT_EQ(window->NowPlaying().Count(), 1u);
  EXPECT_EQ(window->now_playing_node()->text(0).toStdString(), "正在播放 (1)");
  EXPECT_TRUE(dm->LoadHistory().rows.empty());
  EXPECT_EQ(dm->LoadListSongs(trip).rows.size(), 1u);
}

TEST_F(PlaylistWindowTest, TheServiceNodesTakeNoDrops) {
  const std::string a = Song("a.mp3");
  dm->AddListEntry(kFavouritesListId, Record(a, "甲"));
  Open();
  window->AddServiceLists(
      "<r><UserPlayList><l><name>网络一</name><SongList><e/></SongList></l></UserPlayList></r>");
  Click(window->favourites_node());
  SelectRows({0});
  // Neither the service root nor its lists accept the drop, and nothing is asked.
  EXPECT_FALSE(DropOnNode(window->service_node()));
  EXPECT_FALSE(DropOnNode(window->service_node()->child(0)));
  EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(PlaylistWindowTest, TheAddToMenuCopiesAFolderSongOnce) {
  Song("f.mp3", "文件夹歌曲", "某人");
  Open();
  window->ShowFolder(music);
  WaitIdle();
  SelectRows({0});
  prompter.QueueAnswer(kAnswerYes);
  // Adding asks first; a Yes is queued for each add.
  window->AddToItemClick(AddToItem("我的最爱"));
  EXPECT_EQ(prompter.asked().back().caption, "系统提示");
  EXPECT_EQ(prompter.asked().back().text, "确定要将歌曲添加到我的最爱列表吗?");
  prompter.QueueAnswer(kAnswerYes);
  window->AddToItemClick(AddToItem("我的最爱"));
  const auto rows = dm->LoadListSongs(kFavouritesListId).rows;
  // The second add of the same file stores no new row, and the stored row carries the tag title
  // and singer.
  ASSERT_EQ(rows.size(), 1u);  // a list holds a file once: the second add adds nothing
  EXPECT_EQ(rows[0].MusicName.str(), "文件夹歌曲");
  EXPECT_EQ(rows[0].Singers.str(), "某人");
  EXPECT_EQ(window->view_kind(), ViewKind::kFolder);

  prompter.QueueAnswer(kAnswerYes);
  // The same item for now playing adds to the queue instead of the database.
  window->AddToItemClick(AddToItem("正在播放"));
  EXPECT_EQ(window->NowPlaying().Count(), 1u);
}

// --- Adding files ---

TEST_F(PlaylistWindowTest, AddingFilesToAStoredListStoresThemInOneGo) {
  const std::int32_t trip = dm->CreateList("旅行");
  Open();
  Click(UserList("旅行"));
  // The WMA file holds no real audio, yet it is still added and titled by its stem.
  chosen_files = {Song("x.mp3", "歌X", "人"), Song("y.mp3"), music + "z.wma"};
  test::WriteFile(music + "z.wma", "not really");
  window->N2Click();
  WaitIdle();
  const auto rows = dm->LoadListSongs(trip).rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].MusicName.str(), "歌X");
  // The untagged file's title is its stem, "y".
  EXPECT_EQ(rows[1].MusicName.str(), "y");
  EXPECT_EQ(rows[2].MusicName.str(), "z");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"歌X", "y", "z"}));
  // The records carry their rows' ids.
  for (int row = 0; row < RowCount(); ++row)
    EXPECT_EQ(Rows().songs().RecordAt(row)->Id, rows[static_cast<std::size_t>(row)].Id);
  EXPECT_EQ(pumped, 0);  // no loop runs the window's events from inside

  // In the now-playing view the chosen files take the queue's place.
  const std::string old = Song("old.mp3");
  dm->AddHistoryEntry(Record(old, "旧"));
  Click(window->now_playing_node());
  chosen_files = {music + "y.mp3"};
  window->N2Click();
  WaitIdle();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"y"}));
  // In the now-playing view the chosen files replace the queue's rows on show, while the stored
  // History row is neither removed nor joined by a new one.
  EXPECT_EQ(dm->LoadHistory().rows.size(), 1u);  // the History rows stay

  // Cancelled: nothing.
  chosen_files.clear();
  // An empty choice means the dialog was cancelled, and nothing changes.
  window->N2Click();
  WaitIdle();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"y"}));
}

TEST_F(PlaylistWindowTest, AFolderOfManyFilesKeepsTheWindowLive) {
  const std::string big = home / "big/";
  CreateFolderPath(big);
  const std::string bytes = test::AudioFrames(4);
  // 3000 files make the folder read long enough to catch the window while it is busy.
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i)
    test::WriteFile(big + "song" + std::to_string(i) + ".mp3", bytes);
  Open();
  int busy_signals = 0;
  // One signal is expected as adding starts and one as it ends.
  QObject::connect(window.get(), &TFrmMusicLst::busyChanged, [&] { ++busy_signals; });
  window->ShowFolder(big);
  EXPECT_EQ(window->view_kind(), ViewKind::kFolder);
  // The view switches to the folder at once, while the rows are still being read.
  ASSERT_TRUE(window->busy());
  // The window answers while the folder is read: a timer fires, and a click in the tree is
  // refused, so nothing changes under the adding.
  bool timer_fired = false;
  // A zero-delay timer firing proves the main loop keeps running during the read.
  QTimer::singleShot(0, [&] { timer_fired = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return timer_fired; }, 60000));
  // The tree-click check only runs if the read is still going; a click while busy must leave the
  // folder view in place.
  if (window->busy()) {
    window->list_tree()->setCurrentItem(window->favourites_node());
    window->TVClick();
    EXPECT_EQ(window->view_kind(), ViewKind::kFolder);
  }
  WaitIdle();
  EXPECT_EQ(pumped, 0);  // nothing ran the event loop from inside
  EXPECT_EQ(busy_signals, 2);
  EXPECT_EQ(window->view_kind(), ViewKind::kFolder);
  EXPECT_EQ(RowCount(), kFiles);
  EXPECT_EQ(window->ShownList().Count(), static_cast<std::size_t>(kFiles));
  // Setting MIRAVON_RENDER_DIR saves a screenshot for inspection.
  if (const char* dir = std::getenv("MIRAVON_RENDER_DIR"))
    window->grab().save(QString::fromStdString(std::string(dir) + "/playlist-folder.png"));
  // The songs by name, as people read it (song2 before song10).
  for (int row : {0, 2, 10, kFiles / 2, kFiles - 1}) {
    // Rows follow numeric order within names, so row i holds song i.
    EXPECT_EQ(Rows().songs().RecordAt(row)->FilePath.str(),
              big + "song" + std::to_string(row) + ".mp3");
  }
}

TEST_F(PlaylistWindowTest, ADropWhileAFolderIsReadWaitsItsTurn) {
  const std::string big = home / "big/";
  CreateFolderPath(big);
  for (int i = 0; i < 1000; ++i)
    test::WriteFile(big + "song" + std::to_string(i) + ".mp3", test::AudioFrames(2));
  const std::string dropped = Song("dropped.mp3", "拖入", "人");
  Open();
  window->ShowFolder(big);
  // The drop arrives while the folder read is running.
  ASSERT_TRUE(window->busy());
  // As a drop on the main window and the desktop's OpenUri arrive.
  window->AddAndPlay({dropped});
  // The drop is not acted on while busy: nothing plays yet.
  EXPECT_TRUE(control->current_path().empty());
  WaitIdle();
  // The folder read finishes first, then the drop is queued, played and shown as the now-playing
  // list.
  EXPECT_EQ(window->ShownList().Count(), 1000u);
  EXPECT_EQ(control->current_path(), dropped);
  EXPECT_EQ(window->PlayingRecord(), window->NowPlaying().Find(dropped));
  EXPECT_EQ(window->view_kind(), ViewKind::kNowPlaying);  // the drop shows the now-playing list
  EXPECT_EQ(Titles(), (std::vector<std::string>{"拖入"}));
}

TEST_F(PlaylistWindowTest, ClosingTheWindowWhileFilesAreAddedDropsTheRest) {
  for (int i = 0; i < 600; ++i)
    Song("s" + std::to_string(i) + ".mp3");
  Open();
  std::vector<std::string> files;
  for (int i = 0; i < 600; ++i)
    files.push_back(music + "s" + std::to_string(i) + ".mp3");
  window->AddDroppedFiles(files);
  // Closed once the first songs are in; the worker's later batches find no window.
  ASSERT_TRUE(QTest::qWaitFor([&] { return RowCount() > 0 || !window->busy(); }, 60000));
  // Closing while adding must drop the rest of the worker's batches rather than add them to a
  // window that no longer exists.
  window.reset();
  // The queue is owned by the fixture and survives the window, so its count can still be read.
  const std::size_t queued = now_playing->Count();
  // The batches still waiting among the events are dropped: the queue, which outlives the
  // window, gains nothing more.
  bool settled = false;
  // One more pass of events delivers any batches already posted.
  QTimer::singleShot(0, [&] { settled = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, 60000));
  // The queue gained nothing after the window closed.
  EXPECT_EQ(now_playing->Count(), queued);
}

// --- Deleting and reordering ---

TEST_F(PlaylistWindowTest, DeletingFromTheNowPlayingListTouchesOnlyOwnRows) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3"), c = Song("c.mp3");
  const std::int32_t history_a = dm->AddHistoryEntry(Record(a, "甲"));
  dm->AddHistoryEntry(Record(b, "乙"));
  const std::int32_t fav_c = dm->AddListEntry(kFavouritesListId, Record(c, "丙"));
  Open();
  // A song of "我的最爱" joins the now-playing list with its list row's id; make that id the
  // History id of another song, as happens.
  window->NowPlaying().Add(MakeSongRecord(history_a, "c.mp3", "丙", c, "", "", "", "", "", 0, 0));
  (void)fav_c;
  // The queue now holds 甲, 乙, and 丙 carrying 甲's History id.
  Click(window->now_playing_node());
  ASSERT_EQ(Titles(), (std::vector<std::string>{"甲", "乙", "丙"}));

  SelectRows({2});
  // The default No keeps every row.
  window->N3Click();  // answered No
  EXPECT_EQ(RowCount(), 3);
  prompter.QueueAnswer(kAnswerYes);
  window->N3Click();
  EXPECT_EQ(prompter.asked().back().text, "确定要将文件从列表中删除吗？");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"甲", "乙"}));
  // Deleting 丙 must remove only rows it owns: 甲's History row, whose id it carries, stays, and so
  // does its favourites row.
  EXPECT_EQ(dm->LoadHistory().rows.size(), 2u);  // a's row stays
  EXPECT_EQ(dm->LoadListSongs(kFavouritesListId).rows.size(), 1u);

  // The Delete key does the same.
  SelectRows({0, 1});
  prompter.QueueAnswer(kAnswerYes);
  // The Delete key takes the same path as the menu, question included.
  QTest::keyClick(&Rows(), Qt::Key_Delete);
  EXPECT_EQ(RowCount(), 0);
  // Both History rows go with their entries, and the label count drops to 0.
  EXPECT_TRUE(dm->LoadHistory().rows.empty());
  EXPECT_EQ(window->now_playing_node()->text(0).toStdString(), "正在播放 (0)");
}

TEST_F(PlaylistWindowTest, DeletingFromAStoredListAndNotWhilePlaying) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3");
  dm->AddListEntry(kFavouritesListId, Record(a, "甲"));
  dm->AddListEntry(kFavouritesListId, Record(b, "乙"));
  Open();
  Click(window->favourites_node());
  SelectRows({0});
  // N9Click plays the focused selected row, 甲.
  window->N9Click();  // plays 甲
  ASSERT_EQ(control->play_state(), PlaybackControl::kPlaying);
  Click(window->favourites_node());
  SelectRows({0, 1});
  prompter.QueueAnswer(kAnswerYes);
  // The selection includes the playing song, so the delete is refused without asking.
  window->N3Click();
  EXPECT_EQ(dm->LoadListSongs(kFavouritesListId).rows.size(), 2u);  // refused: 甲 plays
  EXPECT_TRUE(prompter.asked().empty());

  // Without the playing song the delete asks and goes ahead.
  SelectRows({1});
  prompter.QueueAnswer(kAnswerYes);
  window->N3Click();
  const auto rows = dm->LoadListSongs(kFavouritesListId).rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].FilePath.str(), a);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"甲"}));

  // Folders have no deleting.
  window->ShowFolder(music);
  WaitIdle();
  SelectRows({0});
  // A folder view has no deleting, so nothing is asked and the count of questions stays at 1.
  window->N3Click();
  EXPECT_EQ(prompter.asked().size(), 1u);
}

TEST_F(PlaylistWindowTest, ExportingTheSongsShownWritesAListTheListReaderReadsBack) {
  dm->CreateList("旅行");
  dm->CreateList("空");
  Open();
  Click(UserList("旅行"));
  chosen_files = {Song("x.mp3", "歌X", "人"), Song("y z.mp3"), Song("三.mp3", "三号", "", 400)};
  window->N2Click();
  WaitIdle();
  ASSERT_EQ(RowCount(), 3);
  const std::string out = home / "exports/";
  CreateFolderPath(out);
  // Each parsed entry becomes "path|title|length" so lines compare as plain strings.
  const auto read_back = [](const std::string& path) {
    const std::string bytes = test::ReadFile(path);
    std::vector<std::string> lines;
    for (const ListFileEntry& e : ParseListFile(bytes, path))
      lines.push_back(e.path + "|" + e.title + "|" + std::to_string(e.length_s));
    return lines;
  };
  std::vector<std::string> expected;
  for (int row = 0; row < RowCount(); ++row) {
    const TSongRecord* song = Rows().songs().RecordAt(row);
    // A length of zero or less is expected back as -1.
    const std::int64_t length = song->MusicLength > 0 ? song->MusicLength : -1;
    expected.push_back(song->FilePath.str() + "|" + song->MusicName.str() + "|" +
                       std::to_string(length));
  }
  // The spaced file name keeps its blank in both path and stem title.
  EXPECT_EQ(expected[1], music + "y z.mp3|y z|" + expected[1].substr(expected[1].rfind('|') + 1));

  // The chosen name gets the list extension; the dialog suggested the list's name.
  chosen_export = out + "夏天";
  // The suggested name is the list's name plus ".m3u8", and a chosen name without that extension
  // gets it.
  window->N11Click();
  EXPECT_EQ(suggested_exports, std::vector<std::string>{"旅行.m3u8"});
  EXPECT_EQ(read_back(out + "夏天.m3u8"), expected);
  EXPECT_TRUE(prompter.asked().empty());

  // An export over an existing file replaces it whole; a name with the extension keeps it.
  test::WriteFile(out + "夏天.m3u8", std::string(5000, 'x'));
  // Rewriting over a longer file leaves only the new list, and a name already ending in .m3u8 gets
  // no second extension.
  chosen_export = out + "夏天.m3u8";
  window->N11Click();
  EXPECT_EQ(read_back(out + "夏天.m3u8"), expected);
  EXPECT_FALSE(FileExists(out + "夏天.m3u8.m3u8"));

  // A folder that cannot be written: told, nothing left behind; cancelling writes nothing.
  prompter.Clear();
  // The missing folder makes the write fail. The one message starts with the failure text, and the
  // folder is not created.
  chosen_export = home / "missing/list.m3u8";
  window->N11Click();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text.rfind("导出播放列表失败：", 0), 0u)
      << prompter.asked()[0].text;
  EXPECT_FALSE(PathExists(home / "missing"));
  chosen_export.clear();
  // An empty choice is a cancel: nothing is written and nothing is asked.
  window->N11Click();
  EXPECT_EQ(prompter.asked().size(), 1u);

  // An empty list has nothing to export: the item is disabled and asks for no file.
  Click(UserList("空"));
  window->UpdateSongMenu();
  // An empty list disables the export item, and the handler asks for no file either.
  EXPECT_FALSE(window->action_export_list()->isEnabled());
  const std::size_t asked_files = suggested_exports.size();
  window->N11Click();
  EXPECT_EQ(suggested_exports.size(), asked_files);
}

TEST_F(PlaylistWindowTest, SwappingRowsChangesThePlayOrder) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3"), c = Song("c.mp3");
  for (const auto& [path, title] : {std::pair{a, "甲"}, {b, "乙"}, {c, "丙"}})
    dm->AddHistoryEntry(Record(path, title));
  Open();
  SelectRows({0});
  // Dropping a row on itself is refused.
  EXPECT_FALSE(DropOnRow(0));  // onto itself
  // A drop swaps the two rows instead of moving one. Dropping 甲 from row 0 on row 2 turns 甲乙丙 into
  // 丙乙甲, not 乙丙甲.
  EXPECT_TRUE(DropOnRow(2));
  EXPECT_EQ(Titles(), (std::vector<std::string>{"丙", "乙", "甲"}));
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_EQ(Cell(2, 0), "3");
  // Several selected rows are not dragged.
  SelectRows({0, 1});
  // A drag of several selected rows is refused.
  EXPECT_FALSE(DropOnRow(2));

  // Mode 0 plays in the new order.
  TMusicFileList& queue = window->NowPlaying();
  // From index -1, Next walks the queue from its first entry, in the swapped order.
  queue.SetIndex(-1);
  EXPECT_EQ(queue.Next()->MusicName.str(), "丙");
  EXPECT_EQ(queue.Next()->MusicName.str(), "乙");
  EXPECT_EQ(queue.Next()->MusicName.str(), "甲");
}

// --- Playing and lyrics ---

TEST_F(PlaylistWindowTest, PlayingARowQueuesItAndStartsIt) {
  const std::string a = Song("a.mp3", "甲歌", "人");
  dm->AddListEntry(kFavouritesListId, Record(a, "甲歌"));
  Open();
  Click(window->favourites_node());
  const QRect row = Rows().visualRect(Rows().songs().index(0, 1));
  int double_clicks = 0;
  QObject::connect(&Rows(), &QAbstractItemView::doubleClicked, [&] { ++double_clicks; });
  // As the system delivers it: a click, then the double-click.
  QTest::mouseClick(Rows().viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  QTest::mouseDClick(Rows().viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
  // The click followed by the double-click must give exactly one doubleClicked signal, so the song
  // starts once.
  EXPECT_EQ(double_clicks, 1);
  ASSERT_EQ(window->NowPlaying().Count(), 1u);
  TSongRecord* entry = window->NowPlaying().At(0);
  EXPECT_EQ(window->PlayingRecord(), entry);
  EXPECT_EQ(window->NowPlaying().Current(), entry);
  EXPECT_EQ(control->current_path(), a);
  EXPECT_EQ(control->title(), "甲歌");
  EXPECT_EQ(control->play_state(), PlaybackControl::kPlaying);
  // The fake framework's last rendered path is the song, so playback went through the framework.
  EXPECT_EQ(framework.script.rendered.back(), a);
  EXPECT_EQ(window->now_playing_node()->text(0).toStdString(), "正在播放 (1)");
  // A History row, whose id the entry carries.
  const auto history = dm->LoadHistory().rows;
  ASSERT_EQ(history.size(), 1u);
  // Playing writes one History row, and the queue entry takes that row's id.
  EXPECT_EQ(history[0].Id, entry->Id);
  // The song has no lyric file, so the add-lyrics label is shown.
  EXPECT_TRUE(playback_view.add_lyrics);  // no lyric file

  // Played again: no second entry or row.
  window->N9Click();
  // Playing the same song again adds no second queue entry and no second History row.
  EXPECT_EQ(window->NowPlaying().Count(), 1u);
  EXPECT_EQ(dm->LoadHistory().rows.size(), 1u);
}

TEST_F(PlaylistWindowTest, AttachingALyricFile) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3");
  dm->AddListEntry(kFavouritesListId, Record(a, "甲"));
  dm->AddHistoryEntry(Record(b, "乙"));
  const std::string lrc = home / "chosen.lrc";
  test::WriteFile(lrc, "[00:01.00]第一句\n");
  Open();
  // Label3 acts on the playing song; there is none yet.
  chosen_lyric = lrc;
  // Label3 acts only on the playing song, and nothing plays yet, so nothing is attached.
  window->Label3Click();
  EXPECT_TRUE(attached.empty());

  SelectRows({0});
  // The queue holds only 乙, so row 0 plays it.
  window->N9Click();  // plays 乙
  window->SetAddLyricsVisible(true);
  window->Label3Click();
  // Attaching to the playing song sets the control's lyric path and hides the label. It also
  // updates both the queue record and the History row.
  EXPECT_EQ(attached, (std::vector<std::string>{lrc}));
  EXPECT_EQ(control->lyric_path(), lrc);
  EXPECT_FALSE(window->add_lyrics_visible());
  EXPECT_EQ(window->NowPlaying().Find(b)->LrcFile.str(), lrc);
  EXPECT_EQ(dm->LoadHistory().rows[0].LrcFile.str(), lrc);

  // From the menu it is the selected song's.
  Click(window->favourites_node());
  SelectRows({0});
  // The menu item acts on the selected row, 甲 in favourites, which is not playing. The count stays
  // at 1 while the stored row and the shown record both get the file.
  window->N10Click();
  EXPECT_EQ(attached.size(), 1u);  // not the playing song
  EXPECT_EQ(dm->LoadListSongs(kFavouritesListId).rows[0].LrcFile.str(), lrc);
  EXPECT_EQ(window->ShownList().Find(a)->LrcFile.str(), lrc);

  // In a folder the file is also copied into the lyrics folder.
  window->ShowFolder(music);
  WaitIdle();
  SelectRows({0});
  const std::string song = Rows().songs().RecordAt(0)->FilePath.str();
  window->N10Click();
  // In a folder view a copy of the lyric file goes into the LRC folder, named by the song's stem
  // with ".lrc".
  const std::string copy = home / ("LRC/" + fs::path(song).stem().string() + ".lrc");
  EXPECT_EQ(test::ReadFile(copy), test::ReadFile(lrc));

  // Cancelled: nothing.
  chosen_lyric.clear();
  // A cancelled choice attaches nothing.
  window->N10Click();
  EXPECT_EQ(attached.size(), 1u);
}

TEST_F(PlaylistWindowTest, SpacePlaysAndPausesAndDeleteAndArrowKeys) {
  const std::string a = Song("a.mp3");
  dm->AddHistoryEntry(Record(a, "甲"));
  Open();
  QWidget main_window;
  int shortcut_fired = 0;
  // A Space shortcut on the parent would catch any Space the window lets through, so a count of 0
  // shows the window consumed each press.
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Space), &main_window);
  QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcut_fired; });
  // Parenting the window into a focused main window makes key clicks arrive as they would in the
  // real application.
  window->setParent(&main_window);
  window->show();
  main_window.resize(900, 460);
  main_window.show();
  main_window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main_window));
  Rows().setFocus();
  Rows().SelectRow(0);

  // Through the playback control: the current path plays, then pauses.
  control->set_current_path(a);
  // Each press toggles through ControlPlayback::PlayPause: the first plays the current path, the
  // second pauses it.
  QTest::keyClick(main_window.windowHandle(), Qt::Key_Space);
  EXPECT_EQ(control->play_state(), PlaybackControl::kPlaying);
  QTest::keyClick(main_window.windowHandle(), Qt::Key_Space);
  EXPECT_EQ(control->play_state(), PlaybackControl::kPaused);
  EXPECT_EQ(shortcut_fired, 0);  // one press acts once

  int host_play_pause = 0;
  // With the tree focused, Space goes to the host's play_pause callback instead of the song list's
  // port.
  window->host().play_pause = [&] { ++host_play_pause; };
  window->list_tree()->setFocus();
  QTest::keyClick(main_window.windowHandle(), Qt::Key_Space);
  EXPECT_EQ(host_play_pause, 1);

  // The keyboard chooses tree nodes as clicks do.
  window->list_tree()->setFocus();
  window->list_tree()->setCurrentItem(window->favourites_node());
  window->TVClick();
  ASSERT_EQ(window->view_kind(), ViewKind::kStoredList);
  // Arrow keys in the tree change the view as a click would; Down from favourites lands on now
  // playing.
  QTest::keyClick(window->list_tree(), Qt::Key_Down);
  EXPECT_EQ(window->list_tree()->currentItem(), window->now_playing_node());
  EXPECT_EQ(window->view_kind(), ViewKind::kNowPlaying);

  // Left and Right do nothing in the song list.
  Rows().setFocus();
  const QModelIndex before = Rows().currentIndex();
  // The song list ignores Left and Right, so the current index does not move.
  QTest::keyClick(&Rows(), Qt::Key_Right);
  QTest::keyClick(&Rows(), Qt::Key_Left);
  EXPECT_EQ(Rows().currentIndex(), before);

  // Naming a new list: the blank is part of the name, and the music is left alone.
  window->list_tree()->setCurrentItem(window->user_lists_node());
  // N8Click opens the inline editor for the new list's name, which takes focus.
  window->N8Click();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->clear();
  // Typing a blank into the editor puts it in the text.
  QTest::keyClicks(editor, "a b");
  EXPECT_EQ(editor->text(), QStringLiteral("a b"));
  // Neither play_pause callback nor the control reacted to that blank while editing.
  EXPECT_EQ(host_play_pause, 1);
  EXPECT_EQ(control->play_state(), PlaybackControl::kPaused);
  // The window is unparented before main_window goes out of scope, so the window's unique_ptr
  // stays its only owner.
  window->setParent(nullptr);
}

TEST(FolderTree, MountedVolumesFromTheMountTable) {
  test::TempDir dir;
  // Lines are: the root and proc mounts, a mount with an escaped blank, a USB mount, a card mount,
  // the same USB mount again, a /mediafake mount, and a malformed line.
  test::WriteFile(dir / "mounts",
                  "/dev/sda1 / ext4 rw 0 0\n"
                  "proc /proc proc rw 0 0\n"
                  "/dev/sdb1 /media/user/My\\040Disk vfat rw 0 0\n"
                  "/dev/sdc1 /mnt/usb vfat rw 0 0\n"
                  "/dev/sdd1 /run/media/user/CARD exfat rw 0 0\n"
                  "/dev/sdc1 /mnt/usb vfat rw 0 0\n"
                  "/dev/sde1 /mediafake ext4 rw 0 0\n"
                  "broken\n");
  // The expected list shows the escaped blank decoded, the repeated mount listed once, and the
  // root, proc, /mediafake and malformed lines left out.
  EXPECT_EQ(TFolderTree::MountedVolumes(dir / "mounts"),
            (std::vector<std::string>{"/media/user/My Disk", "/mnt/usb", "/run/media/user/CARD"}));
  // A missing mount table gives no volumes.
  EXPECT_TRUE(TFolderTree::MountedVolumes(dir / "none").empty());
}

// A removable drive mounted anywhere is a root of the tree; the drives of a simulated device
// root are read below it.
TEST(FolderTree, RefreshShowsTheRemovableDrives) {
  test::TempDir dir;
  test::FakeDevices devices(dir.path());
  const std::string drive = dir / "player";
  // The mount point has to exist before the fake device can be mounted there.
  std::filesystem::create_directory(drive);
  // A USB disk flagged removable, with one partition.
  devices.AddDisk("sdb", 8, 16, /*usb=*/true, /*removable=*/true);
  devices.AddPartition("sdb", "sdb1", 8, 17);
  ::setenv("MIRAVON_DEVICE_ROOT", dir.path().c_str(), 1);
  // MIRAVON_DEVICE_ROOT is set before the tree is built and refreshed, so it reads the fake
  // devices.
  App();
  TFolderTree tree;
  tree.Refresh();
  auto has_drive = [&] {
    const auto& roots = tree.roots();
    return std::find(roots.begin(), roots.end(), drive) != roots.end();
  };
  EXPECT_FALSE(has_drive());
  // The drive becomes a root only while mounted, and each Refresh re-reads the mount state.
  devices.Mount(8, 17, drive);
  tree.Refresh();
  EXPECT_TRUE(has_drive());
  devices.Unmount(drive);
  tree.Refresh();
  EXPECT_FALSE(has_drive());
  ::unsetenv("MIRAVON_DEVICE_ROOT");
}

// --- Drops from the main window ---

TEST_F(PlaylistWindowTest, AHundredMixedFilesDroppedAndPlayed) {
  const std::int32_t trip = dm->CreateList("旅行");
  Open();
  Click(UserList("旅行"));
  std::vector<std::string> files;
  // i % 5 makes five kinds of 20 files each: tagged, untagged, junk WMA, missing, and folders
  // named like MP3 files.
  for (int i = 0; i < 100; ++i) {
    switch (i % 5) {
      case 0:
        files.push_back(Song("t" + std::to_string(i) + ".mp3", "标签" + std::to_string(i), "人"));
        break;
      case 1:
        files.push_back(Song("u" + std::to_string(i) + ".mp3"));
        break;
      case 2:
        files.push_back(music + "w" + std::to_string(i) + ".wma");
        test::WriteFile(files.back(), "garbage");
        break;
      case 3:
        files.push_back(music + "gone" + std::to_string(i) + ".mp3");  // missing
        break;
      case 4:
        files.push_back(music + "dir" + std::to_string(i) + ".mp3");  // a folder
        CreateFolderPath(files.back());
        break;
    }
  }
  // The first file is dropped twice, so 101 paths are given.
  files.push_back(files.front());  // twice
  window->AddAndPlay(files);
  WaitIdle();
  // The queue, the rows and the stored list each hold 100. The repeated path counts once, while
  // the missing and folder paths still get entries.
  EXPECT_EQ(window->NowPlaying().Count(), 100u);
  EXPECT_EQ(window->view_kind(), ViewKind::kNowPlaying);
  EXPECT_EQ(RowCount(), 100);
  EXPECT_EQ(window->list_tree()->currentItem(), window->now_playing_node());
  // Each missing file (and each folder, which is no song file either) was reported.
  EXPECT_EQ(prompter.asked().size(), 40u);
  // The list shown when they were dropped keeps them.
  EXPECT_EQ(dm->LoadListSongs(trip).rows.size(), 100u);
  // The first plays.
  EXPECT_EQ(control->current_path(), files.front());
  // The first dropped path is the one that plays, under its tag title.
  EXPECT_EQ(window->PlayingRecord(), window->NowPlaying().Find(files.front()));
  EXPECT_EQ(control->title(), "标签0");
  EXPECT_EQ(Cell(0, 1), "标签0");
  // An untagged file shows its stem.
  EXPECT_EQ(Cell(1, 1), "u1");

  // An empty drop changes nothing.
  window->AddAndPlay({});
  EXPECT_EQ(window->NowPlaying().Count(), 100u);
}

// --- Service song lists ---

TEST_F(PlaylistWindowTest, ServiceListsFromTheReply) {
  Open();
  // The reply's first list has three songs: the first with every field and escaped entities, the
  // second with only a URL and a length, and the third with no URL. The second list holds no song.
  const std::string reply =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Root>\n <UserPlayList>\n"
      "  <list1><name>我的&quot;网络&quot;歌单</name>\n"
      "   <SongList>\n"
      "    <song><songtitle>一 &amp; 二</songtitle><SongUrl>http://h/1.mp3</SongUrl>"
      "<Singer>甲</Singer><disc>乙</disc><lrctype>lrc</lrctype><lrc>http://h/1.lrc</lrc>"
      "<length>4:05</length></song>\n"
      "    <song><songtitle>三</songtitle><SongUrl>http://h/3.mp3</SongUrl><length>1:00</length>"
      "</song>\n"
      "    <song><songtitle>不读</songtitle><length>1:00</length></song>\n"
      "   </SongList>\n  </list1>\n"
      "  <list2><name>第二</name><SongList><x/></SongList></list2>\n"
      " </UserPlayList>\n</Root>\n";
  // The service node is added after the four fixed top-level nodes.
  window->AddServiceLists(reply);
  QTreeWidgetItem* root = window->service_node();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(window->list_tree()->indexOfTopLevelItem(root), 4);
  ASSERT_EQ(root->childCount(), 2);
  // Entities in names and titles are decoded.
  EXPECT_EQ(root->child(0)->text(0).toStdString(), "我的\"网络\"歌单");

  Click(root->child(0));
  EXPECT_EQ(window->view_kind(), ViewKind::kServiceList);
  // The song without a URL is not read, and the empty list still becomes a child.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"一 & 二", "三"}));
  EXPECT_EQ(Cell(0, 2), "甲");
  // "4:05" shows as "04:05", and service rows have no source text.
  EXPECT_EQ(Cell(0, 4), "04:05");
  EXPECT_EQ(Cell(0, 5), "");  // no source
  // The lyric URL becomes the record's lyric file.
  EXPECT_EQ(window->ShownList().Find("http://h/1.mp3")->LrcFile.str(), "http://h/1.lrc");

  // Playing a service song queues a copy.
  SelectRows({1});
  window->N9Click();
  // Playing a service row sends its URL to the control.
  EXPECT_EQ(control->current_path(), "http://h/3.mp3");

  // A service list can be deleted from the tree; the database is not touched.
  Click(root->child(1));
  prompter.QueueAnswer(kAnswerYes);
  // Deleting a service list asks the same question as a user list, but only the tree node goes.
  window->N1Click();
  EXPECT_EQ(prompter.asked().back().text, "确定要删除目录(第二)吗？");
  EXPECT_EQ(root->childCount(), 1);

  // A second reply replaces the node; removing frees it while the rows stay usable.
  window->AddServiceLists(
      "<Root><UserPlayList><only><name>唯一</name></only></UserPlayList></Root>");
  ASSERT_NE(window->service_node(), nullptr);
  // A second reply replaces the node rather than adding another, so there are still five top-level
  // nodes.
  EXPECT_EQ(window->service_node()->childCount(), 1);
  EXPECT_EQ(window->list_tree()->topLevelItemCount(), 5);
  // Shown when the lists go (a log-out): the rows leave with them.
  Click(window->service_node()->child(0));
  ASSERT_EQ(window->view_kind(), ViewKind::kServiceList);
  // Removing the lists while one is shown moves the view away and leaves a current item.
  window->RemoveServiceLists();
  EXPECT_NE(window->view_kind(), ViewKind::kServiceList);
  ASSERT_NE(window->list_tree()->currentItem(), nullptr);
  EXPECT_EQ(window->service_node(), nullptr);
  EXPECT_EQ(window->list_tree()->topLevelItemCount(), 4);
  // A second removal with no node is harmless.
  window->RemoveServiceLists();  // nothing to remove

  // A reply that is not XML gives the node without lists; an empty one likewise.
  window->AddServiceLists("<Root><UserPlayList><a><name>x</name></a>");
  ASSERT_NE(window->service_node(), nullptr);
  EXPECT_EQ(window->service_node()->childCount(), 0);
  // Both a truncated reply and an empty one give a service node with no lists.
  window->AddServiceLists("");
  EXPECT_EQ(window->service_node()->childCount(), 0);
  // The bare node shows no rows and offers no adding.
  Click(window->service_node());
  EXPECT_EQ(RowCount(), 0);
  EXPECT_FALSE(SongMenu().add);
}

// --- Properties ---

TEST_F(PlaylistWindowTest, PropertiesRewriteTheSongAndItsRow) {
  const std::string a = Song("a.mp3", "旧名", "旧人");
  dm->AddHistoryEntry(Record(a, "旧名"));
  const std::string plain = Song("plain.mp3");
  dm->AddHistoryEntry(Record(plain, "无标签"));
  Open();
  SelectRows({0});
  // The dialog is opened modally by N5Click, so the reply to it is set up beforehand.
  WhenShown<TFrmMp3Prop>([](TFrmMp3Prop& dialog) {
    EXPECT_EQ(dialog.e_Title()->text().toStdString(), "旧名");
    // The blanks around the new title are trimmed before it is stored.
    dialog.e_Title()->setText("  新名 ");
    dialog.e_Singer()->setText("新人");
    dialog.btnOK()->click();
  });
  window->N5Click();
  // The row shows the new title and singer, and the file's tag holds the new title.
  EXPECT_EQ(Cell(0, 1), "新名");
  EXPECT_EQ(Cell(0, 2), "新人");
  TMp3Info info(a);
  ASSERT_TRUE(info.ReadInfo());
  EXPECT_EQ(info.texts().title, "新名");
  // No backup file is left beside the song after a successful rewrite.
  EXPECT_FALSE(FileExists(BackupPathFor(a)));

  // A file without any tag is not an MP3 to this command.
  SelectRows({1});
  // The untagged file counts as no MP3 for properties, so a message is shown instead of the
  // dialog.
  window->N5Click();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "该文件不是mp3格式文件！");
}

// --- End of run ---

TEST_F(PlaylistWindowTest, TheEndOfTheRunStoresKnownLengths) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3");
  // Favourites hold 甲 with length 0 and 乙 with 77, while History holds 甲 with 215 and 乙 with 0.
  dm->AddListEntry(kFavouritesListId,
                   MakeSongRecord(0, "a.mp3", "甲", a, "", "", "", "", "", 0, 0));
  dm->AddListEntry(kFavouritesListId,
                   MakeSongRecord(0, "b.mp3", "乙", b, "", "", "", "", "", 77, 0));
  dm->AddHistoryEntry(MakeSongRecord(0, "a.mp3", "甲", a, "", "", "", "", "", 215, 0));
  dm->AddHistoryEntry(MakeSongRecord(0, "b.mp3", "乙", b, "", "", "", "", "", 0, 0));
  Open();
  // Closing the window writes lengths known in the queue back to the stored rows of the same
  // files.
  window.reset();
  const auto rows = dm->LoadListSongs(kFavouritesListId).rows;
  ASSERT_EQ(rows.size(), 2u);
  // 甲 gets 215 from History, while 乙 keeps 77 because the queue's 0 does not overwrite it.
  EXPECT_EQ(rows[0].MusicLength, 215);
  EXPECT_EQ(rows[1].MusicLength, 77);  // an unknown length does not overwrite
}

// --- How it looks ---

TEST_F(PlaylistWindowTest, RendersSkinned) {
  const std::int32_t trip = dm->CreateList("周末旅行");
  dm->CreateList("工作时听");
  dm->CreateList("他说\"你好\"");
  // Each entry is title, singer and album.
  const char* songs[][3] = {
      {"晴天", "周杰伦", "叶惠美"},           {"后来", "刘若英", "我等你"},
      {"夜空中最亮的星", "逃跑计划", "世界"}, {"Yesterday", "The Beatles", "Help!"},
      {"平凡之路", "朴树", "猎户星座"},       {"小幸运", "田馥甄", "我的少女时代"}};
  int n = 0;
  for (const auto& s : songs) {
    ++n;
    // Song n has 300 + 90n frames, so song 1 gets 390.
    const std::string path = Song("song" + std::to_string(n) + ".mp3", s[0], s[1], 300 + 90 * n);
    // The stored length is 180 + 37n seconds, so song 1 is 217 and song 6 is 402.
    TSongRecord record = MakeSongRecord(0, fs::path(path).filename().string(), s[0], path, "MP3",
                                        s[1], s[2], "Pop", "", 180 + 37 * n, 0);
    dm->AddHistoryEntry(record);
    dm->AddListEntry(trip, record);
  }
  // One network row joins the History after the six local songs.
  dm->AddHistoryEntry(MakeSongRecord(0, "net.mp3", "网络歌曲示例", "http://h/net.mp3", "", "歌手",
                                     "", "", "", 201, 0));
  const std::string lrc = home / "demo.lrc";
  test::WriteFile(lrc,
                  "[00:01.00]故事的小黄花\n[00:05.00]从出生那年就飘着\n[00:09.00]童年的荡秋千\n"
                  "[00:13.00]随记忆一直晃到现在\n[00:17.00]Re So So Si Do Si La\n"
                  "[00:21.00]So La Si Si Si Si La Si La So\n[00:25.00]吹着前奏望着天空\n");
  Open();
  window->AddServiceLists(
      "<r><UserPlayList><l><name>网络收藏</name><SongList><e/></SongList></l></UserPlayList></r>");
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Row 1 becomes the playing, bold row and row 3 the selected one, so neither is used below as a
  // plain row-colour sample.
  SelectRows({1});
  window->N9Click();
  SelectRows({3});

  // Every shipped skin, switched at run time as the skin menu does.
  for (const char* file : {"Skin2.ini", "Skin.ini", "Skin3.ini"}) {
    SCOPED_TRACE(file);
    // Skin2.ini was loaded by the fixture; the others are applied as the skin menu does.
    if (std::string(file) != "Skin2.ini")
      ApplySkin(home / file);
    const SkinValues& skin = CurrentSkin();
    // The bitmap is rebuilt at the lyric box's size for each skin, since the skin sets the lyric
    // colours.
    lyric_bitmap = QImage(window->LyricBoxSize(), QImage::Format_RGB888);
    TImgLrcRead lyrics(lrc, skin.Colors.SelColor, skin.Colors.LrcColor, skin.mp.PanelColor,
                       &lyric_bitmap);
    lyrics.SetBoxWidth(window->LyricBoxSize().width());
    // The bytes per row come from the box width and the window font.
    lyrics.SetBytesPerRow(
        TImgLrcRead::BytesPerRowForBox(window->LyricBoxSize().width(), window->font()));
    // The lyric reader is set repeatedly to 9500 ms before the box is painted.
    for (int i = 0; i < 10; ++i)
      lyrics.SetPosition(9500);
    window->SetLyricBoxVisible(true);
    window->RepaintLyricBox();
    QApplication::processEvents();

    // The window is grabbed after pending events ran, so the lyric box has repainted.
    const QImage shot = window->grab().toImage();
    if (const char* dir = std::getenv("MIRAVON_RENDER_DIR")) {
      shot.save(QString::fromStdString(std::string(dir) + "/playlist-" +
                                       fs::path(file).stem().string() + ".png"));
    }

    // The rows are painted in the skin's row colours, and the lyric strip shows the bitmap.
    for (int row : {0, 2, 4}) {
      // The sample point in column 6 lies a third of the cell's width right of centre. Rows 0, 2
      // and 4 must show Line1.
      const QRect cell = Rows().visualRect(Rows().songs().index(row, 6));
      const QPoint at =
          Rows().viewport()->mapTo(window.get(), cell.center() + QPoint(cell.width() / 3, 0));
      EXPECT_EQ(shot.pixelColor(at).rgb(), ToQColor(skin.ListView.Line1).rgb()) << row;
    }
    // Row 5 is the odd row sampled for Line2, because rows 1 and 3 are drawn as playing and
    // selected.
    const QRect odd = Rows().visualRect(Rows().songs().index(5, 6));
    const QPoint at_odd =
        Rows().viewport()->mapTo(window.get(), odd.center() + QPoint(odd.width() / 3, 0));
    EXPECT_EQ(shot.pixelColor(at_odd).rgb(), ToQColor(skin.ListView.Line2).rgb());
    bool highlight_seen = false;
    // The lyric strip rectangle at the window's right edge is searched until a SelColor pixel is
    // found.
    const QRect strip(window->width() - 4 - 188, 28, 188, 200);
    for (int y = strip.top(); y < strip.bottom() && !highlight_seen; ++y) {
      for (int x = strip.left(); x < strip.right(); ++x) {
        if (shot.pixelColor(x, y).rgb() == ToQColor(skin.Colors.SelColor).rgb()) {
          highlight_seen = true;
          break;
        }
      }
    }
    EXPECT_TRUE(highlight_seen);
  }

  // A song without lyrics: the strip offers "添加歌词" instead.
  window->SetLyricBoxVisible(false);
  window->SetAddLyricsVisible(true);
  QApplication::processEvents();
  const QImage shot = window->grab().toImage();
  if (const char* dir = std::getenv("MIRAVON_RENDER_DIR"))
    shot.save(QString::fromStdString(std::string(dir) + "/playlist-add-lyrics.png"));
  int label_pixels = 0;
  const QColor sel = ToQColor(CurrentSkin().Colors.SelColor);
  for (int y = 28; y < shot.height(); ++y) {
    for (int x = window->width() - 4 - 188; x < window->width() - 4; ++x)
      label_pixels += shot.pixelColor(x, y).rgb() == sel.rgb() ? 1 : 0;
  }
  EXPECT_GT(label_pixels, 20);
}

}  // namespace
}  // namespace miravon
