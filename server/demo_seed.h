// The demo catalogue and accounts of "--demo", and the pieces the admin command line shares
// with it: MP3 files made at seed time and the device skin archive.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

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

// A demo song file still to be made.
struct DemoFile {
  std::string path;
  std::string title, artist, album;
  int seconds = 0;
  int tune = 0;
};

// Seeds the demo catalogue, accounts, device and card into a store whose files live below
// data_dir, at once: the rows, the accounts (with hashes made beforehand) and the device skin.
// The catalogue's song files take seconds each to make, so they are returned, to be made by
// MakeDemoFiles while the service already answers; a later start returns those still missing
// (an earlier start may have ended before it made them all) and adds no rows.
std::vector<DemoFile> SeedDemo(ServiceStore& store, const std::string& data_dir,
                               const std::string& resource_dir);

// Makes the files, each written whole under its final name; returns early when stop is set.
void MakeDemoFiles(const std::vector<DemoFile>& files, const std::atomic<bool>& stop);

}  // namespace miravon::service
