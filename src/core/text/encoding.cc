/*
 * Converts text between UTF-8, UTF-16, Latin-1 and GB18030 and measures its screen width. One
 * UTF-8 sequence check serves the code-point reader, the validity test and the UTF-16 and Latin-1
 * encoders. GB18030 goes through iconv, with one converter per thread and direction that lives as
 * long as its thread. DecodeTextFile picks a decoding by byte-order mark; without one, valid UTF-8
 * is kept as it is and other bytes are read as GB18030.
 */
#include "core/text/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace miravon {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Returns the length of the valid UTF-8 sequence starting at pos, or 0 when invalid.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t pos, char32_t* out) noexcept {
  // pos must be below s.size(); every caller checks this before calling.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    if (out)
      *out = b0;
    return 1;
  }
  std::size_t len;
  char32_t c;
  char32_t min;
  // The lead byte sets the length and its payload bits; min rejects overlong forms, e.g. C0 80
  // decodes to 0, which is below 0x80, so it returns 0.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the input is invalid.
  if (pos + len > s.size())
    return 0;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Surrogate halves and values above U+10FFFF are not characters in UTF-8.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  if (out)
    *out = c;
  return len;
}

class Iconv {
 public:
  // A pair iconv cannot open throws; as the converters are thread_local, this reaches the first
  // caller on each thread.
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open tells a failure by this value, an integer made a pointer.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts in; undecodable input bytes are skipped one at a time (iconv's //IGNORE stops at the
  // first one on glibc).
  std::string Convert(std::string_view in) {
    std::string out;
    out.reserve(in.size() * 2);
    char buffer[4096];
    auto* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    while (src_left > 0) {
      char* dst = buffer;
      std::size_t dst_left = sizeof buffer;
      // iconv advances src and dst past what it converted, so output made before an error is still
      // appended below.
      const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      // A result other than -1 means all input was consumed.
      if (r != static_cast<std::size_t>(-1))
        break;
      // The buffer filled up: the loop starts again with an empty buffer and the rest of the
      // input.
      if (errno == E2BIG)
        continue;
      if (errno == EILSEQ) {
        // Skips the bad byte and resets the converter's shift state before going on.
        ++src, --src_left;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      break;  // EINVAL: an incomplete sequence at the end is dropped.
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

char32_t NextCodePoint(std::string_view utf8, std::size_t& pos) noexcept {
  char32_t c = kReplacement;
  const std::size_t len = Utf8SequenceLength(utf8, pos, &c);
  // An invalid byte yields U+FFFD and moves on by exactly one byte, so loops over the input always
  // make progress (a lone 0x80 gives one U+FFFD).
  if (len == 0) {
    ++pos;
    return kReplacement;
  }
  pos += len;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Values UTF-8 cannot hold are written as U+FFFD.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // E.g. U+4E2D: 0xE0|4 = E4, 0x80|0x38 = B8, 0x80|0x2D = AD.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Fast path over ASCII.
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const std::size_t len = Utf8SequenceLength(bytes, pos, nullptr);
    if (len == 0)
      return false;
    pos += len;
  }
  return true;
}

std::string Gb18030ToUtf8(std::string_view bytes) {
  thread_local Iconv converter("UTF-8", "GB18030");
  return converter.Convert(bytes);
}

std::string Utf8ToGb18030(std::string_view utf8) {
  thread_local Iconv converter("GB18030", "UTF-8");
  return converter.Convert(utf8);
}

std::string LocalBytesToUtf8(std::string_view bytes) {
  // Pure ASCII is valid UTF-8, so it comes back unchanged.
  if (IsValidUtf8(bytes))
    return std::string(bytes);
  return Gb18030ToUtf8(bytes);
}

std::string Utf16ToUtf8(std::string_view bytes, bool little_endian) {
  std::string out;
  out.reserve(bytes.size());
  // An odd last byte is dropped.
  const std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return little_endian ? (a | (b << 8)) : ((a << 8) | b);
  };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t u = unit_at(i);
    // A high surrogate joins a following low one, e.g. D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = U+1F600; a surrogate without its partner becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit_at(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF)
      u = kReplacement;
    AppendUtf8(out, u);
  }
  return out;
}

std::string Utf8ToUtf16(std::string_view utf8, bool little_endian) {
  std::string out;
  out.reserve(utf8.size() * 2);
  auto put = [&](char32_t unit) {
    const auto lo = static_cast<char>(unit & 0xFF);
    const auto hi = static_cast<char>((unit >> 8) & 0xFF);
    if (little_endian) {
      out += lo, out += hi;
    } else {
      out += hi, out += lo;
    }
  };
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = NextCodePoint(utf8, pos);
    // Code points above the BMP become a surrogate pair, the reverse of Utf16ToUtf8; invalid UTF-8
    // bytes arrive here as U+FFFD and are written as that unit.
    if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      put(0xD800 + (v >> 10));
      put(0xDC00 + (v & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes)
    AppendUtf8(out, static_cast<unsigned char>(ch));
  return out;
}

bool Utf8ToLatin1(std::string_view utf8, std::string& out) {
  // On false, out holds the characters converted before the one that failed.
  out.clear();
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t before = pos;
    const char32_t c = NextCodePoint(utf8, pos);
    // Fails on any code point above 0xFF, which includes the U+FFFD that NextCodePoint returns for
    // an invalid byte.
    if (c > 0xFF || (c == kReplacement && pos - before == 1 &&
                     static_cast<unsigned char>(utf8[before]) >= 0x80)) {
      return false;
    }
    out += static_cast<char>(c);
  }
  return true;
}

std::string DecodeTextFile(std::string_view bytes) {
  auto starts = [&](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
  // A UTF-8 mark is stripped, but the rest still goes through LocalBytesToUtf8, so invalid bytes
  // after it are read as GB18030.
  if (starts("\xFF\xFE"))
    return Utf16ToUtf8(bytes.substr(2), true);
  if (starts("\xFE\xFF"))
    return Utf16ToUtf8(bytes.substr(2), false);
  if (starts("\xEF\xBB\xBF"))
    return LocalBytesToUtf8(bytes.substr(3));
  return LocalBytesToUtf8(bytes);
}

std::string_view CutUtf8(std::string_view utf8, std::size_t max_bytes) noexcept {
  if (utf8.size() <= max_bytes)
    return utf8;
  // utf8[max_bytes] exists because the text is longer than max_bytes. E.g. "中" (E4 B8 AD) cut to 2
  // bytes steps back from index 2 to 0 and returns an empty view, so no character is ever split.
  std::size_t end = max_bytes;
  // Step back over continuation bytes to the start of the character that crosses the limit.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
    --end;
  return utf8.substr(0, end);
}

int CharColumns(char32_t c) noexcept {
  // East Asian Wide and Fullwidth ranges (Unicode's EastAsianWidth W and F).
  static constexpr struct {
    char32_t first, last;
  } kWide[] = {
      {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
      {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
      {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
      {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
      {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
      {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
      {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
      {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
      {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
      {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
      {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
      {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
      {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
      {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F},
      {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
  };
  // Nothing below U+1100 is in the table, so the search is skipped.
  if (c < 0x1100)
    return 1;
  // Binary search; it needs kWide sorted and free of overlaps, so keep that order when editing the
  // table.
  std::size_t lo = 0;
  std::size_t hi = sizeof kWide / sizeof kWide[0];
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (c < kWide[mid].first) {
      hi = mid;
    } else if (c > kWide[mid].last) {
      lo = mid + 1;
    } else {
      return 2;
    }
  }
  return 1;
}

int DisplayColumns(std::string_view utf8) noexcept {
  int columns = 0;
  std::size_t pos = 0;
  // Invalid bytes count as U+FFFD, one column each.
  while (pos < utf8.size())
    columns += CharColumns(NextCodePoint(utf8, pos));
  return columns;
}

}  // namespace miravon
