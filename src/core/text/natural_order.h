// The order people expect of file names: runs of digits compare as numbers ("2" before "10"),
// letters without regard to ASCII case, everything else byte by byte.
#pragma once

#include <string_view>

namespace miravon {

// Negative, zero or positive as a sorts before, with or after b. Names that differ only in
// case or in leading zeros still get a fixed order (by their bytes), so no two differ-named
// entries compare equal.
int NaturalCompare(std::string_view a, std::string_view b) noexcept;

inline bool NaturalLess(std::string_view a, std::string_view b) noexcept {
  return NaturalCompare(a, b) < 0;
}

}  // namespace miravon
