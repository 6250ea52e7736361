// The program itself: the demo seed, the log lines, the admin command line, the configuration
// file and a clean stop on SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "core/base/files.h"
#include "core/metadata/mp3_info.h"
#include "demo_seed.h"
#include "support/test_support.h"

// environ is the POSIX process environment; handing it to posix_spawn gives each child the same
// variables as the test process.
extern char** environ;

namespace miravon::service {
namespace {

// Runs args[0] as a child with args as its argv and sends both its stdout and stderr to the file
// output; returns the child's pid, or -1 when posix_spawn reports an error.
pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of argv by this null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both descriptors open the same file with O_APPEND, so log lines and error text land in one
  // file in the order written, after whatever an earlier run left there.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  pid_t pid = -1;
  // posix_spawn, unlike posix_spawnp, does not search PATH, so args[0] must be a usable path to
  // the binary.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for the child and folds its end into one number: the exit code when it exited, or 128 plus
// the signal number when a signal ended it, so SIGTERM (15) would give 143; -1 when waitpid fails.
int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The service binary, the admin subcommand and --data are put ahead of the caller's arguments, so
// {"check-ledger"} runs "BIN admin --data DIR check-ledger".
int RunAdmin(const std::string& data, std::vector<std::string> args, const std::string& output) {
  args.insert(args.begin(), {MIRAVON_SERVICE_BIN, "admin", "--data", data});
  return WaitExit(Spawn(args, output));
}

// Starts the service with --demo, then checks the seeded accounts, chart, device key, skin and
// song files. After a SIGTERM stop it starts it again to see that the seed keeps the data and
// remakes a missing song.
TEST(ServiceProcess, DemoSeedServesTheDemoAccountAndStopsOnSigterm) {
  test::TempDir dir;
  const std::string log = dir / "service.log";
  const pid_t pid =
      Spawn({MIRAVON_SERVICE_BIN, "--port", "0", "--data", dir / "data", "--demo"}, log);
  ASSERT_GT(pid, 0);
  int port = 0;
  // With port 0 the system picks the port, so the log line is the only way to learn it; the loop
  // rereads the whole log every 100 ms for at most 240 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
  while (port == 0 && std::chrono::steady_clock::now() < deadline) {
    std::smatch match;
    // Before the child has written anything the file may not exist; value_or("") then makes the
    // search fail and the loop keeps waiting.
    const std::string text = ReadFileBytes(log).value_or("");
    if (std::regex_search(text, match, listening))
      port = std::stoi(match[1]);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GT(port, 0) << ReadFileBytes(log).value_or("");

  httplib::Client client("127.0.0.1", port);
  auto login = client.Get("/servlet/UserLoginPlayer?email=demo&password=miravon");
  ASSERT_TRUE(login);
  // Body 0 is the success code of the login reply.
  EXPECT_NE(login->body.find("<body>0</body>"), std::string::npos);
  std::string cookie;
  // Each Set-Cookie value is cut at its first ';' to keep only name=value, and the pairs are
  // joined with "; " into one Cookie header, as a browser would send them back.
  for (std::size_t i = 0; i < login->get_header_value_count("Set-Cookie"); ++i) {
    const std::string set = login->get_header_value("Set-Cookie", i);
    cookie += (cookie.empty() ? "" : "; ") + set.substr(0, set.find(';'));
  }
  auto info = client.Get("/servlet/UserInfoPlayer", {{"Cookie", cookie}});
  ASSERT_TRUE(info);
  // The info reply is CRLF-separated lines, here the nickname, the sign-in name and the 500 seeded
  // points.
  EXPECT_NE(info->body.find("星空旅人\r\ndemo\r\n500"), std::string::npos) << info->body;
  auto banned = client.Get("/servlet/UserLoginPlayer?email=banned&password=banned");
  ASSERT_TRUE(banned);
  EXPECT_NE(banned->body.find("<body>2</body>"), std::string::npos);
  auto chart = client.Get("/index.jsp");
  ASSERT_TRUE(chart);
  EXPECT_NE(chart->body.find("星河漫步"), std::string::npos);
  EXPECT_NE(chart->body.find("Neon Avenue"), std::string::npos);
  auto key = client.Get("/key.html?key=5140625&MID=MIRAVON-M100-0001");
  ASSERT_TRUE(key);
  EXPECT_NE(key->body.find("/skins/m100.zip"), std::string::npos);
  auto skin = client.Get("/skins/m100.zip");
  ASSERT_TRUE(skin);
  // Zip archives start with the bytes "PK", so this shows the archive itself came back and not an
  // error text.
  EXPECT_EQ(skin->body.substr(0, 2), "PK");

  // The seeded songs are real MP3 files with tags the project's reader understands.
  // The song files are made after the service answers: it says when they are all there.
  for (int i = 0;
       i < 2400 && ReadFileBytes(log).value_or("").find("demo songs ready") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    // It listened before the song files were made, not after.
    const std::string text = ReadFileBytes(log).value_or("");
    ASSERT_NE(text.find("demo songs ready"), std::string::npos) << text;
    // Comparing the two offsets in one log proves the order of the two events, not just that both
    // happened.
    EXPECT_LT(text.find("listening on"), text.find("demo songs ready")) << text;
  }
  // Streamed from the signed address of its play list.
  auto list = client.Get("/servlet/UserSongPlayer?usid=1");
  ASSERT_TRUE(list);
  const std::size_t from = list->body.find("/media/song/1.mp3");
  ASSERT_NE(from, std::string::npos) << list->body;
  // The address runs from the song path up to the closing songUrl tag; in the XML its '&' is
  // written as &amp;, and only the first one is turned back, which covers an address with one
  // query separator.
  std::string address = list->body.substr(from, list->body.find("</songUrl>", from) - from);
  address.replace(address.find("&amp;"), 5, "&");
  auto song = client.Get(address);
  ASSERT_TRUE(song);
  EXPECT_EQ(song->status, 200) << address;
  WriteFileAtomically(dir / "one.mp3", song->body);
  // The streamed bytes are written to disk because TMp3Info reads from a file path.
  TMp3Info mp3(dir / "one.mp3");
  ASSERT_TRUE(mp3.ReadInfo()) << mp3.error();
  EXPECT_EQ(mp3.texts().title, "星河漫步");
  EXPECT_GT(mp3.duration_ms(), 20000);

  // A clean stop on SIGTERM must end with exit code 0; WaitExit would give 143 if the signal
  // killed the process instead.
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid), 0);
  const std::string text = ReadFileBytes(log).value_or("");
  // The password value is masked as *** in the request log line.
  EXPECT_NE(text.find("GET /servlet/UserLoginPlayer?email=demo&password=*** 200"),
            std::string::npos);
  EXPECT_EQ(text.find("miravon\n"), std::string::npos);  // the password never reaches the log
  EXPECT_NE(text.find("GET /servlet/UserInfoPlayer 200"), std::string::npos);
  EXPECT_NE(text.find("stopped"), std::string::npos);

  // A second start with --demo keeps the data as it is, and makes again a song file that is
  // missing (a first start may end before it made them all).
  EXPECT_EQ(RunAdmin(dir / "data", {"check-ledger"}, dir / "admin.log"), 0);
  // demo-3 is deleted and demo-4's bytes are kept, so after the restart one shows that a missing
  // file is made again and the other that an existing file is left byte for byte.
  const std::string third = dir / "data/songs/demo-3.mp3";
  const std::string kept = ReadFileBytes(dir / "data/songs/demo-4.mp3").value_or("");
  ASSERT_EQ(std::remove(third.c_str()), 0);
  const std::string log2 = dir / "service2.log";
  const pid_t again =
      Spawn({MIRAVON_SERVICE_BIN, "--port", "0", "--data", dir / "data", "--demo"}, log2);
  ASSERT_GT(again, 0);
  // Waits up to 2400 × 100 ms = 240 s for the second run's own log to report its songs ready.
  for (int i = 0;
       i < 2400 && ReadFileBytes(log2).value_or("").find("demo songs ready") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(FileExists(third));
  EXPECT_EQ(ReadFileBytes(dir / "data/songs/demo-4.mp3").value_or(""), kept);
  ASSERT_EQ(kill(again, SIGTERM), 0);
  EXPECT_EQ(WaitExit(again), 0);
  // The ledger must still check out after two seeded runs.
  EXPECT_EQ(RunAdmin(dir / "data", {"check-ledger"}, dir / "admin.log"), 0);
}

// Exit codes of the admin command: 0 for done, 1 for a refused request and 2 for an unknown
// command.
TEST(ServiceProcess, AdminCommandLine) {
  test::TempDir dir;
  const std::string data = dir / "data";
  const std::string out = dir / "admin.log";
  // The password holds a space, '&', '#' and '+', which must reach the store unchanged through
  // argv; the login at the end checks it.
  EXPECT_EQ(RunAdmin(data, {"add-user", "王五", "p w&#+", "小王", "20"}, out), 0);
  EXPECT_EQ(RunAdmin(data, {"add-user", "王五", "x"}, out), 1);  // taken
  EXPECT_EQ(RunAdmin(data, {"grant-points", "王五", "15"}, out), 0);
  EXPECT_EQ(RunAdmin(data, {"grant-points", "王五", "-100"}, out), 1);  // never below zero
  EXPECT_EQ(RunAdmin(data, {"grant-points", "nobody", "1"}, out), 1);
  EXPECT_EQ(RunAdmin(data, {"frobnicate"}, out), 2);

  WriteFileAtomically(dir / "tune.mp3",
                      MakeTaggedMp3("Admin Song", "Admin", "Admin Album", 3, 1, dir.path()));
  WriteFileAtomically(dir / "Tune.LRC", "[00:01.00]line\r\n");
  // tune.mp3 and Tune.LRC share a base name only when case is ignored, and the lyric stored for
  // the song shows the lyric file was still found and read.
  EXPECT_EQ(RunAdmin(data, {"add-song", dir / "tune.mp3", "--price", "7"}, out), 0);
  EXPECT_EQ(RunAdmin(data, {"add-song", dir / "missing.mp3"}, out), 1);
  EXPECT_EQ(RunAdmin(data, {"check-ledger"}, out), 0);

  const std::string text = ReadFileBytes(out).value_or("");
  // 20 points at creation plus 15 granted gives 35; the -100 grant was refused and left nothing
  // behind.
  EXPECT_NE(text.find("王五: 35 points"), std::string::npos) << text;
  EXPECT_NE(text.find("Admin Song / Admin"), std::string::npos) << text;
  EXPECT_NE(text.find("7 points, lyric"), std::string::npos) << text;

  // The store is opened directly on the database file the admin runs wrote, after all of them have
  // ended.
  ServiceStore store(data + "/service.db");
  EXPECT_TRUE(store.Login("王五", "p w&#+").code == LoginCode::kOk);
  const auto songs = store.Songs();
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs[0].album, "Admin Album");
  EXPECT_EQ(songs[0].lyric, "[00:01.00]line\r\n");
}

TEST(ServiceProcess, TheConfigurationFileGivesWhatTheCommandLineDoesNot) {
  test::TempDir dir;
  const std::string config = dir / "service.conf";
  const std::string output = dir / "output.txt";
  // The file format shown here: '#' starts a comment line, and each setting is key = value.
  WriteFileAtomically(config, "# test\nport = 0\ndata = " + (dir / "from-config") + "\n");
  // Each run first deletes the output file, so every check reads only that run's output.
  const auto run = [&](std::vector<std::string> args) {
    std::remove(output.c_str());
    args.insert(args.begin(), MIRAVON_SERVICE_BIN);
    return WaitExit(Spawn(args, output));
  };

  // The data folder comes from the file, unless the command line names one.
  EXPECT_EQ(run({"admin", "--config", config, "check-ledger"}), 0)
      << ReadFileBytes(output).value_or("");
  EXPECT_TRUE(PathExists(dir / "from-config/service.db"));
  // --data on the command line wins over the data key of the file, whichever of the two comes
  // first.
  EXPECT_EQ(run({"admin", "--data", dir / "from-line", "--config", config, "check-ledger"}), 0);
  EXPECT_TRUE(PathExists(dir / "from-line/service.db"));

  // A bad file stops the program with the line that is wrong, before anything is made.
  WriteFileAtomically(config, "port = 0\ncolour = red\n");
  // Exit code 2 and no data folder made: the bad configuration is rejected before the service
  // creates anything.
  EXPECT_EQ(run({"--config", config, "--data", dir / "never"}), 2);
  EXPECT_NE(ReadFileBytes(output).value_or("").find("line 2: unknown key colour"),
            std::string::npos);
  EXPECT_FALSE(PathExists(dir / "never"));
  // A configuration file that does not exist also ends with code 2.
  EXPECT_EQ(run({"admin", "--config", dir / "missing.conf", "list"}), 2);

  EXPECT_EQ(run({"--version"}), 0);
  // rfind(prefix, 0) == 0 is a starts-with test: the version text must open the output.
  EXPECT_EQ(ReadFileBytes(output).value_or("").rfind("miravon-service ", 0), 0u);
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_NE(ReadFileBytes(output).value_or("").find("--config FILE"), std::string::npos);
}

}  // namespace
}  // namespace miravon::service
