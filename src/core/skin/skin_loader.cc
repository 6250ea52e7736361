#include "core/skin/skin_loader.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/app/ini_file.h"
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
  settings.CurrSkinFile = found.empty() ? name : FileNamePart(found);
  if (found.empty())
    return false;
  const IniFile ini = IniFile::Load(found);
  if (!ini.exists())
    return false;
  settings.CurrSkinName = ini.ReadString("Skin", "SkinName", "经典");
  if (!startup)
    SaveSkinChoice(app_dir + kSystemIni, settings);
  ReadSkinValues(ini, app_dir, skin);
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
  const int current = SkinNumberOf(curr_skin_file);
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
  return items;
}

int CaptionButtonLeft(int skin_left, int window_width) noexcept {
  return skin_left < 1 ? window_width + skin_left : skin_left;
}

}  // namespace miravon
