/*
 * Starts GStreamer and looks up, by name, each element factory the FLV movie needs.
 */
#include "platform/media_probe.h"

#include <gst/gst.h>

#include <initializer_list>

#include "platform/gst_ptr.h"
#include "platform/playbin_factory.h"

namespace miravon {

bool HasFlashPlayer(int version) noexcept {
  // Versions outside 1 to 9 are refused before GStreamer is started.
  if (version < 1 || version > 9)
    return false;
  if (!EnsureGstreamer())
    return false;
  for (const char* name : {"playbin", "flvdemux", "decodebin", "audioconvert", "videoconvert"}) {
    if (!GstPtr<GstElementFactory>::Adopt(gst_element_factory_find(name)))
      return false;
  }
  return true;
}

}  // namespace miravon
