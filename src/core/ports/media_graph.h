// What the player object needs from a media framework: one graph per file that renders it,
// runs, pauses, stops, seeks, sets the volume and hosts video in a window of the caller.
// Times are in units of 100 ns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace miravon {

class MediaGraph {
 public:
  // kSuccess: every stream of the file is linked. kPartial: the graph built but some stream
  // (the audio, say) could not be decoded. kError: rendering failed outright.
  enum class RenderResult { kSuccess, kPartial, kError };

  virtual ~MediaGraph() = default;

  virtual void Activate() = 0;
  // Releases the file and everything built for it.
  virtual void Deactivate() noexcept = 0;
  virtual bool active() const noexcept = 0;

  virtual RenderResult RenderFile(const std::string& path) = 0;
  // Each returns false when the framework refused the request.
  virtual bool Run() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;

  virtual std::int64_t StopPosition() = 0;
  virtual std::int64_t CurrentPosition() = 0;
  virtual std::int64_t Duration() = 0;
  virtual void SetCurrentPosition(std::int64_t position) = 0;

  virtual bool HasAudio() const = 0;
  // Hundredths of a decibel: 0 is full volume, -10000 silence.
  virtual void SetVolume(int hundredths_db) = 0;

  virtual bool HasVideo() const = 0;
  // Shows the video inside the native window owner at the given place.
  virtual void SetVideoOwner(std::uintptr_t owner, int x, int y, int width, int height) = 0;
  virtual void SetVideoPosition(int x, int y, int width, int height) = 0;
  virtual void SetFullScreen(bool on) = 0;
  virtual void SetVideoVisible(bool visible) = 0;
};

class MediaFramework {
 public:
  virtual ~MediaFramework() = default;
  virtual std::unique_ptr<MediaGraph> CreateGraph() = 0;
};

}  // namespace miravon
