/*
 * Holds the picture viewer's rules apart from any window. Names are filtered and listed in sorted
 * order, the strip state turns scroll steps into file indices for the shown slots and a counter,
 * and the fitting and size checks give the viewer a box and a yes or no. SetFiles comes before
 * Scroll, which fills shown(), and Select can only pick what Scroll filled.
 */
#include "core/pictures/picture_rules.h"

#include <dirent.h>

#include <algorithm>
#include <cmath>

#include "core/text/natural_order.h"

namespace miravon {

namespace {

// Only ASCII letters change, so the bytes of names that are not UTF-8 pass through untouched.
std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

bool IsPictureName(std::string_view name) {
  const std::string upper = UpperAscii(name);
  for (const char* mark : {".BMP", ".JPG", ".PNG"}) {
    if (upper.find(mark) != std::string::npos)
      return true;
  }
  return false;
}

std::vector<std::string> ListPictureFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (folder.empty())
    return files;
  // The slash is added only when it is missing, so "pics" and "pics/" give the same paths.
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  DIR* dir = ::opendir(prefix.c_str());
  if (dir == nullptr)
    return files;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    if (IsPictureName(name))
      files.push_back(prefix + std::string(name));
  }
  ::closedir(dir);
  // The directory's own order is the file system's hash order: people expect names.
  std::sort(files.begin(), files.end(), NaturalLess);
  return files;
}

int StripVisibleCount(int strip_height, int up_arrow_height, int down_arrow_height) {
  // Example: a 400-pixel strip with 20-pixel arrows leaves 337, which holds 4 slots. A negative
  // room divides toward zero, so -10 gives 0 and -70 gives -1.
  const int room = strip_height - up_arrow_height - down_arrow_height - 23;
  return std::min(room / kSlotPitch, kStripSlots);
}

void PictStripState::SetFiles(std::vector<std::string> files) {
  files_ = std::move(files);
  shown_.clear();
  first_ = -1;
  selected_ = 0;
}

void PictStripState::Scroll(int delta, int visible_count) {
  shown_.clear();
  if (files_.empty())
    return;
  const int count = static_cast<int>(files_.size());
  const int visible = std::min(visible_count, kStripSlots);
  if (visible <= 0)
    return;
  // After SetFiles, first is -1, so the first Scroll(0, ...) starts at 0. Example: with 12 files
  // and 10 visible, a first of 5 moves back to 2, showing indices 2 to 11. With 3 files, first
  // stays 0 and only 3 slots fill.
  first_ = std::max(first_ + delta, 0);
  if (first_ + visible > count)
    first_ = std::max(count - visible, 0);
  for (int k = 0; k < visible && first_ + k < count; ++k)
    shown_.push_back(first_ + k);
}

bool PictStripState::Select(int slot) {
  if (slot < 0 || slot >= static_cast<int>(shown_.size()))
    return false;
  // Stored 1-based so that 0 can mean no selection; the counter then reads, for example, "3/12".
  selected_ = shown_[static_cast<std::size_t>(slot)] + 1;
  return true;
}

std::string PictStripState::Counter() const {
  return std::to_string(selected_) + "/" + std::to_string(files_.size());
}

PictureBox FitPicture(const ViewerGeometry& g, int picture_width, int picture_height) {
  const int area_width = g.width - g.tree_width - 190;
  const int area_height = g.height - g.top_line_y - 25;
  PictureBox box;
  if (picture_width <= 0 || picture_height <= 0) {
    box.x = g.left_line_x + 12;
    box.y = g.top_line_y + 12;
    box.width = std::max(g.width - g.tree_width - 200, 0);
    box.height = std::max(area_height, 0);
    return box;
  }
  box.width = picture_width;
  box.height = picture_height;
  if (picture_width > area_width || picture_height > area_height) {
    // The smaller ratio limits both sides. A 1200 x 600 picture in a 600 x 400 area scales by 0.5
    // to 600 x 300, centred at y = (400 - 300) / 2 + 34 = 84.
    const double scale = std::min(static_cast<double>(area_height) / picture_height,
                                  static_cast<double>(area_width) / picture_width);
    box.width = std::max(static_cast<int>(std::trunc(picture_width * scale)), 0);
    box.height = std::max(static_cast<int>(std::trunc(picture_height * scale)), 0);
    box.stretched = true;
  }
  box.x = (area_width - box.width) / 2 + g.tree_width + 10;
  box.y = (area_height - box.height) / 2 + 34;
  return box;
}

bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0)
    return false;
  // Both sides below 2^31: the product cannot overflow.
  return width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
         width * height <= kMaxPicturePixels;
}

}  // namespace miravon
