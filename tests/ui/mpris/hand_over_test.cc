/*
 * Checks two hand-over helpers: HandOverUris, which turns command-line arguments into URIs
 * resolved against a given base directory, and OpenUriBatch, which gathers files added close
 * together and hands them to its callback as one list. The batch test needs a QCoreApplication and
 * must pump its event loop, since a batch is handed over only from the loop and never during Add.
 */
#include "ui/mpris/hand_over.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace miravon {
namespace {

TEST(HandOverUris, PathsBecomeFileUrisInOrder) {
  const std::vector<std::string> arguments = {
      "/m/a.mp3",     "songs/晴天 1.mp3",  "  ",
      "../x/%b#.wma", "http://host/c.mp3", "peloplayer///play/song/12/1",
      "/m/./d.wav"};
  const QStringList expected = {
      "file:///m/a.mp3",
      "file:///home/u/songs/%E6%99%B4%E5%A4%A9%201.mp3",
      "file:///home/x/%25b%23.wma",
      "http://host/c.mp3",
      "peloplayer///play/song/12/1",
      "file:///m/d.wav",
  };
  // Traced case by case: the relative "songs/" path resolves under /home/u with its non-ASCII
  // bytes and space percent-encoded, the blank argument is dropped, "../x/" climbs out of /home/u
  // to /home/x with % and # encoded, http and command links pass unchanged, and "/./" is removed.
  // No arguments give an empty list.
  EXPECT_EQ(HandOverUris(arguments, "/home/u"), expected);
  EXPECT_TRUE(HandOverUris({}, "/home/u").isEmpty());
}

// Runs the main loop until done() holds or a generous limit passes.
bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class OpenUriBatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      // argc and argv are static because QCoreApplication keeps references to them for its whole
      // life; an application made earlier in the process is reused instead.
      static int argc = 1;
      static char name[] = "hand_over_test";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }
};

TEST_F(OpenUriBatchTest, FilesThatComeTogetherAreOneDrop) {
  std::vector<std::vector<std::string>> drops;
  // Adds only collect files; the callback runs once the loop runs and gets every file so far in
  // order, with the empty Add contributing nothing.
  OpenUriBatch batch(50, [&](const std::vector<std::string>& files) { drops.push_back(files); });
  batch.Add({"/m/a.mp3"});
  batch.Add({});
  batch.Add({"/m/b.mp3", "/m/c.mp3"});
  EXPECT_TRUE(drops.empty()) << "nothing is dropped while files still come";
  ASSERT_TRUE(RunUntil([&] { return !drops.empty(); }));
  EXPECT_FALSE(batch.pending());
  EXPECT_EQ(drops, (std::vector<std::vector<std::string>>{{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}}));

  // A later file is a drop of its own.
  batch.Add({"/m/d.mp3"});
  ASSERT_TRUE(RunUntil([&] { return drops.size() == 2; }));
  EXPECT_EQ(drops.back(), std::vector<std::string>{"/m/d.mp3"});
}

}  // namespace
}  // namespace miravon
