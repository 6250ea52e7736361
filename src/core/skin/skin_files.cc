/*
 * Name rules for skin files, and path lookup that tolerates differences in letter case.
 * ResolvePathIgnoringCase walks a relative path one part at a time through FindIgnoringCase.
 * SkinFileForUrl, SkinFileName and SkinNumberOf are pure string rules, and NoSkinChosen reads the
 * chosen skin from the settings file.
 */
#include "core/skin/skin_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "core/base/files.h"
#include "core/base/ini_file.h"
#include "core/base/settings.h"
#include "core/text/strings.h"

namespace miravon {
std::string ResolvePathIgnoringCase(const std::string& base, std::string_view relative) {
  std::string whole = base + std::string(relative);
  // An exact match is tried first and needs no scan of folders.
  if (PathExists(whole))
    return whole;
  std::string folder = base;
  std::size_t start = 0;
  // The loop runs one step past the last "/". Empty parts such as "a//b" are skipped, and a
  // trailing "/" ends the walk with folder still ending in "/". Each match becomes the folder in
  // which the next part is looked for.
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos)
      end = relative.size();
    const std::string_view part = relative.substr(start, end - start);
    const bool last = end == relative.size();
    if (!part.empty()) {
      const std::string found = FindIgnoringCase(folder, part, EntryKind::kAny).value_or("");
      // If any single part has no match, the whole path comes back unchanged rather than half
      // resolved.
      if (found.empty())
        return whole;
      folder = last ? found : found + "/";
    } else if (last) {
      break;
    }
    start = end + 1;
  }
  return folder;
}

std::string SkinFileForUrl(std::string_view url) {
  const std::size_t sep = url.find_last_of("\\/");
  if (sep == std::string_view::npos)
    return {};
  const std::string_view name = url.substr(sep + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return {};
  return std::string(name.substr(0, dot)) + ".ini";
}

bool NoSkinChosen(const std::string& app_dir) {
  const IniFile ini = IniFile::Load(app_dir + kSystemIni);
  const auto value = ini.Find("Skins", "CurrSkinFile");
  return !value || value->empty();
}

std::string SkinFileName(int number) {
  return number == 0 ? std::string("Skin.ini") : "Skin" + std::to_string(number) + ".ini";
}

int SkinNumberOf(std::string_view file_name) noexcept {
  // "Skin.ini" is exactly eight characters, so its digits are empty and it counts as skin 0.
  if (file_name.size() < 8 || !StartsWithIgnoreCase(file_name, "Skin") ||
      !EndsWithIgnoreCase(file_name, ".ini")) {
    return -1;
  }
  const std::string_view digits = file_name.substr(4, file_name.size() - 8);
  if (digits.empty())
    return 0;
  // At most nine digits (999999999), so n * 10 cannot overflow an int. "skin12.INI" gives 12 and
  // "Skinx.ini" gives -1.
  if (digits.size() > 9)
    return -1;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace miravon
