// Finding skin files and the pictures they name on a file system whose names are
// case-sensitive, where a name that differs only in letter case counts as a match; and the small
// name rules around skin files.
#pragma once

#include <string>
#include <string_view>

namespace miravon {

// The folder of the data folder that holds the device skins, one folder each.
inline constexpr char kDeviceSkinsFolder[] = "skins/";

// base (ending in "/") + relative, with each "/"-separated part matched by name without regard to
// ASCII letter case (FindIgnoringCase). When some part has no match at all, base + relative
// unchanged.
std::string ResolvePathIgnoringCase(const std::string& base, std::string_view relative);

// The part of url after its last "\" or "/", with the part from its last "." on replaced by
// ".ini". Empty when url has no separator or that part has no ".".
std::string SkinFileForUrl(std::string_view url);

// True when the settings file in app_dir holds no [Skins] CurrSkinFile value (or is missing):
// the user has never picked a skin.
bool NoSkinChosen(const std::string& app_dir);

// "Skin.ini" for 0, else "Skin" + n + ".ini".
std::string SkinFileName(int number);

// The skin number of a skin file name: the characters between "Skin" and ".ini" (none means 0),
// compared without regard to case. -1 when the name is not of that form.
int SkinNumberOf(std::string_view file_name) noexcept;

}  // namespace miravon
