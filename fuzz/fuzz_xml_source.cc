// Feeds arbitrary bytes to the XML reply's document element source: whatever it returns must
// read back as the same tree and give the same source again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/lib/xml/xml_tree.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string source;
  try {
    source = XmlDocumentElementSource(bytes);
  } catch (const XmlError&) {
    return 0;
  }
  try {
    const XmlElement original = ParseXmlDocument(bytes);
    const XmlElement again = ParseXmlDocument(source);
    if (original.name != again.name || original.TextContent() != again.TextContent() ||
        original.children.size() != again.children.size())
      std::abort();
    if (XmlDocumentElementSource(source) != source)
      std::abort();
  } catch (const XmlError&) {
    std::abort();  // a source that does not read back
  }
  return 0;
}
