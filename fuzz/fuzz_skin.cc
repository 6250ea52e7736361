// Feeds arbitrary bytes to the skin file reader: the INI form, every key of the skin table, the
// colour syntax and the skin name rules. Nothing may crash; a bad colour is an ordinary error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/ini_file.h"
#include "core/skin/skin_color.h"
#include "core/skin/skin_files.h"
#include "core/skin/skin_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace miravon;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A folder that does not exist keeps the image lookups off the real file system.
  static const std::string kAppDir = "/nonexistent-miravon-fuzz/";
  SkinValues values = DefaultSkinValues(kAppDir);
  try {
    ReadSkinValues(IniFile::Parse(bytes), kAppDir, values);
  } catch (const SkinColorError&) {
  }
  (void)ParseSkinColor(bytes);
  (void)SkinFileForUrl(bytes);
  (void)SkinNumberOf(bytes);
  return 0;
}
