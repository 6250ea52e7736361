// Opening the media module: the real module, and the ways it can be missing. Each case runs in
// a child process of its own, since a process opens the module once.
#include "platform/media_module_loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "support/manual_main_thread.h"

namespace miravon {
namespace {

// Exit codes of the child: 0 when every check held, else the number of the first that failed.
int CheckMissingModule(const std::string& module, const std::string& reason_part) {
  setenv("MIRAVON_MEDIA_MODULE", module.c_str(), 1);
  if (MediaModule() != nullptr)
    return 1;
  const std::string error = MediaModuleError();
  if (error.find("miravon-media.so") == std::string::npos ||
      error.find(reason_part) == std::string::npos)
    return 2;
  if (MediaCanReadHttp() || MediaHasFlashPlayer(9) || FlvMovieMaker()() != nullptr)
    return 3;
  // The player still gets a framework: every file fails to load, with the reason.
  test::ManualMainThread main;
  auto framework = MakeMediaFramework(main);
  if (&framework->main_thread() != &main)
    return 9;
  auto graph = framework->CreateGraph();
  if (!graph)
    return 4;
  MediaEvent got;
  int events = 0;
  graph->SetEventSink([&](const MediaEvent& event) {
    got = event;
    ++events;
  });
  graph->Render("/tmp/song.mp3");
  if (events != 0)
    return 5;  // never on the caller's turn
  main.RunAll();
  if (events != 1 || got.kind != MediaEvent::Kind::kRendered ||
      got.result != MediaEvent::RenderResult::kError || got.text != error)
    return 6;
  // A graph released before its answer comes hears nothing.
  auto dropped = framework->CreateGraph();
  dropped->SetEventSink([&](const MediaEvent&) { ++events; });
  dropped->Render("/tmp/song.mp3");
  dropped.reset();
  main.RunAll();
  if (events != 1)
    return 7;
  if (graph->Run() || graph->Pause() || graph->Stop() || graph->HasAudio() || graph->Duration())
    return 8;
  return 0;
}

bool ModuleIsMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("miravon-media.so") != std::string::npos)
      return true;
  }
  return false;
}

class MediaModuleLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MediaModuleLoaderTest, AMissingModuleLeavesEveryFileUnplayableWithTheReason) {
  const std::string folder = ::testing::TempDir();
  const std::string not_a_library = folder + "/not-a-library.so";
  std::ofstream(not_a_library) << "text, not code";
  struct Case {
    std::string module;
    std::string reason_part;
  };
  const Case cases[] = {
      {folder + "/nowhere/miravon-media.so", "does not exist"},
      {not_a_library, "not-a-library.so"},
      // A real library that is not the module.
      {MIRAVON_OTHER_LIBRARY, "has no entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EXIT(_exit(CheckMissingModule(c.module, c.reason_part)), ::testing::ExitedWithCode(0),
                "");
  }
}

// Making the player's framework and the FLV movie's maker opens nothing: the module is opened by
// the first graph, the first movie or the first question.
TEST_F(MediaModuleLoaderTest, TheModuleOpensWithTheFirstGraphNotWithTheFramework) {
  EXPECT_EXIT(
      {
        setenv("MIRAVON_MEDIA_MODULE", MIRAVON_MEDIA_MODULE_FILE, 1);
        test::ManualMainThread main;
        auto framework = MakeMediaFramework(main);
        auto maker = FlvMovieMaker();
        int code = 0;
        if (ModuleIsMapped())
          code = 1;
        else if (!framework->CreateGraph())
          code = 2;
        else if (!ModuleIsMapped())
          code = 3;
        _exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MediaModuleLoaderTest, TheBuiltModuleOpensAndMakesTheFlvMovie) {
  EXPECT_EXIT(
      {
        setenv("MIRAVON_MEDIA_MODULE", MIRAVON_MEDIA_MODULE_FILE, 1);
        int code = 0;
        if (MediaModule() == nullptr || !MediaModuleError().empty())
          code = 1;
        else if (FlvMovieMaker()() == nullptr)
          code = 2;
        _exit(code);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace miravon
