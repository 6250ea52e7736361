// The keys of a skin file in the order the loader reads them, each with its kind and default,
// and the reader that turns an INI file into skin values by that table.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/ini_file.h"
#include "core/skin/skin_values.h"

namespace miravon {

enum class SkinKind {
  kText,       // as it stands
  kImage,      // data folder + value
  kImageAsIs,  // kept as written, relative to the data folder ([FrmHint] ImgHint)
  kColor,      // colour syntax; a bad value stops the load
  kInteger,    // decimal (or "$" hexadecimal); not a number gives the default
};

using SkinTextField = std::string& (*)(SkinValues&);
using SkinColorField = SkinColor& (*)(SkinValues&);
using SkinIntegerField = std::int32_t& (*)(SkinValues&);

struct SkinKeyInfo {
  std::string_view section;
  std::string_view key;
  SkinKind kind;
  // As written in a file: colours in the colour syntax, integers in decimal, texts as they are;
  // empty for images.
  std::string_view default_value;
  std::variant<SkinTextField, SkinColorField, SkinIntegerField> field;
};

// Every key, in the order the loader reads them (the standard keys, then the few extra picture
// keys the shipped skins add).
std::span<const SkinKeyInfo> SkinKeyTable() noexcept;

// A colour value that is neither a number nor a known name. The keys before it are loaded, the
// keys after it keep their previous values.
class SkinColorError : public std::runtime_error {
 public:
  SkinColorError(std::string section, std::string key, std::string value);
  const std::string& section() const noexcept { return section_; }
  const std::string& key() const noexcept { return key_; }
  const std::string& value() const noexcept { return value_; }

 private:
  std::string section_, key_, value_;
};

// The values a skin file with no keys at all would give (images name no file).
SkinValues DefaultSkinValues(const std::string& app_dir);

// Reads every key of ini into values in table order. Image values become a path below app_dir
// (backslashes read as "/", a name differing only in letter case from an existing file taken
// as that file). Throws SkinColorError at the first bad colour.
void ReadSkinValues(const IniFile& ini, const std::string& app_dir, SkinValues& values);
// The same for a skin in a folder of its own below app_dir (a device skin): an image is looked
// for in skin_dir first, then in app_dir; values kept as written stay relative to app_dir.
void ReadSkinValues(const IniFile& ini, const std::string& app_dir, const std::string& skin_dir,
                    SkinValues& values);

// The full path of an image value: app_dir + value with "\" read as "/", matched to an
// existing file that differs only in letter case when the exact name does not exist.
std::string SkinImagePath(const std::string& app_dir, std::string_view value);

}  // namespace miravon
