// The media graph over GStreamer's playbin, and the framework that makes one per file. The
// graph never waits for GStreamer on the caller's thread: its news arrives through the
// main-thread queue it is given.
#pragma once

#include "core/ports/main_thread.h"
#include "core/ports/media_graph.h"

namespace miravon {

class GstMediaFramework final : public MediaFramework {
 public:
  // main must outlive every graph made here.
  explicit GstMediaFramework(MainThreadQueue& main);
  std::unique_ptr<MediaGraph> CreateGraph() override;
  MainThreadQueue& main_thread() noexcept override { return main_; }
  // True when GStreamer has a source element for http addresses (souphttpsrc, say).
  static bool CanReadHttpAddresses();

 private:
  MainThreadQueue& main_;
};

}  // namespace miravon
