/*
 * Parses "key = value" configuration text line by line into a ServiceConfig, whose fields stay
 * nullopt unless their key appears. The first bad line ends the parse, with "line N: ..." left in
 * error. WholeNumber checks ranges, PlainToken checks host and proxy names, and CleanSiteAddress
 * checks the site. LoadServiceConfig reads the file and puts the path in front of any error.
 */
#include "config_file.h"

#include <charconv>

#include "core/base/files.h"
#include "core/text/strings.h"

namespace miravon::service {

namespace {

// The entire text must parse as an int within low..high inclusive. Values reach it already
// trimmed, so "8580" passes and "85x" or "" fail.
std::optional<int> WholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || fault != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    return std::nullopt;
  }
  return value;
}

// Accepts 1 to 255 characters of ASCII letters, digits, '.', '-', ':' and '_'. Because ':' is
// allowed, IPv6 forms such as "::1" pass.
bool PlainToken(std::string_view text) {
  if (text.empty() || text.size() > 255)
    return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '_';
    if (!ok)
      return false;
  }
  return true;
}

}  // namespace

std::string CleanSiteAddress(std::string_view text) {
  std::string_view rest;
  if (StartsWithIgnoreCase(text, "https://"))
    rest = text.substr(8);
  else if (StartsWithIgnoreCase(text, "http://"))
    rest = text.substr(7);
  else
    return {};
  if (!rest.empty() && rest.back() == '/')
    rest.remove_suffix(1);
  // Besides PlainToken's rules, a host may not start with ':' (no host before the port) and may
  // not contain '_'.
  if (rest.empty() || rest.front() == ':' || !PlainToken(rest) || rest.find('_') != rest.npos)
    return {};
  const std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos && (rest.find(':', colon + 1) != std::string_view::npos ||
                                          !WholeNumber(rest.substr(colon + 1), 1, 65535))) {
    return {};
  }
  // The text is non-empty here because a scheme matched, so back() is valid. Only one final '/' is
  // removed.
  return std::string(text.substr(0, text.size() - (text.back() == '/' ? 1 : 0)));
}

std::optional<ServiceConfig> ParseServiceConfig(std::string_view text, std::string& error) {
  ServiceConfig config;
  int line_number = 0;
  std::size_t start = 0;
  // Lines are split on '\n', and a last line without a newline is still read.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    ++line_number;
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line_number) + ": " + why;
      return std::nullopt;
    };
    // Blank and comment lines still count toward line_number, so error numbers match the file.
    if (line.empty() || line.front() == '#')
      continue;
    // The split is at the first '=', so a value such as a key_page_key may itself contain '='.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return fail("expected key = value");
    const std::string key(TrimBlanks(line.substr(0, eq)));
    const std::string_view value = TrimBlanks(line.substr(eq + 1));
    // A key that appears again overwrites the earlier value.
    if (key == "host") {
      if (!PlainToken(value) && value != "::")
        return fail("host: not an address");
      config.host = std::string(value);
    } else if (key == "port") {
      config.port = WholeNumber(value, 0, 65535);
      if (!config.port)
        return fail("port: a whole number from 0 to 65535");
    } else if (key == "data") {
      if (value.empty() || value.front() != '/')
        return fail("data: an absolute folder");
      config.data_dir = std::string(value);
    } else if (key == "site") {
      config.site = CleanSiteAddress(value);
      if (config.site->empty())
        return fail("site: an http:// or https:// address with a host and no path");
    } else if (key == "key_page_key") {
      if (value.empty())
        return fail("key_page_key: empty");
      config.key_page_key = std::string(value);
    } else if (key == "threads") {
      config.threads = WholeNumber(value, 1, 1024);
      if (!config.threads)
        return fail("threads: a whole number from 1 to 1024");
    } else if (key == "trusted_proxy") {
      std::vector<std::string> proxies;
      std::size_t at = 0;
      while (at < value.size()) {
        std::size_t stop = value.find_first_of(" \t,", at);
        if (stop == std::string_view::npos)
          stop = value.size();
        const std::string_view address = value.substr(at, stop - at);
        if (!address.empty()) {
          if (!PlainToken(address))
            return fail("trusted_proxy: not an address: " + std::string(address));
          proxies.emplace_back(address);
        }
        at = stop + 1;
      }
      config.trusted_proxies = std::move(proxies);
    } else {
      return fail("unknown key " + key);
    }
  }
  return config;
}

std::optional<ServiceConfig> LoadServiceConfig(const std::string& path, std::string& error) {
  const auto bytes = ReadFileBytes(path);
  if (!bytes) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  auto config = ParseServiceConfig(*bytes, error);
  if (!config)
    error = path + ": " + error;
  return config;
}

}  // namespace miravon::service
