// The lyric display: an off-screen painter that draws the lines around the current lyric into a
// 24-bit image its owner supplies, the current line fading in from the normal colour.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <cstdint>
#include <string>

#include "core/lyrics/lrc_index.h"

namespace miravon {

class TImgLrcRead {
 public:
  static constexpr int kPictureMode = 0;
  static constexpr int kPlainMode = 1;
  static constexpr int kMinimumWidth = 163;
  static constexpr int kFadeSteps = 10;

  // Colours are 0x00BBGGRR, as the skin gives them. The target stays the caller's; it is made
  // 24 bits per pixel and as wide as WidestLineWidth, keeping its height, and filled with the
  // background colour. An unreadable file gives a display without lyrics. A lyric without times
  // is drawn from its first line, all in the normal colour, and does not move.
  TImgLrcRead(const std::string& lrc_path, std::uint32_t highlight_color,
              std::uint32_t normal_color, std::uint32_t background_color, QImage* target);
  TImgLrcRead(LrcTimeIndex index, std::uint32_t highlight_color, std::uint32_t normal_color,
              std::uint32_t background_color, QImage* target);
  TImgLrcRead(const TImgLrcRead&) = delete;
  TImgLrcRead& operator=(const TImgLrcRead&) = delete;

  // Makes the entry current for the play position, repaints in the current mode and returns the
  // entry's lyric text (empty when there are no lyrics).
  std::string SetPosition(std::int64_t position_ms);
  // kPlainMode or kPictureMode; takes effect at the next repaint.
  void SetMode(int mode) { mode_ = mode; }
  // A copy of the picture drawn under the text in picture mode.
  void SetBackgroundPicture(const QImage& picture);
  void SetBoxWidth(int width) { box_width_ = width; }
  // The wrapping width in display columns; see BytesPerRowForBox. Taken as at least 1.
  void SetBytesPerRow(int columns) { bytes_per_row_ = columns; }
  // Fills the whole target with the background colour.
  void Clear();
  // New colours (a skin switch): the target is drawn again in them at once.
  void SetColors(std::uint32_t highlight_color, std::uint32_t normal_color,
                 std::uint32_t background_color);
  QColor HighlightColor() const { return highlight_; }
  QColor NormalColor() const { return normal_; }
  QColor BackgroundColor() const { return background_; }
  // The width of the widest lyric text in the lyric font plus its left margin, at least
  // kMinimumWidth pixels.
  int WidestLineWidth() const { return widest_line_width_; }

  const LrcTimeIndex& Index() const { return index_; }
  int CurrentEntry() const { return current_entry_; }
  int HighlightLevel() const { return highlight_level_; }
  int Mode() const { return mode_; }
  int BoxWidth() const { return box_width_; }
  int BytesPerRow() const { return bytes_per_row_; }
  // Text height plus 5 pixels.
  int RowStep() const { return row_step_; }

  // "宋体" 9 pt, falling back through fontconfig to an installed CJK font.
  static QFont LyricFont();
  // The owner's wrapping width: (box width - 14) / the width of "a" in the owner's font.
  static int BytesPerRowForBox(int box_width, const QFont& owner_font);
  static QColor ColorFromBgr(std::uint32_t bgr);

 private:
  void Repaint();
  void RepaintPlain();
  void RepaintPicture();
  void StepFade();
  // Blends the strip's pixels that are exactly the highlight colour toward the normal colour.
  void BlendStrip(QImage& strip) const;
  void DrawRows(QImage& image, const std::string& text, int x, int first_y, QColor color,
                bool wrap) const;
  // The current line's text in the highlight colour on the strip.
  void DrawHighlightRows(QImage& strip, const std::string& text, int first_y, bool wrap) const;
  void FitTarget(int width);

  LrcTimeIndex index_;
  int current_entry_ = -1;
  QColor normal_;
  QColor background_;
  QColor highlight_;
  QImage* target_;
  QImage picture_;
  int last_highlighted_ = -1;
  int highlight_level_ = kFadeSteps;
  int mode_ = kPlainMode;
  int box_width_ = 5;
  int bytes_per_row_ = 0;
  QFont font_;
  int ascent_ = 0;
  int row_step_ = 0;
  int widest_line_width_ = kMinimumWidth;
};

}  // namespace miravon
