// miravon-download as built: the exit status tells whether the file is complete, and a run
// killed half way (SIGKILL, no chance to tidy up) is resumed by the next run to an identical
// file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "support/raw_http_server.h"
#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
using test::FileBytes;
using test::RawConnection;
using test::RawHttpServer;

// At 64 KiB every 20 ms, about 61 slices take over a second to send. That leaves time to kill the
// first run part way through.
constexpr std::int64_t kSize = 4'000'000;

// Serves the file with ranges; the body comes slowly, in 64 KiB slices.
void ServeSlowly(const std::string& request, RawConnection& connection) {
  // HEAD gets only the total length, without a body.
  if (test::IsHead(request)) {
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n");
    return;
  }
  // A start below zero becomes 0, so a request without a usable range gets the whole file as a 206
  // from byte 0.
  const std::int64_t start = std::max<std::int64_t>(test::RequestedStart(request), 0);
  if (!connection.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                       std::to_string(start) + "-" + std::to_string(kSize - 1) + "/" +
                       std::to_string(kSize) +
                       "\r\nContent-Length: " + std::to_string(kSize - start) + "\r\n\r\n"))
    return;
  // A failed Send means the client is gone, so the loop stops instead of writing to a dead
  // connection.
  for (std::int64_t at = start; at < kSize; at += 65536) {
    if (!connection.Send(FileBytes(at, std::min(kSize, at + 65536))))
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The tool's exit status and what it wrote on standard error.
std::pair<int, std::string> RunToolReporting(const std::string& url, const std::string& file) {
  // The 2>&1 sends standard error into the pipe, so the returned text holds the tool's messages.
  const std::string command =
      std::string(MIRAVON_DOWNLOAD_BIN) + " '" + url + "' '" + file + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe))
    output += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  // The status is -1 when popen failed or the tool did not exit normally, for example when it was
  // killed by a signal.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

int RunTool(const std::string& url, const std::string& file) {
  const std::string command =
      std::string(MIRAVON_DOWNLOAD_BIN) + " '" + url + "' '" + file + "' 2>/dev/null";
  // Standard error is discarded here because these callers only check the exit status.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DownloadToolTest, AKilledRunIsResumedToAnIdenticalFile) {
  test::TempDir dir;
  const std::string file = dir / "song.mp3";
  const std::string part = file + ".part";
  RawHttpServer server(ServeSlowly);
  const std::string url = server.Url("/song.mp3");

  // The tool is forked and exec'd directly, not through a shell. The pid is then the tool itself,
  // so SIGKILL reaches it rather than a shell.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(MIRAVON_DOWNLOAD_BIN, MIRAVON_DOWNLOAD_BIN, url.c_str(), file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Kill it once part of the file is there.
  const auto part_size = [&] {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(part, error);
    return error ? 0 : size;
  };
  // The loop polls every 5 ms, up to 3000 times (about 15 s), until the .part file passes 500,000
  // bytes. part_size reads 0 while the file does not exist yet.
  for (int i = 0; i < 3000 && part_size() < 500'000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // This checks that the signal, not a finished download, ended the run. Otherwise the resume
  // check below would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto kept = static_cast<std::int64_t>(fs::file_size(part));
  ASSERT_GT(kept, 0);
  ASSERT_LT(kept, kSize);
  EXPECT_FALSE(fs::exists(file));  // a half file never has the final name

  EXPECT_EQ(RunTool(url, file), 0);
  // The second run's last request must start at exactly the byte count left in .part. This shows
  // it resumed instead of starting again from 0.
  EXPECT_EQ(test::RequestedStart(server.Requests().back()), kept);
  EXPECT_EQ(test::ReadFile(file), FileBytes(0, kSize));
  EXPECT_FALSE(fs::exists(part));
}

TEST(DownloadToolTest, TheExitStatusIsZeroOnlyForACompleteFile) {
  test::TempDir dir;
  // Every request gets a 404, so the tool must fail and leave no final file.
  RawHttpServer missing([](const std::string&, RawConnection& connection) {
    connection.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  });
  EXPECT_NE(RunTool(missing.Url("/a.mp3"), dir / "a.mp3"), 0);
  EXPECT_FALSE(fs::exists(dir / "a.mp3"));

  RawHttpServer cut([](const std::string& request, RawConnection& connection) {
    if (test::IsHead(request)) {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
      return;
    }
    // The reply promises 1000 bytes but carries only 600. The exit status must be nonzero, and
    // those 600 bytes stay in the .part file.
    connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + FileBytes(0, 600));
  });
  EXPECT_NE(RunTool(cut.Url("/b.mp3"), dir / "b.mp3"), 0);
  EXPECT_FALSE(fs::exists(dir / "b.mp3"));
  EXPECT_EQ(test::ReadFile(dir / "b.mp3.part"), FileBytes(0, 600));
}

TEST(DownloadToolTest, OtherSchemesAreRefusedWithAClearMessage) {
  test::TempDir dir;
  const std::string secret = dir / "secret.txt";
  test::WriteFile(secret, "not for copying");
  const std::string urls[] = {"file://" + secret, "FILE://" + secret, "ftp://127.0.0.1/x"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    const auto [status, output] = RunToolReporting(url, dir / "copy.txt");
    EXPECT_EQ(status, 2);
    EXPECT_NE(output.find("only http and https"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir / "copy.txt"));
    EXPECT_FALSE(fs::exists(dir / "copy.txt.part"));
  }
}

TEST(DownloadToolTest, AFileChangedOnTheServerBetweenRunsIsFetchedAgainWhole) {
  test::TempDir dir;
  const std::string file = dir / "song.mp3";
  // The flag is atomic because the server handler reads it on its own thread while the test
  // changes it.
  std::atomic<int> version{1};
  // Version 1 is cut off after 300,000 bytes; version 2 is another file of the same size.
  RawHttpServer server([&](const std::string& request, RawConnection& connection) {
    const int v = version.load();
    const std::string tag = "ETag: \"v" + std::to_string(v) + "\"\r\n";
    // Each version is a single repeated byte, so any old byte left in the final file shows up in
    // the comparison.
    const std::string bytes = v == 1 ? std::string(kSize, '1') : std::string(kSize, '2');
    if (test::IsHead(request)) {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n" + tag +
                      "\r\n");
      return;
    }
    const std::int64_t start = std::max<std::int64_t>(test::RequestedStart(request), 0);
    // A resumed request gets a 206 with Content-Range; a request from 0 gets a plain 200.
    const std::string head = start == 0
                                 ? "HTTP/1.1 200 OK\r\n"
                                 : "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                       std::to_string(start) + "-" + std::to_string(kSize - 1) +
                                       "/" + std::to_string(kSize) + "\r\n";
    std::string body = bytes.substr(static_cast<std::size_t>(start));
    const std::string reply =
        head + "Content-Length: " + std::to_string(body.size()) + "\r\n" + tag + "\r\n";
    // Version 1 still announces the full Content-Length but sends only the first 300,000 bytes.
    if (v == 1)
      body.resize(300'000);
    connection.Send(reply + body);
  });
  const std::string url = server.Url("/song.mp3");
  EXPECT_NE(RunTool(url, file), 0);
  ASSERT_EQ(fs::file_size(file + ".part"), 300'000u);
  // From here every reply carries ETag "v2". The next run must notice the change and fetch all
  // 4,000,000 bytes again instead of appending to the old part.
  version = 2;
  EXPECT_EQ(RunTool(url, file), 0);
  EXPECT_EQ(test::ReadFile(file), std::string(kSize, '2')) << "no byte of the old file";
}

}  // namespace
}  // namespace miravon
