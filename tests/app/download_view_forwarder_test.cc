#include "app/download_view_forwarder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace miravon {
namespace {

struct RecordingView : DownloadView {
  std::vector<std::string> seen;
  void TaskAdded(const TDownTask&) override { seen.push_back("added"); }
  void CountsChanged(std::size_t unfinished, std::size_t finished) override {
    seen.push_back("counts " + std::to_string(unfinished) + "/" + std::to_string(finished));
  }
  void AddedNotice(const std::string& name) override { seen.push_back("added notice " + name); }
  void DoneNotice(const std::string& name) override { seen.push_back("done notice " + name); }
  void DownloadedSongsChanged(std::int32_t count) override {
    seen.push_back("downloaded " + std::to_string(count));
  }
};

// Rows and counts wait for the window, which reads them from the queue when it attaches; the
// notices are the window's to show, so the first one makes it.
TEST(DownloadViewForwarder, TheFirstNoticeMakesTheViewAndRowsDoNot) {
  DownloadViewForwarder forward;
  RecordingView view;
  int made = 0;
  forward.make_target = [&] {
    ++made;
    forward.target = &view;
  };
  forward.TaskAdded(TDownTask{});
  forward.CountsChanged(1, 0);
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(view.seen.empty());

  forward.AddedNotice("歌.mp3");
  forward.DoneNotice("歌.mp3");
  forward.CountsChanged(0, 1);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(view.seen,
            (std::vector<std::string>{"added notice 歌.mp3", "done notice 歌.mp3", "counts 0/1"}));
}

TEST(DownloadViewForwarder, WithoutAMakerANoticeIsDropped) {
  DownloadViewForwarder forward;
  forward.DoneNotice("歌.mp3");  // nothing attached, nothing to make: no crash, nothing shown
  RecordingView view;
  forward.target = &view;
  forward.DoneNotice("歌.mp3");
  EXPECT_EQ(view.seen, std::vector<std::string>{"done notice 歌.mp3"});
}

// The count of "下载歌曲" reaches its listener (the playlist window's caption) as each song is
// filed, with the download window made or not, and reaches the window too once it is there.
TEST(DownloadViewForwarder, TheDownloadedCountIsToldWithOrWithoutTheView) {
  DownloadViewForwarder forward;
  std::vector<std::int32_t> counts;
  forward.DownloadedSongsChanged(1);  // no listener yet: nothing happens
  forward.downloaded_songs = [&](std::int32_t count) { counts.push_back(count); };
  forward.DownloadedSongsChanged(2);
  RecordingView view;
  forward.target = &view;
  forward.DownloadedSongsChanged(3);
  EXPECT_EQ(counts, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(view.seen, std::vector<std::string>{"downloaded 3"});
}

}  // namespace
}  // namespace miravon
