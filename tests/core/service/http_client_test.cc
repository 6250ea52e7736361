// The blocking HTTP helpers against a real server on the loopback interface.
#include "core/service/http_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "core/base/files.h"
#include "core/lib/curl/curl_easy.h"
#include "core/service/http_page_browser.h"
#include "refused_replies.h"
#include "support/local_http_server.h"
#include "support/raw_http_server.h"
#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;
using test::LocalHttpServer;
using test::RawListener;

// Holds every byte value from 0 to 255 four times, 1024 bytes in all, so a body cut at a zero byte
// or changed by text conversion fails the comparison.
std::string Binary() {
  std::string bytes;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 256; ++i)
      bytes.push_back(static_cast<char>(i));
  }
  return bytes;
}

// Binary mode keeps every byte as written, so the comparisons with Binary() are byte for byte.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& http = server_.server();
    http.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(Binary(), "application/octet-stream");
    });
    http.Get("/redirect",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/binary"); });
    test::AddRefusedReplies(server_);
    // The handler runs on the server's thread, so what it records is stored under the mutex that
    // the tests take before reading it.
    http.Post("/add", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        post_type_ = req.get_header_value("Content-Type");
        post_body_ = req.body;
        post_cookie_ = req.get_header_value("Cookie");
      }
      res.set_content("<Root>ok</Root>", "text/xml");
    });
    // A redirect to the same server under another host name.
    http.Post("/moved", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://localhost:" + std::to_string(server_.port()) + "/landed", 307);
    });
    http.Post("/landed", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        landed_ = true;
        landed_cookie_ = req.get_header_value("Cookie");
      }
      res.set_content("landed", "text/plain");
    });
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override { server_.Stop(); }

  static HttpLimits SmallLimits() {
    HttpLimits limits;
    limits.total_timeout_ms = 5000;
    limits.max_body_bytes = 64 * 1024;
    return limits;
  }

  LocalHttpServer server_;
  std::mutex mutex_;
  std::string post_type_;
  // The "unset" starting values tell a header that was never recorded apart from one recorded as
  // empty.
  std::string post_body_ = "unset";
  std::string post_cookie_ = "unset";
  bool landed_ = false;
  std::string landed_cookie_ = "unset";
};

TEST_F(HttpClientTest, GetReturnsTheBodyByteForByte) {
  EXPECT_EQ(HttpGet(server_.Url("/binary")), Binary());
  EXPECT_EQ(HttpGet(server_.Url("/redirect")), Binary());
}

TEST_F(HttpClientTest, GetFailuresThrow) {
  RawListener refusing(false);
  RawListener silent(true);
  HttpLimits quick = SmallLimits();
  // The short total time-out keeps the listener that never answers from holding the loop for long.
  quick.total_timeout_ms = 500;
  const std::string urls[] = {
      server_.Url("/missing"),  server_.Url("/big"),  server_.Url("/endless"),
      refusing.Url("/binary"),  silent.Url("/never"), "file:///etc/hostname",
      "http://127.0.0.1:0/bad",
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    EXPECT_THROW(HttpGet(url, quick), HttpError);
  }
}

TEST_F(HttpClientTest, PostSendsAnEmptyForm) {
  EXPECT_EQ(HttpPostEmptyForm(server_.Url("/add")), "<Root>ok</Root>");
  std::lock_guard lock(mutex_);
  // The form type is sent even though the body is empty.
  EXPECT_EQ(post_type_, "application/x-www-form-urlencoded");
  EXPECT_EQ(post_body_, "");
  EXPECT_THROW(HttpPostEmptyForm(server_.Url("/missing")), HttpError);
}

// The cookies given go where their domain matches, and never along a redirect to another host.
TEST_F(HttpClientTest, PostCarriesTheCookiesOfItsHostOnly) {
  const std::vector<std::string> lines = {
      FormatCookieLine({"U@Pelorin", "s1", "127.0.0.1", "/"}),
      FormatCookieLine({"UHASH", "h1", "127.0.0.1", "/"}),
      FormatCookieLine({"other", "x", "elsewhere.test", "/"}),
      FormatCookieLine({"deep", "y", "127.0.0.1", "/only/here"}),
  };
  EXPECT_EQ(HttpPostEmptyForm(server_.Url("/add"), {}, lines), "<Root>ok</Root>");
  {
    std::lock_guard lock(mutex_);
    EXPECT_NE(post_cookie_.find("U@Pelorin=s1"), std::string::npos) << post_cookie_;
    EXPECT_NE(post_cookie_.find("UHASH=h1"), std::string::npos) << post_cookie_;
    EXPECT_EQ(post_cookie_.find("other"), std::string::npos) << post_cookie_;
    EXPECT_EQ(post_cookie_.find("deep"), std::string::npos) << post_cookie_;
  }
  // Without cookies, none are sent.
  EXPECT_EQ(HttpPostEmptyForm(server_.Url("/add")), "<Root>ok</Root>");
  {
    std::lock_guard lock(mutex_);
    // The cookies of the earlier call are not kept between calls.
    EXPECT_EQ(post_cookie_, "");
  }
  // The redirect changes the host name, so the landing request must carry no cookie even though it
  // reaches the same server.
  EXPECT_EQ(HttpPostEmptyForm(server_.Url("/moved"), {}, lines), "landed");
  std::lock_guard lock(mutex_);
  EXPECT_TRUE(landed_);
  EXPECT_EQ(landed_cookie_, "");
}

TEST_F(HttpClientTest, DownloadReplacesTheFileOnlyWhenComplete) {
  test::TempDir temp;
  const fs::path folder = temp / "faces";
  fs::create_directories(folder);
  const fs::path target = folder / "face.jpg";

  // The first download has no earlier file to replace, which shows that a fresh target is written
  // whole.
  DownloadUrlToFile(server_.Url("/binary"), target.string(), SmallLimits());
  EXPECT_EQ(ReadFile(target), Binary());

  { std::ofstream(target, std::ios::binary | std::ios::trunc) << "old picture"; }
  // Each failed download must leave the earlier contents of the target untouched.
  for (const char* path : {"/missing", "/big", "/endless"}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(DownloadUrlToFile(server_.Url(path), target.string(), SmallLimits()), HttpError);
    EXPECT_EQ(ReadFile(target), "old picture");
  }
  // Nothing but the target is left in the folder.
  std::vector<fs::path> entries(fs::directory_iterator(folder), {});
  // Only the target remains, so a failed download leaves no temporary or partial file next to it.
  EXPECT_EQ(entries, std::vector<fs::path>{target});

  // A missing parent folder fails with std::runtime_error, which is not necessarily an HttpError.
  EXPECT_THROW(DownloadUrlToFile(server_.Url("/binary"), (folder / "none" / "x").string()),
               std::runtime_error)
      << "a folder that does not exist";
}

// DownloadToFile reports failure by returning false rather than by throwing.
TEST(Download, LocalAddressesAndFailuresLeaveNoFile) {
  test::TempDir dir;
  test::WriteFile(dir / "src.bin", std::string(100000, 'z'));
  // A local file is never copied, whatever the address looks like.
  const std::string urls[] = {"file://" + (dir / "src.bin"), dir / "src.bin",
                              "FILE://" + (dir / "src.bin"), "ftp://127.0.0.1/x",
                              "http://127.0.0.1:1/x"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(DownloadToFile(url, dir / "out.bin"));
    EXPECT_FALSE(FileExists(dir / "out.bin"));
  }
  // Every entry has to be the source file, and the count shows there is exactly one, so no output
  // or partial file was left.
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "src.bin");
    ++left;
  }
  EXPECT_EQ(left, 1u) << "only the source stays";
}

TEST(CurlOptions, ANumberGoesOnlyToAnOptionThatReadsOne) {
  CurlEasy easy;
  // A long option and a curl_off_t one take the number; a text option refuses it before curl
  // reads a number as a pointer.
  EXPECT_NO_THROW(easy.Set(CURLOPT_MAXREDIRS, 3L));
  EXPECT_NO_THROW(easy.Set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(1) << 40));
  // The type check rejects a number for a text option before the option reaches curl.
  EXPECT_THROW(easy.Set(CURLOPT_URL, 1L), CurlError);
  EXPECT_NO_THROW(easy.Set(CURLOPT_URL, "http://127.0.0.1:1/x"));
  // The address set above has nothing listening on port 1, so the transfer itself fails and
  // throws.
  EXPECT_THROW(easy.Perform(), CurlError) << "nothing listens on port 1";
}

}  // namespace
}  // namespace miravon
