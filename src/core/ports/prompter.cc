#include "core/ports/prompter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace miravon {
namespace {

// Tests of the whole program set MIRAVON_PROMPT_ANSWER=accept to agree to every question (OK,
// Yes); otherwise each question gets the safe choice.
bool AcceptQuestions() {
  const char* answer = std::getenv("MIRAVON_PROMPT_ANSWER");
  return answer && std::strcmp(answer, "accept") == 0;
}

class StderrPrompter final : public Prompter {
 public:
  int Ask(const PromptRequest& request) override {
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    const bool accept = AcceptQuestions();
    switch (request.buttons) {
      case PromptButtons::kOk:
        return kAnswerOk;
      case PromptButtons::kOkCancel:
        return accept ? kAnswerOk : kAnswerCancel;
      case PromptButtons::kYesNo:
        return accept ? kAnswerYes : kAnswerNo;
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
