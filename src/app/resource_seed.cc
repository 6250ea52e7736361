#include "app/resource_seed.h"

#include <filesystem>

namespace miravon {

std::string ShippedResourceFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* candidate : {MIRAVON_INSTALL_RESOURCES, MIRAVON_SOURCE_RESOURCES}) {
    if (fs::is_directory(fs::path(candidate) / "skins", ec))
      return candidate;
  }
  return MIRAVON_SOURCE_RESOURCES;
}

int SeedDataFolder(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(from, ec))
    return 0;
  int copied = 0;
  for (auto it = fs::recursive_directory_iterator(from, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::path relative = it->path().lexically_relative(from);
    // The skins live at the top of the data folder, where the skin menu looks for them.
    if (*relative.begin() == "skins") {
      if (relative == "skins")
        continue;
      relative = relative.lexically_relative("skins");
    }
    const fs::path target = fs::path(to) / relative;
    if (it->is_directory(ec)) {
      fs::create_directories(target, ec);
    } else if (it->is_regular_file(ec) && !fs::exists(target, ec)) {
      fs::create_directories(target.parent_path(), ec);
      if (fs::copy_file(it->path(), target, ec))
        ++copied;
    }
  }
  return copied;
}

}  // namespace miravon
