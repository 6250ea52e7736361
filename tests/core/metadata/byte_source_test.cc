// Reading a file through its first bytes and its two windows gives exactly the file's bytes.
#include "core/metadata/byte_source.h"

#include <gtest/gtest.h>

#include <string>

#include "core/metadata/metadata_error.h"
#include "support/test_support.h"

namespace miravon {
namespace {

std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

TEST(FileSource, ReadsMatchTheFileWhereverTheyFall) {
  test::TempDir dir;
  const std::string bytes = Pattern(50000);
  test::WriteFile(dir / "f.bin", bytes);
  const FileSource file(dir / "f.bin");
  const MemorySource memory(bytes);
  ASSERT_EQ(file.size(), bytes.size());
  EXPECT_EQ(file.resident_prefix(), FileSource::kHeadBytes);
  // Offsets that fall in the first bytes, across their end, in and across windows, back and
  // forth between two places, and up to the end.
  const std::pair<std::uint64_t, std::size_t> reads[] = {
      {0, 10},     {4090, 10},    {4096, 3},   {20000, 10}, {20005, 4000},
      {30000, 10}, {20010, 10},   {30005, 10}, {24095, 2},  {10, 9000},
      {49990, 10}, {45000, 5000}, {0, 50000},  {49999, 1},  {50000, 0},
  };
  for (const auto& [offset, n] : reads) {
    std::string a(n, 'x');
    std::string b(n, 'y');
    ASSERT_TRUE(file.ReadAt(offset, a.data(), n)) << offset << " " << n;
    ASSERT_TRUE(memory.ReadAt(offset, b.data(), n));
    EXPECT_EQ(a, b) << offset << " " << n;
  }
  char c;
  EXPECT_FALSE(file.ReadAt(50000, &c, 1));
  EXPECT_FALSE(file.ReadAt(49999, &c, 2));
  EXPECT_FALSE(file.ReadAt(~std::uint64_t{0}, &c, 1));
  EXPECT_FALSE(memory.ReadAt(50000, &c, 1));
}

TEST(FileSource, ShortFilesAndErrors) {
  test::TempDir dir;
  test::WriteFile(dir / "small.bin", "abc");
  const FileSource small(dir / "small.bin");
  EXPECT_EQ(small.size(), 3u);
  EXPECT_EQ(small.resident_prefix(), 3u);
  char b[3];
  EXPECT_TRUE(small.ReadAt(0, b, 3));
  EXPECT_EQ(std::string(b, 3), "abc");

  try {
    const FileSource missing(dir / "missing.bin");
    ADD_FAILURE() << "a missing file opened";
  } catch (const SourceOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.bin"), std::string::npos);
  }
  EXPECT_THROW(FileSource{dir.path()}, SourceOpenError);
}

}  // namespace
}  // namespace miravon
