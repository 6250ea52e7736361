// Start-up messages held until the main window is shown.
#include "app/startup_prompts.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace miravon {
namespace {

// Builds a plain information box with only an OK button, the kind StartupPrompts holds back until
// the window shows.
PromptRequest Info(const std::string& text) {
  return {"提示", text, PromptIcon::kInformation, PromptButtons::kOk};
}

// While StartupPrompts lives, it is the current prompter. Plain boxes get kAnswerOk at once and
// are queued, with a repeated text kept only once. A yes/no question goes straight to the prompter
// below, because its answer is needed now. Release shows the queue in order and stops holding, and
// destruction puts the prompter below back.
TEST(StartupPromptsTest, PlainBoxesWaitAndShowOnceEachOnRelease) {
  test::ScriptedPrompter below(kAnswerNo);
  {
    StartupPrompts prompts;
    EXPECT_EQ(&CurrentPrompter(), &prompts);
    EXPECT_EQ(CurrentPrompter().Ask(Info("文件不存在")), kAnswerOk);
    EXPECT_EQ(CurrentPrompter().Ask(Info("需要Flash")), kAnswerOk);
    EXPECT_EQ(CurrentPrompter().Ask(Info("文件不存在")), kAnswerOk);
    EXPECT_TRUE(below.asked().empty()) << "nothing shows before the window";
    // A question cannot wait for its answer.
    EXPECT_EQ(
        CurrentPrompter().Ask({"提示", "确定？", PromptIcon::kQuestion, PromptButtons::kYesNo}),
        kAnswerNo);
    ASSERT_EQ(below.asked().size(), 1u);
    below.Clear();

    prompts.Release();
    ASSERT_EQ(below.asked().size(), 2u);
    EXPECT_EQ(below.asked()[0].text, "文件不存在");
    EXPECT_EQ(below.asked()[1].text, "需要Flash");
    // From now on every box goes straight through.
    EXPECT_FALSE(prompts.holding());
    CurrentPrompter().Ask(Info("文件不存在"));
    EXPECT_EQ(below.asked().size(), 3u);
  }
  EXPECT_EQ(&CurrentPrompter(), &below) << "the prompter underneath is back";
}

// With a subject set, a second message that names the same file is dropped, so the user gets one
// message for the file. An unrelated box still shows.
TEST(StartupPromptsTest, OneMessagePerProblemWithTheCommandLineFile) {
  test::ScriptedPrompter below;
  StartupPrompts prompts;
  prompts.set_subject("/music/gone.mp3");
  CurrentPrompter().Ask(Info("当前Mp3文件：/music/gone.mp3 已经不存在！"));
  CurrentPrompter().Ask(Info("要播放的文件：/music/gone.mp3 已经不存在，无法播放！"));
  CurrentPrompter().Ask(Info("需要Flash"));
  prompts.Release();
  ASSERT_EQ(below.asked().size(), 2u);
  EXPECT_EQ(below.asked()[0].text, "当前Mp3文件：/music/gone.mp3 已经不存在！");
  EXPECT_EQ(below.asked()[1].text, "需要Flash");
}

TEST(StartupPromptsTest, AnEndingProgramDropsTheRest) {
  test::ScriptedPrompter below;
  StartupPrompts prompts;
  CurrentPrompter().Ask(Info("一"));
  CurrentPrompter().Ask(Info("二"));
  int asked = 0;
  // The callback is asked during release. The first call gives 1 > 1, which is false, and the
  // second gives 2 > 1, which is true, so only the first box shows and the rest are dropped.
  prompts.Release([&] { return ++asked > 1; });
  ASSERT_EQ(below.asked().size(), 1u);
  EXPECT_EQ(below.asked()[0].text, "一");
}

}  // namespace
}  // namespace miravon
