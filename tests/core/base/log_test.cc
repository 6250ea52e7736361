/*
 * Tests the daily log. DailyLog writes each message as a framed record into a file named after the
 * local date of its time stamp, using a clock that can be injected. The global WriteLog uses the
 * data folder from the process-wide app paths, and these tests change those paths as they go.
 * WriteLog throws LogError when the log cannot be written, while WriteLogQuietly swallows the
 * failure.
 */
#include "core/base/log.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Builds a time point from local calendar fields, so the expected file names and stamps hold in
// any time zone.
std::chrono::system_clock::time_point LocalTimePoint(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d;
  // tm_isdst = -1 lets mktime work out whether daylight saving applies on that date.
  tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s, tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST(DailyLog, RecordFormAndDailyFiles) {
  test::TempDir dir;
  auto now = LocalTimePoint(2026, 3, 9, 23, 59, 58);
  // The lambda captures now by reference, so changing now below moves the log's clock.
  DailyLog log(dir.path(), [&] { return now; });
  log.Write("first");
  log.Write("second 中文");
  now = LocalTimePoint(2026, 3, 10, 0, 0, 1);
  // Two seconds later the date has changed, so this record goes to the next day's file even though
  // the same DailyLog object writes it.
  log.Write("after midnight");

  // The header is 23 "=" plus the 19-character stamp plus 25 "=", which is 67 wide and matches the
  // closing bar. Every line ends in CRLF.
  const std::string bar23(23, '='), bar25(25, '='), bar67(67, '=');
  EXPECT_EQ(test::ReadFile(dir / "20260309.log"),
            bar23 + "2026-03-09 23:59:58" + bar25 + "\r\nfirst\r\n" + bar67 + "\r\n" + bar23 +
                "2026-03-09 23:59:58" + bar25 + "\r\nsecond 中文\r\n" + bar67 + "\r\n");
  EXPECT_EQ(test::ReadFile(dir / "20260310.log"),
            bar23 + "2026-03-10 00:00:01" + bar25 + "\r\nafter midnight\r\n" + bar67 + "\r\n");
}

TEST(DailyLog, ConcurrentWritersNeverInterleave) {
  test::TempDir dir;
  DailyLog log(dir.path());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Four threads each write 200 long messages. Each message ends in 300 copies of a letter
    // unique to its thread ('a' to 'd').
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i)
        log.Write("thread " + std::to_string(t) + " " + std::string(300, 'a' + t));
    });
  }
  for (auto& th : threads)
    th.join();
  const std::string text = test::ReadFile(log.FileFor(std::chrono::system_clock::now()));
  // Every record is three whole lines: the message line holds one thread's letters only.
  std::size_t records = 0;
  // Each "\r\nthread " marks the start of one message line. The +2 skips the line break so the
  // line itself is cut out.
  for (std::size_t pos = 0; (pos = text.find("\r\nthread ", pos)) != std::string::npos; ++pos) {
    const std::size_t end = text.find("\r\n", pos + 2);
    const std::string line = text.substr(pos + 2, end - pos - 2);
    const char letter = line.back();
    EXPECT_EQ(line.substr(line.size() - 300), std::string(300, letter));
    // The message line must be followed directly by the closing bar, which proves no other record
    // broke into it.
    EXPECT_EQ(text.compare(end, 4, "\r\n=="), 0);
    ++records;
  }
  // 4 threads × 200 messages = 800 records.
  EXPECT_EQ(records, 800u);
}

TEST(DailyLog, UnwritableFolderFails) {
  DailyLog log("/nonexistent-folder-for-miravon/");
  EXPECT_THROW(log.Write("x"), LogError);
  // This changes the process-wide paths that WriteLog uses, and the later tests set them again.
  SetAppPaths(AppPaths::ForDataFolder("/nonexistent-folder-for-miravon/"));
  EXPECT_THROW(WriteLog("x"), LogError);
  EXPECT_NO_THROW(WriteLogQuietly("x"));
}

TEST(DailyLog, AFolderNotSetOrRelativeIsRefusedInsteadOfTheWorkingFolder) {
  // Relative names would put the log in whatever folder the process runs in.
  for (const std::string folder : {"", "logs/", "./"}) {
    DailyLog log(folder);
    EXPECT_THROW(log.Write("x"), LogError) << "folder \"" << folder << "\"";
  }
  // Default-constructed paths have no data folder, which WriteLog refuses like a relative one.
  SetAppPaths(AppPaths{});
  EXPECT_THROW(WriteLog("x"), LogError);
  EXPECT_NO_THROW(WriteLogQuietly("x"));
}

TEST(DailyLog, WriteLogUsesTheDataFolder) {
  test::TempDir dir;
  SetAppPaths(AppPaths::ForDataFolder(dir.path()));
  WriteLog("hello");
  // A second DailyLog on the same folder is used only to get the file name for today.
  DailyLog probe(dir.path());
  EXPECT_NE(test::ReadFile(probe.FileFor(std::chrono::system_clock::now())).find("\r\nhello\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace miravon
