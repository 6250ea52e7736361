/*
 * Builds the picture of a hint bubble and shows it as a shaped, animated widget. The bubble is
 * either put together from left, middle and right pictures, with the middle one drawn count times,
 * or drawn in code when none of them is installed. The window mask is the set of pixels that
 * differ from the top-left pixel. ShowHint sizes the bubble to the text, starts a five-second
 * timer and unfolds the widget from its centre; the timer folds it, and the end of a fold hides
 * it.
 */
#include "ui/notice/frm_hint.h"

#include <QFile>
#include <QPainter>
#include <QRegion>
#include <algorithm>

#include "core/base/app_paths.h"
#include "ui/common/plain_text.h"

namespace miravon {

namespace {

// A missing file leaves the image null, and converting a null image gives a null image, so callers
// test isNull.
QImage LoadIfExists(const std::string& path) {
  QImage image;
  if (QFile::exists(QString::fromStdString(path)))
    image.load(QString::fromStdString(path));
  return image.convertToFormat(QImage::Format_RGB32);
}

QFont HintFont() {
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  return font;
}

}  // namespace

// Example: a left picture 31 x 52, count 60 and a right picture 12 wide give a bubble 103 x 53,
// with the middle drawn at x 31 to 90.
QImage BuildHintBubble(const std::string& folder, int count) {
  count = std::max(count, 0);
  QImage left = LoadIfExists(folder + "Left.bmp");
  int height;
  if (left.isNull() || left.height() < 2) {
    // A missing or too low left part: the bubble is 53 pixels high.
    height = 53;
  } else {
    height = left.height() + 1;
  }
  QImage mid = LoadIfExists(folder + "Mid.bmp");
  if (mid.isNull())
    mid = left;  // the left part again
  QImage right = LoadIfExists(folder + "Right.bmp");
  if (right.isNull())
    right = mid;  // the last picture loaded

  // With all three pictures missing and count 0 the width would be 0; the minimum of 1 keeps the
  // image valid.
  const int width = std::max(1, left.width() + count + right.width());
  QImage bubble(width, height, QImage::Format_RGB32);
  // The black fill shows in the extra row under the left picture and wherever a picture is shorter
  // than the bubble.
  bubble.fill(Qt::black);
  QPainter painter(&bubble);
  if (!left.isNull())
    painter.drawImage(0, 0, left);
  if (!mid.isNull()) {
    // Each copy is shifted one pixel, so a middle picture one pixel wide makes a continuous band
    // and wider ones overlap.
    for (int i = 0; i < count; ++i)
      painter.drawImage(left.width() + i, 0, mid);
  }
  if (!right.isNull())
    painter.drawImage(left.width() + count, 0, right);
  return bubble;
}

QImage BuiltInHintBubble(int count) {
  // The text starts 31 pixels in; the bubble leaves as much room after it.
  const int width = 31 + std::max(count, 0) + 12;
  const int height = 54;
  QImage bubble(width, height, QImage::Format_RGB32);
  const QColor cut(255, 0, 255);  // the top-left colour, cut away
  bubble.fill(cut);
  QPainter painter(&bubble);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QColor(0x80, 0x80, 0x80));
  painter.setBrush(QColor(0x18, 0x18, 0x18));
  // The tail points up-left, towards the downloads button.
  const QPoint tail[] = {QPoint(6, 1), QPoint(24, 10), QPoint(14, 10)};
  painter.drawPolygon(tail, 3);
  painter.drawRoundedRect(QRect(10, 9, width - 12, height - 11), 6, 6);
  painter.setPen(Qt::NoPen);
  painter.drawRect(QRect(15, 10, 8, 2));  // joins the tail to the body
  return bubble;
}

bool HintPicturesInstalled(const std::string& folder) {
  // One installed picture is enough to use the picture bubble; the built-in bubble is drawn only
  // when none exists.
  for (const char* name : {"Left.bmp", "Mid.bmp", "Right.bmp"}) {
    if (QFile::exists(QString::fromStdString(folder + name)))
      return true;
  }
  return false;
}

QRegion BubbleRegion(const QImage& picture) {
  QRegion region;
  if (picture.isNull())
    return region;
  const QRgb cut = picture.pixel(0, 0);
  // Each column is cut into runs of pixels that differ from the cut colour, and each run is added
  // as a one-pixel-wide rectangle. Example: a column cut, cut, ink, ink, cut adds (x, 2, 1, 2).
  for (int x = 0; x < picture.width(); ++x) {
    int y = 0;
    while (y < picture.height()) {
      while (y < picture.height() && picture.pixel(x, y) == cut)
        ++y;
      const int top = y;
      while (y < picture.height() && picture.pixel(x, y) != cut)
        ++y;
      if (y > top)
        region += QRect(x, top, 1, y - top);
    }
  }
  return region;
}

TFrmHint::TFrmHint(QWidget* parent)
    : QWidget(parent),
      title_(NewPlainLabel(QStringLiteral("提示"), this)),
      text_(NewPlainLabel(QStringLiteral("下载完成"), this)) {
  setObjectName(QStringLiteral("HintWindow"));
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  title_->setFont(HintFont());
  text_->setFont(HintFont());
  title_->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
  text_->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
  // The labels start 31 pixels in, where the built-in bubble leaves room for the text.
  title_->move(31, 15);
  text_->move(31, 34);
  show_timer_.setSingleShot(true);
  show_timer_.setInterval(5000);
  connect(&show_timer_, &QTimer::timeout, this, &TFrmHint::ShowTimeUp);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // value: the part of the full size shown, 0 to 1000, around the centre.
    const int part = value.toInt();
    // Example: a full size of 103 x 54 at part 500 gives 51 x 27, placed 26 and 13 pixels in from
    // the full rectangle's corner.
    const int w = std::max(1, full_.width() * part / 1000);
    const int h = std::max(1, full_.height() * part / 1000);
    setGeometry(full_.x() + (full_.width() - w) / 2, full_.y() + (full_.height() - h) / 2, w, h);
    // The mask moves by the same offset that paintEvent uses to centre the bubble, here (51 - 103)
    // / 2 = -26.
    QRegion mask = region_.translated((w - full_.width()) / 2, (h - full_.height()) / 2);
    // A bubble of one colour (no pictures installed) would be cut away entirely: no shape then.
    if (mask.isEmpty())
      clearMask();
    else
      setMask(mask.intersected(QRect(0, 0, w, h)));
  });
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    // Only the end of a fold hides the widget; an unfold that ends leaves it shown.
    if (folding_)
      hide();
  });
  hide();
}

void TFrmHint::ShowHint(const QPoint& position, const QString& title, const QString& text,
                        int animation_ms) {
  title_->setText(title);
  text_->setText(text);
  title_->adjustSize();
  text_->adjustSize();
  animation_ms_ = animation_ms;
  // Without any of the bubble's pictures the built-in one is drawn: a bubble of one colour
  // would be cut away entirely or clip the text.
  const int count = text_->width() + 10;
  bubble_ = HintPicturesInstalled(Paths().AppDir) ? BuildHintBubble(Paths().AppDir, count)
                                                  : BuiltInHintBubble(count);
  region_ = BubbleRegion(bubble_);
  full_ = QRect(position, bubble_.size());
  // Each call restarts the five seconds, so a new hint extends the time shown.
  show_timer_.start();
  Animate(true);
  show();
  raise();
}

void TFrmHint::ShowTimeUp() {
  show_timer_.stop();
  Animate(false);
}

void TFrmHint::Animate(bool unfold) {
  folding_ = !unfold;
  // A running animation is dropped and the new one starts from its own end value, 0 or 1000, not
  // from the current size.
  animation_.stop();
  // The minimum of 1 ms lets an animation time of zero still run and finish.
  animation_.setDuration(std::max(1, animation_ms_));
  animation_.setStartValue(unfold ? 0 : 1000);
  animation_.setEndValue(unfold ? 1000 : 0);
  animation_.start();
}

void TFrmHint::FinishAnimation() {
  if (animation_.state() == QAbstractAnimation::Running) {
    // The animation jumps to its last value, so the widget takes its final size at once.
    animation_.setCurrentTime(animation_.duration());
  }
}

void TFrmHint::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // Translucent: alpha 200 of 255 over the black background.
  painter.setOpacity(200.0 / 255.0);
  // The bubble is centred in the widget, which matches the way the mask is moved during the
  // animation.
  painter.drawImage((width() - full_.width()) / 2, (height() - full_.height()) / 2, bubble_);
}

TFrmHint* ShowHintWindow(QWidget* parent, const QPoint& position, const QString& title,
                         const QString& text, int animation_ms) {
  // Only a direct child with this object name is reused, so a parent has one hint window at most;
  // a new one is owned by the parent.
  auto* hint =
      parent->findChild<TFrmHint*>(QStringLiteral("HintWindow"), Qt::FindDirectChildrenOnly);
  if (hint == nullptr)
    hint = new TFrmHint(parent);
  hint->ShowHint(position, title, text, animation_ms);
  return hint;
}

}  // namespace miravon
