#include "ui/controls/bg_bmp.h"

#include <QPainter>

#include "core/base/files.h"
#include "core/skin/skin_loader.h"
#include "ui/skin/skin.h"

namespace miravon {

// The picture itself is made by the first Build: a window is made well before it first paints,
// and a picture of its whole size costs a few MiB of fresh pages.
TBGBmp::TBGBmp(int width, int height) : width_(qMax(width, 0)), height_(qMax(height, 0)) {
  ReloadTop();
}

void TBGBmp::ReloadTop() {
  const std::string& path = CurrentSkin().ImgCation.ImgTopBg;
  if (!SkinImageExists(path))
    return;
  const QImage image = SkinImage(path);
  if (!image.isNull())
    top_ = image;
}

void TBGBmp::SetWidth(int width) {
  width_ = qMax(width, 0);
}

void TBGBmp::SetHeight(int height) {
  height_ = qMax(height, 0);
}

void TBGBmp::Build() {
  const int w = width_;
  const int h = height_;
  if (w < 1 || h < 1)
    return;
  // Every pixel is painted below: the picture needs no filling first.
  if (bitmap_.size() != QSize(w, h))
    bitmap_ = QImage(w, h, QImage::Format_RGB32);
  if (bitmap_.isNull())
    return;
  const SkinValues& skin = CurrentSkin();
  QPainter p(&bitmap_);
  p.fillRect(0, 0, w, h, ToQColor(skin.Colors.BackColor));
  if (!top_.isNull() && top_.width() > 0) {
    for (int x = 0; x < w; x += top_.width())
      p.drawImage(x, 0, top_);
  }
  // A rounded rectangle from (0, 0) to (width, height − 1), corner ellipse 5 × 5: its outline
  // covers x 0 … width − 1 and y 0 … height − 2; each corner cuts two pixels.
  const QColor border = ToQColor(skin.Colors.BordLineColor);
  const int right = w - 1;
  const int bottom = h - 2;
  if (right < 4 || bottom < 4) {
    p.setPen(border);
    p.drawRect(0, 0, qMax(right, 0), qMax(bottom, 0));
    return;
  }
  p.fillRect(2, 0, right - 3, 1, border);
  p.fillRect(2, bottom, right - 3, 1, border);
  p.fillRect(0, 2, 1, bottom - 3, border);
  p.fillRect(right, 2, 1, bottom - 3, border);
  p.fillRect(1, 1, 1, 1, border);
  p.fillRect(right - 1, 1, 1, 1, border);
  p.fillRect(1, bottom - 1, 1, 1, border);
  p.fillRect(right - 1, bottom - 1, 1, 1, border);
}

}  // namespace miravon
