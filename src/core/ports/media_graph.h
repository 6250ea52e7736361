// What the player object needs from a media framework: one graph per file that renders it,
// runs, pauses, stops, seeks, sets the volume and hosts video in a window of the caller.
// Times are in units of 100 ns.
//
// Nothing here waits for the framework. Render starts the work and returns; how it went, and
// everything the streams report later, arrives as a MediaEvent handed to the event sink on the
// main thread, on a later turn of its loop. Events of a graph that was deactivated (or
// destroyed) are dropped, so a new owner never sees the old file's news.
//
// Threads: every call is made on the main thread; the framework's own threads reach the owner
// only through events posted to the main-thread queue (main_thread()).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/main_thread.h"

namespace miravon {

struct MediaEvent {
  enum class Kind {
    kRendered,         // the render finished: see result and text
    kEndOfStream,      // the last stream ran out
    kStreamError,      // a running graph failed (a decoding error mid-song): see text
    kDurationChanged,  // the framework knows the length better now: ask Duration again
    // The song given by SetNext began to sound, straight after the previous one: the graph
    // now plays it (its position and length are the new song's).
    kNextStarted,
  };
  // kSuccess: every stream of the file is linked. kPartial: the graph built but some stream
  // (the audio, say) could not be decoded. kError: rendering failed outright, or did not finish
  // within the framework's render time-out.
  enum class RenderResult { kSuccess, kPartial, kError };

  Kind kind = Kind::kRendered;
  RenderResult result = RenderResult::kSuccess;
  std::string text;  // the engine's own words for an error or a partial render
  // With an error: the source itself could not be opened or read (no connection, no such host
  // or file), rather than its content being unplayable.
  bool source_unreachable = false;
};

using MediaEventSink = std::function<void(const MediaEvent&)>;

// How loudness tags (ReplayGain) of the stream set the level: not at all, by the track's gain, or
// by the album's gain (a list that plays an album in order keeps the album's own dynamics).
// Either gain is limited so the sound never clips.
enum class LoudnessMode { kOff, kTrack, kAlbum };

class MediaGraph {
 public:
  using RenderResult = MediaEvent::RenderResult;

  virtual ~MediaGraph() = default;

  // Where events go; called on the main thread, before Render.
  virtual void SetEventSink(MediaEventSink sink) = 0;

  virtual void Activate() = 0;
  // Releases the file and everything built for it, without waiting for the framework; events
  // still on their way are dropped.
  virtual void Deactivate() noexcept = 0;
  virtual bool active() const noexcept = 0;

  // Starts loading the file; a kRendered event tells how it went.
  virtual void Render(const std::string& path) = 0;
  // The part of the next rendered file to play, from start to stop (-1: its end), given before
  // Render. The render ends with the position at start; positions, the length and seeks are
  // then the span's own, and the stream ends at stop. (0, -1), the default, is the whole file.
  virtual void SetPlaySpan(std::int64_t start, std::int64_t stop) = 0;
  // The ends of the spans that follow the span straight on in the same file (the next tracks of
  // an album file, in order; -1 for the file's end), given with the span: the stream plays on
  // through them and ends at the last. When the position passes a span's end (seen when it is
  // asked: the player asks ten times a second), the next span becomes the current one and a
  // kNextStarted event tells.
  virtual void SetFollowingSpans(std::vector<std::int64_t> stops) = 0;
  // The file to play straight after the current stream, or empty for none, and the part of it
  // to play, from start to stop (-1: its end; a track of an album file) as SetPlaySpan gives it:
  // it is opened before the current stream runs out, started at its start without a flush of
  // what still sounds, and follows without a gap; kNextStarted says when (positions and the
  // length are then the new span's). A render forgets it.
  virtual void SetNext(const std::string& path, std::int64_t start, std::int64_t stop) = 0;
  // Given before Activate; kAlbum and kTrack may be swapped while the graph plays.
  virtual void SetLoudness(LoudnessMode mode) = 0;
  // Each asks and returns at once: false only when the request could not even be made.
  virtual bool Run() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;

  virtual std::int64_t StopPosition() = 0;
  virtual std::int64_t CurrentPosition() = 0;
  // 0 while unknown.
  virtual std::int64_t Duration() = 0;
  virtual void SetCurrentPosition(std::int64_t position) = 0;

  // Meaningful once the render succeeded.
  virtual bool HasAudio() const = 0;
  // Hundredths of a decibel: 0 is full volume, -10000 silence.
  virtual void SetVolume(int hundredths_db) = 0;

  virtual bool HasVideo() const = 0;
  // Given before Render, so that video never shows in a window of its own. owner is asked (on
  // the main thread) for the native window only when the file turns out to hold video.
  virtual void SetVideoOwner(std::function<std::uintptr_t()> owner, int x, int y, int width,
                             int height) = 0;
  virtual void SetVideoPosition(int x, int y, int width, int height) = 0;
  virtual void SetFullScreen(bool on) = 0;
  virtual void SetVideoVisible(bool visible) = 0;
};

class MediaFramework {
 public:
  static constexpr std::chrono::milliseconds kDefaultRenderTimeout{15000};

  virtual ~MediaFramework() = default;
  virtual std::unique_ptr<MediaGraph> CreateGraph() = 0;
  // The queue the graphs' events arrive through; users of the graphs hand work done on other
  // threads back through it too. It outlives the framework and all work handed to it.
  virtual MainThreadQueue& main_thread() noexcept = 0;

  // A render that has not finished after this long fails as a render error does. Applies to
  // graphs made afterwards.
  void set_render_timeout(std::chrono::milliseconds timeout) noexcept { render_timeout_ = timeout; }
  std::chrono::milliseconds render_timeout() const noexcept { return render_timeout_; }

 private:
  std::chrono::milliseconds render_timeout_ = kDefaultRenderTimeout;
};

}  // namespace miravon
