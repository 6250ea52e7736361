// The picture viewer's rules without the windows: which names the thumbnail strip lists, the
// strip's scrolling positions and counter, the fitting of a picture into the viewer, and the
// size above which a picture is refused before it is decoded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

// A name the strip lists: it contains ".BMP", ".JPG" or ".PNG" (compared without regard to
// case) anywhere, so "d.bmp.txt" counts and "c.gif" does not.
bool IsPictureName(std::string_view name);

// Full paths (folder + the name's bytes as the file system gives them, so names that are not
// UTF-8 still open) of the folder's pictures, one level, in directory order. An empty or
// unreadable folder gives none.
std::vector<std::string> ListPictureFiles(const std::string& folder);

// The strip: ten 80 x 60 slots, one every 68 pixels.
inline constexpr int kStripSlots = 10;
inline constexpr int kSlotWidth = 80;
inline constexpr int kSlotHeight = 60;
inline constexpr int kSlotPitch = 68;

// How many thumbnails fit in a strip of the given height between its two arrows: at most ten,
// zero or less when none fits.
int StripVisibleCount(int strip_height, int up_arrow_height, int down_arrow_height);

// Which files the strip shows and what its counter reads.
class PictStripState {
 public:
  // A new folder: first = -1 (nothing displayed yet), no selection.
  void SetFiles(std::vector<std::string> files);
  // Redisplays from first + delta with visible_count slots (delta -1, 0 or +1). Without files,
  // or when no slot fits, nothing is shown and first stays.
  void Scroll(int delta, int visible_count);
  // A double-click on the slot'th shown thumbnail (0-based); false when that slot is empty.
  bool Select(int slot);

  const std::vector<std::string>& files() const { return files_; }
  // Indices into files() of the shown thumbnails, top first.
  const std::vector<int>& shown() const { return shown_; }
  int first() const { return first_; }
  // Item number (1-based) of the last double-clicked thumbnail; 0 when none.
  int selected_number() const { return selected_; }
  // Selected number, "/", the file count.
  std::string Counter() const;

 private:
  std::vector<std::string> files_;
  std::vector<int> shown_;
  int first_ = -1;
  int selected_ = 0;
};

// Where the viewer shows a picture. The viewer's width and height, the folder tree's width, the
// top separator's y and the left separator's x.
struct ViewerGeometry {
  int width = 0, height = 0, tree_width = 0, top_line_y = 0, left_line_x = 0;
};

struct PictureBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool stretched = false;  // scaled down to fit; else shown at its own size
};

// The picture box for a picture of the given size (0 x 0: no picture loaded). A picture larger
// than the area is scaled down keeping its shape; a smaller one keeps its own size; either is
// centred in the area. An area too small for anything gives an empty box, never a negative one.
PictureBox FitPicture(const ViewerGeometry& g, int picture_width, int picture_height);

// Pictures are refused before decoding when a side is not positive, or when they hold more
// than this many pixels (about 256 MB at four bytes a pixel, the image readers' own limit).
inline constexpr std::int64_t kMaxPicturePixels = 64'000'000;
bool PictureSizeAllowed(std::int64_t width, std::int64_t height);

}  // namespace miravon
