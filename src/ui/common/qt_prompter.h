// The program's prompter: each prompt is a modal QMessageBox owned by the active window.
#pragma once

#include "core/ports/prompter.h"

namespace miravon {

class QtPrompter final : public Prompter {
 public:
  int Ask(const PromptRequest& request) override;
};

}  // namespace miravon
