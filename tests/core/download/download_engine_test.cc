// The download engine against servers on the loopback interface: a well-behaved one
// (cpp-httplib) and a hand-made one that sends exactly what each case needs.
#include "core/download/download_engine.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/local_http_server.h"
#include "support/manual_main_thread.h"
#include "support/raw_http_server.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
using test::FileBytes;
using test::ManualMainThread;
using test::RawConnection;
using test::RawHttpServer;

// ---------------------------------------------------------------- reply rules

TEST(ContentRangeTest, ParsesOnlyWellFormedRanges) {
  // The numbers are only compared when ok is true.
  struct Case {
    const char* text;
    bool ok;
    std::int64_t first, last, total;  // total -1: "*"
  };
  // A value past 2^31 shows the parser keeps 64-bit offsets. Surrounding spaces and an upper-case
  // unit are accepted.
  const Case cases[] = {
      {"bytes 0-99/100", true, 0, 99, 100},
      {"  bytes 1000-4999/5000 ", true, 1000, 4999, 5000},
      {"BYTES 5-5/6", true, 5, 5, 6},
      {"bytes 0-99/*", true, 0, 99, -1},
      {"bytes 2147483748-3221225471/3221225472", true, 2147483748, 3221225471, 3221225472},
      {"bytes 10-9/100", false, 0, 0, 0},                  // last before first
      {"bytes 0-100/100", false, 0, 0, 0},                 // last beyond the total
      {"bytes */100", false, 0, 0, 0},                     // the unsatisfied form
      {"items 0-9/10", false, 0, 0, 0},                    // another unit
      {"bytes 0-9/10 junk", false, 0, 0, 0},               // trailing text
      {"bytes -1-9/10", false, 0, 0, 0},                   // a sign
      {"bytes 0-9", false, 0, 0, 0},                       // no total
      {"bytes 0-99999999999999999999/1", false, 0, 0, 0},  // out of range
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto range = ParseContentRange(c.text);
    // An ASSERT here ends the whole test. That matters because dereferencing an empty optional
    // below would be undefined.
    ASSERT_EQ(range.has_value(), c.ok);
    if (!c.ok)
      continue;
    EXPECT_EQ(range->first, c.first);
    EXPECT_EQ(range->last, c.last);
    // value_or(-1) maps an unknown total "*" onto the table's -1.
    EXPECT_EQ(range->total.value_or(-1), c.total);
  }
}

// PlanReply weighs status, Content-Range, Content-Length, the resume start and the known size
// 5000. For example, start 1000 with "bytes 1000-4999/5000" and length 4000 (4999 − 1000 + 1)
// appends up to 5000. A 206 from offset 0 when asked for 1000 restarts, but a wrong 206 when the
// start was already 0 fails.
TEST(PlanReplyTest, AppendsOnlyAMatchingPartialReply) {
  struct Case {
    const char* what;
    long status;
    std::optional<std::string> range;
    std::optional<std::int64_t> length;
    std::int64_t start;
    ReplyAction action;
    std::int64_t end;
  };
  const Case cases[] = {
      {"206 continuing the file", 206, "bytes 1000-4999/5000", 4000, 1000, ReplyAction::kAppend,
       5000},
      {"206 with an unknown total", 206, "bytes 1000-4999/*", std::nullopt, 1000,
       ReplyAction::kAppend, 5000},
      {"206 ending early", 206, "bytes 1000-1999/5000", 1000, 1000, ReplyAction::kAppend, 2000},
      {"206 from another offset", 206, "bytes 0-4999/5000", 5000, 1000, ReplyAction::kRestart, 0},
      {"206 of another file size", 206, "bytes 1000-5999/6000", 5000, 1000, ReplyAction::kRestart,
       0},
      {"206 without a range", 206, std::nullopt, 4000, 1000, ReplyAction::kRestart, 0},
      {"206 of the wrong range from zero", 206, "bytes 5-9/5000", 5, 0, ReplyAction::kFail, 0},
      {"206 whose length disagrees", 206, "bytes 1000-4999/5000", 10, 1000, ReplyAction::kFail, 0},
      {"200 for a range: the whole file", 200, std::nullopt, 5000, 1000, ReplyAction::kRewrite,
       5000},
      {"200 without a length", 200, std::nullopt, std::nullopt, 0, ReplyAction::kRewrite, 5000},
      {"200 of another size", 200, std::nullopt, 7000, 0, ReplyAction::kFail, 0},
      {"416 for a range", 416, std::nullopt, std::nullopt, 1000, ReplyAction::kRestart, 0},
      {"404", 404, std::nullopt, 10, 0, ReplyAction::kFail, 0},
      {"500 for a range", 500, std::nullopt, 10, 1000, ReplyAction::kFail, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument, 5000, is the file size the plan checks against; it is the same in every
    // case.
    const ReplyPlan plan = PlanReply(c.status, c.range, c.length, c.start, 5000);
    EXPECT_EQ(plan.action, c.action);
    // end is only meaningful when bytes are to be written; every other action must say why.
    if (c.action == ReplyAction::kAppend || c.action == ReplyAction::kRewrite)
      EXPECT_EQ(plan.end, c.end);
    else
      EXPECT_FALSE(plan.why.empty());
  }
}

// ---------------------------------------------------------------- engine fixture

struct Progress {
  // The three values passed to OnProgress: bytes received this run, file total, and bytes on disk
  // including any resumed part.
  std::int64_t readed, total, on_disk;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name keep the folder apart from other tests and other runs. remove_all
    // clears anything an aborted earlier run left behind.
    folder_ = fs::temp_directory_path() /
              ("miravon-dl-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    target_ = (folder_ / "song.mp3").string();
  }
  void TearDown() override {
    // The engine is destroyed before its folder disappears, and while the fixture whose fields its
    // callbacks write is still alive.
    engine_.reset();
    fs::remove_all(folder_);
  }

  TDownLoad& Engine(DownloadLimits limits = {}) {
    // Each call replaces any earlier engine, so loop cases start fresh. The engine gets the manual
    // main thread, on which its events run.
    engine_ = std::make_unique<TDownLoad>(main_thread_, limits);
    engine_->OnProgress = [this](DownloadEngine& sender, std::int64_t readed, std::int64_t total,
                                 std::int64_t on_disk) {
      // Each event must carry the engine that raised it, not some earlier engine the fixture
      // replaced.
      EXPECT_EQ(&sender, engine_.get());
      progress_.push_back({readed, total, on_disk});
    };
    // to_recv is recorded as the file's full size and size as the body bytes received in this run;
    // a resume from 1000 of 200000 reports 199000.
    engine_->OnDoneFile = [this](DownloadEngine&, const std::string& name, std::int64_t to_recv,
                                 std::int64_t size) {
      done_name_ = name;
      done_total_ = to_recv;
      done_body_ = size;
      ++done_;
    };
    engine_->OnError = [this](DownloadEngine&) { ++errors_; };
    return *engine_;
  }

  // Runs the main thread until the engine has raised its done or error event.
  bool RunToEnd(std::chrono::seconds limit = std::chrono::seconds(30)) {
    // Events only run inside RunUntil, so this both delivers them and waits. The tests treat a
    // false result as the engine never ending within limit.
    return main_thread_.RunUntil([this] { return done_ + errors_ > 0; }, limit);
  }

  std::string ReadFile(const std::string& path) const {
    // A missing file reads as an empty string, because nothing is streamed from a stream that did
    // not open.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteFile(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // PartFileName gives the name the engine writes to before renaming onto the target.
  std::string Part() const { return PartFileName(target_); }
  // Starts a download of url that the server cuts short (it must fail), then starts it again
  // from the partial file and runs it to its end.
  void FailThenResume(const std::string& url) {
    // The first run must end in exactly one error. The counter is then reset so the second
    // RunToEnd waits for a new event.
    Engine().Start(url, target_);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(errors_, 1);
    errors_ = 0;
    // engine_ is reused rather than recreated, so the resume starts from the same engine and from
    // the partial file left behind.
    engine_->Start(url, target_);
    ASSERT_TRUE(RunToEnd());
  }
  // Serves body (which outlives the server) as "/song.mp3" and starts the server; false when it
  // did not start.
  static bool ServeSong(test::LocalHttpServer& server, const std::string& body) {
    // body is captured by reference, which is why it must outlive the server.
    server.server().Get("/song.mp3", [&body](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, "audio/mpeg");
    });
    return server.Start();
  }

  // Members are destroyed in reverse order, so engine_ goes before the main thread it holds.
  ManualMainThread main_thread_;
  std::unique_ptr<TDownLoad> engine_;
  fs::path folder_;
  std::string target_;
  std::vector<Progress> progress_;
  int done_ = 0, errors_ = 0;
  std::string done_name_;
  // -1 means no done event has been recorded.
  std::int64_t done_total_ = -1, done_body_ = -1;
};

// A file of size bytes served the way HTTP asks: HEAD gives the size, a range gives a 206.
void ServeWell(const std::string& request, RawConnection& connection, std::int64_t size) {
  const std::string length = "Content-Length: " + std::to_string(size) + "\r\n";
  if (test::IsHead(request)) {
    connection.Send("HTTP/1.1 200 OK\r\n" + length + "Connection: close\r\n\r\n");
    return;
  }
  // A request without a Range, or with any negative start, is served from byte 0.
  const std::int64_t start = std::max<std::int64_t>(test::RequestedStart(request), 0);
  // The reply is always a 206, even from 0. With size 3000 and start 1000 it reads "bytes
  // 1000-2999/3000" and Content-Length 2000.
  connection.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(start) +
                  "-" + std::to_string(size - 1) + "/" + std::to_string(size) +
                  "\r\nContent-Length: " + std::to_string(size - start) +
                  "\r\nConnection: close\r\n\r\n");
  // FileBytes yields the same bytes for the same offsets on every call, so a resumed file can be
  // compared with one fetched whole.
  connection.Send(FileBytes(start, size));
}

// A server of a file of size bytes, served well.
RawHttpServer::Handler ServingWell(std::int64_t size) {
  return [size](const std::string& request, RawConnection& connection) {
    ServeWell(request, connection, size);
  };
}

// The head of a 200 reply with the file's size, as a HEAD is answered.
std::string SizeHead(std::int64_t size) {
  // Unlike ServeWell, this head has no Connection: close.
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
}

// The head of a 206 reply from first to the end of a file of size bytes.
std::string PartialHead(std::int64_t first, std::int64_t size) {
  // PartialHead(0, 2000) gives "bytes 0-1999/2000" and Content-Length 2000.
  return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
         std::to_string(size - 1) + "/" + std::to_string(size) +
         "\r\nContent-Length: " + std::to_string(size - first) + "\r\n\r\n";
}

// A server of a file of size bytes whose HEAD is answered with SizeHead(size) and every other
// request by get.
RawHttpServer::Handler HeadThen(std::int64_t size, RawHttpServer::Handler get) {
  return [size, get = std::move(get)](const std::string& request, RawConnection& connection) {
    if (test::IsHead(request))
      connection.Send(SizeHead(size));
    else
      get(request, connection);
  };
}

// ---------------------------------------------------------------- the wire

TEST_F(EngineTest, SendsTheHeadAndRangedGetLinesExactly) {
  RawHttpServer server(ServingWell(3000));
  // The first 1000 of 3000 bytes are already present, so the GET must ask for bytes=1000-.
  WriteFile(Part(), FileBytes(0, 1000));
  Engine().Start(server.Url("/music/a%20b.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(done_, 1);

  const std::vector<std::string> requests = server.Requests();
  // Exactly two requests are expected: the HEAD for the size, then one ranged GET.
  ASSERT_EQ(requests.size(), 2u);
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  const std::string agent =
      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)\r\n";
  // libcurl writes the Host line itself, right after the request line; every other line is
  // the engine's, in its order, and nothing else is sent.
  EXPECT_EQ(requests[0], "HEAD /music/a%20b.mp3 HTTP/1.1\r\n" + host +
                             "Pragma: no-cache\r\nCache-Control: no-cache\r\n" + agent + "\r\n");
  // The range line is expected last, written in upper case, after the engine's other headers.
  EXPECT_EQ(requests[1],
            "GET /music/a%20b.mp3 HTTP/1.1\r\n" + host +
                "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n" + agent +
                "RANGE: bytes=1000-\r\n\r\n");
}

TEST_F(EngineTest, AUrlWithoutPortUsesSrvPortAndOneWithoutPathAsksForTheRoot) {
  RawHttpServer server(ServingWell(10));
  TDownLoad& engine = Engine();
  // SrvPort supplies the port when the URL names none.
  engine.SrvPort = server.port();
  // Spaces around the URL and an upper-case scheme are accepted, and the missing path becomes "/".
  engine.Start("  HTTP://127.0.0.1  ", target_);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(done_, 1);
  ASSERT_FALSE(server.Requests().empty());
  // 17 characters is the full request line "HEAD / HTTP/1.1" with its CRLF.
  EXPECT_EQ(server.Requests()[0].substr(0, 17), "HEAD / HTTP/1.1\r\n");
  EXPECT_EQ(ReadFile(target_), FileBytes(0, 10));
}

// ---------------------------------------------------------------- complete transfers

TEST_F(EngineTest, DownloadsANewFileUnderItsPartNameThenRenamesIt) {
  const std::string body = FileBytes(0, 3'000'000);
  test::LocalHttpServer server;
  ASSERT_TRUE(ServeSong(server, body));
  // A zero interval lets every chunk report, which gives the monotonic check many samples.
  Engine({.progress_interval = std::chrono::milliseconds(0)})
      .Start(server.Url("/song.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(errors_, 0);
  ASSERT_EQ(done_, 1);
  EXPECT_EQ(done_name_, target_);
  EXPECT_EQ(done_total_, 3'000'000);
  EXPECT_EQ(done_body_, 3'000'000);
  EXPECT_EQ(ReadFile(target_), body);
  EXPECT_FALSE(fs::exists(Part()));
  ASSERT_FALSE(progress_.empty());
  // Each event must report more bytes on disk than the one before.
  for (std::size_t i = 1; i < progress_.size(); ++i)
    EXPECT_GT(progress_[i].on_disk, progress_[i - 1].on_disk);
  EXPECT_EQ(progress_.back().on_disk, 3'000'000);
  EXPECT_EQ(progress_.back().readed, 3'000'000);
  EXPECT_EQ(progress_.back().total, 3'000'000);
  EXPECT_EQ(engine_->DownState(), TDownState::dsDone);
}

TEST_F(EngineTest, ResumesAPartialFileFromItsSize) {
  const std::string body = FileBytes(0, 200'000);
  test::LocalHttpServer server;
  ASSERT_TRUE(ServeSong(server, body));
  WriteFile(Part(), body.substr(0, 1000));
  Engine().Start(server.Url("/song.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(done_, 1);
  // Of the 200000 bytes, the first 1000 were already on disk, so only 199000 are fetched.
  EXPECT_EQ(done_body_, 199'000);
  EXPECT_EQ(ReadFile(target_), body);
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back().readed, 199'000);
  // readed counts only this run's bytes, while on_disk includes the resumed part.
  EXPECT_EQ(progress_.back().on_disk, 200'000);
}

TEST_F(EngineTest, ATargetAlreadyCompleteFinishesWithoutFetchingTheBody) {
  RawHttpServer server(ServingWell(500));
  // The target already holds all 500 bytes the HEAD reports, so only the HEAD should be sent.
  WriteFile(target_, FileBytes(0, 500));
  Engine().Start(server.Url("/a.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(done_, 1);
  EXPECT_EQ(done_total_, 500);
  EXPECT_EQ(done_body_, 0);
  EXPECT_EQ(server.Requests().size(), 1u);  // the HEAD only
  EXPECT_TRUE(progress_.empty());
}

TEST_F(EngineTest, APartFileLongerThanTheFileStartsAgainFromZero) {
  RawHttpServer server(ServingWell(400));
  // 900 bytes cannot be a prefix of a 400-byte file, so the GET must start from 0.
  WriteFile(Part(), std::string(900, 'x'));
  Engine().Start(server.Url("/a.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(done_, 1);
  EXPECT_EQ(test::RequestedStart(server.Requests().back()), 0);
  EXPECT_EQ(ReadFile(target_), FileBytes(0, 400));
}

TEST_F(EngineTest, SizesBeyondTwoGibibytesResumeAndReportRight) {
  // A sparse partial file just past 2 GiB; the server sends the last 300 bytes.
  const std::int64_t size = (std::int64_t{1} << 31) + 400;
  const std::int64_t have = size - 300;
  RawHttpServer server(ServingWell(size));
  {
    std::ofstream part(Part(), std::ios::binary);
    // Seeking before writing leaves a sparse file of size have, without writing 2 GiB.
    part.seekp(have - 100);
    const std::string tail = FileBytes(have - 100, have);
    part.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  }
  ASSERT_EQ(static_cast<std::int64_t>(fs::file_size(Part())), have);
  Engine().Start(server.Url("/big.bin"), target_);
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(done_, 1);
  // The range start lies past 2^31 and must reach the server unchanged.
  EXPECT_EQ(test::RequestedStart(server.Requests().back()), have);
  EXPECT_EQ(done_total_, size);
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(target_)), size);
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back().on_disk, size);
  EXPECT_EQ(progress_.back().total, size);
  // The 100 bytes written before the resume point and the 300 received must join without a gap.
  std::ifstream in(target_, std::ios::binary);
  in.seekg(have - 100);
  std::string tail(400, '\0');
  in.read(tail.data(), 400);
  EXPECT_EQ(tail, FileBytes(have - 100, size));
}

// ---------------------------------------------------------------- misbehaving servers

TEST_F(EngineTest, AWholeFileInsteadOfARangeReplacesThePartialFile) {
  RawHttpServer server(HeadThen(2000, [](const std::string&, RawConnection& connection) {
    connection.Send(SizeHead(2000) + FileBytes(0, 2000));
  }));
  // A partial file that a naive append would keep in front of the whole file.
  WriteFile(Part(), FileBytes(0, 700));
  Engine().Start(server.Url("/a.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(done_, 1);
  // 2000 bytes, not 700 + 2000: the whole-file reply replaced the partial file rather than being
  // appended to it.
  EXPECT_EQ(ReadFile(target_), FileBytes(0, 2000));
}

TEST_F(EngineTest, AWrongContentRangeRestartsFromZero) {
  struct Case {
    const char* what;
    std::string wrong_reply;
  };
  // 1300 is what a correct reply from 700 would hold (2000 − 700), so only the range line is
  // wrong.
  const auto partial = [](const std::string& range) {
    return "HTTP/1.1 206 Partial Content\r\nContent-Range: " + range + "\r\n\r\n" +
           FileBytes(0, 1300);
  };
  const Case cases[] = {
      {"another offset", partial("bytes 0-1999/2000")},
      {"another total", partial("bytes 700-2999/3000")},
      {"garbage", partial("bytes nonsense")},
      {"the range refused", "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    progress_.clear();
    done_ = errors_ = 0;
    // Only the ranged GET gets the wrong reply; the GET from 0 that follows is served well. c is
    // captured by reference, since the server lives only within this iteration.
    RawHttpServer server(HeadThen(2000, [&](const std::string& request, RawConnection& connection) {
      if (test::RequestedStart(request) > 0)
        connection.Send(c.wrong_reply);
      else
        ServeWell(request, connection, 2000);
    }));
    fs::remove(target_);
    WriteFile(Part(), FileBytes(0, 700));
    Engine().Start(server.Url("/a.mp3"), target_);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(done_, 1);
    const auto requests = server.Requests();
    // Three requests are expected: the HEAD, the GET from 700, then the GET from 0.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(test::RequestedStart(requests[1]), 700);
    EXPECT_EQ(test::RequestedStart(requests[2]), 0);
    EXPECT_EQ(ReadFile(target_), FileBytes(0, 2000));
  }
}

TEST_F(EngineTest, FailuresRaiseOnErrorAndKeepWhatWasWritten) {
  struct Case {
    const char* what;
    RawHttpServer::Handler serve;
    std::int64_t kept;  // bytes of the file in the partial file afterwards
  };
  // A server that gives the file's size to HEAD and reply to every GET.
  const auto get_reply = [](std::string reply) {
    return HeadThen(2000,
                    [reply = std::move(reply)](const std::string&, RawConnection& connection) {
                      connection.Send(reply);
                    });
  };
  // A server that gives reply to every request.
  const auto every_reply = [](std::string reply) -> RawHttpServer::Handler {
    return [reply = std::move(reply)](const std::string&, RawConnection& connection) {
      connection.Send(reply);
    };
  };
  // The first two cases cut a right reply short, so the received prefix is kept. The rest send a
  // wrong reply (a different length, bytes past the size, no size, an error status or endless
  // redirects), and none of their bytes may be kept.
  const Case cases[] = {
      {"the connection closes half way", get_reply(PartialHead(0, 2000) + FileBytes(0, 1200)),
       1200},
      {"a reply without a length closes early",
       get_reply("HTTP/1.1 200 OK\r\n\r\n" + FileBytes(0, 800)), 800},
      {"the GET's length disagrees with the HEAD's", get_reply(SizeHead(5000) + FileBytes(0, 5000)),
       0},
      {"the reply runs on past the size", get_reply("HTTP/1.1 200 OK\r\n\r\n" + FileBytes(0, 5000)),
       0},
      {"HEAD gives no size", every_reply("HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n"), 0},
      {"404 to the HEAD",
       every_reply("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"), 0},
      {"500 to the GET", get_reply("HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops"), 0},
      {"a redirect loop",
       every_reply("HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    done_ = errors_ = 0;
    // The part file is removed so kept measures this case only.
    fs::remove(Part());
    RawHttpServer server(c.serve);
    Engine().Start(server.Url("/a.mp3"), target_);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(errors_, 1);
    EXPECT_EQ(done_, 0);
    EXPECT_FALSE(fs::exists(target_));
    EXPECT_FALSE(engine_->ErrorText().empty());
    EXPECT_EQ(engine_->DownState(), TDownState::dsError);
    // For cases expecting nothing kept, a part file may still exist, but it can only hold a prefix
    // of the 2000-byte file.
    if (c.kept > 0) {
      EXPECT_EQ(ReadFile(Part()), FileBytes(0, c.kept));
    } else if (fs::exists(Part())) {
      // Whatever was kept is the start of the file, never bytes of the wrong reply.
      const std::string kept = ReadFile(Part());
      EXPECT_LE(kept.size(), 2000u);
      EXPECT_EQ(kept, FileBytes(0, static_cast<std::int64_t>(kept.size())));
    }
  }
}

TEST_F(EngineTest, AnInterruptedTransferResumesToAnIdenticalFile) {
  int gets = 0;
  RawHttpServer server([&](const std::string& request, RawConnection& connection) {
    // The short circuit keeps HEADs from counting, so only the first GET is cut at 30000 of 100000
    // bytes.
    if (!test::IsHead(request) && gets++ == 0) {
      connection.Send(PartialHead(0, 100'000) + FileBytes(0, 30'000));
      return;  // closed early
    }
    ServeWell(request, connection, 100'000);
  });
  // FailThenResume asserts inside a helper, where a fatal failure only returns from the helper;
  // this stops the test too.
  ASSERT_NO_FATAL_FAILURE(FailThenResume(server.Url("/a.mp3")));
  ASSERT_EQ(done_, 1);
  EXPECT_EQ(test::RequestedStart(server.Requests().back()), 30'000);
  EXPECT_EQ(ReadFile(target_), FileBytes(0, 100'000));
}

TEST_F(EngineTest, AStalledServerFailsAfterTheStallTime) {
  RawHttpServer server(HeadThen(2000, [](const std::string&, RawConnection& connection) {
    connection.Send(PartialHead(0, 2000) + FileBytes(0, 100));
    connection.StallUntilClosed();
  }));
  // The stall time is 1 s, far below RunToEnd's 30 s, so the error must come from the stall check.
  Engine({.stall_timeout = std::chrono::seconds(1)}).Start(server.Url("/a.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(ReadFile(Part()), FileBytes(0, 100));
}

// Targets whose folder cannot take the file fail with OnError and leave nothing behind.
TEST_F(EngineTest, TargetsThatCannotBeWrittenAreFailures) {
  struct Case {
    const char* what;
    // Prepares the folder and returns the target path.
    std::function<std::string()> target;
  };
  // Write permission does not bind root, so the unwritable case then uses a path under /proc.
  const bool root = ::geteuid() == 0;
  const Case cases[] = {
      {"a folder that does not exist", [&] { return (folder_ / "missing" / "a.mp3").string(); }},
      {"a file where the folder should be",
       [&] {
         WriteFile((folder_ / "plain").string(), "x");
         return (folder_ / "plain" / "a.mp3").string();
       }},
      // Write permission does not hold back root: a folder nobody may create files in then.
      {"a folder that is not writable",
       [&] {
         if (root)
           return std::string("/proc/miravon-a.mp3");
         fs::create_directories(folder_ / "locked");
         // The owner may list and enter the folder but not create files in it.
         fs::permissions(folder_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
         return (folder_ / "locked" / "a.mp3").string();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    done_ = errors_ = 0;
    RawHttpServer server(ServingWell(5000));
    // target() runs its preparation here, after the earlier cases.
    const std::string target = c.target();
    Engine().Start(server.Url("/a.mp3"), target);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(errors_, 1);
    EXPECT_EQ(done_, 0);
    EXPECT_EQ(engine_->DownState(), TDownState::dsError);
    EXPECT_FALSE(engine_->ErrorText().empty());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(PartFileName(target)));
  }
  std::error_code ignored;
  // Write permission is restored so TearDown can remove the locked folder. The error_code form
  // ignores a failure.
  fs::permissions(folder_ / "locked", fs::perms::owner_all, ignored);
}

TEST_F(EngineTest, AFullDiskIsAFailureThatKeepsTheBytesWritten) {
  // A file size limit stands for a full disk: writes past it fail (EFBIG) as they would with
  // ENOSPC.
  RawHttpServer server(ServingWell(300'000));
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // SIGXFSZ would otherwise end the process at the limit; ignored, writes past the limit fail with
  // EFBIG instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old_limit;
  // Only the soft limit is lowered, to 100000 of the 300000 bytes served.
  limit.rlim_cur = 100'000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  Engine().Start(server.Url("/a.mp3"), target_);
  const bool ended = RunToEnd();
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(ended);
  EXPECT_EQ(errors_, 1);
  EXPECT_FALSE(fs::exists(target_));
  const std::string kept = ReadFile(Part());
  EXPECT_LE(kept.size(), 100'000u);
  EXPECT_EQ(kept, FileBytes(0, static_cast<std::int64_t>(kept.size())));
}

TEST_F(EngineTest, ADownloadFolderRemovedWhileRunningIsAFailure) {
  std::atomic<bool> release{false};
  // The server sends 1000 bytes and holds the rest until release is set, so the folder can be
  // removed in between.
  RawHttpServer server(HeadThen(2000, [&](const std::string&, RawConnection& connection) {
    connection.Send(PartialHead(0, 2000) + FileBytes(0, 1000));
    for (int i = 0; i < 2000 && !release.load(); ++i)  // at most 10 s, should the test fail
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    connection.Send(FileBytes(1000, 2000));
  }));
  const fs::path inner = folder_ / "inner";
  fs::create_directories(inner);
  const std::string target = (inner / "a.mp3").string();
  Engine({.progress_interval = std::chrono::milliseconds(0)}).Start(server.Url("/a.mp3"), target);
  // The first progress event shows the transfer is writing before its folder is taken away.
  ASSERT_TRUE(main_thread_.RunUntil([this] { return !progress_.empty(); }));
  fs::remove_all(inner);
  release.store(true);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(errors_, 1);
  EXPECT_EQ(done_, 0);
  EXPECT_FALSE(fs::exists(target));
}

// ---------------------------------------------------------------- stopping

TEST_F(EngineTest, StopReturnsAtOnceAndNoEventOfTheStoppedWorkerFollows) {
  RawHttpServer server(HeadThen(2000, [](const std::string&, RawConnection& connection) {
    connection.Send(PartialHead(0, 2000) + FileBytes(0, 500));
    connection.StallUntilClosed();
  }));
  // With a zero interval, the first 500 bytes raise a progress event at once.
  TDownLoad& engine = Engine({.progress_interval = std::chrono::milliseconds(0)});
  engine.Start(server.Url("/a.mp3"), target_);
  ASSERT_TRUE(main_thread_.RunUntil([this] { return !progress_.empty(); }));
  // Stop comes while the worker waits on a connection the server never closes.
  engine.Stop();
  EXPECT_TRUE(engine.IsStop);
  const std::size_t seen = progress_.size();
  // The stopped worker leaves its transfer; nothing of it reaches the owner.
  main_thread_.RunUntil([] { return false; }, std::chrono::milliseconds(400));
  EXPECT_EQ(progress_.size(), seen);
  EXPECT_EQ(done_ + errors_, 0);
  EXPECT_EQ(ReadFile(Part()), FileBytes(0, 500));
}

TEST_F(EngineTest, EventsAlreadyPostedAreDroppedWhenStopComesFirst) {
  RawHttpServer server(ServingWell(1000));
  TDownLoad& engine = Engine();
  engine.Start(server.Url("/a.mp3"), target_);
  // The worker finishes and posts its events; the owner stops the engine before they run.
  for (int i = 0; i < 3000 && !fs::exists(target_); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(target_));
  // The main thread is manual, so the worker's events stay queued until run; Stop is called once
  // at least two wait.
  while (main_thread_.pending() < 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  engine.Stop();
  // Queued events must now be dropped, not delivered.
  main_thread_.RunPending();
  EXPECT_EQ(done_, 0);
  EXPECT_TRUE(progress_.empty());
  // A new start on the same engine is served normally.
  engine.Start(server.Url("/a.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(done_, 1);
}

TEST_F(EngineTest, NoEventReachesAnEngineThatIsGone) {
  RawHttpServer server(ServingWell(1000));
  Engine().Start(server.Url("/a.mp3"), target_);
  for (int i = 0; i < 3000 && main_thread_.pending() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The fixture's callbacks are still alive, so done_ would rise if a queued event reached the
  // destroyed engine.
  engine_.reset();
  main_thread_.RunPending();
  EXPECT_EQ(done_, 0);
}

TEST_F(EngineTest, ProgressComesAtMostEveryIntervalAndOnceAtTheEnd) {
  // The body arrives in 40 slices over about a second.
  RawHttpServer server(HeadThen(40'000, [](const std::string&, RawConnection& connection) {
    connection.Send(PartialHead(0, 40'000));
    for (std::int64_t at = 0; at < 40'000; at += 1000) {
      connection.Send(FileBytes(at, at + 1000));
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }));
  const auto began = std::chrono::steady_clock::now();
  Engine().Start(server.Url("/a.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - began);
  ASSERT_EQ(done_, 1);
  // One event per 100 ms at most, plus the last; far fewer than the 40 slices.
  EXPECT_LE(progress_.size(), static_cast<std::size_t>(elapsed.count() / 100 + 2));
  EXPECT_GE(progress_.size(), 2u);
  EXPECT_EQ(progress_.back().on_disk, 40'000);
}

TEST_F(EngineTest, DownStateFollowsTheWorker) {
  RawHttpServer server(ServingWell(100));
  TDownLoad& engine = Engine();
  // An engine that never ran reports dsDone.
  EXPECT_EQ(engine.DownState(), TDownState::dsDone);  // idle, never failed
  engine.Start(server.Url("/a.mp3"), target_);
  // IsBusy is already set when Start returns, before the main thread has run anything.
  EXPECT_TRUE(engine.IsBusy);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(engine.DownState(), TDownState::dsDone);
  engine.Stop();
  EXPECT_EQ(engine.DownState(), TDownState::dsDone);
}

TEST_F(EngineTest, OnlyHttpAndHttpsAreFetchedAlsoAfterARedirect) {
  const std::string source = (folder_ / "source.bin").string();
  WriteFile(source, FileBytes(0, 5000));
  // /ftp redirects to an ftp address; any other path redirects to the local source file.
  RawHttpServer redirecting([&](const std::string& request, RawConnection& connection) {
    const std::string to =
        request.find("/ftp") != std::string::npos ? "ftp://127.0.0.1/x" : "file://" + source;
    connection.Send("HTTP/1.1 302 Found\r\nLocation: " + to +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  // Two redirects and four direct addresses, including an upper-case FILE scheme, must each end in
  // one error.
  const std::string addresses[] = {
      redirecting.Url("/file"), redirecting.Url("/ftp"), "file://" + source,
      "FILE://" + source,       "ftp://127.0.0.1/x",     "gopher://127.0.0.1/x",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    done_ = errors_ = 0;
    Engine().Start(address, target_);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(done_, 0);
    EXPECT_EQ(errors_, 1);
    EXPECT_FALSE(fs::exists(target_));
    // Nothing of the local file reached the download folder.
    if (fs::exists(Part())) {
      EXPECT_EQ(fs::file_size(Part()), 0u);
    }
  }
  // A refused address says why.
  EXPECT_NE(engine_->ErrorText().find("only http and https"), std::string::npos)
      << engine_->ErrorText();
}

// ---------------------------------------------------------------- resuming the same file

// A file that the server replaces at will: its bytes and its validators change together.
struct ChangingFile {
  // The mutex guards every field, because server threads serve while the test thread swaps the
  // file.
  std::mutex mutex;
  std::string bytes;
  std::string etag;           // empty: none sent
  std::string last_modified;  // empty: none sent
  bool honour_if_range = true;
  int gets = 0;
  // -1 means no GET is cut short.
  std::int64_t cut_after = -1;  // the first GET ends after this many bytes

  void Serve(const std::string& request, RawConnection& connection) {
    std::unique_lock lock(mutex);
    std::string validators;
    if (!etag.empty())
      validators += "ETag: " + etag + "\r\n";
    if (!last_modified.empty())
      validators += "Last-Modified: " + last_modified + "\r\n";
    const auto size = static_cast<std::int64_t>(bytes.size());
    if (test::IsHead(request)) {
      connection.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n" +
                      validators + "Connection: close\r\n\r\n");
      return;
    }
    // gets advances only for GETs, since HEADs return above.
    const int get = gets++;
    std::int64_t start = std::max<std::int64_t>(test::RequestedStart(request), 0);
    const std::size_t at = request.find("If-Range: ");
    if (at != std::string::npos && honour_if_range) {
      // 10 is the length of "If-Range: "; the value runs to the end of that header line.
      const std::string sent = request.substr(at + 10, request.find("\r\n", at) - at - 10);
      // A validator matching neither the ETag nor Last-Modified means the file changed, so the
      // whole file is served as a 200.
      if (sent != etag && sent != last_modified)
        start = 0;  // changed: the whole file
    }
    std::string body = bytes.substr(static_cast<std::size_t>(start));
    const std::string head = start == 0
                                 ? "HTTP/1.1 200 OK\r\n"
                                 : "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                       std::to_string(start) + "-" + std::to_string(size - 1) +
                                       "/" + std::to_string(size) + "\r\n";
    // Content-Length is the full body length even when the body is cut below, so a cut reply ends
    // short.
    const std::string reply = head + "Content-Length: " + std::to_string(body.size()) + "\r\n" +
                              validators + "Connection: close\r\n\r\n";
    if (get == 0 && cut_after >= 0)
      body.resize(static_cast<std::size_t>(cut_after));
    // The lock is released before sending, so the test thread can change the file during a slow
    // send.
    lock.unlock();
    connection.Send(reply + body);
  }
};

// The first run is cut at 20000 of 50000 bytes, leaving a part file and its validator file. The
// server then changes bytes and validator; the second run must deliver only the new bytes.
TEST_F(EngineTest, AFileChangedOnTheServerIsFetchedWholeNeverMixed) {
  struct Case {
    const char* name;
    bool etag;             // the file has an ETag (else only Last-Modified)
    bool honour_if_range;  // the server answers If-Range (else the HEAD's validator must tell)
    bool same_size;        // the new file is as long as the old one
  };
  const Case cases[] = {
      {"etag, If-Range honoured", true, true, true},
      {"etag, If-Range ignored", true, false, true},
      {"last-modified, If-Range honoured", false, true, true},
      {"last-modified, If-Range ignored", false, false, true},
      {"etag, another size", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target_);
    fs::remove(Part());
    fs::remove(ValidatorFileName(target_));
    ChangingFile file;
    file.bytes = std::string(50'000, 'o');
    (c.etag ? file.etag : file.last_modified) = c.etag ? "\"v1\"" : "Mon, 14 Dec 2026 01:00:00 GMT";
    file.honour_if_range = c.honour_if_range;
    file.cut_after = 20'000;
    RawHttpServer server([&](const std::string& request, RawConnection& connection) {
      file.Serve(request, connection);
    });
    done_ = errors_ = 0;
    Engine().Start(server.Url("/a.mp3"), target_);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(errors_, 1) << "the first reply was cut short";
    ASSERT_EQ(ReadFile(Part()), std::string(20'000, 'o'));
    ASSERT_TRUE(fs::exists(ValidatorFileName(target_)));

    {
      // The server threads read these fields under the same mutex.
      std::lock_guard lock(file.mutex);
      // The old bytes are 'o' and the new ones 'n', so any mix of the two shows in the comparison.
      file.bytes = std::string(c.same_size ? 50'000 : 60'000, 'n');
      (c.etag ? file.etag : file.last_modified) =
          c.etag ? "\"v2\"" : "Mon, 14 Dec 2026 02:00:00 GMT";
    }
    done_ = errors_ = 0;
    engine_->Start(server.Url("/a.mp3"), target_);
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(done_, 1);
    EXPECT_EQ(ReadFile(target_), file.bytes) << "only bytes of the new file";
    EXPECT_FALSE(fs::exists(Part()));
    // Success removes both the part file and its validator file.
    EXPECT_FALSE(fs::exists(ValidatorFileName(target_)));
  }
}

TEST_F(EngineTest, AnUnchangedFileResumesWithItsValidatorAsIfRange) {
  ChangingFile file;
  file.bytes = FileBytes(0, 40'000);
  file.etag = "\"same\"";
  // The first GET ends at 15000 of 40000 bytes; the ETag stays the same, so the resume may
  // continue.
  file.cut_after = 15'000;
  RawHttpServer server([&](const std::string& request, RawConnection& connection) {
    file.Serve(request, connection);
  });
  ASSERT_NO_FATAL_FAILURE(FailThenResume(server.Url("/a.mp3")));
  ASSERT_EQ(done_, 1);
  // 40000 − 15000 = 25000.
  EXPECT_EQ(done_body_, 25'000) << "only the rest was fetched";
  EXPECT_EQ(ReadFile(target_), file.bytes);
  const std::string last = server.Requests().back();
  EXPECT_EQ(test::RequestedStart(last), 15'000);
  EXPECT_NE(last.find("If-Range: \"same\"\r\n"), std::string::npos) << last;
}

TEST_F(EngineTest, APartFileWithoutAValidatorIsNotContinuedWhenTheServerHasOne) {
  ChangingFile file;
  file.bytes = std::string(30'000, 'n');
  file.etag = "\"new\"";
  RawHttpServer server([&](const std::string& request, RawConnection& connection) {
    file.Serve(request, connection);
  });
  WriteFile(Part(), std::string(10'000, 'o'));  // bytes of unknown origin
  Engine().Start(server.Url("/a.mp3"), target_);
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(done_, 1);
  EXPECT_EQ(ReadFile(target_), file.bytes);
  // Having no saved validator while the server sends an ETag means the GET starts from 0.
  EXPECT_EQ(test::RequestedStart(server.Requests().back()), 0);
}

TEST(FileValidatorTest, RecordsRoundTripAndBrokenOnesAreRefused) {
  // ValidatorOf takes an ETag, a Last-Modified and a size. A strong ETag gives kETag,
  // Last-Modified alone gives kLastModified, a weak tag gives kNone, and a size of 2^40 checks
  // 64-bit sizes.
  const FileValidator validators[] = {
      ValidatorOf(std::string("\"abc\""), std::string("Mon, 14 Dec 2026"), 12),
      ValidatorOf(std::nullopt, std::string("Mon, 14 Dec 2026"), 0),
      ValidatorOf(std::string("W/\"weak\""), std::nullopt, 5),
      ValidatorOf(std::nullopt, std::nullopt, 1LL << 40),
  };
  EXPECT_EQ(validators[0].kind, FileValidator::Kind::kETag);
  EXPECT_EQ(validators[1].kind, FileValidator::Kind::kLastModified);
  EXPECT_EQ(validators[2].kind, FileValidator::Kind::kNone) << "a weak tag cannot join parts";
  // Serialize followed by Parse must give back an equal validator for each kind.
  for (const FileValidator& v : validators)
    EXPECT_EQ(FileValidator::Parse(v.Serialize()), v);
  // The records refused are: empty; lacking a size; an ETag record with an empty value; an unknown
  // kind; a negative size; no final newline; and an extra line.
  for (const char* broken : {"", "etag\n\"x\"\n", "etag\n\n12\n", "crc\nx\n1\n", "none\n\n-1\n",
                             "none\n\n12", "etag\nx\n1\nmore\n"}) {
    SCOPED_TRACE(broken);
    EXPECT_FALSE(FileValidator::Parse(broken));
  }
  // Resuming needs the same file: validator and size.
  const FileValidator now = validators[0];
  FileValidator other = now;
  other.size = 13;
  EXPECT_TRUE(MayResume(now, now));
  EXPECT_FALSE(MayResume(other, now));
  EXPECT_FALSE(MayResume(validators[1], now));
  EXPECT_FALSE(MayResume(std::nullopt, now));
  EXPECT_TRUE(MayResume(std::nullopt, validators[3]));
}

}  // namespace
}  // namespace miravon
