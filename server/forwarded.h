// Who asked and which address they used, when the service may sit behind a reverse proxy: the
// X-Forwarded-For, -Proto and -Host headers are believed only when the peer is one of the
// configured proxies; from anyone else they are ignored, as a client can send any header.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace miravon::service {

struct ForwardedView {
  std::string_view peer;             // the address the connection came from
  std::string_view host;             // Host
  std::string_view forwarded_for;    // X-Forwarded-For
  std::string_view forwarded_proto;  // X-Forwarded-Proto
  std::string_view forwarded_host;   // X-Forwarded-Host
};

bool IsTrustedProxy(const std::vector<std::string>& proxies, std::string_view peer);

// The base of addresses in replies ("http://host:port", no final "/"): the configured site when
// there is one; else, from a trusted proxy, its forwarded scheme (http or https only) and host;
// else the Host header; else 127.0.0.1 on the bound port.
std::string ReplyBase(const std::string& site, const std::vector<std::string>& proxies,
                      const ForwardedView& request, int bound_port);

// The client's address for the request log: from a trusted proxy, the last address its
// X-Forwarded-For names (the one the proxy itself saw); otherwise the peer.
std::string ClientAddress(const std::vector<std::string>& proxies, const ForwardedView& request);

}  // namespace miravon::service
