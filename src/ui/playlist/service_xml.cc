/*
 * Builds a ListXmlElement tree from XML text with a streaming reader. It keeps a stack of pointers
 * to the open elements and a matching stack of their collected character data. Any element opened
 * below kMaxDepth levels is only counted, and so is everything inside it. The result is nullopt on
 * any reader error or when no element was read.
 */
#include "ui/playlist/service_xml.h"

#include <QString>
#include <QXmlStreamReader>
#include <vector>

namespace miravon {
namespace {

constexpr int kMaxDepth = 32;

}  // namespace

std::optional<ListXmlElement> ParseXmlElementTree(const std::string& text) {
  // fromRawData does not copy, so text must outlive the reader, which stays local to this call.
  QXmlStreamReader reader(
      QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
  std::optional<ListXmlElement> root;
  // The open elements, outermost first; nullptr for one left out by the depth limit.
  std::vector<ListXmlElement*> open;
  std::vector<QString> texts;
  int skipped_depth = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        // Once skipping starts, every nested start only deepens the count, so the 33rd nested
        // element and its whole subtree are dropped.
        if (skipped_depth > 0 || static_cast<int>(open.size()) >= kMaxDepth) {
          ++skipped_depth;
          break;
        }
        const std::string name = reader.name().toString().toStdString();
        ListXmlElement* element = nullptr;
        if (open.empty()) {
          root.emplace();
          element = &*root;
        } else {
          // Only the innermost open element's children grow, and none of those children is still
          // open, so the pointers in open stay valid even when that vector reallocates.
          element = &open.back()->children.emplace_back();
        }
        element->name = name;
        open.push_back(element);
        texts.emplace_back();
        break;
      }
      case QXmlStreamReader::EndElement:
        if (skipped_depth > 0) {
          --skipped_depth;
          break;
        }
        if (!open.empty()) {
          // An element's text joins only its own chunks: for "<a> x <b>y</b> z</a>", a gets "x  z"
          // and b gets "y".
          open.back()->text = texts.back().trimmed().toStdString();
          open.pop_back();
          texts.pop_back();
        }
        break;
      case QXmlStreamReader::Characters:
        if (skipped_depth == 0 && !texts.empty())
          texts.back() += reader.text();
        break;
      default:
        break;
    }
  }
  // A document that breaks off midway also fails here, even though a root was already started.
  if (reader.hasError() || !root)
    return std::nullopt;
  return root;
}

}  // namespace miravon
