// Downloads through the real program against the stand-in service.
//
// A song bought through its download link is half fetched (the service's reply is slowed by a
// proxy in front of it) when the program is killed with SIGKILL: the partial file and the task's
// row survive. Started again, the program lists the task as paused (it waits for the user); a
// double click on its row in the download view fetches a fresh address and resumes from the
// partial file's size, and the finished file is the service's file byte for byte, filed under
// "下载歌曲", the song charged once. The program runs on its own X server for that run so the
// double click is a real one (Xvfb and xdotool).
//
// An album bought through its download link arrives whole: every song in the album's folder
// with the album's picture and each song's lyric, the album charged once in the service's ledger
// and no song of it charged on its own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <regex>

#include "core/base/files.h"
#include "core/base/password_cipher.h"
#include "core/download/download_task.h"
#include "core/library/database.h"
#include "mpris_e2e_support.h"
#include "stand_in_service.h"
#include "support/private_x_server.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Runs xdotool on display, for 30 seconds at most; what it printed.
std::string XDoTool(const PrivateXServer& x, const std::string& arguments) {
  return Run("DISPLAY=" + x.display() + " timeout 30 /usr/bin/xdotool " + arguments);
}

// Bytes that look like nothing in particular, the same for the same seed.
std::string Padding(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x);
  }
  return bytes;
}

// The rows of a query on a database that a running program writes, read without writing to it
// (so the reader never holds a lock the writer waits for).
std::vector<std::vector<std::string>> Rows(const std::string& file, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
          const auto* text = sqlite3_column_text(statement, i);
          row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

// The service's database (its ledger, its songs).
std::vector<std::vector<std::string>> ServiceRows(const std::string& data, const std::string& sql) {
  return Rows(data + "service.db", sql);
}

std::int64_t SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? -1 : static_cast<std::int64_t>(size);
}

class DownloadE2eTest : public ProgramTest {
 protected:
  // system.ini: the service (through host), a remembered login of the demo account, the
  // download folder, and no add-task dialog.
  void WriteSettings(const std::string& host) {
    WriteFile(home / "system.ini",
              "[Service]\r\nServiceHost=" + host + "\r\nSiteHost=" + host +
                  "\r\nEchoHost=127.0.0.1\r\n[Login]\r\nRememberMe=1\r\nUserName=demo\r\n"
                  "PassWord=" +
                  EncryptPassword("miravon") + "\r\n[DownLoad]\r\nDefaultDownloadDir=" + downloads +
                  "\r\nIsAddTaskShowHint=0\r\n");
  }
  // Launches the program and waits until the remembered login has run.
  void LaunchLoggedIn(const DemoService& service, LaunchOptions options) {
    options.stderr_path = said;
    options.environment.emplace_back("MIRAVON_PROMPT_ANSWER=accept");
    const long logins = service.Count(R"(GET /servlet/UserPlayList 200)");
    ASSERT_NO_FATAL_FAILURE(Launch({}, options));
    ASSERT_TRUE(
        WaitFor([&] { return service.Count(R"(GET /servlet/UserPlayList 200)") > logins; }, 60s))
        << Said() << service.Log();
  }
  std::string Said() const { return ReadFileBytes(said).value_or(""); }
  void Kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }

  const std::string downloads = home / "songs in/";
  const std::string said = home / "said.txt";
};

TEST_F(DownloadE2eTest, ADownloadKilledHalfWayResumesToTheSameBytesAfterARestart) {
  if (::access("/usr/bin/xdotool", X_OK) != 0)
    GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
  PrivateXServer x;
  if (x.display().empty())
    GTEST_SKIP() << "Xvfb could not be started";
  DemoService service(home / "service-");
  ASSERT_GT(service.port(), 0) << service.Log();
  // The first demo song, made a few MiB long (its tags stay at its start), so that at 640 KiB/s
  // a transfer runs for several seconds.
  const std::string song_file = service.data() + "songs/demo-1.mp3";
  const std::string source = ReadFile(song_file) + Padding(4 << 20, 1);
  WriteFile(song_file, source);
  SlowProxy proxy(service.port(), 32 * 1024);
  WriteSettings(proxy.host());
  LaunchOptions on_x;
  // The first listed environment wins: the program runs on the test's X server.
  on_x.environment = {"DISPLAY=" + x.display(), "QT_QPA_PLATFORM=xcb",
                      "QTWEBENGINE_DISABLE_SANDBOX=1", "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"};
  ASSERT_NO_FATAL_FAILURE(LaunchLoggedIn(service, on_x));

  OpenUri("peloplayer///download/song/1/");
  const std::string target = downloads + "星河漫步.mp3";
  const std::string part = target + ".part";
  ASSERT_TRUE(WaitFor([&] { return SizeOf(part) >= 512 * 1024; }, 60s)) << Said() << service.Log();
  Kill();

  // What survives the kill: the bytes fetched so far under the temporary name, and the task's
  // row with the song's id.
  const std::int64_t kept = SizeOf(part);
  ASSERT_GT(kept, 0);
  ASSERT_LT(kept, static_cast<std::int64_t>(source.size()));
  EXPECT_EQ(ReadFile(part), source.substr(0, static_cast<std::size_t>(kept)));
  EXPECT_FALSE(FileExists(target));
  const std::string music_db = home / "Music.db";
  const auto rows = Rows(music_db, "SELECT FileSave, FileID, State FROM download");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], target);
  EXPECT_EQ(rows[0][1], "1");
  EXPECT_NE(rows[0][2], std::to_string(kTaskFinished));
  EXPECT_EQ(proxy.DownloadRanges().size(), 1u);

  // Started again: the task is read back and waits for the user; nothing is fetched.
  ASSERT_NO_FATAL_FAILURE(LaunchLoggedIn(service, on_x));
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(SizeOf(part), kept);
  EXPECT_EQ(proxy.DownloadRanges().size(), 1u);

  // The user opens the download view and double-clicks the task's row (the places of the
  // default skin's download button and first row in the main window). The main window is made
  // anew when the view's web page first shows, so it is looked up again before the double click.
  const auto main_window = [&] {
    std::smatch id;
    const std::string found =
        XDoTool(x, "search --sync --onlyvisible --pid " + std::to_string(pid) + " --name Miravon");
    return std::regex_search(found, id, std::regex(R"(\d+)")) ? id.str() : std::string();
  };
  ASSERT_FALSE(main_window().empty());
  XDoTool(x, "mousemove --window " + main_window() + " 53 365 click 1");
  // The view's promotion page loads when a web engine is there; give it time to settle.
  WaitFor([&] { return service.Count(R"(GET /promotion/pelo100\.jsp)") > 0; }, 20s);
  std::this_thread::sleep_for(2s);
  XDoTool(x, "mousemove --window " + main_window() + " 360 220 click --repeat 2 --delay 80 1");

  // The download goes on from where it stopped and ends with the service's bytes.
  ASSERT_TRUE(WaitFor([&] { return FileExists(target); }, 60s))
      << Said() << service.Log() << SizeOf(part);
  EXPECT_EQ(ReadFile(target), source);
  EXPECT_FALSE(FileExists(part));
  const auto ranges = proxy.DownloadRanges();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[1], "bytes=" + std::to_string(kept) + "-");
  // The resumed task asked for a fresh address (the price request, free now that the song is
  // paid for); the song was charged once.
  EXPECT_EQ(service.Count(R"(GET /servlet/PlayerDownload1\?sid=1 200)"), 2) << service.Log();
  EXPECT_EQ(service.Count(R"(GET /servlet/PlayerDownload2\?sid=1 200)"), 1) << service.Log();
  EXPECT_EQ(ServiceRows(service.data(), "SELECT delta FROM ledger WHERE reason = 'song 1'").size(),
            1u);

  // Finished in the table and filed under "下载歌曲" once.
  EXPECT_TRUE(WaitFor(
      [&] {
        return Rows(music_db, "SELECT State FROM download") ==
               std::vector<std::vector<std::string>>{{std::to_string(kTaskFinished)}};
      },
      10s));
  EXPECT_TRUE(WaitFor(
      [&] {
        return Rows(music_db, "SELECT FilePath, MusicName FROM MusicListDetail WHERE ParentId = " +
                                  std::to_string(kDownloadedListId)) ==
               std::vector<std::vector<std::string>>{{target, "星河漫步"}};
      },
      10s))
      << Rows(music_db, "SELECT FilePath FROM MusicListDetail").size();
  EXPECT_EQ(Quit(), 0);
}

TEST_F(DownloadE2eTest, ABoughtAlbumArrivesWholeInItsFolderChargedOnce) {
  DemoService service(home / "service-");
  ASSERT_GT(service.port(), 0) << service.Log();
  const std::string host = "127.0.0.1:" + std::to_string(service.port());
  WriteSettings(host);
  ASSERT_NO_FATAL_FAILURE(LaunchLoggedIn(service, {}));

  // The first demo album, "星河漫步" by 林晓月, priced 30 points.
  OpenUri("peloplayer///download/album/1");
  ASSERT_TRUE(WaitFor(
      [&] { return Said().find("下载该专辑需要扣除星点：30，是否要下载？") != std::string::npos; },
      30s))
      << Said() << service.Log();

  const auto songs =
      ServiceRows(service.data(), "SELECT id, title, file FROM songs WHERE album_id = 1");
  ASSERT_GE(songs.size(), 2u);
  const std::string folder = downloads + "林晓月-星河漫步/";
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const auto& song : songs) {
          if (!FileExists(folder + song[1] + ".mp3"))
            return false;
        }
        return FileExists(folder + "星河漫步.bmp");
      },
      90s))
      << Said() << service.Log();
  for (const auto& song : songs) {
    SCOPED_TRACE(song[1]);
    EXPECT_EQ(ReadFile(folder + song[1] + ".mp3"), ReadFile(service.data() + "songs/" + song[2]));
    EXPECT_FALSE(FileExists(folder + song[1] + ".mp3.part"));
    // Each song's lyric was fetched by its id before the song was queued.
    EXPECT_TRUE(FileExists(home / ("LRC/" + song[1] + ".lrc")));
  }
  // The picture is the album's, as the service serves it.
  httplib::Client client("127.0.0.1", service.port());
  const auto picture = client.Get("/pictures/album-1.bmp");
  ASSERT_TRUE(picture);
  EXPECT_EQ(ReadFile(folder + "星河漫步.bmp"), picture->body);

  // The ledger: the album once, at its price, and none of its songs on their own.
  const auto charges =
      ServiceRows(service.data(),
                  "SELECT l.delta, l.reason FROM ledger l JOIN users u ON u.id = l.user_id "
                  "WHERE u.email = 'demo' AND (l.reason LIKE 'album %' OR l.reason LIKE 'song %')");
  ASSERT_EQ(charges.size(), 1u);
  EXPECT_EQ(charges[0][0], "-30");
  EXPECT_EQ(charges[0][1], "album 1");
  EXPECT_EQ(service.Count(R"(GET /servlet/AlbumDownload\?op=two&album_id=1 200)"), 1);

  // Every song is filed under "下载歌曲".
  EXPECT_TRUE(WaitFor(
      [&] {
        return Rows(home / "Music.db", "SELECT FilePath FROM MusicListDetail WHERE ParentId = " +
                                           std::to_string(kDownloadedListId))
                   .size() == songs.size();
      },
      20s));
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace miravon
