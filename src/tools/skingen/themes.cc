/*
 * Builds the three shipped skin themes as plain value structs: one builder function per theme
 * fills every field of a fresh Theme by hand. Colours come from hex strings parsed through a small
 * helper. ShippedThemes is the only entry point outside this file, and it calls each builder in a
 * fixed order. No state is shared between calls.
 */
#include "tools/skingen/themes.h"

namespace miravon::skingen {
namespace {

// Parses a "#rrggbb" string with QColor's name parsing after a Latin-1 conversion. A malformed
// string gives an invalid QColor rather than an error, so a typo here shows up only when the
// colour is drawn.
QColor C(const char* hex) {
  return QColor(QString::fromLatin1(hex));
}

// Dark theme with circular buttons, written to Skin2.ini with pictures in skin2-classic. Every
// colour field is set, so none keeps QColor's default invalid value. rim_hover and ornament reuse
// the sel value, and on_sel is a dark tint so glyphs stay readable on it.
Theme Classic() {
  Theme t;
  t.file = "Skin2.ini";
  t.folder = "skin2-classic";
  t.name = "经典";
  t.shape = ButtonShape::kCircle;
  t.dark = true;
  t.back = C("#15171b");
  t.border = C("#30343c");
  t.label = C("#c9ced6");
  t.lrc = C("#8b95a1");
  t.sel = C("#2ec4a0");
  t.on_sel = C("#0d1f1a");
  t.strip_top = C("#262a31");
  t.strip_bottom = C("#1a1d22");
  t.strip_highlight = C("#363b44");
  t.strip_line = C("#0c0e11");
  t.panel = C("#1c1f24");
  t.panel_label = C("#9aa2ad");
  t.panel_border = C("#2c3038");
  t.inner = C("#181a1e");
  t.line1 = C("#1b1e22");
  t.line2 = C("#202328");
  t.list_label = C("#c9ced6");
  t.shade1 = C("#2b2f36");
  t.shade2 = C("#0f1114");
  t.pic_back = C("#181a1e");
  t.pic_border = C("#2c3038");
  t.pic_label = C("#c9ced6");
  t.surface = C("#2a2e35");
  t.surface_hover = C("#353a43");
  t.surface_dim = C("#1f2227");
  t.rim = C("#3a3f48");
  t.rim_hover = C("#2ec4a0");
  t.glyph = C("#d5dae1");
  t.glyph_hover = C("#ffffff");
  t.glyph_dim = C("#555b64");
  t.pod_top = C("#23262c");
  t.pod_bottom = C("#1c1f24");
  t.pod_border = C("#2e323a");
  t.card_top = C("#22252b");
  t.card_bottom = C("#1b1e23");
  t.card_border = C("#2e323a");
  t.track = C("#2a2e35");
  t.ornament = C("#2ec4a0");
  t.art_base = C("#141a1f");
  t.art_a = C("#1f6f62");
  t.art_b = C("#23405e");
  t.art_c = C("#3a2c5a");
  t.danger = C("#e5484d");
  return t;
}

// This is the only builder that sets dark to false and uses round-square buttons. It targets
// Skin.ini, the one file name without a digit. Its danger colour matches Classic's, so both skins
// share the same close-button hover.
Theme Fresh() {
  Theme t;
  t.file = "Skin.ini";
  t.folder = "skin0-fresh";
  t.name = "清新";
  t.shape = ButtonShape::kRoundSquare;
  t.dark = false;
  t.back = C("#eef1f6");
  t.border = C("#c3cad6");
  t.label = C("#2c3442");
  t.lrc = C("#5f6b7c");
  t.sel = C("#2f7cf6");
  t.on_sel = C("#ffffff");
  t.strip_top = C("#ffffff");
  t.strip_bottom = C("#e8edf5");
  t.strip_highlight = C("#ffffff");
  t.strip_line = C("#d2d9e4");
  t.panel = C("#ffffff");
  t.panel_label = C("#5b6676");
  t.panel_border = C("#d6dce6");
  t.inner = C("#f7f9fc");
  t.line1 = C("#ffffff");
  t.line2 = C("#f3f6fa");
  t.list_label = C("#2c3442");
  t.shade1 = C("#dfe4ec");
  t.shade2 = C("#ffffff");
  t.pic_back = C("#f7f9fc");
  t.pic_border = C("#d6dce6");
  t.pic_label = C("#2c3442");
  t.surface = C("#ffffff");
  t.surface_hover = C("#eaf2ff");
  t.surface_dim = C("#f1f3f7");
  t.rim = C("#d3d9e3");
  t.rim_hover = C("#8db6fb");
  t.glyph = C("#3a4556");
  t.glyph_hover = C("#2f7cf6");
  t.glyph_dim = C("#b4bcc8");
  t.pod_top = C("#ffffff");
  t.pod_bottom = C("#f3f6fa");
  t.pod_border = C("#d3d9e3");
  t.card_top = C("#ffffff");
  t.card_bottom = C("#f4f7fb");
  t.card_border = C("#d6dce6");
  t.track = C("#e3e8ef");
  t.ornament = C("#2f7cf6");
  t.art_base = C("#eef4fd");
  t.art_a = C("#bcd6fb");
  t.art_b = C("#cdeee6");
  t.art_c = C("#f6d9e6");
  t.danger = C("#e5484d");
  return t;
}

// Dark theme with circular buttons like Classic. Here the accent sets differ: ornament, strip_line
// and art_c all share one value, and rim and the pod and card borders use related tones instead of
// neutral greys.
Theme ChinaRed() {
  Theme t;
  t.file = "Skin3.ini";
  t.folder = "skin3-red";
  t.name = "中国红";
  t.shape = ButtonShape::kCircle;
  t.dark = true;
  t.back = C("#4f0d14");
  t.border = C("#8a2630");
  t.label = C("#f5e6c8");
  t.lrc = C("#e2c49a");
  t.sel = C("#f2c14e");
  t.on_sel = C("#5a0f17");
  t.strip_top = C("#a31d29");
  t.strip_bottom = C("#74121c");
  t.strip_highlight = C("#c1404a");
  t.strip_line = C("#d4a73a");
  t.panel = C("#440b12");
  t.panel_label = C("#e4cda5");
  t.panel_border = C("#7a1f29");
  t.inner = C("#3b090f");
  t.line1 = C("#3b090f");
  t.line2 = C("#440c13");
  t.list_label = C("#f5e6c8");
  t.shade1 = C("#7a1f29");
  t.shade2 = C("#2a0609");
  t.pic_back = C("#3b090f");
  t.pic_border = C("#7a1f29");
  t.pic_label = C("#f5e6c8");
  t.surface = C("#7c1520");
  t.surface_hover = C("#961d29");
  t.surface_dim = C("#4a0c13");
  t.rim = C("#c99a3a");
  t.rim_hover = C("#f2c14e");
  t.glyph = C("#f6dfae");
  t.glyph_hover = C("#fff3d6");
  t.glyph_dim = C("#8a5a50");
  t.pod_top = C("#6a111b");
  t.pod_bottom = C("#560d15");
  t.pod_border = C("#a07a2e");
  t.card_top = C("#6a111b");
  t.card_bottom = C("#540d15");
  t.card_border = C("#a07a2e");
  t.track = C("#3a080e");
  t.ornament = C("#d4a73a");
  t.art_base = C("#3a070d");
  t.art_a = C("#9e1b28");
  t.art_b = C("#c6582a");
  t.art_c = C("#d4a73a");
  t.danger = C("#d93a3f");
  return t;
}

}  // namespace

// Each call builds new Theme values, so changing the returned vector never affects later calls.
// The element order is Classic, Fresh, then ChinaRed.
std::vector<Theme> ShippedThemes() {
  return {Classic(), Fresh(), ChinaRed()};
}

}  // namespace miravon::skingen
