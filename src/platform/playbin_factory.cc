// Threads: MakePlaybin and EnsureGstreamer may be called from any thread. The state thread is
// started on first use and owns nothing but its queue (guarded by its mutex); it is joined when
// the process ends, after it has finished what it was given. The start-up thread only starts
// GStreamer (under the once flag every caller waits on) and is joined when the process ends.
#include "platform/playbin_factory.h"

#include <gst/audio/gstaudiodecoder.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace miravon {
namespace {

GstElement* SinkFromEnvironment(const char* variable) {
  const char* description = std::getenv(variable);
  if (!description || !*description)
    return nullptr;
  GError* error = nullptr;
  GstElement* sink = gst_parse_bin_from_description(description, TRUE, &error);
  if (error)
    g_error_free(error);
  return sink;
}

// Audio decoders push what each compressed frame gives (26 ms of an MP3), and every buffer costs
// the audio thread a hand-over through playbin's queue, the conversions and the sink's clock
// wait: most of the player's CPU while a song plays. Gathered into 100 ms buffers that work is
// done a quarter as often; sound servers hold more than that in their own buffers anyway, and the
// pipeline accounts for it as latency, so pictures stay in step with the sound.
constexpr gint64 kAudioDecoderOutputNs = 100 * GST_MSECOND;

void OnElementSetup(GstElement* /*playbin*/, GstElement* element, gpointer /*data*/) {
  if (GST_IS_AUDIO_DECODER(element))
    g_object_set(element, "min-latency", kAudioDecoderOutputNs, nullptr);
}

class StateThread {
 public:
  StateThread() : thread_([this] { Loop(); }) {}
  ~StateThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void Post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
    }
    wake_.notify_all();
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty())
        return;  // stopping, and everything done
      std::function<void()> work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      work = nullptr;  // what it held goes here, off the main thread too
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

StateThread& TheStateThread() {
  static StateThread thread;
  return thread;
}

bool StartGstreamer() noexcept {
  if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr))
    return false;
  // GStreamer ranks the FFmpeg MP3 decoder and mpg123's alike and picks the former, which
  // loads all of libavcodec and libavfilter (about 30 MiB more while a song plays). mpg123
  // decodes MP3 as well with a fraction of that.
  if (GstPluginFeature* mpg123 =
          gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec")) {
    gst_plugin_feature_set_rank(mpg123, GST_RANK_PRIMARY + 1);
    gst_object_unref(mpg123);
  }
  // Video goes into a window of ours through the overlay. Sinks that take the whole screen or
  // console instead are never wanted, and the DirectFB one crashes the process where no X
  // display answers (a picture renamed as a song was enough).
  for (const char* name : {"dfbvideosink", "kmssink"}) {
    if (GstPluginFeature* sink = gst_registry_lookup_feature(gst_registry_get(), name)) {
      gst_plugin_feature_set_rank(sink, GST_RANK_NONE);
      gst_object_unref(sink);
    }
  }
  return true;
}

// GStreamer is started once, by the first caller; callers meanwhile wait for it.
struct Startup {
  std::once_flag once;
  bool started = false;
};

Startup& TheStartup() {
  static Startup startup;
  return startup;
}

}  // namespace

bool EnsureGstreamer() noexcept {
  Startup& startup = TheStartup();
  std::call_once(startup.once, [&startup] { startup.started = StartGstreamer(); });
  return startup.started;
}

GstPtr<GstElement> MakePlaybin(PlaybinVideo video) {
  if (!EnsureGstreamer())
    return {};
  auto playbin = GstPtr<GstElement>::Adopt(gst_element_factory_make("playbin", nullptr));
  if (!playbin)
    return {};
  g_signal_connect(playbin.get(), "element-setup", G_CALLBACK(&OnElementSetup), nullptr);
  if (GstElement* audio = SinkFromEnvironment("MIRAVON_AUDIO_SINK"))
    g_object_set(playbin.get(), "audio-sink", audio, nullptr);
  GstElement* picture = video == PlaybinVideo::kDiscard
                            ? gst_element_factory_make("fakesink", nullptr)
                            : SinkFromEnvironment("MIRAVON_VIDEO_SINK");
  if (picture)
    g_object_set(playbin.get(), "video-sink", picture, nullptr);
  return playbin;
}

void RunOnStateThread(std::function<void()> work) {
  TheStateThread().Post(std::move(work));
}

void ReleaseOnStateThread(GstPtr<GstElement> pipeline) {
  if (!pipeline)
    return;
  RunOnStateThread([pipeline = std::move(pipeline)]() mutable {
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    pipeline.reset();
  });
}

}  // namespace miravon
