/*
 * Blends a picture against a key colour and pulses that blend on a timer. SetPicture lays the
 * picture on the key colour and blends it at the current alpha; Start runs the timer, and each
 * Tick moves alpha by 2 and blends again from the stored picture_, never from the last blend.
 * paintEvent draws only shown_, the latest blend, centred. Stop freezes alpha where it is, and a
 * later Start resumes rising from that value.
 */
#include "ui/sync/vx_alpha_bmp.h"

#include <QPainter>

namespace miravon {

QImage BlendWithKey(const QImage& picture, QColor key, int alpha) {
  QImage out = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb key_rgb = key.rgb();
  // Integer blend of one channel. Example: alpha 50, key 200, pixel 100 gives (50 × 200 + 50 ×
  // 100) / 100 = 150.
  auto mix = [alpha](int k, int p) { return ((100 - alpha) * k + alpha * p) / 100; };
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      // Only the RGB bits are compared, so a key-coloured pixel is left exactly as it was.
      if ((p & 0xFFFFFF) == (key_rgb & 0xFFFFFF))
        continue;
      line[x] = qRgb(mix(qRed(key_rgb), qRed(p)), mix(qGreen(key_rgb), qGreen(p)),
                     mix(qBlue(key_rgb), qBlue(p)));
    }
  }
  return out;
}

TVxAlphaBmp::TVxAlphaBmp(QWidget* parent) : QWidget(parent) {
  connect(&timer_, &QTimer::timeout, this, &TVxAlphaBmp::Tick);
}

void TVxAlphaBmp::SetPicture(const QImage& picture, QColor key) {
  key_ = key;
  // A picture with transparent parts is laid on the key colour first, so they stay unblended.
  picture_ = QImage(picture.size(), QImage::Format_RGB32);
  picture_.fill(key);
  if (!picture.isNull()) {
    QPainter p(&picture_);
    p.drawImage(0, 0, picture);
  } else {
    // A null picture leaves picture_ null, so Tick skips blending and paintEvent draws nothing.
    picture_ = QImage();
  }
  shown_ = picture_.isNull() ? QImage() : BlendWithKey(picture_, key_, alpha_);
  update();
}

void TVxAlphaBmp::Start(int interval_ms) {
  timer_.setInterval(interval_ms);
  rising_ = true;
  timer_.start();
}

void TVxAlphaBmp::Stop() {
  timer_.stop();
}

void TVxAlphaBmp::Tick() {
  // Alpha starts at 0 and climbs in steps of 2. At 100 it is clamped and turns to falling, and at
  // 34 or below it turns to rising again, so the cycle runs 100 → 98 … 34 → 36.
  alpha_ += rising_ ? 2 : -2;
  if (alpha_ >= 100) {
    alpha_ = 100;
    rising_ = false;
  } else if (alpha_ <= 34) {
    rising_ = true;
  }
  if (!picture_.isNull())
    shown_ = BlendWithKey(picture_, key_, alpha_);
  update();
}

void TVxAlphaBmp::paintEvent(QPaintEvent*) {
  if (shown_.isNull())
    return;
  QPainter p(this);
  p.drawImage((width() - shown_.width()) / 2, (height() - shown_.height()) / 2, shown_);
}

}  // namespace miravon
