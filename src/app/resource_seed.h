// First-start seeding of the data folder from the install's data (skins, pictures, pages).
//
// Each file is copied under a temporary name and renamed into place, so a kill at any moment
// leaves either the whole file or none. The seed mark (kSeedMarkName in the data folder) is
// written only after a seed that copied everything; it records the shipped folders and their
// times, so later starts compare a handful of folder times instead of walking every shipped
// file. A start without a valid mark (the first, one after an interrupted seed, one after the
// shipped data changed) walks the shipped files again, copies the missing ones and repairs
// empty copies of files that are not empty where they were shipped.
#pragma once

#include <functional>
#include <string>

namespace miravon {

inline constexpr char kSeedMarkName[] = ".miravon-seeded";

// The folder that holds the shipped data: beside the source tree for a build that was not
// installed, else the install's share folder.
std::string ShippedResourceFolder();

struct SeedResult {
  int copied = 0;         // files copied (missing or repaired)
  bool walked = false;    // false: the mark showed a complete seed of the same shipped data
  bool complete = false;  // every shipped file is in place and the mark is written
};

// Copies every file of from into to that to does not have yet, or has empty where the shipped
// one is not (folders recursively); the content of from's "skins" folder goes to the top of to.
// Other files the user already has are never touched. after_file, when given, is called after
// each file copied; returning false stops the seed there, as a kill would (for tests).
SeedResult SeedDataFolder(const std::string& from, const std::string& to,
                          const std::function<bool()>& after_file = {});

}  // namespace miravon
