// The Content-Range reader and the reply rules on any header text: a range that is accepted is
// well formed, and a reply is appended only when it continues the file exactly.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/download/download_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace miravon;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto range = ParseContentRange(text)) {
    if (range->first < 0 || range->last < range->first)
      std::abort();
    if (range->total && *range->total <= range->last)
      std::abort();
  }
  // The file so far: a start and a total taken from the input's length, never negative.
  const std::int64_t total = static_cast<std::int64_t>(size) * 1000 + 1;
  const std::int64_t start = static_cast<std::int64_t>(size) * 7 % total;
  const ReplyPlan plan = PlanReply(206, text, std::nullopt, start, total);
  if (plan.action == ReplyAction::kAppend) {
    const auto range = ParseContentRange(text);
    if (!range || range->first != start || plan.end != range->last + 1 || plan.end > total)
      std::abort();
  }
  if (plan.action == ReplyAction::kRewrite)
    std::abort();  // a partial reply never rewrites the file
  return 0;
}
