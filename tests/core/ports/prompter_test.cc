// The default prompter: every box goes to standard error; a question gets the safe choice, or
// the agreeing one when the whole-program tests ask for it through the environment.
#include "core/ports/prompter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace miravon {
namespace {

TEST(DefaultPrompterTest, AnswersSafelyUnlessToldToAccept) {
  ASSERT_EQ(InstallPrompter(nullptr), nullptr);
  const struct {
    const char* env;  // nullptr: unset
    int ok, ok_cancel, yes_no;
  } cases[] = {
      {nullptr, kAnswerOk, kAnswerCancel, kAnswerNo},
      {"no", kAnswerOk, kAnswerCancel, kAnswerNo},
      {"accept", kAnswerOk, kAnswerOk, kAnswerYes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "unset");
    if (c.env)
      ::setenv("MIRAVON_PROMPT_ANSWER", c.env, 1);
    else
      ::unsetenv("MIRAVON_PROMPT_ANSWER");
    Prompter& p = CurrentPrompter();
    EXPECT_EQ(p.Ask({"提示", "a", PromptIcon::kInformation, PromptButtons::kOk}), c.ok);
    EXPECT_EQ(p.Ask({"提示", "b", PromptIcon::kQuestion, PromptButtons::kOkCancel}), c.ok_cancel);
    EXPECT_EQ(p.Ask({"提示", "c", PromptIcon::kQuestion, PromptButtons::kYesNo}), c.yes_no);
  }
  ::unsetenv("MIRAVON_PROMPT_ANSWER");
}

}  // namespace
}  // namespace miravon
