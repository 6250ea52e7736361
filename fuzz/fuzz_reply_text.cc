// Feeds arbitrary bytes through the text-reply path: HTML body text, line splitting and the
// account replies read from lines. Nothing may crash, and the lines must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/service/reply_parsers.h"

using namespace miravon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  try {
    text = ReplyTextFromBody(bytes, size % 2 ? "text/html; charset=utf-8" : "text/plain");
  } catch (const ReplyFormatError&) {
    return 0;
  }
  const auto lines = SplitReplyLines(text);
  std::size_t total = 0;
  for (const auto& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos)
      std::abort();
    total += line.size();
  }
  if (total > text.size())
    std::abort();
  (void)ParseLoginReply(text);
  (void)ParseInstallBonus(text);
  const auto info = ParseUserInfo(text);
  if (info && lines.size() != 4)
    std::abort();
  (void)IsSessionEndedReply(text);
  (void)ParseSessionCookies(bytes);
  return 0;
}
