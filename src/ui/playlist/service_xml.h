// Reads the service's XML replies into the small element tree the song list rules walk.
#pragma once

#include <optional>
#include <string>

#include "core/library/playlist_rules.h"

namespace miravon {

// The document's root element with its descendants; each element's text is its own character
// data, trimmed. Elements nested deeper than the replies ever go are left out, so a hostile
// reply cannot exhaust the stack. nullopt when the text is not well-formed XML.
std::optional<ListXmlElement> ParseXmlElementTree(const std::string& text);

}  // namespace miravon
