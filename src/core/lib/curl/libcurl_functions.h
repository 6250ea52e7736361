// The table of the libcurl functions the program calls, filled when libcurl is first opened
// (libcurl_on_demand.h). Called only from behind the HTTP client's own types (curl_easy.h): the
// program links none of libcurl, so a call past them into libcurl fails the link.
#pragma once

#include <curl/curl.h>

#include <string>

#include "core/lib/on_demand_library.h"

namespace miravon {

// The libcurl functions the program calls, each as `curl_` + its name here (curl's own names
// are checking macros for two of them).
#define MIRAVON_LIBCURL_FUNCTIONS(X) \
  X(global_init)                     \
  X(easy_init)                       \
  X(easy_cleanup)                    \
  X(easy_setopt)                     \
  X(easy_getinfo)                    \
  X(easy_perform)                    \
  X(easy_strerror)                   \
  X(free)                            \
  X(slist_append)                    \
  X(slist_free_all)                  \
  X(multi_init)                      \
  X(multi_cleanup)                   \
  X(multi_add_handle)                \
  X(multi_remove_handle)             \
  X(multi_perform)                   \
  X(multi_poll)                      \
  X(multi_wakeup)                    \
  X(multi_info_read)                 \
  X(share_init)                      \
  X(share_cleanup)                   \
  X(share_setopt)                    \
  X(url)                             \
  X(url_cleanup)                     \
  X(url_set)                         \
  X(url_get)

struct LibcurlFunctions {
#define MIRAVON_LIBCURL_POINTER(name) decltype(&::curl_##name) name = nullptr;
  MIRAVON_LIBCURL_FUNCTIONS(MIRAVON_LIBCURL_POINTER)
#undef MIRAVON_LIBCURL_POINTER
  // Why the library cannot be used; empty when every function above is set.
  std::string error;

  bool usable() const {
    return error.empty();
  }
  bool ResolveAll(void* handle) {
#define MIRAVON_LIBCURL_RESOLVE(name) \
  ResolveFunction(handle, "curl_" #name, &name, "libcurl", &error)&&
    return MIRAVON_LIBCURL_FUNCTIONS(MIRAVON_LIBCURL_RESOLVE) true;
#undef MIRAVON_LIBCURL_RESOLVE
  }
};

// Opens the library on the first call from any thread; it stays open, as curl's own global
// state lives until the process ends.
const LibcurlFunctions& Libcurl();

}  // namespace miravon
