// TPlayObject: plays one media file through a media graph. One object serves one file. For MP3
// files (".mp3" in the path) it keeps its own position clock, advanced every 200 ms, and takes
// the duration from the MPEG frame reader; when the framework refuses a tagged MP3 it retries
// with a copy of the file that starts at the first audio frame.
//
// Threads: every call and the tick run on the main thread; the clock is still written through
// an atomic exchange, so a reader on another thread never sees a torn value.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ports/media_graph.h"
#include "core/ports/timer.h"

namespace miravon {

class TMP3Read;

class TPlayObject {
 public:
  TPlayObject(MediaFramework& framework, const TimerFactory& timers, std::string file_name,
              std::uintptr_t owner_window, int video_width, int video_height);
  ~TPlayObject();
  TPlayObject(const TPlayObject&) = delete;
  TPlayObject& operator=(const TPlayObject&) = delete;

  bool Open();
  void Pause();
  void Resume();
  void Stop();
  void Seek(double fraction);
  void SetVolume(double fraction);
  void Mute();
  void SetMuted(bool muted) noexcept { muted_ = muted; }

  std::int64_t Position();  // ms
  std::int64_t Duration();  // ms

  void FullScreenOn();
  void FullScreenOff();
  void SetVideoSize(int width, int height);
  void SetVideoVisible(bool visible);

  // The 200 ms tick of the MP3 clock.
  void ClockTick() noexcept;

  bool playing() const noexcept { return playing_; }
  bool muted() const noexcept { return muted_; }
  bool mp3_mode() const noexcept { return not_mp3_ == 0; }
  bool has_video() const noexcept { return video_; }
  const std::string& copy_path() const noexcept { return copy_path_; }
  const std::string& file_name() const noexcept { return file_name_; }
  MediaGraph& graph() noexcept { return *graph_; }
  RepeatingTimer& tick_timer() noexcept { return *tick_timer_; }

  // trunc(sqrt(x) * 5000) - 5000: the volume in hundredths of a decibel for a slider fraction.
  static int VolumeForFraction(double fraction) noexcept;

 private:
  bool RenderWithRetry();
  std::int64_t ReaderDurationMs() const noexcept;

  std::string file_name_;
  int video_width_;
  int video_height_;
  std::uintptr_t owner_window_;
  std::unique_ptr<MediaGraph> graph_;
  bool audio_ = false;
  bool video_ = false;
  bool muted_ = false;
  bool playing_ = false;
  std::atomic<std::int32_t> clock_{0};
  std::int32_t not_mp3_ = -1;
  std::unique_ptr<RepeatingTimer> tick_timer_;
  std::unique_ptr<TMP3Read> frame_reader_;
  std::string copy_path_;
};

}  // namespace miravon
