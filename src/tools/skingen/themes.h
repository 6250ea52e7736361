// The three shipped skins as colour sets: "经典" (dark, the default), "清新" (light) and
// "中国红" (red and gold).
#pragma once

#include <QColor>
#include <QString>
#include <vector>

namespace miravon::skingen {

enum class ButtonShape { kCircle, kRoundSquare };

struct Theme {
  QString file;    // skin file name in the data folder
  QString folder;  // picture folder beside it
  QString name;    // [Skin] SkinName
  ButtonShape shape = ButtonShape::kCircle;
  bool dark = true;

  // [Colors]
  QColor back, border, label, lrc, sel;
  // text or glyph drawn on the selection colour
  QColor on_sel;
  // Caption strip: vertical gradient, a highlight line at the top and a hairline at the bottom.
  QColor strip_top, strip_bottom, strip_highlight, strip_line;
  // [mp]: content panel, its text, its border, the inner panel and lyric ground.
  QColor panel, panel_label, panel_border, inner;
  // [ListView], [shardeLine], [FrmPicList]
  QColor line1, line2, list_label, shade1, shade2, pic_back, pic_border, pic_label;
  // Buttons: surface, hover surface, dimmed surface, rim; glyphs in the three states.
  QColor surface, surface_hover, surface_dim, rim, rim_hover;
  QColor glyph, glyph_hover, glyph_dim;
  // Bottom bar pods and the account card.
  QColor pod_top, pod_bottom, pod_border;
  QColor card_top, card_bottom, card_border;
  // Slider track inside the control's outline.
  QColor track;
  // An accent for ornaments (gold in the red skin; the selection colour elsewhere).
  QColor ornament;
  // The normal window's back picture.
  QColor art_base, art_a, art_b, art_c;
  // Close-button hover.
  QColor danger;
};

std::vector<Theme> ShippedThemes();

}  // namespace miravon::skingen
