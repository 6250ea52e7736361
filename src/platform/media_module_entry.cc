// The entry of the media module (built as miravon-media.so).
#include "platform/flv_movie.h"
#include "platform/gst_media_graph.h"
#include "platform/media_module.h"
#include "platform/media_probe.h"
#include "platform/playbin_factory.h"

namespace miravon {
namespace {

// The lambdas fill MediaModuleApi's fields by position, so they must stay in the struct's declared
// order.
const MediaModuleApi kApi{
    [] { return EnsureGstreamer(); },
    [](MainThreadQueue& main) -> std::unique_ptr<MediaFramework> {
      return std::make_unique<GstMediaFramework>(main);
    },
    [] { return GstMediaFramework::CanReadHttpAddresses(); },
    []() -> std::unique_ptr<FlashMovie> { return std::make_unique<GstFlvMovie>(); },
    [](int version) { return HasFlashPlayer(version); },
};

}  // namespace
}  // namespace miravon

// extern "C" and default visibility keep this name unmangled and exported, so the loader's dlsym
// finds it.
extern "C" __attribute__((visibility("default"))) const miravon::MediaModuleApi*
miravon_media_module_api() {
  // The table is static, and the loader never closes the module, so this pointer stays valid.
  return &miravon::kApi;
}
