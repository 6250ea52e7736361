/*
 * Opens libxml2 under one name only, once: the function-local static is set up thread-safely on
 * first use, and the table is never freed.
 */
#include "core/lib/xml/libxml_on_demand.h"

#ifndef MIRAVON_LIBXML_SONAME
#define MIRAVON_LIBXML_SONAME "libxml2.so.2"
#endif

namespace miravon {
namespace {

constexpr const char* kLibxmlNames[] = {MIRAVON_LIBXML_SONAME};

}  // namespace

const LibxmlFunctions& Libxml() {
  static const LibxmlFunctions* const functions = OpenFunctionTable<LibxmlFunctions>(kLibxmlNames);
  return *functions;
}

bool LibxmlLoaded() {
  return AnyLibraryLoaded(kLibxmlNames);
}

}  // namespace miravon
