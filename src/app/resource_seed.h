// First-start seeding of the data folder from the install's data (skins, pictures, pages).
#pragma once

#include <string>

namespace miravon {

// The folder that holds the shipped data: beside the source tree for a build that was not
// installed, else the install's share folder.
std::string ShippedResourceFolder();

// Copies every file of from into to that to does not have yet (folders recursively); the
// content of from's "skins" folder goes to the top of to. Files the user already has are never
// touched. Returns the number of files copied.
int SeedDataFolder(const std::string& from, const std::string& to);

}  // namespace miravon
