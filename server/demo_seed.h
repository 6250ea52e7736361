// The demo catalogue and accounts of "--demo", and the pieces the admin command line shares
// with it: MP3 files made at seed time and the device skin archive.
#pragma once

#include <cstdint>
#include <string>

#include "store.h"

namespace miravon::service {

// Audio frames of a short tune: made with ffmpeg or gst-launch-1.0 when present, else silent
// MPEG frames. No tag.
std::string SynthesizeTune(int seconds, int tune, const std::string& scratch_dir);

// A playable MP3 file: the project's ID3v2 tag with the texts, then the tune's frames.
std::string MakeTaggedMp3(const std::string& title, const std::string& artist,
                          const std::string& album, int seconds, int tune,
                          const std::string& scratch_dir);

// A ZIP archive holding a skin "<name>.ini" and its pictures in one flat folder, made from a
// shipped skin when resource_dir has one, else a skin of colours only.
std::string MakeDeviceSkinArchive(const std::string& name, const std::string& skin_title,
                                  const std::string& resource_dir);

// Seeds the demo catalogue, accounts, device and card into a store whose files live below
// data_dir. Does nothing when the demo account exists already.
void SeedDemo(ServiceStore& store, const std::string& data_dir, const std::string& resource_dir);

}  // namespace miravon::service
