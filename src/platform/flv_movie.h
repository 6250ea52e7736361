// The FLV movie: an in-process player with the variables and labels the Flash bridge speaks,
// playing FLV files and http addresses with its own GStreamer pipeline. Its video is not shown
// (the movie's window lies off-screen); only the sound is heard.
#pragma once

#include <map>
#include <string>

#include "core/ports/flash_movie.h"
#include "platform/gst_ptr.h"

namespace miravon {

class GstFlvMovie final : public FlashMovie {
 public:
  GstFlvMovie();
  ~GstFlvMovie() override;
  GstFlvMovie(const GstFlvMovie&) = delete;
  GstFlvMovie& operator=(const GstFlvMovie&) = delete;

  void SetVariable(const std::string& name, const std::string& value) override;
  std::string GetVariable(const std::string& name) override;
  void CallLabel(const std::string& target, const std::string& label) override;

  // The keyword conversion of "getSearchKey": percent-encoding of the UTF-8 text.
  static std::string ConvertKeyword(const std::string& keyword);

 private:
  void LoadFlv();
  void TogglePause();
  void StopPlay();
  void ApplyVolume();
  void PollBus();
  double PositionSeconds() const;
  double DurationSecondsNow() const;

  std::map<std::string, std::string> variables_;
  GstPtr<GstElement> pipeline_;
  bool paused_ = false;
  bool stopped_ = true;
};

}  // namespace miravon
