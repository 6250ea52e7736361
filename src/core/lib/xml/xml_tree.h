// A thin owner of libxml2's parsers: an XML document becomes a small element tree of our own
// types, and an HTML page gives the text content of its body. Replies come from the network, so
// both refuse what a well-behaved service never sends: oversized input, document type
// declarations (and with them every user-defined entity) and anything that would load from
// outside. Parsing never touches the network or the file system.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest document either parser accepts.
inline constexpr std::size_t kMaxMarkupBytes = 8u << 20;

struct XmlElement {
  // A run of the element's own text (text and CDATA children) and the number of child elements
  // before it, so the text content keeps document order.
  struct TextRun {
    std::size_t children_before;
    std::string text;
  };
  std::string name;
  std::vector<TextRun> text_runs;
  std::vector<XmlElement> children;

  // The element's text and that of all its descendants, in document order.
  std::string TextContent() const;
  // The first child with the given name, exactly or without regard to ASCII case; nullptr when
  // there is none.
  const XmlElement* Child(std::string_view child_name) const noexcept;
  const XmlElement* ChildIgnoringCase(std::string_view child_name) const noexcept;
  // The text content of the first child named so (ASCII case ignored); empty when absent.
  std::string ChildText(std::string_view child_name) const;
};

// The document element of an XML document. Throws XmlError for input that is not well-formed,
// too large, or carries a document type declaration.
XmlElement ParseXmlDocument(std::string_view source);

// The source of the document element of an XML document, as UTF-8 markup without the XML
// declaration (entity references stay as written). The same refusals as ParseXmlDocument.
std::string XmlDocumentElementSource(std::string_view source);

// The text content of the body of an HTML page (UTF-8 in, UTF-8 out), as a browser's body text
// gives it; the text of the whole document when it has no body. Throws XmlError for input too
// large to take.
std::string HtmlBodyText(std::string_view html);

}  // namespace miravon
