// What the HTTP helpers and the page browser share: the options every transfer gets and a
// capped body collector. Internal to the service client.
#pragma once

#include <cstddef>
#include <string>

#include "core/lib/curl/curl_easy.h"
#include "core/service/http_client.h"

namespace miravon::http_detail {

// Redirects (bounded, HTTP and HTTPS only), the time-outs, the body cap as a limit on the
// announced size, compressed replies accepted, no signals.
void ApplyLimits(CurlEasy& easy, const HttpLimits& limits);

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
