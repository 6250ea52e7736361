/*
 * Opens libzip under one name only, once: the function-local static is set up thread-safely on
 * first use, and the table is never freed.
 */
#include "core/lib/zip/libzip_on_demand.h"

#ifndef MIRAVON_LIBZIP_SONAME
#define MIRAVON_LIBZIP_SONAME "libzip.so.4"
#endif

namespace miravon {
namespace {

constexpr const char* kLibzipNames[] = {MIRAVON_LIBZIP_SONAME};

}  // namespace

const LibzipFunctions& Libzip() {
  static const LibzipFunctions* const functions = OpenFunctionTable<LibzipFunctions>(kLibzipNames);
  return *functions;
}

bool LibzipLoaded() {
  return AnyLibraryLoaded(kLibzipNames);
}

}  // namespace miravon
