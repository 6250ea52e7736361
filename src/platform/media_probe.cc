#include "platform/media_probe.h"

#include <gst/gst.h>

#include <initializer_list>

namespace miravon {

bool HasFlashPlayer(int version) noexcept {
  if (version < 1 || version > 9)
    return false;
  if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr))
    return false;
  for (const char* name : {"flvdemux", "decodebin", "audioconvert", "videoconvert"}) {
    GstElementFactory* factory = gst_element_factory_find(name);
    if (!factory)
      return false;
    gst_object_unref(factory);
  }
  return true;
}

}  // namespace miravon
