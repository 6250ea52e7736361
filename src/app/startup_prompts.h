// Start-up messages wait for the main window: the information boxes asked for while the program
// starts (a missing or unplayable command-line file, a missing Flash player) are held and shown
// over the main window once it is shown, each distinct message once. A box shown earlier would
// block start-up before any window exists. Main thread only, like every prompt.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ports/prompter.h"

namespace miravon {

class StartupPrompts final : public Prompter {
 public:
  // Installs itself over the prompter in force; the destructor puts that one back.
  StartupPrompts();
  ~StartupPrompts() override;
  StartupPrompts(const StartupPrompts&) = delete;
  StartupPrompts& operator=(const StartupPrompts&) = delete;

  // While holding, a plain box is kept (answered OK) unless the same text is already kept; a
  // question cannot wait for its answer and goes to the prompter underneath at once. After
  // Release every prompt goes straight through.
  int Ask(const PromptRequest& request) override;
  // Messages naming subject (the command-line file) are about one problem, found by several
  // readers of the file: only the first of them is kept.
  void set_subject(std::string subject) { subject_ = std::move(subject); }
  // Shows the kept boxes in their order through the prompter underneath; before each one, stop
  // is asked whether the program is ending, and then the rest are dropped.
  void Release(const std::function<bool()>& stop = {});
  bool holding() const noexcept { return holding_; }
  const std::vector<PromptRequest>& held() const noexcept { return held_; }

 private:
  int AskBelow(const PromptRequest& request);

  Prompter* below_ = nullptr;  // nullptr: the process's default prompter
  bool holding_ = true;
  std::string subject_;
  std::vector<PromptRequest> held_;
};

}  // namespace miravon
