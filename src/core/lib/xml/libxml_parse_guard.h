// What every parse through libxml2 needs around it: the document freed through the loaded
// library, and the library's error printing silenced for the parse.
#pragma once

#include <memory>

#include "core/lib/xml/libxml_on_demand.h"

namespace miravon {

struct LibxmlDocFree {
  void operator()(xmlDoc* doc) const noexcept { Libxml().xmlFreeDoc(doc); }
};
using LibxmlDocPtr = std::unique_ptr<xmlDoc, LibxmlDocFree>;

// Made first by every parse. libxml2 reports errors through a global handler that prints to
// standard error by default; a hostile reply must not fill the program's output, so errors are
// swallowed while the guard lives. It is also where a library that could not be loaded becomes
// the parse's XmlError.
class QuietLibxmlErrors {
 public:
  QuietLibxmlErrors();
  ~QuietLibxmlErrors();
  QuietLibxmlErrors(const QuietLibxmlErrors&) = delete;
  QuietLibxmlErrors& operator=(const QuietLibxmlErrors&) = delete;
};

}  // namespace miravon
