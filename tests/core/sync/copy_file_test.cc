/*
 * Tests TVxCopyFile, which copies one file chunk by chunk, reports progress through a callback,
 * and can be queried afterwards for its counters and errno. The tests show that new bytes go to a
 * hidden temporary beside the target, which replaces the target only once the copy is whole. For
 * that reason most tests check both the result code and the exact names left in the target folder.
 * FailingFileSystem passes the copier's system calls through to the real ones, putting in an errno
 * failure where a case needs one. Sizes are small multiples of kChunk, so the expected chunk
 * counts and percentages can be worked out by hand.
 */
#include "core/sync/copy_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
// Sizes are built from the copier's own chunk size, so the boundary cases stay right if that
// constant changes.
constexpr std::int64_t kChunk = TVxCopyFile::kChunkSize;

// Gives each size its own byte content, so a misplaced or repeated chunk shows up as a mismatch.
// The i / 4099 term shifts the 256-byte cycle of i * 31. For example, byte 4099 is (127069 + 1 +
// seed) & 0xff, which is 94 + seed rather than the 93 + seed the plain cycle would give. The seed
// makes files of the same size differ from one another.
std::string Pattern(std::size_t size, char seed = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 31 + i / 4099 + seed) & 0xff);
  return bytes;
}

// The names in a folder, so a test can see that nothing was left behind.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, so the names are sorted to compare equal to a sorted
  // expected list.
  std::sort(names.begin(), names.end());
  return names;
}

// The real calls, with a failure put where a test wants one. The kernel's own copy is refused
// (as between two file systems, the case of a removable device) unless in_kernel is set, so
// the failures of reads and writes through the buffer can be put in.
class FailingFileSystem : public CopyFileSystem {
 public:
  bool in_kernel = false;
  int range_error = 0;   // the in-kernel copy fails with this (when in_kernel)
  int create_error = 0;  // CreateTemporary fails with this
  int write_error = 0;   // the write_fails_at-th Write (from 1) fails with this
  int write_fails_at = 0;
  int sync_error = 0;
  // Pretend to read zeros and to write (for sizes the disk should not hold).
  bool pretend = false;
  // Counts every Write call over this object's life, including calls that fail, so each test
  // builds a fresh instance.
  int writes = 0;

  // EXDEV is the errno a cross-device copy_file_range gives, so the copier is expected to fall
  // back to reading and writing through its buffer.
  ssize_t CopyRange(int in, int out, std::size_t size) override {
    if (!in_kernel) {
      errno = EXDEV;
      return -1;
    }
    if (range_error) {
      errno = range_error;
      return -1;
    }
    return CopyFileSystem::CopyRange(in, out, size);
  }
  ssize_t Read(int fd, void* data, std::size_t size) override {
    // When pretending, the data buffer is left as it was; only the count says the full size was
    // read.
    return pretend ? static_cast<ssize_t>(size) : CopyFileSystem::Read(fd, data, size);
  }

  int CreateTemporary(const std::string& folder, std::string& path) override {
    if (create_error) {
      errno = create_error;
      return -1;
    }
    return CopyFileSystem::CreateTemporary(folder, path);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    ++writes;
    // The test is >= rather than ==, so once the chosen write fails, every later write fails too.
    if (write_error && writes >= write_fails_at) {
      errno = write_error;
      return -1;
    }
    if (pretend)
      return static_cast<ssize_t>(size);
    return CopyFileSystem::Write(fd, data, size);
  }
  int Sync(int fd) override {
    if (sync_error) {
      errno = sync_error;
      return -1;
    }
    return CopyFileSystem::Sync(fd);
  }
};

// The folder path strings end in a slash, so file names can simply be appended. dir is declared
// before src and dst, so it exists when they are computed. The constructor body runs after that
// and makes both folders.
class CopyFileTest : public ::testing::Test {
 protected:
  CopyFileTest() {
    fs::create_directories(src);
    fs::create_directories(dst);
  }
  test::TempDir dir;
  const std::string src = dir / "pc/";
  const std::string dst = dir / "player/";
};

TEST_F(CopyFileTest, ChunkBoundaries) {
  struct Case {
    std::int64_t size;
    int reads;
  };
  // The expected reads are size divided by kChunk, rounded up. For example, kChunk + 1 takes one
  // full read and a one-byte read, which makes 2. Size 0 takes no read at all.
  const Case cases[] = {{0, 0},          {1, 1},          {kChunk - 1, 1},    {kChunk, 1},
                        {kChunk + 1, 2}, {2 * kChunk, 2}, {2 * kChunk + 1, 3}};
  FailingFileSystem through_buffer;  // refuses the in-kernel copy, fails nothing
  // Each case runs once through the real calls and once with the in-kernel copy refused, and the
  // read count is expected to match on both paths.
  for (CopyFileSystem* fs :
       {&CopyFileSystem::Real(), static_cast<CopyFileSystem*>(&through_buffer)}) {
    TVxCopyFile copier(*fs);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.size) + (fs == &through_buffer ? " through the buffer" : ""));
      const std::string bytes =
          Pattern(static_cast<std::size_t>(c.size), static_cast<char>(c.reads));
      test::WriteFile(src + "song.mp3", bytes);
      // The target is removed before each case because the copy is made without leave to
      // overwrite.
      fs::remove(dst + "song.mp3");
      std::vector<int> percents;
      EXPECT_EQ(copier.CopyFile(src + "song.mp3", dst + "song.mp3", false,
                                [&](int percent, std::int64_t copied, std::int64_t size) {
                                  EXPECT_EQ(size, c.size);
                                  EXPECT_LE(copied, size);
                                  percents.push_back(percent);
                                }),
                CopyResult::kCopied);
      EXPECT_EQ(copier.reads(), c.reads);
      EXPECT_EQ(copier.percent(), 100);
      EXPECT_EQ(copier.copied(), c.size);
      EXPECT_EQ(test::ReadFile(dst + "song.mp3"), bytes);
      // Even a 0-byte file, which takes no read, is expected to report progress once, ending at
      // 100.
      ASSERT_FALSE(percents.empty());
      EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
      EXPECT_EQ(percents.back(), 100);
      EXPECT_EQ(Names(dst), std::vector<std::string>{"song.mp3"});
    }
  }
}

TEST_F(CopyFileTest, PercentIsTruncatedAndMinusOneBeforeTheFirstChunk) {
  test::WriteFile(src + "a.mp3", Pattern(3 * kChunk));
  TVxCopyFile copier;
  // -1 marks that no chunk has been counted yet, as distinct from 0 percent.
  EXPECT_EQ(copier.percent(), -1);
  std::vector<int> percents;
  ASSERT_TRUE(copier.CopyFile(src + "a.mp3", dst + "a.mp3", false,
                              [&](int percent, std::int64_t, std::int64_t) {
                                percents.push_back(percent);
                              }) == CopyResult::kCopied);
  // The percentages are truncated, not rounded: after 1 of 3 chunks it is 33 (from 33.3), and
  // after 2 of 3 it is 66 (from 66.7).
  EXPECT_EQ(percents, (std::vector<int>{33, 66, 100}));
  EXPECT_EQ(copier.source_path(), src + "a.mp3");
  EXPECT_EQ(copier.target_path(), dst + "a.mp3");
}

TEST_F(CopyFileTest, ExistingTargetIsKeptUnlessOverwriteIsAgreed) {
  test::WriteFile(src + "a.mp3", "new song");
  test::WriteFile(dst + "a.mp3", "old song");
  TVxCopyFile copier;
  EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", false), CopyResult::kTargetExists);
  EXPECT_EQ(test::ReadFile(dst + "a.mp3"), "old song");
  EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", true), CopyResult::kCopied);
  EXPECT_EQ(test::ReadFile(dst + "a.mp3"), "new song");
  EXPECT_EQ(Names(dst), std::vector<std::string>{"a.mp3"});
}

TEST_F(CopyFileTest, OverwrittenFileStaysWholeUntilItsReplacementIs) {
  const std::string replacement = Pattern(3 * kChunk, 7);
  test::WriteFile(src + "a.mp3", replacement);
  test::WriteFile(dst + "a.mp3", "old song");
  TVxCopyFile copier;
  int chunks = 0;
  EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", true,
                            [&](int, std::int64_t, std::int64_t) {
                              ++chunks;
                              // Mid-copy the old file is still the target; the new bytes go to a
                              // temporary file beside it.
                              EXPECT_EQ(test::ReadFile(dst + "a.mp3"), "old song");
                              // The two names are the old target and the temporary that the new
                              // bytes are going into.
                              EXPECT_EQ(Names(dst).size(), 2u);
                            }),
            CopyResult::kCopied);
  EXPECT_EQ(chunks, 3);
  EXPECT_EQ(test::ReadFile(dst + "a.mp3"), replacement);
}

TEST_F(CopyFileTest, CancelLeavesNoPartialFileAndKeepsAnOverwrittenOne) {
  test::WriteFile(src + "a.mp3", Pattern(4 * kChunk));
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing);
    fs::remove(dst + "a.mp3");
    if (existing)
      test::WriteFile(dst + "a.mp3", "old song");
    TVxCopyFile copier;
    EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", true,
                              [&](int percent, std::int64_t, std::int64_t) {
                                // With 4 chunks, 50 is reported after the second chunk, so the
                                // cancel is seen before the third read.
                                if (percent >= 50)
                                  copier.SetCancel(true);
                              }),
              CopyResult::kCancelled);
    EXPECT_EQ(copier.reads(), 2);
    EXPECT_EQ(copier.percent(), 50);
    if (existing) {
      EXPECT_EQ(test::ReadFile(dst + "a.mp3"), "old song");
      EXPECT_EQ(Names(dst), std::vector<std::string>{"a.mp3"});
    } else {
      EXPECT_TRUE(Names(dst).empty());
    }
    // The flag stays until cleared; a cleared copier copies again.
    EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "b.mp3", false), CopyResult::kCancelled);
    // A copier that is still cancelled is expected to stop before any read and to reset its count
    // to 0.
    EXPECT_EQ(copier.reads(), 0);
    copier.SetCancel(false);
    EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "b.mp3", false), CopyResult::kCopied);
    fs::remove(dst + "b.mp3");
  }
}

// A copy killed before its rename leaves its hidden temporary; the next copier to write into
// that folder removes such leftovers, and only those.
TEST_F(CopyFileTest, StaleTemporariesOfAKilledCopyAreRemovedByTheNextCopier) {
  test::WriteFile(src + "a.mp3", Pattern(3 * kChunk));
  test::WriteFile(src + "b.mp3", Pattern(kChunk, 7));
  fs::create_directories(dst + "album");
  // Leftovers of two killed copies, in the folder written to and in one beside it.
  test::WriteFile(dst + ".miravon-copy-Ab3xYz", Pattern(2 * kChunk));
  // This leftover sits in a subfolder, so it should survive the first copy, which writes only into
  // dst.
  test::WriteFile(dst + "album/.miravon-copy-Qq1234", "half");
  // Names that only look alike, a folder and a link of the user's stay.
  const std::vector<std::string> kept = {".miravon-copy-", ".miravon-copy-toolong1",
                                         ".miravon-copy-short", "x.miravon-copy-Ab3xYz",
                                         "song.mp3"};
  for (const std::string& name : kept)
    test::WriteFile(dst + name, "user's");
  // This folder and the link below carry names shaped like the removed leftovers, but they are not
  // regular files, so they are expected to stay.
  fs::create_directory(dst + ".miravon-copy-dir123");
  fs::create_symlink(src + "b.mp3", dst + ".miravon-copy-lnk123");

  TVxCopyFile copier;
  ASSERT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", false), CopyResult::kCopied);
  // Going by these cases, only regular files named the prefix plus six characters are removed. An
  // empty suffix, a longer or shorter one, or a prefix that is not at the start does not count.
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(),
                  {".miravon-copy-dir123", ".miravon-copy-lnk123", "a.mp3", "album"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dst), expected);
  EXPECT_EQ(test::ReadFile(src + "b.mp3"), Pattern(kChunk, 7));  // the link's file is untouched
  EXPECT_EQ(test::ReadFile(dst + "a.mp3"), Pattern(3 * kChunk));
  // A folder not written to is left alone until a copy goes there.
  EXPECT_TRUE(fs::exists(dst + "album/.miravon-copy-Qq1234"));
  ASSERT_EQ(copier.CopyFile(src + "b.mp3", dst + "album/b.mp3", false), CopyResult::kCopied);
  EXPECT_EQ(Names(dst + "album"), std::vector<std::string>{"b.mp3"});
}

// The copier's own copy, written and waiting to be flushed, is not taken for a leftover when
// the next file goes to the same folder (under another spelling of it, too).
TEST_F(CopyFileTest, APendingCopyIsNotAStaleTemporary) {
  test::WriteFile(src + "a.mp3", Pattern(kChunk));
  test::WriteFile(src + "b.mp3", Pattern(kChunk, 3));
  TVxCopyFile copier;
  // WriteCopy leaves its finished temporary waiting for FinishCopy. The second WriteCopy into the
  // same folder runs its leftover sweep while the first temporary still exists.
  PendingCopy first;
  ASSERT_EQ(copier.WriteCopy(src + "a.mp3", dst + "a.mp3", false, first), CopyResult::kCopied);
  PendingCopy second;
  // The "./" spelling checks that the sweep knows its own pending temporary even when the folder
  // is written under another path.
  ASSERT_EQ(copier.WriteCopy(src + "b.mp3", dst + "./b.mp3", false, second), CopyResult::kCopied);
  int error = 0;
  // FinishCopy reports its errno through the out parameter, which is printed if the expectation
  // fails.
  EXPECT_EQ(copier.FinishCopy(first, error), CopyResult::kCopied) << error;
  EXPECT_EQ(copier.FinishCopy(second, error), CopyResult::kCopied) << error;
  EXPECT_EQ(test::ReadFile(dst + "a.mp3"), Pattern(kChunk));
  EXPECT_EQ(test::ReadFile(dst + "b.mp3"), Pattern(kChunk, 3));
  EXPECT_EQ(Names(dst), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

TEST_F(CopyFileTest, SameFileIsDecidedByIdentityNotByName) {
  test::WriteFile(src + "Song.mp3", "one");
  test::WriteFile(src + "SONG.MP3", "two");  // another file on a case-sensitive file system
  fs::create_hard_link(src + "Song.mp3", dst + "linked.mp3");
  fs::create_directory_symlink(src, dir / "alias");
  TVxCopyFile copier;
  struct Case {
    std::string target;
    CopyResult result;
  };
  // Each of these targets names the source itself: by its own path, through "./", through a
  // symlinked folder, and through a hard link. Copying onto any of them with overwrite on would
  // destroy the source, so kSameFile is expected.
  const Case cases[] = {
      {src + "Song.mp3", CopyResult::kSameFile},       {src + "./Song.mp3", CopyResult::kSameFile},
      {dir / "alias/Song.mp3", CopyResult::kSameFile}, {dst + "linked.mp3", CopyResult::kSameFile},
      {src + "SONG.MP3", CopyResult::kCopied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(copier.CopyFile(src + "Song.mp3", c.target, true), c.result);
  }
  EXPECT_EQ(test::ReadFile(src + "Song.mp3"), "one");
  // On a case-sensitive file system, SONG.MP3 is a separate file, so the overwrite replaced its
  // "two" with "one".
  EXPECT_EQ(test::ReadFile(src + "SONG.MP3"), "one");
  EXPECT_TRUE(IsSameFile(src + "Song.mp3", dst + "linked.mp3"));
  EXPECT_FALSE(IsSameFile(src + "Song.mp3", dst + "missing.mp3"));
}

TEST_F(CopyFileTest, SourcesThatAreNotFiles) {
  fs::create_directory(src + "folder.mp3");
  // The pipe has no writer, so this case also shows that the copier turns it away without blocking
  // on it.
  ASSERT_EQ(::mkfifo((src + "pipe.mp3").c_str(), 0600), 0);
  TVxCopyFile copier;
  for (const char* name : {"missing.mp3", "folder.mp3", "pipe.mp3"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(copier.CopyFile(src + name, dst + name, true), CopyResult::kSourceMissing);
  }
  EXPECT_TRUE(Names(dst).empty());
  test::WriteFile(src + "a.mp3", "x");
  fs::create_directory(dst + "a.mp3");  // a folder in the way of the target
  EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", true), CopyResult::kTargetUncreatable);
  // A missing parent folder counts as an uncreatable target, the same as a folder standing where
  // the file should go.
  EXPECT_EQ(copier.CopyFile(src + "a.mp3", dir / "no/such/folder/a.mp3", true),
            CopyResult::kTargetUncreatable);
}

TEST_F(CopyFileTest, SourceShrinkingWhileCopiedFails) {
  test::WriteFile(src + "a.mp3", Pattern(3 * kChunk));
  TVxCopyFile copier;
  EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", false,
                            [&](int, std::int64_t copied, std::int64_t) {
                              // After the first chunk, the source is cut to kChunk + 10 bytes,
                              // which is fewer than the size measured at the start. The copy is
                              // expected to notice the shortfall and to leave no temporary behind.
                              if (copied == kChunk)
                                fs::resize_file(src + "a.mp3", kChunk + 10);
                            }),
            CopyResult::kSourceUnreadable);
  EXPECT_TRUE(Names(dst).empty());
}

TEST_F(CopyFileTest, DeviceFailuresLeaveTheTargetAsItWas) {
  const std::string bytes = Pattern(3 * kChunk);
  test::WriteFile(src + "a.mp3", bytes);
  struct Case {
    const char* what;
    int create_error, write_error, write_fails_at, sync_error, range_error;
    CopyResult result;
    int error;
  };
  // Only the last case lets the in-kernel copy through, because the range-copy error could not
  // happen otherwise. error() is expected to hold the injected errno in each case.
  const Case cases[] = {
      {"read-only device", EROFS, 0, 0, 0, 0, CopyResult::kTargetUncreatable, EROFS},
      {"full device on the second chunk", 0, ENOSPC, 2, 0, 0, CopyResult::kWriteFailed, ENOSPC},
      {"device gone at the first chunk", 0, EIO, 1, 0, 0, CopyResult::kWriteFailed, EIO},
      {"flush refused", 0, 0, 0, EIO, 0, CopyResult::kWriteFailed, EIO},
      {"full file system under the in-kernel copy", 0, 0, 0, 0, ENOSPC, CopyResult::kWriteFailed,
       ENOSPC},
  };
  // Each failure is run twice: once with no target, where nothing may be left, and once over an
  // old file, which must keep its old content.
  for (bool existing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (existing ? ", overwriting" : ""));
      fs::remove(dst + "a.mp3");
      if (existing)
        test::WriteFile(dst + "a.mp3", "old song");
      FailingFileSystem failing;
      failing.create_error = c.create_error;
      failing.write_error = c.write_error;
      failing.write_fails_at = c.write_fails_at;
      failing.sync_error = c.sync_error;
      failing.in_kernel = c.range_error != 0;
      failing.range_error = c.range_error;
      TVxCopyFile copier(failing);
      EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", true), c.result);
      EXPECT_EQ(copier.error(), c.error);
      if (existing) {
        EXPECT_EQ(test::ReadFile(dst + "a.mp3"), "old song");
        EXPECT_EQ(Names(dst), std::vector<std::string>{"a.mp3"});
      } else {
        EXPECT_TRUE(Names(dst).empty());
      }
    }
  }
}

// The file size limit makes the kernel itself refuse a write past it, as a full device would.
TEST_F(CopyFileTest, KernelRefusingAWriteLeavesNothing) {
  test::WriteFile(src + "a.mp3", Pattern(3 * kChunk));
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write goes past RLIMIT_FSIZE. Ignoring the signal
  // makes the write fail with EFBIG instead.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  struct rlimit small = old;
  // A limit of one and a half chunks lets the first chunk be written and refuses a write past that
  // offset.
  small.rlim_cur = kChunk + kChunk / 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  TVxCopyFile copier;
  const CopyResult result = copier.CopyFile(src + "a.mp3", dst + "a.mp3", false);
  // The result and errno are taken before the limit and the handler are restored. The expectations
  // come after the restore, so a failure report is not cut short by the small limit.
  const int error = copier.error();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_EQ(result, CopyResult::kWriteFailed);
  EXPECT_EQ(error, EFBIG);
  EXPECT_TRUE(Names(dst).empty());
}

TEST_F(CopyFileTest, TargetThatAppearsDuringTheCopyIsNotReplacedWithoutLeave) {
  test::WriteFile(src + "a.mp3", Pattern(2 * kChunk));
  TVxCopyFile copier;
  EXPECT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", false,
                            [&](int, std::int64_t copied, std::int64_t) {
                              if (copied == kChunk)
                                test::WriteFile(dst + "a.mp3", "made meanwhile");
                            }),
            CopyResult::kTargetExists);
  EXPECT_EQ(test::ReadFile(dst + "a.mp3"), "made meanwhile");
  EXPECT_EQ(Names(dst), std::vector<std::string>{"a.mp3"});
}

TEST_F(CopyFileTest, Gb18030Names) {
  const std::string name = Utf8ToGb18030("周杰伦 - 七里香.mp3");
  // The name is not valid UTF-8, so this test only passes if paths are handled as raw bytes and
  // never converted.
  ASSERT_FALSE(IsValidUtf8(name));
  const std::string folder = dst + Utf8ToGb18030("音乐") + "/";
  fs::create_directory(folder);
  test::WriteFile(src + name, "song");
  TVxCopyFile copier;
  EXPECT_EQ(copier.CopyFile(src + name, folder + name, false), CopyResult::kCopied);
  EXPECT_EQ(test::ReadFile(folder + name), "song");
}

TEST_F(CopyFileTest, NewCopiesGetTheSourcePermissions) {
  test::WriteFile(src + "a.mp3", "x");
  ::chmod((src + "a.mp3").c_str(), 0664);
  TVxCopyFile copier;
  ASSERT_EQ(copier.CopyFile(src + "a.mp3", dst + "a.mp3", false), CopyResult::kCopied);
  struct stat st {};
  ASSERT_EQ(::stat((dst + "a.mp3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // without the group's write
}

// Sizes of 4 GiB and more are counted whole. The source is sparse and the bytes are not really
// moved, so the test needs neither the time nor the disk of a real 4 GiB copy.
TEST_F(CopyFileTest, FilesOfFourGibibytesAndMore) {
  // 4 GiB + 1 is past the 32-bit range, so sizes and counts that were held in 32 bits would go
  // wrong here.
  const std::int64_t size = (std::int64_t{4} << 30) + 1;
  {
    const int fd = ::open((src + "big.mp3").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate makes a sparse file, so the source takes next to no disk space.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  FailingFileSystem pretending;
  // The in-kernel copy stays refused, so the buffered path runs, and pretend turns its reads and
  // writes into no-ops.
  pretending.pretend = true;
  TVxCopyFile copier(pretending);
  int at_half = -1;
  EXPECT_EQ(copier.CopyFile(src + "big.mp3", dst + "big.mp3", false,
                            [&](int percent, std::int64_t copied, std::int64_t) {
                              if (copied == std::int64_t{2} << 30)
                                at_half = percent;
                            }),
            CopyResult::kCopied);
  EXPECT_EQ(copier.size(), size);
  EXPECT_EQ(copier.copied(), size);
  // 8193 reads is 8192 full chunks covering 4 GiB, plus one read for the last byte.
  EXPECT_EQ(copier.reads(), 8193);
  // 2^31 * 100 / (2^32 + 1) is just under 50, so it truncates to 49. Computing the product needs
  // 64-bit arithmetic.
  EXPECT_EQ(at_half, 49);  // 2 GiB of 4 GiB + 1 byte, truncated
  EXPECT_EQ(copier.percent(), 100);
}

}  // namespace
}  // namespace miravon
