// The APE tag test and the has-a-tag test built on the three tag checks.
#include <gtest/gtest.h>

#include <string>

#include "core/metadata/apev2.h"
#include "core/metadata/mp3_fixtures.h"
#include "core/metadata/tag_presence.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// The cases fix when a preamble counts: its eight letters must match case-sensitively, it must
// start after offset 0, and 31 bytes from the preamble on are too few; an earlier occurrence that
// fails does not hide a later one that passes.
TEST(Apev2, PreambleAfterTheFirstByteWithRoomForAHeader) {
  const std::string audio = test::CbrAudio(3);
  const std::string footer = test::ApeFooter();
  struct Case {
    const char* what;
    std::string bytes;
    bool present;
  };
  // The lower-case case pads to 32 bytes from the preamble, so only its letters rule it out;
  // "footer alone" against "one byte then footer" isolates the offset-0 rule.
  const Case cases[] = {
      {"footer at the end", audio + footer, true},
      {"footer before an ID3v1 block", audio + footer + test::Id3v1Block(), true},
      {"header in the middle", audio + footer + audio, true},
      {"at offset 0 only", footer + audio, false},
      {"at offset 0 and again later", footer + audio + footer, true},
      {"seven letters at the end", audio + "APETAGE", false},
      {"preamble with 31 bytes after it", audio + footer.substr(0, 31), false},
      {"first occurrence short, none after", audio + "APETAGEX" + std::string(10, '\0'), false},
      {"lower case", audio + "apetagex" + std::string(24, '\0'), false},
      {"empty", std::string(), false},
      {"footer alone", footer, false},
      {"one byte then footer", "x" + footer, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TAPEv2::Read(MemorySource(c.bytes)), c.present) << c.what;
}

// 65530 and 65533 put the preamble across the first 65536-byte edge, 65536 and 65537 start it at
// or just past that edge, and 200000 lies in the fourth block.
TEST(Apev2, PreambleAcrossTheScanBlocks) {
  // The file is searched in 64 KiB blocks; a preamble across an edge is still found.
  for (const std::size_t at : {65530u, 65533u, 65536u, 65537u, 200000u}) {
    // The 100 trailing bytes leave room after the preamble, so only its position varies.
    const std::string bytes = std::string(at, 'a') + "APETAGEX" + std::string(100, 'b');
    EXPECT_TRUE(TAPEv2::Read(MemorySource(bytes))) << at;
  }
}

TEST(Apev2, FromFiles) {
  test::TempDir dir;
  test::WriteFile(dir / "ape.mp3", test::CbrAudio(2) + test::ApeFooter());
  EXPECT_TRUE(TAPEv2::Read(dir / "ape.mp3"));
  // A path that cannot be opened gives false, not an exception.
  EXPECT_FALSE(TAPEv2::Read(dir / "missing.mp3"));
}

// Any one of an ID3v2 tag, an ID3v1 block or an APE footer alone is enough; a lower-case v1
// marker, an untagged or empty file and an empty path are not, and none of these brings a prompt.
TEST(HasAnyTag, EachKindOfTagCounts) {
  test::TempDir dir;
  test::ScriptedPrompter prompter;
  const std::string audio = test::CbrAudio(4);
  const std::pair<const char*, std::string> files[] = {
      {"v2.mp3", test::EmptyId3Tag(100) + audio},
      {"v1.mp3", audio + test::Id3v1Block()},
      {"ape.mp3", audio + test::ApeFooter()},
  };
  for (const auto& [name, bytes] : files) {
    test::WriteFile(dir / name, bytes);
    EXPECT_TRUE(HasAnyTag(dir / name)) << name;
  }
  test::WriteFile(dir / "bare.mp3", audio);
  test::WriteFile(dir / "lower.mp3", audio + test::Id3v1Block("tag"));
  test::WriteFile(dir / "empty.mp3", "");
  EXPECT_FALSE(HasAnyTag(dir / "bare.mp3"));
  EXPECT_FALSE(HasAnyTag(dir / "lower.mp3"));
  EXPECT_FALSE(HasAnyTag(dir / "empty.mp3"));
  EXPECT_FALSE(HasAnyTag(""));
  EXPECT_TRUE(prompter.asked().empty());
}

// Only a missing file is reported: one error prompt with a single OK button, whose text carries
// the full path.
TEST(HasAnyTag, MissingFileIsReportedThroughThePrompter) {
  test::TempDir dir;
  test::ScriptedPrompter prompter;
  const std::string name = dir / "gone.mp3";
  EXPECT_FALSE(HasAnyTag(name));
  ASSERT_EQ(prompter.asked().size(), 1u);
  const PromptRequest& asked = prompter.asked()[0];
  EXPECT_EQ(asked.caption, "提示");
  EXPECT_EQ(asked.text, "当前Mp3文件：" + name + " 已经不存在！");
  EXPECT_EQ(asked.icon, PromptIcon::kError);
  EXPECT_EQ(asked.buttons, PromptButtons::kOk);
}

}  // namespace
}  // namespace miravon
