#include "ui/lyrics/img_lrc_read.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "core/lyrics/lyric_layout.h"

namespace miravon {
namespace {

constexpr QImage::Format kFormat = QImage::Format_RGB888;
constexpr int kTextX = 5;

// Measures as the target images are painted: a fresh image has the resolution at which text
// is laid out on images.
const QPaintDevice* MeasuringDevice() {
  static const QImage probe(1, 1, kFormat);
  return &probe;
}

QString Q(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

QFont TImgLrcRead::LyricFont() {
  QFont font;
  // The first family that is installed wins; on a desktop without the Windows fonts fontconfig
  // has a CJK font from the Noto or WenQuanYi packages.
  font.setFamilies(
      QStringList{QStringLiteral("宋体"), QStringLiteral("SimSun"),
                  QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                  QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(9);
  return font;
}

int TImgLrcRead::BytesPerRowForBox(int box_width, const QFont& owner_font) {
  const int a = std::max(1, QFontMetrics(owner_font).horizontalAdvance(QLatin1Char('a')));
  return (box_width - 14) / a;
}

QColor TImgLrcRead::ColorFromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

TImgLrcRead::TImgLrcRead(const std::string& lrc_path, std::uint32_t highlight_color,
                         std::uint32_t normal_color, std::uint32_t background_color, QImage* target)
    : TImgLrcRead(LoadLrcFile(lrc_path), highlight_color, normal_color, background_color, target) {}

TImgLrcRead::TImgLrcRead(LrcTimeIndex index, std::uint32_t highlight_color,
                         std::uint32_t normal_color, std::uint32_t background_color, QImage* target)
    : index_(std::move(index)),
      normal_(ColorFromBgr(normal_color)),
      background_(ColorFromBgr(background_color)),
      highlight_(ColorFromBgr(highlight_color)),
      target_(target),
      font_(LyricFont()) {
  // A lyric without times has no current line: every line is drawn in the normal colour.
  if (!index_.synchronised())
    highlight_ = normal_;
  const QFontMetrics metrics(font_, MeasuringDevice());
  ascent_ = metrics.ascent();
  row_step_ = metrics.height() + 5;
  // Measured in the font the lines are drawn in, with room for the left margin they are drawn
  // at: the trailing space of a line is narrower than that margin in most fonts, so without it
  // the last letter of the widest line would be cut.
  for (const std::string& text : index_.LyricTexts()) {
    widest_line_width_ = std::max(widest_line_width_, kTextX + metrics.horizontalAdvance(Q(text)));
  }
  FitTarget(widest_line_width_);
  Clear();
}

void TImgLrcRead::FitTarget(int width) {
  if (!target_)
    return;
  if (target_->width() == width && target_->format() == kFormat)
    return;
  const int height = target_->height();
  *target_ = QImage(width, height, kFormat);
  if (!target_->isNull())
    target_->fill(background_);
}

void TImgLrcRead::SetBackgroundPicture(const QImage& picture) {
  picture_ = picture.copy();
}

void TImgLrcRead::Clear() {
  if (target_ && !target_->isNull())
    target_->fill(background_);
}

void TImgLrcRead::SetColors(std::uint32_t highlight_color, std::uint32_t normal_color,
                            std::uint32_t background_color) {
  normal_ = ColorFromBgr(normal_color);
  highlight_ = index_.synchronised() ? ColorFromBgr(highlight_color) : normal_;
  background_ = ColorFromBgr(background_color);
  if (current_entry_ < 0)
    Clear();
  else
    Repaint();
}

std::string TImgLrcRead::SetPosition(std::int64_t position_ms) {
  current_entry_ = index_.CurrentEntry(position_ms);
  Repaint();
  return index_.EntryText(current_entry_);
}

void TImgLrcRead::Repaint() {
  if (mode_ == kPictureMode) {
    RepaintPicture();
  } else {
    RepaintPlain();
  }
}

void TImgLrcRead::StepFade() {
  if (current_entry_ == last_highlighted_) {
    highlight_level_ = std::min(100, highlight_level_ + 100 / kFadeSteps);
  } else {
    last_highlighted_ = current_entry_;
    highlight_level_ = 100 / kFadeSteps;
  }
}

void TImgLrcRead::BlendStrip(QImage& strip) const {
  const int level = highlight_level_;
  auto mix = [level](int h, int n) {
    return static_cast<uchar>((h * level + n * (100 - level)) / 100);
  };
  const uchar hr = static_cast<uchar>(highlight_.red());
  const uchar hg = static_cast<uchar>(highlight_.green());
  const uchar hb = static_cast<uchar>(highlight_.blue());
  const uchar r = mix(hr, normal_.red());
  const uchar g = mix(hg, normal_.green());
  const uchar b = mix(hb, normal_.blue());
  for (int y = 0; y < strip.height(); ++y) {
    uchar* p = strip.scanLine(y);
    for (int x = 0; x < strip.width(); ++x, p += 3) {
      if (p[0] == hr && p[1] == hg && p[2] == hb) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
      }
    }
  }
}

void TImgLrcRead::DrawRows(QImage& image, const std::string& text, int x, int first_y, QColor color,
                           bool wrap) const {
  QPainter painter(&image);
  painter.setFont(font_);
  painter.setPen(color);
  if (!wrap) {
    painter.drawText(QPoint(x, first_y + ascent_), Q(text));
    return;
  }
  int y = first_y;
  for (const std::string_view row : WrapLyricText(text, bytes_per_row_)) {
    painter.drawText(QPoint(x, y + ascent_), Q(std::string(row)));
    y += row_step_;
  }
}

void TImgLrcRead::DrawHighlightRows(QImage& strip, const std::string& text, int first_y,
                                    bool wrap) const {
  // Each pixel of the letters is either fully covered or not at all, so that all of them have
  // exactly the highlight colour: the fade then reaches the whole line, and in picture mode no
  // smoothed edge in the background colour outlines it. Rounding the smoothed coverage keeps
  // the letters as heavy as the other lines.
  QImage coverage(strip.size(), QImage::Format_Grayscale8);
  coverage.fill(0);
  DrawRows(coverage, text, kTextX, first_y, Qt::white, wrap);
  const uchar rgb[3] = {static_cast<uchar>(highlight_.red()),
                        static_cast<uchar>(highlight_.green()),
                        static_cast<uchar>(highlight_.blue())};
  for (int y = 0; y < strip.height(); ++y) {
    const uchar* c = coverage.constScanLine(y);
    uchar* p = strip.scanLine(y);
    for (int x = 0; x < strip.width(); ++x) {
      if (c[x] >= 128)
        std::copy(rgb, rgb + 3, p + 3 * x);
    }
  }
}

void TImgLrcRead::RepaintPlain() {
  if (!target_)
    return;
  FitTarget(widest_line_width_);
  if (target_->isNull())
    return;
  const int visible = VisibleRowCount(target_->height(), row_step_);
  target_->fill(background_);
  const int current = current_entry_;
  for (const LyricSlot& slot : LayOutLyrics(index_, current, visible, bytes_per_row_, true)) {
    const std::string& text = index_.EntryText(slot.entry);
    if (slot.entry != current) {
      DrawRows(*target_, text, kTextX, slot.row * row_step_ + 5, normal_, true);
      continue;
    }
    StepFade();
    QImage strip(target_->width(), slot.rows * (row_step_ + 5), kFormat);
    strip.fill(background_);
    DrawHighlightRows(strip, text, 5, true);
    BlendStrip(strip);
    QPainter painter(target_);
    painter.drawImage(0, slot.row * row_step_, strip);
  }
}

void TImgLrcRead::RepaintPicture() {
  if (!target_ || target_->isNull())
    return;
  if (target_->format() != kFormat)
    *target_ = target_->convertToFormat(kFormat);
  const int visible = VisibleRowCount(target_->height(), row_step_);
  target_->fill(background_);
  if (!picture_.isNull()) {
    QPainter painter(target_);
    painter.drawImage(0, 0, picture_);
  }
  const int current = current_entry_;
  const QRgb key = background_.rgb();
  for (const LyricSlot& slot : LayOutLyrics(index_, current, visible, bytes_per_row_, false)) {
    const std::string& text = index_.EntryText(slot.entry);
    if (slot.entry != current) {
      DrawRows(*target_, text, kTextX, slot.row * row_step_ + 5, normal_, true);
      continue;
    }
    StepFade();
    QImage strip(target_->width(), row_step_, kFormat);
    strip.fill(background_);
    DrawHighlightRows(strip, text, 1, false);
    BlendStrip(strip);
    // The strip's background is transparent, so the picture shows between the letters.
    const int top = slot.row * row_step_ + 4;
    for (int y = 0; y < strip.height() && top + y < target_->height(); ++y) {
      if (top + y < 0)
        continue;
      const uchar* src = strip.constScanLine(y);
      uchar* dst = target_->scanLine(top + y);
      for (int x = 0; x < strip.width(); ++x) {
        const uchar* p = src + 3 * x;
        if (qRgb(p[0], p[1], p[2]) != key)
          std::copy(p, p + 3, dst + 3 * x);
      }
    }
  }
}

}  // namespace miravon
