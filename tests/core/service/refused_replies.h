// Replies an HTTP client must refuse, served by the HTTP client tests' local servers.
#pragma once

#include <string>

#include "support/local_http_server.h"

namespace miravon::test {

// "/missing" (404), "/big" (256 KiB of text, past the tests' body limits) and "/endless" (a body
// that never ends, until the server stops).
inline void AddRefusedReplies(LocalHttpServer& server) {
  httplib::Server& http = server.server();
  http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(256 * 1024, 'x'), "text/plain");
  });
  http.Get("/endless", server.Endless("text/plain"));
}

}  // namespace miravon::test
