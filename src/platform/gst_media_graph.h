// The media graph over GStreamer's playbin, and the framework that makes one per file.
// The audio sink comes from $MIRAVON_AUDIO_SINK when set (tests use "fakesink"), the video sink
// from $MIRAVON_VIDEO_SINK.
#pragma once

#include "core/ports/media_graph.h"

namespace miravon {

class GstMediaFramework final : public MediaFramework {
 public:
  GstMediaFramework();
  std::unique_ptr<MediaGraph> CreateGraph() override;
};

}  // namespace miravon
