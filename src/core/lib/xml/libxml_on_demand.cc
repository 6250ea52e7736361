#include "core/lib/xml/libxml_on_demand.h"

#ifndef MIRAVON_LIBXML_SONAME
#define MIRAVON_LIBXML_SONAME "libxml2.so.2"
#endif

namespace miravon {

const LibxmlFunctions& Libxml() {
  static const LibxmlFunctions* const functions =
      OpenFunctionTable<LibxmlFunctions>({MIRAVON_LIBXML_SONAME});
  return *functions;
}

bool LibxmlLoaded() {
  return AnyLibraryLoaded({MIRAVON_LIBXML_SONAME});
}

}  // namespace miravon
