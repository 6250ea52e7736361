// Threads: used on the main thread only; the bus is polled (without waiting) when a variable is
// read. Loading and stopping hand the state changes to the state thread, so neither waits for
// GStreamer.
#include "platform/flv_movie.h"

#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text/strings.h"
#include "platform/playbin_factory.h"

namespace miravon {
namespace {

// Fixed decimals: 83.4 with 2 digits gives "83.40", and 0.5 with 3 gives "0.500".
std::string Decimal(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  return buffer;
}

}  // namespace

GstFlvMovie::GstFlvMovie() {
  EnsureGstreamer();
  variables_["_root.isStop"] = "true";
}

GstFlvMovie::~GstFlvMovie() {
  StopPlay();
}

// Keeps letters, digits and - _ . ~ and writes every other byte as %XX in uppercase hex. A
// multi-byte character becomes one escape per byte: a space gives %20, and é gives %C3%A9.
std::string GstFlvMovie::ConvertKeyword(const std::string& keyword) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : keyword) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

void GstFlvMovie::SetVariable(const std::string& name, const std::string& value) {
  variables_[name] = value;
}

// The bus is polled first, so an ended or failed stream is already stopped and isStop reads true.
// Three names are computed from the pipeline and are never read from the map.
std::string GstFlvMovie::GetVariable(const std::string& name) {
  PollBus();
  if (name == "_root.CurTime") {
    const auto seconds = static_cast<long>(PositionSeconds());
    char buffer[32];
    // Minutes and seconds, each at least two digits: 125 seconds gives 02:05. Minutes are not
    // wrapped into hours.
    std::snprintf(buffer, sizeof buffer, "%.2ld:%.2ld", seconds / 60, seconds % 60);
    return buffer;
  }
  if (name == "_root.duration") {
    const double duration = DurationSecondsNow();
    return duration > 0 ? Decimal(duration, 2) : std::string();
  }
  if (name == "_root.CurPress") {
    const double duration = DurationSecondsNow();
    return Decimal(duration > 0 ? PositionSeconds() / duration : 0.0, 3);
  }
  const auto it = variables_.find(name);
  return it == variables_.end() ? std::string() : it->second;
}

void GstFlvMovie::CallLabel(const std::string& target, const std::string& label) {
  if (target != "_root")
    return;
  if (label == "loadflv") {
    LoadFlv();
  } else if (label == "PausePlay") {
    TogglePause();
  } else if (label == "SetVolumn") {
    ApplyVolume();
  } else if (label == "_stopPlay") {
    StopPlay();
  } else if (label == "getSearchKey") {
    variables_["_root.searchkey"] = ConvertKeyword(variables_["_root.searchkey"]);
  }
}

// Stops any previous pipeline first, and a blank _root.fn leaves the movie stopped. An address
// that is already a URI goes in as given; otherwise it is made a file URI, and if that fails no
// uri is set.
void GstFlvMovie::LoadFlv() {
  StopPlay();
  const std::string& source = variables_["_root.fn"];
  if (TrimBlanks(source).empty())
    return;
  // The movie's window is off-screen: decode the picture into nothing.
  pipeline_ = MakePlaybin(PlaybinVideo::kDiscard);
  if (!pipeline_)
    return;
  gchar* uri = gst_uri_is_valid(source.c_str()) ? g_strdup(source.c_str())
                                                : gst_filename_to_uri(source.c_str(), nullptr);
  if (uri) {
    g_object_set(pipeline_.get(), "uri", uri, nullptr);
    g_free(uri);
  }
  ApplyVolume();
  paused_ = false;
  stopped_ = false;
  variables_["_root.isStop"] = "false";
  // A failure shows up as an error on the bus, which stops the movie at the next poll.
  RunOnStateThread(
      [pipeline = pipeline_] { gst_element_set_state(pipeline.get(), GST_STATE_PLAYING); });
}

void GstFlvMovie::TogglePause() {
  if (!pipeline_ || stopped_)
    return;
  paused_ = !paused_;
  RunOnStateThread([pipeline = pipeline_, paused = paused_] {
    gst_element_set_state(pipeline.get(), paused ? GST_STATE_PAUSED : GST_STATE_PLAYING);
  });
}

// The pipeline is handed to the state thread for release, so stopping does not wait for GStreamer.
void GstFlvMovie::StopPlay() {
  ReleaseOnStateThread(std::move(pipeline_));
  pipeline_.reset();
  stopped_ = true;
  variables_["_root.isStop"] = "true";
}

// _root.volumn is read as a percent, clamped to 0..100 and passed as 0.0..1.0. A missing variable
// means full volume, and text that is not a number reads as 0 through atoi, which is silence.
void GstFlvMovie::ApplyVolume() {
  if (!pipeline_)
    return;
  const auto it = variables_.find("_root.volumn");
  const int volume = it == variables_.end() ? 100 : std::atoi(it->second.c_str());
  g_object_set(pipeline_.get(), "volume", std::clamp(volume, 0, 100) / 100.0, nullptr);
}

// Drains the pending messages without blocking. The first end of stream or error stops the movie,
// and the messages after it are left unread.
void GstFlvMovie::PollBus() {
  if (!pipeline_)
    return;
  const auto bus = GstPtr<GstBus>::Adopt(gst_element_get_bus(pipeline_.get()));
  while (GstMessage* msg = gst_bus_pop(bus.get())) {
    const GstMessageType type = GST_MESSAGE_TYPE(msg);
    gst_message_unref(msg);
    if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
      StopPlay();  // an ended or broken stream counts as stopped
      return;
    }
  }
}

double GstFlvMovie::PositionSeconds() const {
  gint64 ns = 0;
  if (!pipeline_ || !gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &ns) || ns < 0) {
    return 0;
  }
  return static_cast<double>(ns) / GST_SECOND;
}

double GstFlvMovie::DurationSecondsNow() const {
  gint64 ns = 0;
  if (!pipeline_ || !gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &ns) || ns < 0) {
    return 0;
  }
  return static_cast<double>(ns) / GST_SECOND;
}

}  // namespace miravon
