#include "core/lib/zip/libzip_on_demand.h"

#ifndef MIRAVON_LIBZIP_SONAME
#define MIRAVON_LIBZIP_SONAME "libzip.so.4"
#endif

namespace miravon {

const LibzipFunctions& Libzip() {
  static const LibzipFunctions* const functions =
      OpenFunctionTable<LibzipFunctions>({MIRAVON_LIBZIP_SONAME});
  return *functions;
}

bool LibzipLoaded() {
  return AnyLibraryLoaded({MIRAVON_LIBZIP_SONAME});
}

}  // namespace miravon
