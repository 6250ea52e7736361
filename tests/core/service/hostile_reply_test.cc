// The HTTP client against a hand-made server on the loopback interface that answers with
// hostile replies: every fetch ends with an error, within its limits, and leaves no file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ports/task_runner.h"
#include "core/service/fetch_worker.h"
#include "core/service/http_client.h"
#include "support/raw_http_server.h"
#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
using test::RawConnection;
using test::RawHttpServer;

// Sends blocks until the client goes away.
void SendForever(RawConnection& connection, const std::string& head, std::size_t block,
                 std::chrono::milliseconds pause) {
  // When even the head cannot be sent, the client has already gone, so the blocks are skipped.
  if (!connection.Send(head))
    return;
  const std::string bytes(block, 'z');
  // The loop stops only when Send reports failure, which the cases use to tell that the client
  // closed the connection; a pause of zero sends the blocks back to back.
  while (connection.Send(bytes)) {
    if (pause.count() > 0)
      std::this_thread::sleep_for(pause);
  }
}

// These limits end the stalled and dripping cases within about 1.5 s through the total time-out,
// and they cap bodies at 64 KiB (65536 bytes), far below what the endless cases would send.
HttpLimits TestLimits() {
  HttpLimits limits;
  limits.connect_timeout_ms = 2'000;
  limits.total_timeout_ms = 1'500;
  limits.max_redirects = 3;
  limits.max_body_bytes = 64 * 1024;
  return limits;
}

// Each case gets the raw request text and the connection it answers on; the request is ignored by
// all of them.
struct HostileCase {
  const char* name;
  std::function<void(const std::string& request, RawConnection& connection)> answer;
  // The most requests the client may have made (redirects counted); 0 for no bound checked.
  std::size_t max_requests = 0;
};

std::vector<HostileCase> HostileCases() {
  using std::chrono::milliseconds;
  return {
      {"endless body",
       [](const std::string&, RawConnection& c) {
         SendForever(c, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 16 * 1024, milliseconds(0));
       }},
      {"endless chunked body",
       [](const std::string&, RawConnection& c) {
         if (!c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"))
           return;
         // The chunk-size line is hexadecimal, so "4000" announces 16384 bytes, which matches the
         // 0x4000 letters that follow. Every chunk is therefore well formed, and the stream never
         // sends the final zero-size chunk.
         const std::string chunk = "4000\r\n" + std::string(0x4000, 'c') + "\r\n";
         while (c.Send(chunk)) {
         }
       }},
      {"huge Content-Length",
       [](const std::string&, RawConnection& c) {
         // The announced length of 107374182400 bytes (100 GiB) is far above the 64 KiB cap. The
         // client has to refuse it, either from the header alone or once the bytes read pass the
         // cap.
         SendForever(c, "HTTP/1.1 200 OK\r\nContent-Length: 107374182400\r\n\r\n", 16 * 1024,
                     milliseconds(0));
       }},
      {"redirect loop",
       [](const std::string&, RawConnection& c) {
         // "/again" points back to this server, which redirects again. With max_redirects 3, a
         // fetch may make at most 1 + 3 = 4 requests.
         c.Send("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n");
       },
       4},
      {"redirect to a local file",
       [](const std::string&, RawConnection& c) {
         // A bound of 1 means the first request is the only one the server sees, so the file
         // address is never followed as a new request.
         c.Send("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
       },
       1},
      {"redirect to a device",
       [](const std::string&, RawConnection& c) {
         c.Send("HTTP/1.1 301 Moved\r\nLocation: file:///dev/zero\r\nContent-Length: 0\r\n\r\n");
       },
       1},
      {"redirect to ftp",
       [](const std::string&, RawConnection& c) {
         c.Send("HTTP/1.1 307 Moved\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n");
       },
       1},
      {"slow drip past the total time-out",
       [](const std::string&, RawConnection& c) {
         // At one byte every 50 ms, the announced 60000 bytes would take 3000 s; the 1.5 s total
         // time-out has to end the fetch long before that.
         SendForever(c, "HTTP/1.1 200 OK\r\nContent-Length: 60000\r\n\r\n", 1, milliseconds(50));
       }},
      {"headers that never end",
       [](const std::string&, RawConnection& c) {
         // The status line is sent without the blank line that ends the headers, so the head grows
         // by about 1 KB per line for as long as the client keeps reading.
         if (!c.Send("HTTP/1.1 200 OK\r\n"))
           return;
         while (c.Send("X-Filler: " + std::string(1000, 'h') + "\r\n")) {
         }
       }},
      {"silence", [](const std::string&, RawConnection& c) { c.StallUntilClosed(); }},
      {"an error status",
       [](const std::string&, RawConnection& c) {
         // A complete reply with an error status still has to throw; its short body must not come
         // back as if it were the page.
         c.Send("HTTP/1.1 500 Oops\r\nContent-Length: 5\r\n\r\nerror");
       }},
      {"garbage instead of HTTP",
       [](const std::string&, RawConnection& c) { c.Send(std::string(2000, '\x01')); }},
  };
}

TEST(HostileReplyTest, EveryFetchEndsWithAnErrorAndNoFile) {
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    // A new server for each case keeps each case's answer and request count apart from the others.
    RawHttpServer server(c.answer);
    EXPECT_THROW(HttpGet(server.Url("/x"), TestLimits()), HttpError);

    // A fresh folder per case lets the emptiness check below catch any file this case's download
    // left behind, complete or partial.
    test::TempDir temp;
    const std::string target = temp / "picture.jpg";
    EXPECT_THROW(DownloadUrlToFile(server.Url("/y"), target, TestLimits()), HttpError);
    EXPECT_TRUE(fs::is_empty(temp.path())) << "no file, whole or partial, is left";

    // Each case's bound is per fetch, and both HttpGet and DownloadUrlToFile went to the same
    // server, so the count is checked against twice the bound.
    if (c.max_requests > 0) {
      // Both fetches together.
      EXPECT_LE(server.Requests().size(), 2 * c.max_requests);
    }
  }
}

TEST(HostileReplyTest, AddressesThatAreNotHttpAreRefusedBeforeAnyTransfer) {
  test::TempDir temp;
  const std::string local = temp / "secret.txt";
  test::WriteFile(local, "secret");
  // The list covers the file scheme in either letter case, a bare local path, other schemes, http
  // addresses with no host, an empty host or a blank in the host, an empty string, and script and
  // data addresses.
  const std::string urls[] = {"file://" + local,
                              "FILE://" + local,
                              local,
                              "ftp://127.0.0.1/x",
                              "gopher://127.0.0.1/",
                              "dict://127.0.0.1/",
                              "http://",
                              "https:///path",
                              "http:// 127.0.0.1/",
                              "",
                              "javascript:1",
                              "data:text/plain,secret"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(IsHttpAddress(url));
    // Every one of these must be refused before anything is sent, by both the plain fetch and the
    // download.
    EXPECT_THROW(HttpGet(url, TestLimits()), HttpError);
    EXPECT_THROW(DownloadUrlToFile(url, temp / "copy.txt", TestLimits()), HttpError);
    EXPECT_FALSE(fs::exists(temp / "copy.txt"));
  }
  // The scheme is matched in either letter case, and an address with only a host and a port still
  // counts as http.
  for (const char* url : {"http://127.0.0.1/", "HTTPS://example.com/a?b=c", "http://h:1"})
    EXPECT_TRUE(IsHttpAddress(url)) << url;
}

TEST(HostileReplyTest, AnAbortEndsAFetchInFlightAndRefusesTheNext) {
  std::atomic<bool> asked{false};
  // The flag is set inside the handler, so the aborter fires only after the request has reached
  // the server and the fetch is truly in flight.
  RawHttpServer server([&](const std::string&, RawConnection& c) {
    asked = true;
    c.StallUntilClosed();
  });
  HttpLimits patient = TestLimits();
  // With a ten-minute total time-out, a prompt return can only come from the abort.
  patient.total_timeout_ms = 600'000;  // only the abort can end it
  AbortToken abort;
  std::thread aborter([&] {
    while (!asked.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    abort.Abort();
  });
  try {
    HttpGet(server.Url("/x"), patient, &abort);
    ADD_FAILURE() << "the fetch returned";
  } catch (const HttpError& e) {
    EXPECT_STREQ(e.what(), "the transfer was stopped");
  }
  aborter.join();
  // The token stays aborted after use, so a later fetch with it must fail before it connects; the
  // request count below checks this.
  EXPECT_THROW(FetchPicture(server.Url("/x"), 1024, abort), HttpError);
  EXPECT_EQ(server.Requests().size(), 1u) << "nothing is sent once aborted";
}

TEST(HostileReplyTest, APictureIsCutAtItsCap) {
  RawHttpServer server([](const std::string&, RawConnection& c) {
    const std::string body(5000, 'p');
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + body);
  });
  AbortToken abort;
  // The cap is inclusive: a body exactly as long as the cap comes back whole, and one byte less of
  // cap makes the same reply fail.
  EXPECT_EQ(FetchPicture(server.Url("/p"), 5000, abort), std::string(5000, 'p'));
  EXPECT_THROW(FetchPicture(server.Url("/p"), 4999, abort), HttpError);
}

TEST(HostileReplyTest, EachKindHasItsOwnBoundedLimits) {
  for (const FetchKind kind : {FetchKind::kPage, FetchKind::kPicture, FetchKind::kPlayList,
                               FetchKind::kLyric, FetchKind::kFile}) {
    const HttpLimits limits = LimitsFor(kind);
    EXPECT_GT(limits.total_timeout_ms, 0);
    EXPECT_GT(limits.connect_timeout_ms, 0);
    EXPECT_LE(limits.connect_timeout_ms, limits.total_timeout_ms);
    EXPECT_GE(limits.max_redirects, 1);
    EXPECT_LE(limits.max_redirects, 5);
    EXPECT_GT(limits.max_body_bytes, 0u);
    // The file kind's body cap is the ceiling for every kind, including itself.
    EXPECT_LE(limits.max_body_bytes, LimitsFor(FetchKind::kFile).max_body_bytes);
  }
  EXPECT_LT(LimitsFor(FetchKind::kLyric).max_body_bytes,
            LimitsFor(FetchKind::kPage).max_body_bytes);
}

TEST(FetchWorkerTest, RunsJobsInOrderAndItsEndStopsTheFetchInFlight) {
  std::atomic<bool> asked{false};
  // Paths containing "/quick" get an immediate two-byte reply; every other request stalls until
  // the client hangs up.
  RawHttpServer server([&](const std::string& request, RawConnection& c) {
    if (request.find("/quick") != std::string::npos) {
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      return;
    }
    asked = true;
    c.StallUntilClosed();
  });
  // The results and never_ran are plain values, because the worker writes them only on its own
  // thread and they are read only after its destructor has joined.
  std::vector<std::string> results;  // written by the worker, read after it is joined
  std::atomic<bool> stalled_ended{false};
  bool never_ran = true;
  TaskRunner runner;
  {
    FetchWorker worker(runner);
    HttpLimits patient = TestLimits();
    patient.total_timeout_ms = 600'000;
    worker.Post([&](const AbortToken& abort) {
      results.push_back(HttpGet(server.Url("/quick"), patient, &abort));
    });
    worker.Post([&](const AbortToken& abort) {
      try {
        HttpGet(server.Url("/stall"), patient, &abort);
      } catch (const HttpError& e) {
        results.push_back(e.what());
      }
      stalled_ended = true;
    });
    // This job is queued behind the stalled one, so it can run only if the worker's end waits for
    // its queue instead of dropping it.
    worker.Post([&](const AbortToken&) { never_ran = false; });
    // Leaving the scope before the stalled request reaches the server would test an abort before
    // the fetch rather than one in flight.
    while (!asked.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }  // the worker's end aborts the stalled fetch and joins
  EXPECT_TRUE(stalled_ended.load());
  // The quick job's "ok" comes first and the stalled job's abort message second, which shows the
  // jobs ran one at a time in the order they were posted.
  EXPECT_EQ(results, (std::vector<std::string>{"ok", "the transfer was stopped"}));
  EXPECT_TRUE(never_ran) << "jobs still waiting are dropped";
}

TEST(FetchWorkerTest, ClearDropsTheWaitingJobsAndLetsTheOneInFlightFinish) {
  std::mutex gate;
  // The test takes the gate first, so the first job blocks inside its lock_guard while the three
  // jobs behind it wait in the queue.
  std::unique_lock hold(gate);
  std::atomic<bool> started{false};
  std::atomic<int> ran{0};
  int dropped = 0;
  TaskRunner runner;
  {
    FetchWorker worker(runner);
    worker.Post([&](const AbortToken&) {
      started = true;
      std::lock_guard wait(gate);  // held until the waiting jobs are cleared
      ++ran;
    });
    // Each waiting job adds 10, so any of them that ran would push the total past 101.
    for (int i = 0; i < 3; ++i)
      worker.Post([&](const AbortToken&) { ran += 10; });
    while (!started.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Clear runs while the first job is still held, so exactly the three queued jobs are dropped
    // and their count is returned.
    dropped = worker.Clear();
    hold.unlock();
    worker.Post([&](const AbortToken&) { ran += 100; });
    // 101 is the first job's 1 plus the post-clear job's 100; waiting for it shows the worker kept
    // running after the clear.
    while (ran.load() < 101)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(dropped, 3);
  EXPECT_EQ(ran.load(), 101) << "the job in flight and the one posted after the clear ran";
}

}  // namespace
}  // namespace miravon
