// The player's GStreamer side as a module: the program opens it on a thread of its own at start,
// so GStreamer's libraries are not loaded on the way to the first window. The module and the
// program are built together; the table below is all that crosses between them.
//
// Threads: the table is read on the thread that opens the module (see media_module_loader.h);
// the framework it makes posts its events to the main-thread queue given.
#pragma once

#include <memory>

#include "core/ports/flash_movie.h"
#include "core/ports/main_thread.h"
#include "core/ports/media_graph.h"

namespace miravon {

struct MediaModuleApi {
  // Starts GStreamer when it is not running yet (waiting for a start in progress); false when
  // it cannot start.
  bool (*ensure_gstreamer)();
  // The framework the player makes its graphs with; main outlives it.
  std::unique_ptr<MediaFramework> (*make_framework)(MainThreadQueue& main);
  // Whether GStreamer has a source for http addresses.
  bool (*can_read_http)();
  // The FLV movie, and whether the elements it plays with are installed.
  std::unique_ptr<FlashMovie> (*make_flv_movie)();
  bool (*has_flash_player)(int version);
};

}  // namespace miravon

// The one symbol the module exports.
#define MIRAVON_MEDIA_MODULE_ENTRY "miravon_media_module_api"
extern "C" {
using MiravonMediaModuleEntry = const miravon::MediaModuleApi* (*)();
}
