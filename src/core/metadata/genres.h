// The 148 genre names of the ID3v1 numbering (with its Winamp extension), and the lookup that
// turns a numeric genre reference from an ID3v2 genre frame into its name.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace miravon {

inline constexpr std::size_t kGenreCount = 148;
extern const std::array<std::string_view, kGenreCount> kGenreNames;

// "(17)" and "17" give "Rock": blanks are trimmed and every parenthesis removed, and when only
// the digits of an index up to 147 remain, the result is that table entry. Any other text comes
// back exactly as it came in.
std::string GenreName(std::string_view text);

}  // namespace miravon
