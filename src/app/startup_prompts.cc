#include "app/startup_prompts.h"

#include <algorithm>

namespace miravon {

StartupPrompts::StartupPrompts() : below_(InstallPrompter(this)) {}

StartupPrompts::~StartupPrompts() {
  InstallPrompter(below_);
}

int StartupPrompts::Ask(const PromptRequest& request) {
  if (!holding_ || request.buttons != PromptButtons::kOk)
    return AskBelow(request);
  auto names_subject = [this](const PromptRequest& r) {
    return !subject_.empty() && r.text.find(subject_) != std::string::npos;
  };
  const bool known = std::any_of(held_.begin(), held_.end(), [&](const PromptRequest& kept) {
    return (kept.text == request.text && kept.caption == request.caption) ||
           (names_subject(kept) && names_subject(request));
  });
  if (!known)
    held_.push_back(request);
  return kAnswerOk;
}

void StartupPrompts::Release(const std::function<bool()>& stop) {
  if (!holding_)
    return;
  holding_ = false;
  // Taken first: a box runs a nested event loop, in which another prompt may come.
  const std::vector<PromptRequest> kept = std::move(held_);
  held_.clear();
  for (const PromptRequest& request : kept) {
    if (stop && stop())
      return;
    AskBelow(request);
  }
}

int StartupPrompts::AskBelow(const PromptRequest& request) {
  if (below_)
    return below_->Ask(request);
  // The default prompter is reached through the process-wide slot: step aside for the call.
  InstallPrompter(nullptr);
  const int answer = CurrentPrompter().Ask(request);
  InstallPrompter(this);
  return answer;
}

}  // namespace miravon
