/*
 * Picks the client address and the base of reply addresses, reading forwarded headers only when
 * the connection's peer equals one of the configured proxy addresses. ReplyBase and ClientAddress
 * both check IsTrustedProxy first and then take only the last comma-separated element of each
 * forwarded header; hosts are filtered by CleanHost and client addresses by PlainAddress, falling
 * back to the Host header or the peer.
 */
#include "forwarded.h"

#include "core/text/strings.h"
#include "http_util.h"

namespace miravon::service {

namespace {

// The last element of a comma-separated header, trimmed.
std::string_view LastElement(std::string_view header) {
  const std::size_t comma = header.rfind(',');
  return TrimBlanks(comma == std::string_view::npos ? header : header.substr(comma + 1));
}

// Only hex digits, dots, colons and brackets up to 64 characters pass; any other text, like a name
// with "x", falls back to the peer.
bool PlainAddress(std::string_view text) {
  if (text.empty() || text.size() > 64)
    return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') ||
                    c == '.' || c == ':' || c == '[' || c == ']';
    if (!ok)
      return false;
  }
  return true;
}

}  // namespace

bool IsTrustedProxy(const std::vector<std::string>& proxies, std::string_view peer) {
  // An empty peer never matches, even when the list holds an empty string.
  if (peer.empty())
    return false;
  for (const std::string& proxy : proxies)
    if (proxy == peer)
      return true;
  return false;
}

std::string ReplyBase(const std::string& site, const std::vector<std::string>& proxies,
                      const ForwardedView& request, int bound_port) {
  if (!site.empty())
    return site;
  if (IsTrustedProxy(proxies, request.peer)) {
    const std::string_view proto = LastElement(request.forwarded_proto);
    const std::string host = CleanHost(LastElement(request.forwarded_host));
    const bool https = EqualsIgnoreCase(proto, "https");
    // A scheme other than http or https drops the forwarded pair and falls through to Host; an
    // empty scheme means http.
    if (!host.empty() && (https || EqualsIgnoreCase(proto, "http") || proto.empty()))
      return (https ? "https://" : "http://") + host;
  }
  std::string host = CleanHost(request.host);
  if (host.empty())
    host = "127.0.0.1:" + std::to_string(bound_port);
  return "http://" + host;
}

std::string ClientAddress(const std::vector<std::string>& proxies, const ForwardedView& request) {
  if (IsTrustedProxy(proxies, request.peer)) {
    const std::string_view client = LastElement(request.forwarded_for);
    if (PlainAddress(client))
      return std::string(client);
  }
  return std::string(request.peer);
}

}  // namespace miravon::service
