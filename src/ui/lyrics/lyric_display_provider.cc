/*
 * Builds lyric displays that all paint into the one bitmap the provider owns, and keeps them in
 * step with the lyric box and the skin. Create sizes the bitmap to the box, makes a painter over
 * it in the skin's colours, and FitDisplay gives it the wrapping width and mode before it is
 * wrapped in an ImgLyricDisplay. Each display records itself in the shared LiveLyricDisplay, which
 * is how Redress and UseBox reach the display in use.
 */
#include "ui/lyrics/lyric_display_provider.h"

#include "ui/lyrics/img_lrc_read.h"
#include "ui/skin/skin.h"

namespace miravon {

ImgLyricDisplay::ImgLyricDisplay(std::unique_ptr<TImgLrcRead> reader,
                                 std::shared_ptr<LiveLyricDisplay> live)
    : reader_(std::move(reader)), live_(std::move(live)) {
  // A newer display overwrites the slot, so the older one's destructor later finds another pointer
  // there and leaves it alone.
  if (live_)
    live_->display = this;
}

ImgLyricDisplay::~ImgLyricDisplay() {
  // A newer display may have taken the place already.
  if (live_ && live_->display == this)
    live_->display = nullptr;
}

void ImgLyricDisplay::SetPosition(std::int64_t position_ms) {
  reader_->SetPosition(position_ms);
}

void ImgLyricDisplay::Clear() {
  reader_->Clear();
}

LyricDisplayProvider::LyricDisplayProvider(const QFont& font)
    : font_(font), bitmap_(TImgLrcRead::kMinimumWidth, 300, QImage::Format_RGB888) {
  bitmap_.fill(Qt::black);
  QObject::connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, &skin_watch_,
                   [this] { Redress(); });
}

void LyricDisplayProvider::Redress() {
  const SkinValues& s = CurrentSkin();
  // With a display alive, SetColors repaints through the painter; otherwise only the bare bitmap
  // takes the panel colour.
  if (ImgLyricDisplay* display = live_->display) {
    display->reader().SetColors(s.Colors.SelColor, s.Colors.LrcColor, s.mp.PanelColor);
  } else {
    bitmap_.fill(ToQColor(s.mp.PanelColor));
  }
}

QSize LyricDisplayProvider::BoxSize() const {
  return box_size_ ? box_size_() : QSize();
}

void LyricDisplayProvider::FitBitmapToBox() {
  const QSize box = BoxSize();
  // A box with no size yet, as before the first layout, leaves the bitmap as it is.
  if (box.width() > 0 && box.height() > 0) {
    bitmap_ = QImage(box, QImage::Format_RGB888);
    bitmap_.fill(ToQColor(CurrentSkin().mp.PanelColor));
  }
}

QSize LyricDisplayProvider::PrepareBitmap() {
  // The lyric box has its final size by now (at the first show the layout may not have run
  // yet): the bitmap takes it, so the current line sits in the middle of the box.
  QSize box = BoxSize();
  if (box.width() <= 0 || box.height() <= 0)
    box = bitmap_.size();
  // The new image is left unfilled here: the painter's constructor refits its width to the widest
  // lyric line, keeping this height, and fills it with the background.
  if (box != bitmap_.size())
    bitmap_ = QImage(box, QImage::Format_RGB888);
  return box;
}

std::unique_ptr<LyricDisplay> LyricDisplayProvider::Finish(std::unique_ptr<TImgLrcRead> reader,
                                                           QSize box) {
  FitDisplay(*reader, box);
  return std::make_unique<ImgLyricDisplay>(std::move(reader), live_);
}

std::unique_ptr<LyricDisplay> LyricDisplayProvider::Create(const std::string& lrc_path) {
  const SkinValues& s = CurrentSkin();
  const QSize box = PrepareBitmap();
  return Finish(std::make_unique<TImgLrcRead>(lrc_path, s.Colors.SelColor, s.Colors.LrcColor,
                                              s.mp.PanelColor, &bitmap_),
                box);
}

std::unique_ptr<LyricDisplay> LyricDisplayProvider::Create(LrcTimeIndex index) {
  const SkinValues& s = CurrentSkin();
  const QSize box = PrepareBitmap();
  return Finish(std::make_unique<TImgLrcRead>(std::move(index), s.Colors.SelColor,
                                              s.Colors.LrcColor, s.mp.PanelColor, &bitmap_),
                box);
}

void LyricDisplayProvider::FitDisplay(TImgLrcRead& reader, QSize box) const {
  reader.SetBoxWidth(box.width());
  // For example, a box 214 pixels wide with an "a" 8 pixels wide gives (214 - 14) / 8 = 25
  // columns.
  reader.SetBytesPerRow(TImgLrcRead::BytesPerRowForBox(box.width(), font_));
  // In the normal window the lyrics lie over its picture.
  if (picture_) {
    reader.SetBackgroundPicture(*picture_);
    reader.SetMode(TImgLrcRead::kPictureMode);
  } else {
    reader.SetMode(TImgLrcRead::kPlainMode);
  }
}

void LyricDisplayProvider::UseBox(std::function<QSize()> box_size, const QImage* picture) {
  box_size_ = std::move(box_size);
  picture_ = picture;
  FitBitmapToBox();
  // The bitmap's size is used rather than the box's, since a box with no size yet leaves the
  // bitmap unchanged.
  if (ImgLyricDisplay* display = live_->display)
    FitDisplay(display->reader(), bitmap_.size());
}

}  // namespace miravon
