// A new user's first start with a WMA song on the command line: a fresh data folder, the
// default audio sink (no sound sink chosen for the tests) and no sound server running, so the
// sink warns and falls back. The song must play, as seen from outside through MPRIS on a
// private session bus, and no message may be shown.
#include <string>

#include "mpris_e2e_support.h"

namespace miravon::test {
namespace {

// Runs a command line and returns what it printed (standard output and error) and its status.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe))
      out += buffer.data();
    *status = ::pclose(pipe);
  }
  return out;
}

using WmaE2E = ProgramTest;

TEST_F(WmaE2E, AWmaSongOnTheCommandLinePlaysAtTheFirstStart) {
  const std::string song = home / "song.wma";
  int status = -1;
  const std::string made = RunCommand(
      "ffmpeg -nostdin -loglevel error -f lavfi -i anullsrc=r=44100:cl=mono "
      "-t 5 -c:a wmav2 '" +
          song + "'",
      &status);
  ASSERT_EQ(status, 0) << made;
  // No silent sink: the sink is the one a user gets. The runtime folder is a fresh one, so no
  // sound server of the desktop's is found there either.
  const std::string said_path = home / "stderr.txt";
  ASSERT_NO_FATAL_FAILURE(
      Launch({song}, {.default_audio_sink = true, .stderr_path = said_path, .environment = {}}));
  ASSERT_TRUE(WaitFor([] { return Status() == "Playing"; }, 30s))
      << "status " << Status() << "; the program said: " << ReadFile(said_path);
  const long long first = PositionUs();
  EXPECT_TRUE(WaitFor([&] { return PositionUs() > first + 300'000; }, 5s)) << "position advances";
  const std::string said = ReadFile(said_path);
  EXPECT_EQ(said.find("不支持"), std::string::npos) << said;
  EXPECT_EQ(Status(), "Playing");
}

}  // namespace
}  // namespace miravon::test
