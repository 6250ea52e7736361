// The one place playbin pipelines are made, for the player's graphs, the FLV movie and the
// probes: GStreamer started once, the MP3 decoder preferred, decoded sound handed on in 100 ms
// buffers (see playbin_factory.cc), and the sinks taken from the
// environment ($MIRAVON_AUDIO_SINK, $MIRAVON_VIDEO_SINK: a pipeline description such as
// "fakesink sync=true"), so tests run silent and without windows.
//
// Also the state thread: state changes that may wait for GStreamer's streaming threads (to NULL
// in particular, and the last unref after it) run there, in the order they were asked for, so
// the main thread never waits on them.
#pragma once

#include <functional>

#include "platform/gst_ptr.h"

namespace miravon {

// Starts GStreamer when it is not yet running. False when it cannot start. While another thread
// is starting it (the program does so on a thread of its own, see media_module_loader.h), waits
// for that.
bool EnsureGstreamer() noexcept;

enum class PlaybinVideo {
  kFromEnvironment,  // $MIRAVON_VIDEO_SINK, else playbin's own choice
  kDiscard,          // decode the picture into nothing (the off-screen FLV movie)
};

// A new playbin, or an empty pointer when GStreamer has none.
GstPtr<GstElement> MakePlaybin(PlaybinVideo video = PlaybinVideo::kFromEnvironment);

// Runs work on the state thread, after everything handed to it before.
void RunOnStateThread(std::function<void()> work);

// Sets the pipeline to NULL and drops the reference on the state thread.
void ReleaseOnStateThread(GstPtr<GstElement> pipeline);

}  // namespace miravon
