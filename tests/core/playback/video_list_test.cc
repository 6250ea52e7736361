// The video window's list (rows, captions, next and previous, the folder scan) and the player
// session stepping through it in video mode.
#include "core/playback/video_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/playback/player_session.h"
#include "fake_media.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Each case shows that the caption is the file name after the last slash, cut at its first dot: a
// dot in a folder name ("/v.d/noext") is ignored, and "/v/.hidden.avi" gives an empty caption
// because its first dot is the name's first character.
TEST(VideoListTest, CaptionIsTheNameUpToItsFirstDot) {
  const struct {
    const char* path;
    const char* caption;
  } cases[] = {
      {"/v/my.clip.avi", "my"},     {"/v/plain.wmv", "plain"}, {"/v.d/noext", "noext"},
      {"relative.avi", "relative"}, {"/v/.hidden.avi", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TVideoList::Caption(c.path), c.caption) << c.path;
}

// Fill leaves the current index at -1. Next from -1 goes to row 0, while previous from -1 or from
// 0 returns "" and keeps the index. At the last row, next returns "" and the index stays 2.
TEST(VideoListTest, StepsThroughTheRowsAndStopsAtTheEnds) {
  TVideoList list;
  EXPECT_EQ(list.NextVideo(), "") << "no rows";
  EXPECT_EQ(list.PreviousVideo(), "");
  list.Fill({"/v/a.avi", "/v/b.avi", "/v/c.avi"});
  EXPECT_EQ(list.current_index(), -1);
  EXPECT_EQ(list.PreviousVideo(), "") << "previous from -1";
  EXPECT_EQ(list.current_index(), -1);
  EXPECT_EQ(list.NextVideo(), "/v/a.avi") << "nothing played yet: the first row";
  EXPECT_EQ(list.PreviousVideo(), "") << "previous from 0";
  EXPECT_EQ(list.current_index(), 0);
  EXPECT_EQ(list.NextVideo(), "/v/b.avi");
  EXPECT_EQ(list.NextVideo(), "/v/c.avi");
  EXPECT_EQ(list.NextVideo(), "") << "next on the last row";
  EXPECT_EQ(list.current_index(), 2) << "the last row stays current";
  EXPECT_EQ(list.PreviousVideo(), "/v/b.avi");
  EXPECT_EQ(list.current_index(), 1);

  // An index outside the rows (the list was refilled shorter) steps nowhere.
  list.set_current_index(7);
  EXPECT_EQ(list.NextVideo(), "");
  EXPECT_EQ(list.PreviousVideo(), "");
}

// Append returns the row of the first path it is given. In {c, a}, c is added at row 2, and a is
// already at row 0, so it is not added again and the size is 3. Appending nothing returns -1. Fill
// resets the current index to -1, and PathAt past the end returns "".
TEST(VideoListTest, FillReplacesAndAppendKeepsRowsOnce) {
  TVideoList list;
  list.Fill({"/v/a.avi", "/v/b.avi"});
  list.set_current_index(1);
  EXPECT_EQ(list.Append({"/v/c.avi", "/v/a.avi"}), 2);
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list.IndexOf("/v/a.avi"), 0);
  EXPECT_EQ(list.current_index(), 1) << "appending leaves the current row";
  EXPECT_EQ(list.Append({"/v/b.avi"}), 1) << "a listed path is found, not added";
  EXPECT_EQ(list.Append({}), -1);
  list.Fill({"/w/x.wmv"});
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list.rows()[0].caption, "x");
  EXPECT_EQ(list.current_index(), -1);
  EXPECT_EQ(list.PathAt(1), "");
}

// The names cover case-insensitive extensions (b.WMV), an excluded .mpg and .txt, a subfolder
// whose deep.avi must not be listed, and a directory named like a video that must be skipped.
TEST(VideoListTest, FolderScanListsAviAndWmvOfThatFolderOnly) {
  test::TempDir dir;
  for (const char* name :
       {"b.WMV", "a.avi", "c.mpg", "my.clip.avi", "notes.txt", "x.avi.bak", "b10.avi", "b9.avi"})
    test::WriteFile(dir / name, "x");
  std::filesystem::create_directory(dir / "sub");
  test::WriteFile(dir / "sub/deep.avi", "x");
  std::filesystem::create_directory(dir / "folder.avi");  // a folder, not a video

  // In the order people count: "b9" before "b10".
  const std::vector<std::string> expected{dir / "a.avi",   dir / "b.WMV",       dir / "b9.avi",
                                          dir / "b10.avi", dir / "my.clip.avi", dir / "x.avi.bak"};
  EXPECT_EQ(TVideoList::FolderVideos(dir.path()), expected);
  // Without the trailing "/" too.
  const std::string bare = dir.path().substr(0, dir.path().size() - 1);
  EXPECT_EQ(TVideoList::FolderVideos(bare), expected);
  // A missing folder and an empty path both give an empty list rather than an error.
  EXPECT_TRUE(TVideoList::FolderVideos(dir / "missing").empty());
  EXPECT_TRUE(TVideoList::FolderVideos("").empty());
}

// The expected list keeps the order of the inputs, and the folder is replaced in its own place by
// its videos. The .rmvb and .wav files given by name are kept, while .mp3 files are dropped
// whether they are given directly or found inside the folder.
TEST(VideoListTest, VideosAmongFilesAndFolders) {
  test::TempDir dir;
  std::filesystem::create_directory(dir / "clips");
  test::WriteFile(dir / "clips/one.avi", "x");
  test::WriteFile(dir / "clips/song.mp3", "x");
  const std::vector<std::string> found = TVideoList::VideosAmong(
      {dir / "film.rmvb", dir / "song.mp3", dir / "clips", dir / "sound.wav"});
  const std::vector<std::string> expected{dir / "film.rmvb", dir / "clips/one.avi",
                                          dir / "sound.wav"};
  EXPECT_EQ(found, expected);
}

// The player session in video mode steps through the video list instead of the now-playing
// queue.
class VideoStepsTest : public ::testing::Test {
 protected:
  // The session is built from Parts() in the initializer list. The body then writes three files,
  // makes the fake framework report video, and routes the session's next and previous through the
  // list. The stepped counter records how many times the session reports a step.
  VideoStepsTest() : session(Parts()) {
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
      test::WriteFile(dir / name, "RIFF");
      paths.push_back(dir / name);
    }
    framework.script.video = true;
    list.Fill(paths);
    VideoSteps steps;
    steps.next = [this] { return list.NextVideo(); };
    steps.previous = [this] { return list.PreviousVideo(); };
    steps.stepped = [this] { ++stepped; };
    session.SetVideoSteps(std::move(steps));
    session.set_video_mode(true);
  }

  // ManualTimer means no timer fires unless a test drives it. The owner value 77 is what the tests
  // expect the fake framework to receive as the video owner.
  PlayerSessionParts Parts() {
    PlayerSessionParts p;
    p.framework = &framework;
    p.timers = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<test::ManualTimer>();
    };
    // Messages wait for a later turn of the main loop: RunPosted is that turn.
    p.main_thread = &posted;
    p.video_place.owner = [] { return std::uintptr_t{77}; };
    p.video_place.width = [] { return 320; };
    p.video_place.height = [] { return 240; };
    p.lyric_display = [](const std::string&) { return nullptr; };
    return p;
  }

  test::TempDir dir;
  test::ScriptedPrompter prompter;
  test::FakeFramework framework;
  TVideoList list;
  std::vector<std::string> paths;
  void RunPosted() { posted.RunPending(); }

  test::ManualMainThread posted;
  int stepped = 0;
  // The session is declared last, so the framework and posted members that Parts() points to are
  // built before the session and outlive it.
  PlayerSession session;
};

// PlayNext asks list.NextVideo for row 1 and plays it. Its title comes out as "b" even though only
// the first PlayFile passed a title. Each successful step raises stepped by one.
TEST_F(VideoStepsTest, NextAndPreviousPlayTheListsRows) {
  list.set_current_index(0);
  session.PlayFile(paths[0], "a", "");
  ASSERT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_EQ(framework.script.video_owner, 77u) << "the picture goes to the video place";

  session.PlayNext();
  EXPECT_EQ(session.current_path(), paths[1]);
  EXPECT_EQ(session.title(), "b");
  EXPECT_EQ(framework.script.rendered.back(), paths[1]);
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_EQ(stepped, 1);

  session.PlayPrevious();
  EXPECT_EQ(session.current_path(), paths[0]);
  EXPECT_EQ(list.current_index(), 0);
  EXPECT_EQ(stepped, 2);
  // Posted messages show up only after this turn, so an empty prompt list here means no error box
  // was queued.
  RunPosted();
  EXPECT_TRUE(prompter.asked().empty());
}

TEST_F(VideoStepsTest, TheEndsOfTheListStop) {
  const struct {
    int index;
    bool next;
  } cases[] = {{2, true}, {0, false}, {-1, false}};
  for (const auto& c : cases) {
    // The row is picked before PlayFile and c.index is set again afterwards, so the step starts
    // from c.index. For -1, row 0 plays, but the list behaves as if nothing had played, so
    // previous still finds nothing.
    list.set_current_index(c.index < 0 ? 0 : c.index);
    session.PlayFile(paths[static_cast<std::size_t>(c.index < 0 ? 0 : c.index)]);
    list.set_current_index(c.index);
    const std::size_t renders = framework.script.rendered.size();
    if (c.next) {
      session.PlayNext();
    } else {
      session.PlayPrevious();
    }
    EXPECT_EQ(session.state(), PlayState::kStopped) << c.index << (c.next ? " next" : " prev");
    EXPECT_EQ(framework.script.rendered.size(), renders) << "nothing else played";
  }
  // A step that finds no row stops the session without calling stepped.
  EXPECT_EQ(stepped, 0);
}

TEST_F(VideoStepsTest, TheEndOfAVideoPlaysTheNextRow) {
  list.set_current_index(0);
  session.PlayFile(paths[0]);
  // The end of the stream steps through the list in the same way as PlayNext.
  framework.Emit(MediaEvent::Kind::kEndOfStream);
  EXPECT_EQ(session.current_path(), paths[1]);
  EXPECT_EQ(list.current_index(), 1);

  // Out of video mode the queue steps again: it is empty, so playback stops.
  session.set_video_mode(false);
  // The queue is empty, so playback stops and the list index stays at 1.
  session.PlayNext();
  EXPECT_EQ(session.state(), PlayState::kStopped);
  EXPECT_EQ(list.current_index(), 1);
}

TEST_F(VideoStepsTest, AFileWithoutADecoderGivesTheUnsupportedMessage) {
  const MediaGraph::RenderResult results[] = {MediaGraph::RenderResult::kPartial,
                                              MediaGraph::RenderResult::kError};
  for (MediaGraph::RenderResult result : results) {
    prompter.Clear();
    // Both a partial render and a failed render must stop playback and post exactly one
    // unsupported-format message, which becomes visible only after RunPosted. Clear empties the
    // prompter between the two results.
    framework.script.renders = {result};
    session.PlayFile(paths[0]);
    EXPECT_EQ(session.state(), PlayState::kStopped);
    RunPosted();
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text, "目前程序不支持本文件格式！");
  }
}

}  // namespace
}  // namespace miravon
