// Loading a skin file into the process-wide skin values, and the menu of the skins present.
#pragma once

#include <string>
#include <vector>

#include "core/base/settings.h"
#include "core/skin/skin_keys.h"
#include "core/skin/skin_values.h"

namespace miravon {

// The skin a first start uses.
inline constexpr char kDefaultSkinFile[] = "Skin2.ini";

// The process-wide skin values. Until a skin file is loaded they hold the loader's defaults
// for the data folder of Paths(). Only the loader writes them; windows read them.
SkinValues& CurrentSkin();

// Loads the skin file at path into skin:
// settings.CurrSkinFile := its file name (also when it does not exist), with the folder it is
// in when that is below app_dir (a device skin's, whose images are then looked for in its own
// folder first); without the file,
// false and nothing else changes. Otherwise settings.CurrSkinName := [Skin] SkinName, the
// choice is written to app_dir's settings file unless startup, every key is read in table order
// and the result is true. A file name differing only in letter case from an existing file is
// taken as that file; a path without a file name (no skin chosen yet) stands for the default
// skin file in that folder. Throws SkinColorError at a bad colour value, keeping what was read so
// far.
bool LoadSkinFile(const std::string& path, bool startup, const std::string& app_dir,
                  Settings& settings, SkinValues& skin);

// The same over the process-wide values: Paths().AppDir, AppSettings(), CurrentSkin().
bool LoadSkinFile(const std::string& path, bool startup);

// One radio item of the skin menu.
struct SkinMenuItem {
  std::string caption;   // [Skin] SkinName, or "经典" + the number text when empty
  int tag = 0;           // the skin number, 0 to 99; 100 on for the device skins
  std::string file;      // the full path to apply when the item is chosen
  bool checked = false;  // the current skin's item
};

// The items for Skin.ini, Skin1.ini … Skin99.ini present in app_dir (names differing only in
// letter case count), in number order; the item whose number is that of curr_skin_file is
// checked; then the device skins (each folder of app_dir + "skins/" holding a skin file named
// as the folder, in name order, tags from 100), the one at
// app_dir + curr_skin_file checked.
std::vector<SkinMenuItem> BuildSkinMenu(const std::string& app_dir,
                                        const std::string& curr_skin_file);

// The left edge of a caption button: a skin value below 1 counts from the right edge.
int CaptionButtonLeft(int skin_left, int window_width) noexcept;

}  // namespace miravon
