/*
 * Parses XML and HTML through the on-demand libxml2 table. Each entry point makes a
 * QuietLibxmlErrors guard first, so an unloadable library becomes XmlError and libxml's messages
 * are discarded. ParseXmlDocument and XmlDocumentElementSource share ReadXml, which caps the size
 * and refuses a document type. The first copies the tree into XmlElement values through the
 * recursive Convert, and the second dumps the root element back to markup. HtmlBodyText walks the
 * page without recursion.
 */
#include "core/lib/xml/xml_tree.h"

#include <climits>
#include <memory>
#include <utility>

#include "core/lib/xml/libxml_on_demand.h"
#include "core/lib/xml/libxml_parse_guard.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

using DocPtr = LibxmlDocPtr;
using QuietErrors = QuietLibxmlErrors;

// These handlers discard every message and are installed by the guard, so nothing reaches standard
// error.
void IgnoreErrors(void*, const char*, ...) {}
void IgnoreStructuredError(void*, xmlErrorPtr) {}

// The INT_MAX cap is needed because both libxml read functions take the length as an int.
void CheckSize(std::string_view source) {
  if (source.size() > kMaxMarkupBytes || source.size() > static_cast<std::size_t>(INT_MAX))
    throw XmlError("the document is too large");
}

std::string NodeName(const xmlNode* node) {
  return node->name ? reinterpret_cast<const char*>(node->name) : std::string();
}

// Depth is bounded by the parser (it refuses documents nested deeper than a few hundred levels
// unless told otherwise), so the recursion here is bounded too.
XmlElement Convert(const xmlNode* node) {
  XmlElement element;
  element.name = NodeName(node);
  for (const xmlNode* child = node->children; child; child = child->next) {
    switch (child->type) {
      case XML_ELEMENT_NODE:
        element.children.push_back(Convert(child));
        break;
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (child->content) {
          const char* text = reinterpret_cast<const char*>(child->content);
          // Text that follows other text with no child element between them joins the last run, so
          // x<![CDATA[z]]> gives the single run {0, "xz"}.
          if (!element.text_runs.empty() &&
              element.text_runs.back().children_before == element.children.size()) {
            element.text_runs.back().text += text;
          } else {
            element.text_runs.push_back({element.children.size(), text});
          }
        }
        break;
      default:
        break;
    }
  }
  return element;
}

// Merges runs and children by position. For <a>x<b>y</b>z</a> the runs are {0,"x"} and {1,"z"}: at
// i=0 it adds x and then b's y, and at i=1 it adds z, giving "xyz". The inclusive bound keeps text
// after the last child.
void AppendText(const XmlElement& element, std::string& out) {
  auto run = element.text_runs.begin();
  for (std::size_t i = 0; i <= element.children.size(); ++i) {
    for (; run != element.text_runs.end() && run->children_before == i; ++run)
      out += run->text;
    if (i < element.children.size())
      AppendText(element.children[i], out);
  }
}

// Searches depth first in document order over node and its following siblings, so the first
// matching element wins; the name match ignores case.
const xmlNode* FindElement(const xmlNode* node, const char* name) {
  for (; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE && node->name &&
        EqualsIgnoreCase(reinterpret_cast<const char*>(node->name), name)) {
      return node;
    }
    if (const xmlNode* found = FindElement(node->children, name))
      return found;
  }
  return nullptr;
}

}  // namespace

// This check comes before any call through the table, because an unusable table holds only null
// pointers.
QuietLibxmlErrors::QuietLibxmlErrors() {
  if (!Libxml().usable())
    throw XmlError("libxml2 could not be loaded: " + Libxml().error);
  Libxml().xmlSetGenericErrorFunc(nullptr, IgnoreErrors);
  Libxml().xmlSetStructuredErrorFunc(nullptr, IgnoreStructuredError);
}

// Hands error reporting back to libxml's defaults once the parse is over.
QuietLibxmlErrors::~QuietLibxmlErrors() {
  Libxml().xmlSetGenericErrorFunc(nullptr, nullptr);
  Libxml().xmlSetStructuredErrorFunc(nullptr, nullptr);
}

std::string XmlElement::TextContent() const {
  std::string out;
  AppendText(*this, out);
  return out;
}

const XmlElement* XmlElement::Child(std::string_view child_name) const noexcept {
  for (const XmlElement& child : children) {
    if (child.name == child_name)
      return &child;
  }
  return nullptr;
}

const XmlElement* XmlElement::ChildIgnoringCase(std::string_view child_name) const noexcept {
  for (const XmlElement& child : children) {
    if (EqualsIgnoreCase(child.name, child_name))
      return &child;
  }
  return nullptr;
}

std::string XmlElement::ChildText(std::string_view child_name) const {
  const XmlElement* child = ChildIgnoringCase(child_name);
  return child ? child->TextContent() : std::string();
}

namespace {

// No entity substitution, no DTD loading, no network: entities stay references, and a
// document that declares any is refused.
DocPtr ReadXml(std::string_view source) {
  CheckSize(source);
  // Without XML_PARSE_NOENT, entities are not substituted, and without XML_PARSE_DTDLOAD no
  // external subset is fetched.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  DocPtr doc(Libxml().xmlReadMemory(source.data(), static_cast<int>(source.size()), nullptr,
                                    nullptr, options));
  if (!doc)
    throw XmlError("the reply is not well-formed XML");
  // Refusing any internal or external subset leaves the document no place to declare entities.
  if (doc->intSubset || doc->extSubset)
    throw XmlError("the reply declares a document type");
  if (!Libxml().xmlDocGetRootElement(doc.get()))
    throw XmlError("the reply has no document element");
  return doc;
}

struct BufferFree {
  void operator()(xmlBuffer* buffer) const noexcept { Libxml().xmlBufferFree(buffer); }
};

}  // namespace

XmlElement ParseXmlDocument(std::string_view source) {
  // The guard is made before doc, so it is destroyed after it, and the document is freed while the
  // silent handlers are still installed.
  QuietErrors quiet;
  const DocPtr doc = ReadXml(source);
  // Convert copies names and text into owned strings, so the tree stays valid after doc is freed.
  return Convert(Libxml().xmlDocGetRootElement(doc.get()));
}

std::string XmlDocumentElementSource(std::string_view source) {
  QuietErrors quiet;
  const DocPtr doc = ReadXml(source);
  // The dump is UTF-8 either way; a document that names no encoding would otherwise have the
  // non-ASCII characters of its attributes written as character references.
  if (!doc->encoding)
    doc->encoding = Libxml().xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
  std::unique_ptr<xmlBuffer, BufferFree> buffer(Libxml().xmlBufferCreate());
  if (!buffer)
    throw XmlError("out of memory");
  // Level 0 and format 0 write the element as it stands, with no added indentation.
  if (Libxml().xmlNodeDump(buffer.get(), doc.get(), Libxml().xmlDocGetRootElement(doc.get()), 0,
                           0) < 0)
    throw XmlError("the document element cannot be written");
  return std::string(reinterpret_cast<const char*>(Libxml().xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(Libxml().xmlBufferLength(buffer.get())));
}

std::string HtmlBodyText(std::string_view html) {
  // The size is checked first, and an empty page returns before the guard, so it never opens
  // libxml2.
  CheckSize(html);
  if (html.empty())
    return {};
  QuietErrors quiet;
  // RECOVER builds a tree from broken markup. NOIMPLIED stops libxml from adding html and body
  // elements the page lacks, so FindElement finds only a real body.
  const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                      HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED;
  DocPtr doc(Libxml().htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                     options));
  // A page that libxml cannot parse even in recovery gives empty text instead of an error.
  if (!doc)
    return {};
  const xmlNode* top = Libxml().xmlDocGetRootElement(doc.get());
  if (!top)
    return {};
  const xmlNode* body = FindElement(top, "body");
  const xmlNode* from = body ? body : top;
  // The walk is iterative (an HTML page may nest without limit); scripts and styles are left
  // out, as a browser's body text leaves them out.
  std::string out;
  // Take a body holding p("a", script("x")) and then "b". The walk enters p and adds "a". It does
  // not enter script, climbs to p, steps to "b" and adds it. It then climbs to body and stops,
  // giving "ab".
  for (const xmlNode* node = from->children; node;) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
      if (node->content)
        out += reinterpret_cast<const char*>(node->content);
    }
    const bool hidden =
        node->type == XML_ELEMENT_NODE && node->name &&
        (EqualsIgnoreCase(NodeName(node), "script") || EqualsIgnoreCase(NodeName(node), "style"));
    if (node->type == XML_ELEMENT_NODE && node->children && !hidden) {
      node = node->children;
      continue;
    }
    // Climbs until a node with a next sibling turns up; reaching from means its whole subtree has
    // been visited.
    while (node && !node->next && node != from)
      node = node->parent;
    if (!node || node == from)
      break;
    node = node->next;
  }
  return out;
}

}  // namespace miravon
