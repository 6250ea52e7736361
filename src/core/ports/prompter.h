// The one way the core asks the user something: every modal box goes through a Prompter. The
// program installs one that shows a message box; tests install one with scripted answers.
//
// Threads: the installed prompter is one atomic pointer, so it may be swapped while another
// thread reads it; asking (a modal box) happens on the main thread only.
#pragma once

#include <string>

namespace miravon {

enum class PromptIcon { kInformation, kQuestion, kWarning, kError };
enum class PromptButtons { kOk, kOkCancel, kYesNo };

// Answers keep the classic dialog result numbers, which the system's logic compares against.
enum PromptAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

struct PromptRequest {
  std::string caption;
  std::string text;
  PromptIcon icon = PromptIcon::kInformation;
  PromptButtons buttons = PromptButtons::kOk;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual int Ask(const PromptRequest& request) = 0;
};

// The process-wide prompter. Until one is installed, prompts are written to standard error and
// answered with the safe choice (OK for a plain box, Cancel or No for a question), or, when the
// environment has MIRAVON_PROMPT_ANSWER=accept (the whole-program tests), with OK or Yes.
Prompter& CurrentPrompter() noexcept;
// Installs prompter (not owned) and returns the previous one; nullptr restores the default.
Prompter* InstallPrompter(Prompter* prompter) noexcept;

}  // namespace miravon
