#include "core/skin/skin_loader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/ini_file.h"
#include "core/skin/skin_files.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

std::string FileNamePart(const std::string& path) {
  const std::size_t sep = path.find_last_of('/');
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string FolderPart(const std::string& path) {
  const std::size_t sep = path.find_last_of('/');
  return sep == std::string::npos ? std::string{} : path.substr(0, sep + 1);
}

// The device skins after the numbered ones, in name order: each folder of the skins folder
// that holds a skin file named as the folder. Their tags follow the numbered skins' 0 to 99.
void AddDeviceSkins(const std::string& app_dir, const std::string& curr_skin_file,
                    std::vector<SkinMenuItem>& items) {
  const std::string skins = app_dir + kDeviceSkinsFolder;
  std::vector<std::string> folders;
  std::error_code ec;
  std::filesystem::directory_iterator it(skins, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name.front() != '.' && it->is_directory(ec) && !it->is_symlink(ec))
      folders.push_back(name);
  }
  std::sort(folders.begin(), folders.end());
  int tag = 100;
  for (const std::string& folder : folders) {
    const std::string dir = skins + folder + "/";
    const std::optional<std::string> file =
        FindIgnoringCase(dir, folder + ".ini", EntryKind::kFile);
    if (!file)
      continue;
    const IniFile ini = IniFile::Load(*file);
    if (!ini.exists())
      continue;
    SkinMenuItem item;
    item.caption = ini.ReadString("Skin", "SkinName", "");
    if (item.caption.empty())
      item.caption = folder;
    item.tag = tag++;
    item.file = *file;
    item.checked = app_dir + curr_skin_file == *file;
    items.push_back(std::move(item));
  }
}

}  // namespace

SkinValues& CurrentSkin() {
  static SkinValues values = DefaultSkinValues(Paths().AppDir);
  return values;
}

bool LoadSkinFile(const std::string& path, bool startup, const std::string& app_dir,
                  Settings& settings, SkinValues& skin) {
  const std::string folder = FolderPart(path);
  std::string name = FileNamePart(path);
  // No skin named at all (a first start without a settings file): the default skin, rather
  // than no skin and windows without pictures.
  if (name.empty())
    name = kDefaultSkinFile;
  const std::string found = FindIgnoringCase(folder, name, EntryKind::kAny).value_or("");
  // A skin in a folder below the data folder (a device skin) is remembered by its path from
  // there, a skin of the data folder itself by its name.
  const bool below = folder.size() > app_dir.size() && folder.starts_with(app_dir);
  const std::string kept_folder = below ? folder.substr(app_dir.size()) : std::string();
  settings.CurrSkinFile = kept_folder + (found.empty() ? name : FileNamePart(found));
  if (found.empty())
    return false;
  const IniFile ini = IniFile::Load(found);
  if (!ini.exists())
    return false;
  settings.CurrSkinName = ini.ReadString("Skin", "SkinName", "经典");
  if (!startup)
    SaveSkinChoice(app_dir + kSystemIni, settings);
  ReadSkinValues(ini, app_dir, below ? folder : app_dir, skin);
  return true;
}

bool LoadSkinFile(const std::string& path, bool startup) {
  return LoadSkinFile(path, startup, Paths().AppDir, AppSettings(), CurrentSkin());
}

std::vector<SkinMenuItem> BuildSkinMenu(const std::string& app_dir,
                                        const std::string& curr_skin_file) {
  // One listing of the folder serves all hundred names.
  std::map<int, std::string> files;
  std::error_code ec;
  std::filesystem::directory_iterator it(app_dir, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const int n = SkinNumberOf(entry);
    if (n < 0 || n > 99 || !EqualsIgnoreCase(entry, SkinFileName(n)))
      continue;
    auto& chosen = files[n];
    // The exact spelling wins; among other spellings the alphabetically first.
    if (chosen.empty() ||
        (chosen != SkinFileName(n) && (entry == SkinFileName(n) || entry < chosen))) {
      chosen = entry;
    }
  }
  std::vector<SkinMenuItem> items;
  const int current =
      curr_skin_file.find('/') == std::string::npos ? SkinNumberOf(curr_skin_file) : -1;
  for (const auto& [n, name] : files) {
    const IniFile ini = IniFile::Load(app_dir + name);
    if (!ini.exists())
      continue;
    SkinMenuItem item;
    item.caption = ini.ReadString("Skin", "SkinName", "");
    if (item.caption.empty())
      item.caption = n == 0 ? "经典" : "经典" + std::to_string(n);
    item.tag = n;
    item.file = app_dir + name;
    item.checked = n == current;
    items.push_back(std::move(item));
  }
  AddDeviceSkins(app_dir, curr_skin_file, items);
  return items;
}

int CaptionButtonLeft(int skin_left, int window_width) noexcept {
  return skin_left < 1 ? window_width + skin_left : skin_left;
}

}  // namespace miravon
