// The configuration file and the proxy rules for X-Forwarded-* headers.
#include <gtest/gtest.h>

#include "config_file.h"
#include "forwarded.h"

namespace miravon::service {
namespace {

// One file exercises every key and shows how values are read. Comment and blank lines are skipped,
// a CRLF ending is accepted, surrounding spaces are trimmed and inner ones kept.
TEST(ServiceConfig, ReadsEveryKey) {
  std::string error;
  const auto config = ParseServiceConfig(
      "# comment\n"
      "\n"
      "host = 0.0.0.0\n"
      "port=8600\r\n"
      "  data = /var/lib/miravon-service  \n"
      "site = https://music.example.org/\n"
      "key_page_key = secret 1\n"
      "threads = 8\n"
      "trusted_proxy = 127.0.0.1, ::1  10.0.0.2\n",
      error);
  // ASSERT rather than EXPECT, so the parser's error is printed and the checks below never read an
  // empty optional.
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->host, "0.0.0.0");
  EXPECT_EQ(config->port, 8600);
  EXPECT_EQ(config->data_dir, "/var/lib/miravon-service");
  // The trailing slash of the site is dropped, so paths can be appended to it.
  EXPECT_EQ(config->site, "https://music.example.org");
  EXPECT_EQ(config->key_page_key, "secret 1");
  EXPECT_EQ(config->threads, 8);
  // Proxy addresses may be separated by commas, spaces or both.
  EXPECT_EQ(config->trusted_proxies, (std::vector<std::string>{"127.0.0.1", "::1", "10.0.0.2"}));
}

// A key that is absent stays unset, which callers can tell apart from a given value. A port of 0
// is accepted because its range starts at 0.
TEST(ServiceConfig, LeavesUnnamedKeysUnset) {
  std::string error;
  const auto config = ParseServiceConfig("port = 0\n", error);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->port, 0);
  EXPECT_FALSE(config->host);
  EXPECT_FALSE(config->site);
  EXPECT_FALSE(config->trusted_proxies);
}

TEST(ServiceConfig, RejectsBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"port = 8580\nnonsense\n", "line 2: expected key = value"},
      {"colour = red\n", "line 1: unknown key colour"},
      {"port = 70000\n", "line 1: port: a whole number from 0 to 65535"},
      {"port = 80x\n", "line 1: port: a whole number from 0 to 65535"},
      {"threads = 0\n", "line 1: threads: a whole number from 1 to 1024"},
      {"data = relative/dir\n", "line 1: data: an absolute folder"},
      {"site = ftp://example.org\n",
       "line 1: site: an http:// or https:// address with a host and no path"},
      {"site = https://example.org/path\n",
       "line 1: site: an http:// or https:// address with a host and no path"},
      {"site = https://\n", "line 1: site: an http:// or https:// address with a host and no path"},
      {"site = http://a\"b\n",
       "line 1: site: an http:// or https:// address with a host and no path"},
      {"host = a b\n", "line 1: host: not an address"},
      {"trusted_proxy = 1.2.3.4 <x>\n", "line 1: trusted_proxy: not an address: <x>"},
      {"key_page_key =\n", "line 1: key_page_key: empty"},
  };
  // The whole message must match, not just its start.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseServiceConfig(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

// A missing file is reported through the error text rather than by throwing.
TEST(ServiceConfig, AFileThatCannotBeReadIsAnError) {
  std::string error;
  EXPECT_FALSE(LoadServiceConfig("/nonexistent/miravon-service.conf", error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// The request fields are the peer address, Host, X-Forwarded-For, X-Forwarded-Proto and
// X-Forwarded-Host. From a trusted peer the client is the last X-Forwarded-For entry. An untrusted
// peer's forwarded headers are ignored, a bad forwarded scheme or host makes the helpers fall back
// to Host and the peer, and a configured site overrides everything.
TEST(Forwarded, HeadersCountOnlyFromATrustedProxy) {
  const std::vector<std::string> proxies{"127.0.0.1"};
  const struct {
    const char* name;
    std::string site;
    ForwardedView request;
    const char* base;
    const char* client;
  } cases[] = {
      {"proxy",
       "",
       {"127.0.0.1", "127.0.0.1:8580", "1.1.1.1, 203.0.113.9", "https", "music.example.org"},
       "https://music.example.org",
       "203.0.113.9"},
      {"proxy, http",
       "",
       {"127.0.0.1", "x", "203.0.113.9", "http", "music.example.org:8080"},
       "http://music.example.org:8080",
       "203.0.113.9"},
      {"not a proxy",
       "",
       {"198.51.100.7", "svc:8580", "203.0.113.9", "https", "evil.example"},
       "http://svc:8580",
       "198.51.100.7"},
      {"proxy with a bad scheme",
       "",
       {"127.0.0.1", "svc", "", "javascript", "music.example.org"},
       "http://svc",
       "127.0.0.1"},
      {"proxy with a bad host",
       "",
       {"127.0.0.1", "svc", "bad<addr>", "https", "a/b"},
       "http://svc",
       "127.0.0.1"},
      {"no Host at all",
       "",
       {"198.51.100.7", "", "", "", ""},
       "http://127.0.0.1:8580",
       "198.51.100.7"},
      {"the configured site wins",
       "https://site.example",
       {"127.0.0.1", "x", "", "http", "other"},
       "https://site.example",
       "127.0.0.1"},
  };
  for (const auto& c : cases) {
    // The port is used only when no Host header is present, as in the "no Host at all" row.
    EXPECT_EQ(ReplyBase(c.site, proxies, c.request, 8580), c.base) << c.name;
    EXPECT_EQ(ClientAddress(proxies, c.request), c.client) << c.name;
  }
}

}  // namespace
}  // namespace miravon::service
