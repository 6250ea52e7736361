// libxml2, opened the first time a reply or page is parsed (see core/lib/on_demand_library.h):
// no start-up step parses one before the window shows.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

#include "core/lib/on_demand_library.h"

namespace miravon {

#define MIRAVON_LIBXML_FUNCTIONS(X) \
  X(xmlReadMemory)                  \
  X(htmlReadMemory)                 \
  X(xmlFreeDoc)                     \
  X(xmlDocGetRootElement)           \
  X(xmlStrdup)                      \
  X(xmlBufferCreate)                \
  X(xmlBufferFree)                  \
  X(xmlBufferContent)               \
  X(xmlBufferLength)                \
  X(xmlNodeDump)                    \
  X(xmlSetGenericErrorFunc)         \
  X(xmlSetStructuredErrorFunc)

// The libxml2 functions the program calls, each under its own name.
struct LibxmlFunctions {
#define MIRAVON_LIBXML_POINTER(name) decltype(&::name) name = nullptr;
  MIRAVON_LIBXML_FUNCTIONS(MIRAVON_LIBXML_POINTER)
#undef MIRAVON_LIBXML_POINTER
  // Why the library cannot be used; empty when every function above is set.
  std::string error;

  bool usable() const {
    return error.empty();
  }
  bool ResolveAll(void* handle) {
#define MIRAVON_LIBXML_RESOLVE(name) ResolveFunction(handle, #name, &name, "libxml2", &error)&&
    return MIRAVON_LIBXML_FUNCTIONS(MIRAVON_LIBXML_RESOLVE) true;
#undef MIRAVON_LIBXML_RESOLVE
  }
};

// Opens the library on the first call from any thread; it stays open.
const LibxmlFunctions& Libxml();

// Whether libxml2 is mapped into the process now; opens nothing.
bool LibxmlLoaded();

}  // namespace miravon
