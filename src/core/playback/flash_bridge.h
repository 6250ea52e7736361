// The bridge through which the player drives the FLV movie: it writes variables into the movie,
// calls labels in it and reads variables back. Songs whose path contains ".FLV" (any case) play
// here instead of through the player object.
#pragma once

#include <string>
#include <string_view>

namespace miravon {

class FlashMovie;

bool IsFlvSong(std::string_view path_or_url) noexcept;

class TFlashBridge {
 public:
  explicit TFlashBridge(FlashMovie& movie) : movie_(movie) {}

  void Load(const std::string& path);
  void TogglePause();
  void Stop();
  void SetVolume(int volume);
  std::string ConvertSearchKey(const std::string& key);
  std::string CurrentTimeText();
  bool IsStopped();
  int ProgressPercent();
  int DurationSeconds();

  // Set by Load and by Stop; the playlist window reads it to protect the item being played.
  bool loaded() const noexcept { return loaded_; }

 private:
  FlashMovie& movie_;
  bool loaded_ = false;
};

}  // namespace miravon
