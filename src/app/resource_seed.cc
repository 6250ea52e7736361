#include "app/resource_seed.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/base/install_places.h"

#ifndef MIRAVON_DATADIR_FROM_BINDIR
#define MIRAVON_DATADIR_FROM_BINDIR ""
#endif

namespace miravon {
namespace {

namespace fs = std::filesystem;

constexpr char kMarkHeader[] = "miravon seed 1";

// The time of a folder's last change of its entries, in nanoseconds; -1 when it is gone.
long long FolderTime(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// The mark's text: the shipped folder, then each of its folders (itself first, as "."), with
// its time. A file added to or taken from the shipped data changes the time of its folder.
std::string MarkText(const fs::path& from, const std::vector<fs::path>& folders) {
  std::ostringstream text;
  text << kMarkHeader << '\n' << from.string() << '\n';
  for (const fs::path& folder : folders)
    text << FolderTime(from / folder) << '\t' << folder.string() << '\n';
  return text.str();
}

// True when the mark in to describes the shipped data as it is now.
bool MarkIsCurrent(const fs::path& from, const fs::path& to) {
  std::ifstream in(to / kSeedMarkName, std::ios::binary);
  if (!in)
    return false;
  std::string header;
  std::string folder;
  if (!std::getline(in, header) || header != kMarkHeader || !std::getline(in, folder) ||
      folder != from.string()) {
    return false;
  }
  std::string line;
  std::vector<fs::path> folders;
  std::ostringstream rest;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos)
      return false;
    folders.emplace_back(line.substr(tab + 1));
    rest << line << '\n';
  }
  if (folders.empty() || folders.front() != ".")
    return false;
  std::ostringstream expected;
  for (const fs::path& f : folders)
    expected << FolderTime(from / f) << '\t' << f.string() << '\n';
  return expected.str() == rest.str();
}

// Writes text to path through a temporary name in the same folder and a rename.
bool ReplaceFile(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".part");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
      return false;
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec)
    fs::remove(temporary, ec);
  return !ec;
}

// Copies source to target through a temporary name beside target and a rename.
bool CopyInPlace(const fs::path& source, const fs::path& target) {
  const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".part");
  std::error_code ec;
  if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(temporary, ec);
    return false;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
  }
  return true;
}

// True when target needs the shipped file: it is missing, or it is empty where the shipped
// one is not (a copy cut short by a kill, before copies went through a temporary name).
bool NeedsCopy(const fs::directory_entry& source, const fs::path& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0)
    return true;
  if (!S_ISREG(st.st_mode) || st.st_size != 0)
    return false;
  std::error_code ec;
  const auto shipped_size = source.file_size(ec);
  return !ec && shipped_size > 0;
}

}  // namespace

std::string ShippedResourceFolder() {
  std::error_code ec;
  // The install's resources found from the program's folder (wherever it was unpacked), then
  // where the build was configured to install them, then the source tree's.
  const std::string installed = BesideProgram(MIRAVON_DATADIR_FROM_BINDIR);
  for (const std::string& candidate :
       {installed, std::string(MIRAVON_INSTALL_RESOURCES), std::string(MIRAVON_SOURCE_RESOURCES)}) {
    if (!candidate.empty() && fs::is_directory(fs::path(candidate) / "skins", ec))
      return candidate;
  }
  return MIRAVON_SOURCE_RESOURCES;
}

SeedResult SeedDataFolder(const std::string& from_text, const std::string& to_text,
                          const std::function<bool()>& after_file) {
  SeedResult result;
  std::error_code ec;
  const fs::path from = fs::path(from_text).lexically_normal();
  const fs::path to(to_text);
  if (from_text.empty() || !fs::is_directory(from, ec))
    return result;
  if (MarkIsCurrent(from, to))
    return result;
  fs::create_directories(to, ec);
  result.walked = true;
  // The mark's folder times are taken before the walk: a file shipped during the walk makes
  // the next start walk again.
  std::vector<fs::path> folders{"."};
  bool all_in_place = true;
  std::vector<std::pair<fs::path, fs::path>> to_copy;
  for (auto it = fs::recursive_directory_iterator(from, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    fs::path relative = it->path().lexically_relative(from);
    std::error_code entry_ec;
    if (it->is_directory(entry_ec))
      folders.push_back(relative);
    // The skins live at the top of the data folder, where the skin menu looks for them.
    if (*relative.begin() == "skins") {
      if (relative == "skins")
        continue;
      relative = relative.lexically_relative("skins");
    }
    const fs::path target = to / relative;
    if (it->is_directory(entry_ec)) {
      fs::create_directories(target, entry_ec);
    } else if (it->is_regular_file(entry_ec) && NeedsCopy(*it, target)) {
      to_copy.emplace_back(it->path(), target);
    }
  }
  if (ec)
    all_in_place = false;  // the shipped folder could not be read to its end
  const std::string mark = MarkText(from, folders);
  for (const auto& [source, target] : to_copy) {
    std::error_code dir_ec;
    fs::create_directories(target.parent_path(), dir_ec);
    if (CopyInPlace(source, target))
      ++result.copied;
    else
      all_in_place = false;
    if (after_file && !after_file())
      return result;
  }
  result.complete = all_in_place && ReplaceFile(to / kSeedMarkName, mark);
  return result;
}

}  // namespace miravon
