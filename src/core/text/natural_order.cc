#include "core/text/natural_order.h"

#include <cstddef>

namespace miravon {
namespace {

bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

unsigned char Folded(char c) noexcept {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// The digit run starting at i, without its leading zeros; i moves past the run.
std::string_view DigitRun(std::string_view s, std::size_t& i) noexcept {
  const std::size_t start = i;
  while (i < s.size() && IsDigit(s[i]))
    ++i;
  std::size_t first = start;
  while (first + 1 < i && s[first] == '0')
    ++first;
  return s.substr(first, i - first);
}

}  // namespace

int NaturalCompare(std::string_view a, std::string_view b) noexcept {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::string_view x = DigitRun(a, i);
      const std::string_view y = DigitRun(b, j);
      // Without leading zeros the longer run is the larger number; runs of one length compare
      // digit by digit, however long they are.
      if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
      if (const int c = x.compare(y); c != 0)
        return c;
      continue;
    }
    const unsigned char x = Folded(a[i]);
    const unsigned char y = Folded(b[j]);
    if (x != y)
      return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size())
    return i < a.size() ? 1 : -1;
  // Equal to the eye ("a01" and "A1"): the bytes decide.
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace miravon
