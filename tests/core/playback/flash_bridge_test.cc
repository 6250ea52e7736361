/*
 * Tests TFlashBridge against a movie fake that logs every variable write and label call in order.
 * The bridge's commands turn into a variable set on _root followed by a label call, and its
 * readers turn the movie's text variables into a percent, whole seconds and a stop flag. The fake
 * answers getSearchKey by wrapping the key in brackets, so the converted key shows the bridge
 * writes the key, calls the label and then reads the variable back.
 */
#include "core/playback/flash_bridge.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/ports/flash_movie.h"

namespace miravon {
namespace {

class FakeMovie final : public FlashMovie {
 public:
  // Each write is stored for GetVariable and also logged, so the calls vector keeps writes and
  // label calls in one order.
  void SetVariable(const std::string& name, const std::string& value) override {
    vars[name] = value;
    calls.push_back("set " + name + "=" + value);
  }
  std::string GetVariable(const std::string& name) override { return vars[name]; }
  void CallLabel(const std::string& target, const std::string& label) override {
    calls.push_back("call " + target + "." + label);
    // The bracket wrapping stands in for the movie's own conversion of the key.
    if (label == "getSearchKey")
      vars["_root.searchkey"] = "[" + vars["_root.searchkey"] + "]";
  }
  std::map<std::string, std::string> vars;
  std::vector<std::string> calls;
};

TEST(FlashBridge, WritesVariablesAndCallsLabels) {
  FakeMovie movie;
  TFlashBridge bridge(movie);
  EXPECT_FALSE(bridge.loaded());
  bridge.Load("http://host/a.flv");
  EXPECT_TRUE(bridge.loaded());
  bridge.SetVolume(37);
  bridge.TogglePause();
  bridge.Stop();
  // Stop leaves the bridge loaded.
  EXPECT_TRUE(bridge.loaded());
  EXPECT_EQ(bridge.ConvertSearchKey("周杰伦"), "[周杰伦]");
  EXPECT_EQ(movie.calls,
            (std::vector<std::string>{"set _root.fn=http://host/a.flv", "call _root.loadflv",
                                      "set _root.volumn=37", "call _root.SetVolumn",
                                      "call _root.PausePlay", "call _root._stopPlay",
                                      "set _root.searchkey=周杰伦", "call _root.getSearchKey"}));
}

TEST(FlashBridge, ReadsValuesBack) {
  FakeMovie movie;
  TFlashBridge bridge(movie);
  struct Case {
    const char* value;
    int percent;
  };
  // CurPress is read as a fraction and truncated, so "0.456" gives 45. Text that is not wholly a
  // number, such as "0.5x", gives 0.
  for (const Case c : {Case{"0.456", 45}, Case{"1", 100}, Case{"", 0}, Case{"abc", 0},
                       Case{"0.5x", 0}, Case{"0", 0}}) {
    movie.vars["_root.CurPress"] = c.value;
    EXPECT_EQ(bridge.ProgressPercent(), c.percent) << c.value;
  }
  // The fraction is dropped, so "215.9" gives 215.
  for (const auto& [value, seconds] :
       std::vector<std::pair<std::string, int>>{{"", 0}, {"215.9", 215}, {"x", 0}, {"60", 60}}) {
    movie.vars["_root.duration"] = value;
    EXPECT_EQ(bridge.DurationSeconds(), seconds) << value;
  }
  // Only the exact text "true" counts. A capital letter or a trailing space gives false.
  for (const auto& [value, stopped] : std::vector<std::pair<std::string, bool>>{
           {"true", true}, {"True", false}, {"false", false}, {"", false}, {"true ", false}}) {
    movie.vars["_root.isStop"] = value;
    EXPECT_EQ(bridge.IsStopped(), stopped) << value;
  }
  movie.vars["_root.CurTime"] = "01:05";
  EXPECT_EQ(bridge.CurrentTimeText(), "01:05");
}

TEST(FlashBridge, FlvSongsByPath) {
  // Case and a query string after the extension do not matter.
  EXPECT_TRUE(IsFlvSong("/m/a.flv"));
  EXPECT_TRUE(IsFlvSong("http://h/v.FLV?x=1"));
  EXPECT_FALSE(IsFlvSong("/m/a.mp3"));
}

}  // namespace
}  // namespace miravon
