#include "ui/controls/cjk_font.h"

#include <QStringList>

namespace miravon {

QFont SongFont(int pixel_size) {
  QFont font;
  // The first family installed wins; the Noto CJK fonts ship with the program.
  font.setFamilies(QStringList{QStringLiteral("SimSun"), QStringLiteral("宋体"),
                               QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK"),
                               QStringLiteral("WenQuanYi Micro Hei"),
                               QStringLiteral("Droid Sans Fallback")});
  // Skin layouts are in pixels, so the size is too, whatever the screen's resolution.
  font.setPixelSize(pixel_size);
  return font;
}

}  // namespace miravon
