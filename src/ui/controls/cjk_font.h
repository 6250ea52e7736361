// The font the windows call "宋体" (and "新宋体"): a CJK font found through fontconfig.
#pragma once

#include <QFont>

namespace miravon {

// "宋体" at the given pixel size; 9 points on the classic 96-dpi desktop is 12 pixels.
QFont SongFont(int pixel_size = 12);

}  // namespace miravon
