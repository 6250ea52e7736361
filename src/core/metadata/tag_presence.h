// The has-a-tag test: whether a song file carries any tag at all (ID3v2 at the start, an ID3v1
// block at the end, or an APE tag), checked in that order, cheapest first.
#pragma once

#include <string>

namespace miravon {

// An empty name gives false. A file that does not exist is reported to the user through the
// prompter ("提示", error icon) and gives false.
bool HasAnyTag(const std::string& file_name);

}  // namespace miravon
