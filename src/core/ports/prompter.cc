#include "core/ports/prompter.h"

#include <atomic>
#include <cstdio>

namespace miravon {
namespace {

class StderrPrompter final : public Prompter {
 public:
  int Ask(const PromptRequest& request) override {
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    switch (request.buttons) {
      case PromptButtons::kOk:
        return kAnswerOk;
      case PromptButtons::kOkCancel:
        return kAnswerCancel;
      case PromptButtons::kYesNo:
        return kAnswerNo;
    }
    return kAnswerCancel;
  }
};

StderrPrompter default_prompter;
std::atomic<Prompter*> installed{nullptr};

}  // namespace

Prompter& CurrentPrompter() noexcept {
  Prompter* p = installed.load();
  return p ? *p : default_prompter;
}

Prompter* InstallPrompter(Prompter* prompter) noexcept {
  return installed.exchange(prompter);
}

}  // namespace miravon
