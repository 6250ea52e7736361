// The service's configuration file (such as /etc/miravon-service.conf): one "key = value" a line,
// blank lines and lines starting with '#' ignored. Keys:
//   host           the address to listen on (default 127.0.0.1: loopback only)
//   port           the port, 0-65535 (default 8580)
//   data           the data folder
//   site           the public address of the service as players reach it, http(s)://host[:port]
//                  with no path; addresses in replies are built on it
//   key_page_key   the access key of the device key page
//   threads        request threads, 1-1024
//   trusted_proxy  addresses (separated by blanks or commas) whose X-Forwarded-* headers are
//                  believed; from any other peer they are ignored
// A key the file does not name keeps the value given before (the defaults, or a command line
// read first). No Qt here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miravon::service {

struct ServiceConfig {
  std::optional<std::string> host;
  std::optional<int> port;
  std::optional<std::string> data_dir;
  std::optional<std::string> site;
  std::optional<std::string> key_page_key;
  std::optional<int> threads;
  std::optional<std::vector<std::string>> trusted_proxies;
};

// The configuration in text; on a fault (an unknown key, a line without '=', a bad value) the
// first fault as "line N: ..." in error and nullopt.
std::optional<ServiceConfig> ParseServiceConfig(std::string_view text, std::string& error);

// Reads and parses the file; a file that cannot be read is an error too.
std::optional<ServiceConfig> LoadServiceConfig(const std::string& path, std::string& error);

// A public site address as the configuration accepts it: http:// or https://, a host of letters,
// digits, '.', '-', an optional :port, and nothing after it but an optional final '/' (removed).
// Empty when the text is not one.
std::string CleanSiteAddress(std::string_view text);

}  // namespace miravon::service
