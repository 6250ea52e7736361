/*
 * Finds the running program's folder through the /proc/self/exe link and resolves install-relative
 * places against it. Paths are built with path arithmetic alone and nothing is looked up on disk.
 */
#include "core/base/install_places.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace miravon {

std::string ProgramFolder() {
  std::vector<char> buffer(4096);
  // One byte of the buffer is left unused, and the length readlink returns marks where the path
  // ends.
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0)
    return {};
  const std::string program(buffer.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos)
    return {};
  // A program at "/prog" gives "/" rather than an empty folder.
  return slash == 0 ? std::string("/") : program.substr(0, slash);
}

std::string PlaceFrom(std::string_view folder, std::string_view relative) {
  namespace fs = std::filesystem;
  if (!relative.empty() && relative.front() == '/')
    return std::string(relative);
  if (folder.empty())
    return {};
  std::string place = (fs::path(folder) / fs::path(relative)).lexically_normal().string();
  // "/usr/bin" with "../lib/miravon/" normalises to "/usr/lib/miravon/" and then
  // "/usr/lib/miravon". A lone "/" is kept.
  while (place.size() > 1 && place.back() == '/')
    place.pop_back();
  return place;
}

std::string BesideProgram(std::string_view relative) {
  return PlaceFrom(ProgramFolder(), relative);
}

}  // namespace miravon
