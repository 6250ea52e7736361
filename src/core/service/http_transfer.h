// What the client's transfers share with the page browser and the download engine: the rules
// every handle gets, an abort check, and a capped body collector. Internal to the core: no
// libcurl header is included above it.
#pragma once

#include <cstddef>
#include <string>

#include "core/lib/curl/curl_easy.h"
#include "core/service/http_client.h"

namespace miravon::http_detail {

// The rules of every handle: HTTP and HTTPS only (the address and every redirect), at most
// limits.max_redirects redirects, the connect time-out, the total time-out (none when 0).
// Used as it stands by the download engine, which counts the body itself and asks for ranges,
// so it must not get a compressed reply.
void ApplyPolicy(CurlEasy& easy, const HttpLimits& limits);

// ApplyPolicy, the body cap as a limit on the announced size, compressed replies accepted, the
// program's user agent.
void ApplyLimits(CurlEasy& easy, const HttpLimits& limits);

// A transfer of easy ends with CURLE_ABORTED_BY_CALLBACK once token is set (checked by libcurl
// at least once a second, also while connecting). Nothing for a null token.
void WatchAbort(CurlEasy& easy, const AbortToken* token);

// Collects a body up to a cap; a body that grows past it stops the transfer (curl reports a
// write error and `overflowed` tells why).
struct BodySink {
  explicit BodySink(std::size_t cap) : max_bytes(cap) {}
  std::size_t max_bytes;
  std::string body;
  bool overflowed = false;
  // Sets the write callback of easy to append to this sink.
  void Attach(CurlEasy& easy);
};

// The text of a failed transfer for HttpError.
std::string FailureText(CURLcode code, bool overflowed);

}  // namespace miravon::http_detail
