// Probes of the media framework.
#pragma once

namespace miravon {

// True when the GStreamer elements the FLV movie plays with are installed (the FLV demuxer, the
// decoder bin and the converters). This is what "a Flash player of version n or later" means
// here; every version up to the one the movie object implements (9) is met by the same elements.
bool HasFlashPlayer(int version) noexcept;

}  // namespace miravon
