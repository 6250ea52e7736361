// The genre lookup on any text: the answer is the text itself or a name from the table, and a
// table name exactly when the text is an index in parentheses or digits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/metadata/genres.h"
#include "core/text/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace miravon;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string name = GenreName(text);

  std::string digits;
  for (const char c : TrimBlanks(text)) {
    if (c != '(' && c != ')')
      digits += c;
  }
  bool numeric = !digits.empty();
  unsigned long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') {
      numeric = false;
      break;
    }
    value = value > 1000 ? value : value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (numeric && value < kGenreCount) {
    if (name != kGenreNames[value])
      std::abort();
  } else if (name != text) {
    std::abort();
  }
  return 0;
}
