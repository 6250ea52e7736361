/*
 * Tests the file helpers against real files in a temporary folder. The read helpers give back only
 * regular files, as whole contents or as a leading slice. The atomic writer replaces contents
 * while keeping or setting permission bits. The folder helpers create one level or a whole path
 * and tell folders apart from files.
 */
#include "core/base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/test_support.h"

namespace miravon {
namespace {

TEST(Files, ReadWholeAndHead) {
  test::TempDir dir;
  test::WriteFile(dir / "f", "0123456789");
  EXPECT_EQ(ReadFileBytes(dir / "f"), "0123456789");
  // The head read stops after the asked byte count, so only the first 4 of the 10 bytes come back.
  EXPECT_EQ(ReadFileHead(dir / "f", 4), "0123");
  // A missing path and a directory both give no value, while an empty regular file gives an empty
  // string, so callers can tell "absent" from "empty".
  EXPECT_EQ(ReadFileBytes(dir / "missing"), std::nullopt);
  EXPECT_EQ(ReadFileBytes(dir.path()), std::nullopt);
  test::WriteFile(dir / "empty", "");
  EXPECT_EQ(ReadFileBytes(dir / "empty"), "");
}

TEST(Files, OnlyRegularFilesAreRead) {
  // Opening a named pipe for reading waits for a writer for ever: it must give nothing at once.
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "x.mp3").c_str(), 0600), 0);
  EXPECT_EQ(ReadFileHead(dir / "x.mp3", 16), std::nullopt);
  EXPECT_EQ(ReadFileBytes(dir / "x.mp3"), std::nullopt);
  // /dev/null is a character device, not a regular file, so it is refused like the pipe even
  // though opening it would not block.
  EXPECT_EQ(ReadFileHead("/dev/null", 16), std::nullopt);
}

TEST(Files, AtomicWriteReplacesAndKeepsMode) {
  test::TempDir dir;
  WriteFileAtomically(dir / "a", "one", 0600);
  struct stat st {};
  ::stat((dir / "a").c_str(), &st);
  // Only the permission bits are compared, because st_mode also carries the file-type bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ::chmod((dir / "a").c_str(), 0640);
  // With no mode passed, the replacement takes over the mode the old file had (0640 set just
  // above), not the 0600 of the first write.
  WriteFileAtomically(dir / "a", "two");
  ::stat((dir / "a").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(test::ReadFile(dir / "a"), "two");
  // A missing parent folder makes the write throw FileError instead of returning a status.
  EXPECT_THROW(WriteFileAtomically(dir / "no/such/a", "x"), FileError);
}

TEST(Files, Folders) {
  test::TempDir dir;
  EXPECT_FALSE(CreateFolder(dir / "a/b"));  // one level only
  EXPECT_TRUE(CreateFolderPath(dir / "a/b/c"));
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
  EXPECT_TRUE(CreateFolder(dir / "a"));  // already there
  // FileExists is false for a folder, so it cannot stand in for DirectoryExists.
  EXPECT_FALSE(FileExists(dir / "a"));
  // Adding the slash is idempotent: a path that already ends in "/" is returned unchanged.
  EXPECT_EQ(WithTrailingSlash("/x"), "/x/");
  EXPECT_EQ(WithTrailingSlash("/x/"), "/x/");
}

}  // namespace
}  // namespace miravon
