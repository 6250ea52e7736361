#include "core/lib/curl/libcurl_on_demand.h"

#include "core/lib/curl/libcurl_functions.h"

#ifndef MIRAVON_LIBCURL_SONAME
#define MIRAVON_LIBCURL_SONAME "libcurl.so.4"
#endif

namespace miravon {
namespace {

// The name the program was built against first; then the other builds of the same ABI.
constexpr const char* kLibcurlNames[] = {MIRAVON_LIBCURL_SONAME, "libcurl.so.4",
                                         "libcurl-gnutls.so.4"};

}  // namespace

const LibcurlFunctions& Libcurl() {
  static const LibcurlFunctions* const functions =
      OpenFunctionTable<LibcurlFunctions>(kLibcurlNames);
  return *functions;
}

bool LibcurlLoaded() {
  return AnyLibraryLoaded(kLibcurlNames);
}

std::string LibcurlLoadError() {
  return Libcurl().error;
}

}  // namespace miravon
