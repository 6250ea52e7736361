// Opening the media module (GStreamer's side of the player, see media_module.h) and what the
// program uses of it. Every call works without the module too: the player then reports each
// file as unplayable, with the reason, and the FLV movie is missing.
//
// Threads: StartMediaInBackground opens the module and starts GStreamer on one thread owned
// by the loader's process-wide state, joined when the process ends. The module is opened once
// (std::call_once) by whichever thread asks first; a main-thread caller that needs it before
// then waits for that opening. Everything else is called on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/ports/flash_movie.h"
#include "core/ports/main_thread.h"
#include "core/ports/media_graph.h"

namespace miravon {

struct MediaModuleApi;

// Opens the module and starts GStreamer on a thread of its own, and returns at once (in an empty
// home GStreamer first scans its plugins). The thread is joined when the process ends.
void StartMediaInBackground();

// The module, opened by the first caller (others wait for that); null when it cannot be opened.
const MediaModuleApi* MediaModule();
// Why the module could not be opened; empty when it was.
std::string MediaModuleError();

// The framework the player makes its graphs with; the module is opened with the first graph.
std::unique_ptr<MediaFramework> MakeMediaFramework(MainThreadQueue& main);
// Whether http addresses can be played.
bool MediaCanReadHttp();
// Whether the FLV movie's elements are installed.
bool MediaHasFlashPlayer(int version);
// Makes the FLV movie (opening the module); the maker gives none without the module.
std::function<std::unique_ptr<FlashMovie>()> FlvMovieMaker();

}  // namespace miravon
