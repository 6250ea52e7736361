#include "app/resource_seed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

// A small shipped folder: two skins with pictures and a skin file, and a page outside them.
class ResourceSeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"skins/one/img", "skins/two", "pages"})
      fs::create_directories(from_ / folder);
    Ship("skins/one/skin.ini", "[Colors]\nBackColor=1\n");
    Ship("skins/one/img/a.png", "PNG picture a");
    Ship("skins/one/img/b.png", "PNG picture b");
    Ship("skins/two/skin.ini", "[Colors]\nBackColor=2\n");
    Ship("pages/index.htm", "<html></html>");
  }
  void Ship(const std::string& relative, const std::string& text) {
    test::WriteFile(from_ / relative, text);
  }
  SeedResult Seed(const std::function<bool()>& after_file = {}) {
    return SeedDataFolder(from_.path(), to_.path(), after_file);
  }
  std::string Read(const std::string& relative) const {
    return fs::exists(to_ / relative) ? test::ReadFile(to_ / relative) : "<missing>";
  }
  // Every shipped file in place with its shipped content.
  void ExpectComplete() const {
    EXPECT_EQ(Read("one/skin.ini"), "[Colors]\nBackColor=1\n");
    EXPECT_EQ(Read("one/img/a.png"), "PNG picture a");
    EXPECT_EQ(Read("one/img/b.png"), "PNG picture b");
    EXPECT_EQ(Read("two/skin.ini"), "[Colors]\nBackColor=2\n");
    EXPECT_EQ(Read("pages/index.htm"), "<html></html>");
  }
  // No temporary copy is left anywhere in the data folder.
  void ExpectNoTemporaries() const {
    for (const auto& entry : fs::recursive_directory_iterator(to_.path()))
      EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }

  test::TempDir from_;
  test::TempDir to_;
};

TEST_F(ResourceSeedTest, FirstStartCopiesEverythingAndMarksTheSeed) {
  const SeedResult first = Seed();
  EXPECT_TRUE(first.walked);
  EXPECT_TRUE(first.complete);
  EXPECT_EQ(first.copied, 5);
  ExpectComplete();
  ExpectNoTemporaries();
  EXPECT_TRUE(fs::exists(to_ / kSeedMarkName));
  // The skins are at the top of the data folder; there is no "skins" folder there.
  EXPECT_FALSE(fs::exists(to_ / "skins"));

  // A later start finds the mark current and walks nothing.
  const SeedResult later = Seed();
  EXPECT_FALSE(later.walked);
  EXPECT_EQ(later.copied, 0);
}

TEST_F(ResourceSeedTest, FilesTheUserHasAreNeverTouched) {
  fs::create_directories(to_ / "one");
  test::WriteFile(to_ / "one/skin.ini", "[Colors]\nBackColor=9\n");
  // An empty file whose shipped file is empty too is the user's as well.
  Ship("pages/empty.txt", "");
  fs::create_directories(to_ / "pages");
  test::WriteFile(to_ / "pages/empty.txt", "");
  const SeedResult result = Seed();
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.copied, 4);
  EXPECT_EQ(Read("one/skin.ini"), "[Colors]\nBackColor=9\n");
  EXPECT_EQ(Read("pages/empty.txt"), "");
}

// A seed stopped partway, as a kill stops it: the files copied so far are whole, no mark is
// written, and the next start finishes the seed.
TEST_F(ResourceSeedTest, AnInterruptedSeedIsFinishedByTheNextStart) {
  for (int stop_after = 1; stop_after <= 4; ++stop_after) {
    test::TempDir to;
    int copied = 0;
    const SeedResult cut =
        SeedDataFolder(from_.path(), to.path(), [&] { return ++copied < stop_after; });
    EXPECT_FALSE(cut.complete) << stop_after;
    EXPECT_EQ(cut.copied, stop_after);
    EXPECT_FALSE(fs::exists(to / kSeedMarkName)) << stop_after;
    int whole = 0;
    for (const auto& entry : fs::recursive_directory_iterator(to.path())) {
      if (!entry.is_regular_file())
        continue;
      EXPECT_GT(entry.file_size(), 0u) << entry.path();
      EXPECT_NE(entry.path().extension(), ".part") << entry.path();
      ++whole;
    }
    EXPECT_EQ(whole, stop_after);

    const SeedResult next = SeedDataFolder(from_.path(), to.path());
    EXPECT_TRUE(next.walked);
    EXPECT_TRUE(next.complete);
    EXPECT_EQ(next.copied, 5 - stop_after) << stop_after;
    EXPECT_EQ(test::ReadFile(to / "one/img/b.png"), "PNG picture b");
    EXPECT_TRUE(fs::exists(to / kSeedMarkName));
  }
}

// What a kill left before copies went through a temporary name: empty pictures, a missing
// file, a half-written temporary. A start without a mark repairs all of it.
TEST_F(ResourceSeedTest, EmptyAndMissingCopiesAreRepairedWithoutAMark) {
  fs::create_directories(to_ / "one/img");
  test::WriteFile(to_ / "one/img/a.png", "");
  test::WriteFile(to_ / "one/skin.ini", "");
  test::WriteFile(to_ / "one/img/.b.png.part", "PNG pic");
  const SeedResult result = Seed();
  EXPECT_TRUE(result.walked);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.copied, 5);
  ExpectComplete();
  ExpectNoTemporaries();
}

TEST_F(ResourceSeedTest, AMarkThatDoesNotFitMakesTheSeedRunAgain) {
  ASSERT_TRUE(Seed().complete);
  fs::remove(to_ / "one/img/a.png");

  // A damaged mark, an empty one, and one of another shipped folder.
  for (const std::string& mark : {std::string("miravon seed 1\n"), std::string(),
                                  std::string("miravon seed 1\n/elsewhere/\n")}) {
    test::WriteFile(to_ / kSeedMarkName, mark);
    const SeedResult result = Seed();
    EXPECT_TRUE(result.walked);
    EXPECT_TRUE(result.complete);
  }
  EXPECT_EQ(Read("one/img/a.png"), "PNG picture a");

  // New shipped data (a file added to a folder changes that folder's time): the new file is
  // copied on the next start.
  Ship("skins/one/img/c.png", "PNG picture c");
  fs::last_write_time(from_ / "skins/one/img",
                      fs::last_write_time(from_ / "skins/one/img") + std::chrono::seconds(5));
  const SeedResult updated = Seed();
  EXPECT_TRUE(updated.walked);
  EXPECT_EQ(updated.copied, 1);
  EXPECT_EQ(Read("one/img/c.png"), "PNG picture c");
  EXPECT_FALSE(Seed().walked);
}

TEST_F(ResourceSeedTest, ACopyThatFailsLeavesNoMark) {
  // A file where the shipped folder "two" must go: its skin file cannot be copied.
  test::WriteFile(to_ / "two", "in the way");
  const SeedResult blocked = Seed();
  EXPECT_TRUE(blocked.walked);
  EXPECT_FALSE(blocked.complete);
  EXPECT_FALSE(fs::exists(to_ / kSeedMarkName));
  fs::remove(to_ / "two");
  const SeedResult next = Seed();
  EXPECT_TRUE(next.complete);
  EXPECT_EQ(next.copied, 1);
  ExpectComplete();
}

TEST_F(ResourceSeedTest, NoShippedFolderSeedsNothing) {
  const SeedResult result = SeedDataFolder(from_ / "missing/", to_.path());
  EXPECT_FALSE(result.walked);
  EXPECT_EQ(result.copied, 0);
  EXPECT_FALSE(fs::exists(to_ / kSeedMarkName));
}

}  // namespace
}  // namespace miravon
