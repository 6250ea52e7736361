// libcurl, loaded the first time the program calls it.
//
// The program links none of libcurl: the functions it calls are defined here and forward to the
// library, which is opened on the first call. A start that never touches the network then never
// maps libcurl and the two dozen libraries behind it (TLS, Kerberos, LDAP, SSH), which would
// cost every start their loading time and several MiB of memory.
//
// Only the functions the program calls are here; the link fails at once for a new one.

#include "core/lib/curl/libcurl_on_demand.h"

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "core/lib/on_demand_library.h"

#ifndef MIRAVON_LIBCURL_SONAME
#define MIRAVON_LIBCURL_SONAME "libcurl.so.4"
#endif

namespace {

// The name the program was built against first; then the other builds of the same ABI.
constexpr const char* kLibcurlNames[] = {MIRAVON_LIBCURL_SONAME, "libcurl.so.4",
                                         "libcurl-gnutls.so.4"};

// The curl functions the program calls, each under its own name.
struct Libcurl {
  std::string error;

#define MIRAVON_CURL_FUNCTIONS(X) \
  X(curl_global_init)             \
  X(curl_easy_init)               \
  X(curl_easy_cleanup)            \
  X(curl_easy_setopt)             \
  X(curl_easy_getinfo)            \
  X(curl_easy_perform)            \
  X(curl_easy_strerror)           \
  X(curl_free)                    \
  X(curl_slist_append)            \
  X(curl_slist_free_all)          \
  X(curl_multi_init)              \
  X(curl_multi_cleanup)           \
  X(curl_multi_add_handle)        \
  X(curl_multi_remove_handle)     \
  X(curl_multi_perform)           \
  X(curl_multi_poll)              \
  X(curl_multi_wakeup)            \
  X(curl_multi_info_read)         \
  X(curl_share_init)              \
  X(curl_share_cleanup)           \
  X(curl_share_setopt)            \
  X(curl_url)                     \
  X(curl_url_cleanup)             \
  X(curl_url_set)                 \
  X(curl_url_get)

#define MIRAVON_CURL_POINTER(name) decltype(&::name) name = nullptr;
  MIRAVON_CURL_FUNCTIONS(MIRAVON_CURL_POINTER)
#undef MIRAVON_CURL_POINTER

  // Every call fails the same clear way when the library could not be opened whole.
  bool usable() const {
    return error.empty();
  }
  bool ResolveAll(void* handle) {
#define MIRAVON_CURL_RESOLVE(name) \
  miravon::ResolveFunction(handle, #name, &name, "libcurl", &error)&&
    return MIRAVON_CURL_FUNCTIONS(MIRAVON_CURL_RESOLVE) true;
#undef MIRAVON_CURL_RESOLVE
  }
};

// curl 8 made curl_url_get's handle const; the installed header decides.
template <typename>
struct FirstParameter;
template <typename R, typename First, typename... Rest>
struct FirstParameter<R (*)(First, Rest...)> {
  using type = First;
};
using UrlGetHandle = FirstParameter<decltype(&::curl_url_get)>::type;

// Opened once, on the first call from any thread; never closed, as curl's own global state
// lives until the process ends.
const Libcurl& Library() {
  static const Libcurl* const library = miravon::OpenFunctionTable<Libcurl>(kLibcurlNames);
  return *library;
}

}  // namespace

namespace miravon {

bool LibcurlLoaded() {
  return AnyLibraryLoaded(kLibcurlNames);
}

std::string LibcurlLoadError() {
  return Library().error;
}

}  // namespace miravon

// ---- The forwarding functions ---------------------------------------------------------------
// When the library cannot be opened, each returns the failure its own callers already handle:
// a null handle or an error code, never a crash.

extern "C" {

// For the forwarders of the functions with a variable argument list, which are C
// (libcurl_varargs.c): the library's own function, or null when it could not be opened.
using AnyFunction = void (*)();
AnyFunction miravon_libcurl_function(const char* name) {
  const Libcurl& lib = Library();
  if (!lib.usable())
    return nullptr;
  const std::string_view wanted(name);
  if (wanted == "curl_easy_setopt")
    return reinterpret_cast<AnyFunction>(lib.curl_easy_setopt);
  if (wanted == "curl_easy_getinfo")
    return reinterpret_cast<AnyFunction>(lib.curl_easy_getinfo);
  if (wanted == "curl_share_setopt")
    return reinterpret_cast<AnyFunction>(lib.curl_share_setopt);
  return nullptr;
}

CURLcode curl_global_init(long flags) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_easy_init() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
  const Libcurl& lib = Library();
  if (lib.usable())
    lib.curl_easy_cleanup(curl);
}

CURLcode curl_easy_perform(CURL* curl) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_easy_perform(curl) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_easy_strerror(code) : "libcurl could not be loaded";
}

void curl_free(void* pointer) {
  const Libcurl& lib = Library();
  if (lib.usable())
    lib.curl_free(pointer);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  const Libcurl& lib = Library();
  if (lib.usable())
    lib.curl_slist_free_all(list);
}

CURLM* curl_multi_init(void) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_multi_init() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_multi_add_handle(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_multi_remove_handle(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extra_count,
                          int timeout_ms, int* ready) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_multi_poll(multi, extra, extra_count, timeout_ms, ready)
                      : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_multi_info_read(multi, left) : nullptr;
}

CURLSH* curl_share_init(void) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_share_init() : nullptr;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_share_cleanup(share) : CURLSHE_INVALID;
}

CURLU* curl_url(void) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_url() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
  const Libcurl& lib = Library();
  if (lib.usable())
    lib.curl_url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_url_set(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(UrlGetHandle url, CURLUPart part, char** text, unsigned int flags) {
  const Libcurl& lib = Library();
  return lib.usable() ? lib.curl_url_get(url, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

}  // extern "C"
