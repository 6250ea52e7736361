// Threads: GStreamer streams on its own threads; this object is used from the main thread only.
// The bus is read synchronously (no main loop): the sync handler answers the video overlay's
// request for a window on the streaming thread, everything else is popped on the main thread.
#include "platform/gst_media_graph.h"

#include <gst/gst.h>
#include <gst/pbutils/missing-plugins.h>
#include <gst/video/videooverlay.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace miravon {
namespace {

constexpr GstClockTime kPrerollLimit = 15 * GST_SECOND;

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

class GstMediaGraph final : public MediaGraph {
 public:
  ~GstMediaGraph() override { Deactivate(); }

  void Activate() override {
    if (pipeline_)
      return;
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_)
      throw std::runtime_error("GStreamer has no playbin");
    gst_object_ref_sink(pipeline_);
    if (GstElement* audio = SinkFromEnvironment("MIRAVON_AUDIO_SINK")) {
      g_object_set(pipeline_, "audio-sink", audio, nullptr);
    }
    if (GstElement* video = SinkFromEnvironment("MIRAVON_VIDEO_SINK")) {
      g_object_set(pipeline_, "video-sink", video, nullptr);
    }
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, &GstMediaGraph::SyncHandler, this, nullptr);
    gst_object_unref(bus);
  }

  void Deactivate() noexcept override {
    if (!pipeline_)
      return;
    overlay_.store(nullptr);
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(pipeline_);
    pipeline_ = nullptr;
  }

  bool active() const noexcept override { return pipeline_ != nullptr; }

  RenderResult RenderFile(const std::string& path) override {
    GError* error = nullptr;
    gchar* uri = gst_uri_is_valid(path.c_str()) ? g_strdup(path.c_str())
                                                : gst_filename_to_uri(path.c_str(), &error);
    if (!uri) {
      if (error)
        g_error_free(error);
      return RenderResult::kError;
    }
    g_object_set(pipeline_, "uri", uri, nullptr);
    g_free(uri);
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
      return RenderResult::kError;
    }
    // Wait for the preroll: every linked stream has data at its sink, or an error.
    bool partial = false;
    GstBus* bus = gst_element_get_bus(pipeline_);
    RenderResult result = RenderResult::kError;
    for (;;) {
      GstMessage* msg = gst_bus_timed_pop_filtered(
          bus, kPrerollLimit,
          static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ASYNC_DONE |
                                      GST_MESSAGE_ELEMENT | GST_MESSAGE_WARNING));
      if (!msg)
        break;  // no preroll in time: nothing plays
      const GstMessageType type = GST_MESSAGE_TYPE(msg);
      if (type == GST_MESSAGE_ELEMENT || type == GST_MESSAGE_WARNING) {
        // A stream without a decoder: the graph may still build, but not completely.
        if (gst_is_missing_plugin_message(msg) || type == GST_MESSAGE_WARNING)
          partial = true;
        gst_message_unref(msg);
        continue;
      }
      result = type == GST_MESSAGE_ASYNC_DONE ? RenderResult::kSuccess : RenderResult::kError;
      gst_message_unref(msg);
      break;
    }
    gst_object_unref(bus);
    if (result == RenderResult::kSuccess && partial)
      result = RenderResult::kPartial;
    if (result == RenderResult::kSuccess && !HasAudio() && !HasVideo()) {
      result = RenderResult::kError;
    }
    return result;
  }

  bool Run() override {
    return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
  }
  bool Pause() override {
    return gst_element_set_state(pipeline_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
  }
  bool Stop() override {
    return gst_element_set_state(pipeline_, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  }

  std::int64_t StopPosition() override { return Duration(); }

  std::int64_t CurrentPosition() override {
    DrainBus();
    gint64 ns = 0;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0)
      return 0;
    return ns / 100;
  }

  std::int64_t Duration() override {
    DrainBus();
    gint64 ns = 0;
    // An MP3 without a Xing header knows its length only a while after it started playing.
    if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0)
      return 0;
    return ns / 100;
  }

  void SetCurrentPosition(std::int64_t position) override {
    if (!gst_element_seek_simple(
            pipeline_, GST_FORMAT_TIME,
            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
            position * 100)) {
      // Some demuxers (RealMedia) can be left stuck by a refused seek: reset the state.
      GstState state = GST_STATE_PAUSED;
      gst_element_get_state(pipeline_, &state, nullptr, 0);
      gst_element_set_state(pipeline_, GST_STATE_READY);
      gst_element_set_state(pipeline_, state);
    }
  }

  bool HasAudio() const override { return StreamCount("n-audio") > 0; }

  void SetVolume(int hundredths_db) override {
    const double linear = hundredths_db <= -10000 ? 0.0 : std::pow(10.0, hundredths_db / 2000.0);
    g_object_set(pipeline_, "volume", linear, nullptr);
  }

  bool HasVideo() const override { return StreamCount("n-video") > 0; }

  void SetVideoOwner(std::uintptr_t owner, int x, int y, int width, int height) override {
    owner_ = owner;
    rect_ = {x, y, width, height};
    ApplyOverlay();
  }

  void SetVideoPosition(int x, int y, int width, int height) override {
    rect_ = {x, y, width, height};
    ApplyOverlay();
  }

  void SetFullScreen(bool on) override {
    // Full screen is the owner window's business (it grows to the screen); the video follows
    // its size through SetVideoPosition.
    full_screen_ = on;
  }

  void SetVideoVisible(bool visible) override {
    visible_ = visible;
    ApplyOverlay();
  }

 private:
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };

  static GstBusSyncReply SyncHandler(GstBus*, GstMessage* msg, gpointer data) {
    if (!gst_is_video_overlay_prepare_window_handle_message(msg))
      return GST_BUS_PASS;
    auto* self = static_cast<GstMediaGraph*>(data);
    GstVideoOverlay* overlay = GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(msg));
    self->overlay_.store(overlay);
    if (self->owner_) {
      gst_video_overlay_set_window_handle(overlay, self->owner_);
      self->ApplyRectangle(overlay);
    }
    gst_message_unref(msg);
    return GST_BUS_DROP;
  }

  void ApplyRectangle(GstVideoOverlay* overlay) {
    if (visible_ && rect_.width > 0 && rect_.height > 0) {
      gst_video_overlay_set_render_rectangle(overlay, rect_.x, rect_.y, rect_.width, rect_.height);
    } else {
      gst_video_overlay_set_render_rectangle(overlay, -2, -2, 1, 1);
    }
    gst_video_overlay_expose(overlay);
  }

  void ApplyOverlay() {
    if (GstVideoOverlay* overlay = overlay_.load()) {
      if (owner_)
        gst_video_overlay_set_window_handle(overlay, owner_);
      ApplyRectangle(overlay);
    }
  }

  int StreamCount(const char* property) const {
    gint n = 0;
    if (pipeline_)
      g_object_get(pipeline_, property, &n, nullptr);
    return n;
  }

  // Nobody listens for the messages of a running graph; dropping them keeps the bus small.
  void DrainBus() {
    if (!pipeline_)
      return;
    GstBus* bus = gst_element_get_bus(pipeline_);
    while (GstMessage* msg = gst_bus_pop(bus))
      gst_message_unref(msg);
    gst_object_unref(bus);
  }

  GstElement* pipeline_ = nullptr;
  std::uintptr_t owner_ = 0;
  Rect rect_;
  bool visible_ = true;
  bool full_screen_ = false;
  std::atomic<GstVideoOverlay*> overlay_{nullptr};
};

}  // namespace

GstMediaFramework::GstMediaFramework() {
  if (!gst_is_initialized())
    gst_init(nullptr, nullptr);
  // GStreamer ranks the FFmpeg MP3 decoder and mpg123's alike and picks the former, which loads
  // all of libavcodec and libavfilter (about 30 MiB more while a song plays). mpg123 decodes
  // MP3 as well with a fraction of that.
  if (GstPluginFeature* mpg123 =
          gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec")) {
    gst_plugin_feature_set_rank(mpg123, GST_RANK_PRIMARY + 1);
    gst_object_unref(mpg123);
  }
}

std::unique_ptr<MediaGraph> GstMediaFramework::CreateGraph() {
  return std::make_unique<GstMediaGraph>();
}

}  // namespace miravon
