// TBGBmp: the background of a skinned window: filled with the skin's back colour, the top strip
// tiled along its top and a rounded border. Not a control: windows draw it on their surface.
#pragma once

#include <QImage>

namespace miravon {

class TBGBmp {
 public:
  // A background of that size; the top strip is loaded from the skin when its file exists.
  TBGBmp(int width, int height);

  // Draws the background from the skin's [Colors] BackColor and BordLineColor, at the size set
  // now. bitmap() is empty until the first Build.
  void Build();
  // Loads the top strip again (after a skin switch); a missing file keeps the old strip.
  void ReloadTop();
  void SetWidth(int width);
  void SetHeight(int height);

  int width() const { return width_; }
  int height() const { return height_; }
  QImage& bitmap() { return bitmap_; }
  const QImage& bitmap() const { return bitmap_; }
  const QImage& topStrip() const { return top_; }

 private:
  int width_ = 0;
  int height_ = 0;
  QImage bitmap_;
  QImage top_;
};

}  // namespace miravon
