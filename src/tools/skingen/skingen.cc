// miravon-skingen: draws every picture of the shipped skins and writes their skin files.
// Usage: miravon-skingen <output folder>   (the repository keeps its output in resources/skins/)
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/skin/skin_keys.h"
#include "core/text/strings.h"
#include "tools/skingen/artwork.h"
#include "tools/skingen/themes.h"

namespace miravon::skingen {
namespace {

// Triple turns kNormal, kSecond and kHover into the suffixes _1, _2 and _3 of file names and the
// digits 1, 2 and 3 of keys. So in a Triple set the second picture is the dimmed one and the third
// is the hover one.
enum State { kNormal = 0, kSecond = 1, kHover = 2 };

// Every section and key passes through this before it becomes part of a values_ id. So "MP" and
// "mp", or "Color1" and "color1", name the same entry.
std::string Lower(const std::string& s) {
  return ToLowerAscii(s);
}

// Collects the pictures and values of one skin and writes them.
class SkinWriter {
 public:
  // The theme's folder is made under root at once. If that fails the writer goes on, and the
  // failure shows up as a failed save in Image. t_ is held by reference, so the Theme must outlive
  // the writer.
  SkinWriter(QString root, const Theme& theme) : root_(std::move(root)), t_(theme) {
    QDir().mkpath(root_ + "/" + t_.folder);
  }

  // Saves img as folder/name.png and makes section/key name it.
  void Image(const std::string& section, const std::string& key, const QString& name,
             const QImage& img) {
    // rel is both the path under root that the picture is saved to and the value written into the
    // skin file. For example, folder "x" and name "min_1" give "x/min_1.png".
    const QString rel = t_.folder + "/" + name + ".png";
    // A name already saved is not written to disk again: the first picture stays, and later calls
    // only point their key at it.
    if (!saved_.count(rel.toStdString())) {
      // A failed save is reported and clears ok_, but the run goes on and the key is still set.
      // Finish then writes a full file and returns false.
      if (!img.save(root_ + "/" + rel, "PNG", 9)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(rel));
        ok_ = false;
      }
      saved_.insert({rel.toStdString(), true});
    }
    Set(section, key, rel.toStdString());
  }
  void Same(const std::string& section, const std::string& key, const std::string& from_section,
            const std::string& from_key) {
    // Looks the source up in the same lowered section|key form that Set uses. values_.at throws
    // std::out_of_range if that pair has not been set yet, so the source must be written first.
    Set(section, key, values_.at(Lower(from_section) + "|" + Lower(from_key)));
  }
  void Int(const std::string& section, const std::string& key, int v) {
    Set(section, key, std::to_string(v));
  }
  void Color(const std::string& section, const std::string& key, const QColor& c) {
    // Packs the colour as 0x00BBGGRR after a dollar sign and drops alpha. Red (255, 0, 0) becomes
    // "$000000FF" and blue (0, 0, 255) becomes "$00FF0000". The 16 bytes hold these 9 characters
    // and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "$%08X",
                  static_cast<unsigned>(c.red() | (c.green() << 8) | (c.blue() << 16)));
    Set(section, key, text);
  }
  void Text(const std::string& section, const std::string& key, const std::string& v) {
    Set(section, key, v);
  }

  // Writes the skin file: sections in the order the loader first meets them (a section that
  // the loader visits twice is written once, with all its keys), keys in the loader's order.
  bool Finish() {
    // order holds each lowered section once, in the order SkinKeyTable first names it. groups
    // gathers all of that section's key entries, however far apart they sit in the table. spelling
    // keeps the table's first spelling of the section for the heading.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const SkinKeyInfo*>> groups;
    std::map<std::string, std::string> spelling;
    // Only pairs listed in SkinKeyTable are written. A value set under any other section or key
    // stays in values_ and is dropped without a message.
    for (const auto& info : SkinKeyTable()) {
      const std::string sec = Lower(std::string(info.section));
      if (!groups.count(sec)) {
        order.push_back(sec);
        spelling[sec] = std::string(info.section);
      }
      groups[sec].push_back(&info);
    }
    // The file's first line starts with a semicolon and names the theme.
    std::string out =
        "; " + t_.name.toStdString() +
        " - made by miravon-skingen (src/tools/skingen); change the generator, not this file.\n";
    for (const auto& sec : order) {
      out += "\n[" + spelling[sec] + "]\n";
      // Keys come out with the table's spelling, not the caller's, so case differences in MakeSkin
      // never reach the file.
      for (const SkinKeyInfo* info : groups[sec]) {
        const std::string id = sec + "|" + Lower(std::string(info->key));
        auto it = values_.find(id);
        // A missing value is reported, clears ok_ and leaves its key out, but the rest of the file
        // is still built and written.
        if (it == values_.end()) {
          std::fprintf(stderr, "%s: no value for [%s] %s\n", qPrintable(t_.file),
                       std::string(info->section).c_str(), std::string(info->key).c_str());
          ok_ = false;
          continue;
        }
        out += std::string(info->key) + "=" + it->second + "\n";
      }
    }
    // The file is replaced whole. If it cannot be opened, Finish returns false without a message
    // and no skin file is written.
    QFile file(root_ + "/" + t_.file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      return false;
    file.write(out.data(), static_cast<qint64>(out.size()));
    // True only if every picture was saved and every table key had a value.
    return ok_;
  }

 private:
  void Set(const std::string& section, const std::string& key, const std::string& v) {
    // A later call for the same pair replaces the earlier value.
    values_[Lower(section) + "|" + Lower(key)] = v;
  }

  // The output folder from the command line; picture folders and the skin file go under it.
  QString root_;
  const Theme& t_;
  // Values keyed by lowered "section|key". Finish writes them in table order, not in this map's
  // sorted order.
  std::map<std::string, std::string> values_;
  // Relative picture paths already written; only the keys matter, since every inserted bool is
  // true.
  std::map<std::string, bool> saved_;
  // Cleared by a failed save or a missing value; Finish returns it.
  bool ok_ = true;
};

// ---- Building blocks -------------------------------------------------------------------------

QPainterPath ButtonShapePath(const Theme& t, const QRectF& r) {
  // Circle themes get an ellipse. Every other shape gets a rounded square whose corner radius is
  // 26 % of the width, for example 10.66 px for the 41 px body of a 44 px button.
  QPainterPath path;
  if (t.shape == ButtonShape::kCircle) {
    path.addEllipse(r);
  } else {
    const double radius = r.width() * 0.26;
    path.addRoundedRect(r, radius, radius);
  }
  return path;
}

// A round (or rounded-square) button with a glyph. The second state is the dimmed look of a
// disabled or stopped button.
QImage Button(const Theme& t, int size, const Glyph& glyph, State s, bool accent = false,
              double glyph_scale = 0.56) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  Smooth(p);
  // The 1 px margin keeps the shadow, drawn 1 px lower, and the rim's pen inside the canvas.
  const QRectF r(1, 1, size - 2, size - 2);
  QColor top, bottom, rim, ink;
  // Accent buttons take their colours from t.sel. Their dimmed state mixes sel into surface_dim,
  // more strongly on dark themes (0.35 at the top) than on light ones (0.2).
  if (accent) {
    const QColor base = t.sel;
    switch (s) {
      case kNormal:
        top = base.lighter(112);
        bottom = base.darker(108);
        rim = base.darker(115);
        ink = t.on_sel;
        break;
      case kHover:
        top = base.lighter(128);
        bottom = base.lighter(104);
        rim = base.lighter(135);
        ink = t.on_sel;
        break;
      case kSecond:
        top = Mix(t.surface_dim, base, t.dark ? 0.35 : 0.2);
        bottom = Mix(t.surface_dim, base, t.dark ? 0.25 : 0.14);
        rim = Mix(t.rim, base, 0.3);
        // Dimmed accent ink: dark themes move glyph_dim 30 % toward on_sel, and light themes move
        // sel 35 % toward white.
        ink = t.dark ? Mix(t.glyph_dim, t.on_sel, 0.3) : Mix(base, QColor(Qt::white), 0.35);
        break;
    }
  } else {
    switch (s) {
      case kNormal:
        top = t.dark ? t.surface.lighter(112) : t.surface;
        bottom = t.dark ? t.surface : t.surface.darker(103);
        rim = t.rim;
        ink = t.glyph;
        break;
      case kHover:
        top = t.surface_hover.lighter(110);
        bottom = t.surface_hover;
        rim = t.rim_hover;
        ink = t.glyph_hover;
        break;
      case kSecond:
        top = t.surface_dim;
        bottom = t.surface_dim;
        // The dimmed rim sinks 55 % of the way into the background colour.
        rim = Mix(t.rim, t.back, 0.55);
        ink = t.glyph_dim;
        break;
    }
  }
  // A soft shadow under light buttons lifts them off the bar.
  if (!t.dark && s != kSecond) {
    p.setPen(Qt::NoPen);
    p.setBrush(WithAlpha(QColor(40, 60, 90), 22));
    // Drawn before the body and 1 px lower, so the body covers it except for a sliver along the
    // bottom edge.
    p.drawPath(ButtonShapePath(t, r.translated(0, 1)));
  }
  p.setPen(QPen(rim, 1.0));
  p.setBrush(Vertical(r, top, bottom));
  // Shrinking by half a pixel puts the 1 px rim on pixel centres, so it comes out as one sharp
  // line.
  p.drawPath(ButtonShapePath(t, r.adjusted(0.5, 0.5, -0.5, -0.5)));
  const double g = size * glyph_scale;
  // The glyph box is centred: a 44 px button with scale 0.6 gets a 26.4 px box at (8.8, 8.8).
  glyph(p, QRectF((size - g) / 2, (size - g) / 2, g, g), ink);
  return img;
}

// Flat caption-bar buttons: just the glyph, a soft plate under the mouse.
QImage CaptionButton(const Theme& t, int w, int h, const Glyph& glyph, State s,
                     bool danger = false) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  const QRectF r(0.5, 0.5, w - 1, h - 1);
  // The normal state draws no plate, only the glyph in the label colour at alpha 215.
  QColor ink = WithAlpha(t.label, 215);
  if (s == kHover) {
    // With danger set (the close button), hover shows a solid t.danger plate with white ink.
    // Otherwise hover is a faint plate, with white ink on dark themes and sel ink on light ones.
    if (danger) {
      RoundRect(p, r, 4, t.danger);
      ink = Qt::white;
    } else {
      RoundRect(p, r, 4, WithAlpha(t.dark ? Qt::white : QColor(30, 50, 80), t.dark ? 30 : 22));
      ink = t.dark ? QColor(Qt::white) : t.sel;
    }
  } else if (s == kSecond) {
    // The second state keeps the normal ink and adds an even fainter plate (alpha 14).
    RoundRect(p, r, 4, WithAlpha(t.dark ? Qt::white : QColor(30, 50, 80), 14));
  }
  // The glyph box is square and sized from the height even when the button is wider: 24 × 20 gives
  // an 18.4 px box at (2.8, 0.8).
  const double g = h * 0.92;
  glyph(p, QRectF((w - g) / 2, (h - g) / 2, g, g), ink);
  return img;
}

QImage AppIcon(const Theme& t, int size) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  Smooth(p);
  const QRectF r(0.5, 0.5, size - 1, size - 1);
  // The gradient runs diagonally from sel lightened to sel blended toward art_b, by 45 % on dark
  // themes and 25 % on light ones.
  QLinearGradient grad(r.topLeft(), r.bottomRight());
  grad.setColorAt(0, t.sel.lighter(118));
  grad.setColorAt(1, Mix(t.sel, t.art_b, t.dark ? 0.45 : 0.25).darker(105));
  RoundRect(p, r, size * 0.28, grad);
  // The corner radius is 28 % of the side, and the note fills the middle 68 %, leaving 16 % on
  // each side.
  NoteGlyph(p, QRectF(size * 0.16, size * 0.16, size * 0.68, size * 0.68), t.on_sel);
  return img;
}

QImage Logo(const Theme& t, int w, int h, int icon, int text_px, const QString& text,
            const Glyph& glyph = Glyph()) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  // The icon is centred vertically: height 24 with a 22 px icon puts it at y = 1.
  const int y = (h - icon) / 2;
  // A caller's glyph gets a flat sel badge; without one the app icon is used.
  if (glyph) {
    // The badge is painted in its own block, so painter b has finished before the badge is drawn
    // onto img.
    QImage badge = Canvas(icon, icon);
    {
      QPainter b(&badge);
      Smooth(b);
      RoundRect(b, QRectF(0.5, 0.5, icon - 1, icon - 1), icon * 0.28, t.sel);
      glyph(b, QRectF(icon * 0.16, icon * 0.16, icon * 0.68, icon * 0.68), t.on_sel);
    }
    p.drawImage(0, y, badge);
  } else {
    p.drawImage(0, y, AppIcon(t, icon));
  }
  QFont f = UiFont(text_px, true);
  f.setLetterSpacing(QFont::PercentageSpacing, 102);
  p.setFont(f);
  p.setPen(t.dark ? t.label.lighter(112) : t.label);
  // The text starts 6 px right of the icon, takes the rest of the width and is centred vertically.
  p.drawText(QRectF(icon + 6, 0, w - icon - 6, h), Qt::AlignVCenter | Qt::AlignLeft, text);
  return img;
}

// The caption strip tiled along the top of every window.
QImage TopStrip(const Theme& t, int w, int h) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  // Only whole-pixel rectangles are filled, so antialiasing is not turned on. The second row
  // carries the highlight and the last row the dividing line.
  p.fillRect(QRect(0, 0, w, h), Vertical(QRectF(0, 0, w, h), t.strip_top, t.strip_bottom));
  p.fillRect(QRect(0, 1, w, 1), t.strip_highlight);
  p.fillRect(QRect(0, h - 1, w, 1), t.strip_line);
  return img;
}

// A rounded pod cut into left, middle and right pieces.
struct Pieces {
  QImage left, middle, right;
};

Pieces Pod(const Theme& t, int h, int end_w, int radius, int gap) {
  // The pod is drawn once and then cut. With the bottom bar's values (h 50, end_w 12, radius 10,
  // gap 3), it is 32 px wide, the body ends at x 28.5 and columns 29 to 31 stay clear.
  const int full_w = end_w * 2 + 8;
  QImage full = Canvas(full_w, h);
  {
    QPainter p(&full);
    Smooth(p);
    const QRectF r(0.5, 0.5, full_w - gap - 1, h - 1);
    p.setPen(QPen(t.pod_border, 1));
    p.setBrush(Vertical(r, t.pod_top, t.pod_bottom));
    p.drawRoundedRect(r, radius, radius);
    // A highlight just inside the top edge.
    p.setPen(QPen(WithAlpha(Qt::white, t.dark ? 14 : 200), 1));
    // The highlight runs only between the corner curves, from x = radius to radius short of the
    // body's right end.
    p.drawLine(QPointF(radius, 1.5), QPointF(full_w - gap - radius, 1.5));
  }
  Pieces out;
  // left takes columns 0 to end_w − 1, middle the 4 columns after them, and right the last end_w,
  // including the clear gap. Every caller keeps radius below end_w, so both curves stay in the end
  // pieces and the middle is a straight slice for tiling.
  out.left = full.copy(0, 0, end_w, h);
  out.middle = full.copy(end_w, 0, 4, h);
  out.right = full.copy(full_w - end_w, 0, end_w, h);
  return out;
}

// A slider track tile: the track fills the rows inside the control's outline.
QImage TrackTile(const Theme& t, int h, int fill_h) {
  QImage img = Canvas(4, h);
  QPainter p(&img);
  // Integer centring: h 16 with fill 4 puts the band on rows 6 to 9, and h 14 on rows 5 to 8.
  const int top = (h - fill_h) / 2;
  p.fillRect(QRect(0, top, 4, fill_h), t.track);
  return img;
}

QImage Knob(const Theme& t, int size) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  Smooth(p);
  const QRectF r(1, 1, size - 2, size - 2);
  p.setPen(Qt::NoPen);
  p.setBrush(WithAlpha(Qt::black, t.dark ? 90 : 40));
  // A shadow ellipse 0.8 px lower, stronger on dark themes (alpha 90) than on light ones (40).
  p.drawEllipse(r.translated(0, 0.8));
  if (t.dark) {
    p.setBrush(Vertical(r, QColor(Qt::white), QColor("#dfe4ea")));
    p.setPen(QPen(t.sel, 1.4));
  } else {
    p.setBrush(QColor(Qt::white));
    p.setPen(QPen(t.sel, 1.6));
  }
  if (t.ornament != t.sel) {  // the red skin: a gold bead
    p.setBrush(Vertical(r, t.sel.lighter(125), t.sel.darker(115)));
    p.setPen(QPen(t.sel.darker(140), 1));
  }
  p.drawEllipse(r.adjusted(0.7, 0.7, -0.7, -0.7));
  p.setPen(Qt::NoPen);
  // The centre dot is 28 % of the size, for example 4.48 px on a 16 px knob. It is on_sel on the
  // bead and sel otherwise.
  p.setBrush(t.ornament != t.sel ? t.on_sel : t.sel);
  const double dot = size * 0.28;
  p.drawEllipse(QRectF((size - dot) / 2, (size - dot) / 2, dot, dot));
  return img;
}

// Slider fills are made 1 px wide and 4 px tall, the same height as the band drawn by TrackTile.
QImage SolidImage(int w, int h, const QColor& c) {
  QImage img = Canvas(w, h);
  img.fill(c);
  return img;
}

// A button of the media column: icon over a caption.
QImage MediaButton(const Theme& t, int w, int h, const Glyph& glyph, const QString& caption,
                   State s) {
  // Unlike the other pictures, this canvas starts filled with t.panel. Every state is opaque, and
  // the normal state is just icon and caption on the panel colour.
  QImage img = Canvas(w, h, t.panel);
  QPainter p(&img);
  Smooth(p);
  QColor ink = t.panel_label;
  QColor icon = t.glyph;
  // The plate is inset 5.5 px across and 4.5 px down; on an 88 × 66 button it spans 77 × 57.
  const QRectF plate(5.5, 4.5, w - 11, h - 9);
  if (s == kHover) {
    RoundRect(p, plate, 8, Mix(t.panel, t.dark ? Qt::white : t.sel, t.dark ? 0.06 : 0.07));
    ink = t.dark ? t.label : t.sel;
    icon = t.glyph_hover;
  } else if (s == kSecond) {
    RoundRect(p, plate, 8, Mix(t.panel, t.sel, t.dark ? 0.16 : 0.12), Mix(t.panel, t.sel, 0.45));
    ink = t.dark ? t.sel.lighter(115) : t.sel;
    icon = t.sel;
    p.setPen(Qt::NoPen);
    p.setBrush(t.sel);
    p.drawRoundedRect(QRectF(2, h / 2.0 - 12, 3, 24), 1.5, 1.5);
  }
  // The icon is 26 px at y 10 and the caption fills rows 40 to 58; at w 88 the icon starts at x
  // 31.
  glyph(p, QRectF((w - 26) / 2.0, 10, 26, 26), icon);
  QFont f = UiFont(12, s == kSecond);
  p.setFont(f);
  p.setPen(ink);
  p.drawText(QRectF(0, 40, w, 18), Qt::AlignHCenter | Qt::AlignVCenter, caption);
  return img;
}

// Tabs of the content panel: the selected one opens into the inner panel below it.
QImage TabImage(const Theme& t, int w, int h, bool selected) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  QPainterPath path;
  const double r = 7;
  // The path starts and ends on the bottom edge without closing. The outline gets sides and a
  // rounded top but no bottom line, while the fill still closes the shape.
  path.moveTo(0.5, h);
  path.lineTo(0.5, r + 0.5);
  path.quadTo(0.5, 0.5, r + 0.5, 0.5);
  path.lineTo(w - r - 0.5, 0.5);
  path.quadTo(w - 0.5, 0.5, w - 0.5, r + 0.5);
  path.lineTo(w - 0.5, h);
  // The selected tab is filled with t.inner, the colour written as mp PanelColor, and gets a 2.5
  // px sel strip inset 8 px from each side.
  if (selected) {
    p.setPen(QPen(t.panel_border, 1));
    p.setBrush(t.inner);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(t.sel);
    p.drawRoundedRect(QRectF(8, 0.5, w - 16, 2.5), 1.2, 1.2);
  } else {
    p.setPen(QPen(Mix(t.panel_border, t.panel, 0.3), 1));
    p.setBrush(Mix(t.panel, t.inner, t.dark ? 0.45 : 0.7));
    p.drawPath(path);
  }
  return img;
}

// The search-type selector: a rounded left end with a drop-down mark at its right.
QImage SearchType(const Theme& t, int w, int h) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  QPainterPath path;
  // The left end is a half circle of radius h/2 − 0.5, 11.5 px for h 24. arcTo from 90° sweeping
  // 180° runs counter-clockwise from top to bottom.
  const double r = h / 2.0 - 0.5;
  path.moveTo(w, 0.5);
  path.lineTo(r + 0.5, 0.5);
  path.arcTo(QRectF(0.5, 0.5, 2 * r, 2 * r), 90, 180);
  path.lineTo(w, h - 0.5);
  p.setPen(QPen(t.panel_border, 1));
  p.setBrush(t.dark ? t.surface : t.inner);
  p.drawPath(path);
  p.setPen(QPen(t.panel_border, 1));
  // The right side is left open; a separator at x = w − 0.5 stops 4 px short of the top and
  // bottom.
  p.drawLine(QPointF(w - 0.5, 4), QPointF(w - 0.5, h - 4));
  // The chevron box is 14 px square, its left edge 18 px from the right end.
  ChevronDownGlyph(p, QRectF(w - 18, (h - 14) / 2.0, 14, 14), t.glyph);
  return img;
}

QImage SearchButton(const Theme& t, int w, int h, State s) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  QPainterPath path;
  const double r = h / 2.0 - 0.5;
  path.moveTo(0, 0.5);
  path.lineTo(w - r - 0.5, 0.5);
  // Sweeping −180° from 90° runs clockwise through 0°, so the arc forms the right end while the
  // left edge stays straight.
  path.arcTo(QRectF(w - 2 * r - 0.5, 0.5, 2 * r, 2 * r), 90, -180);
  path.lineTo(0, h - 0.5);
  path.closeSubpath();
  // Hover lightens sel by 15 %; the second state darkens it.
  QColor fill = t.sel;
  if (s == kHover)
    fill = t.sel.lighter(115);
  if (s == kSecond)
    fill = t.sel.darker(118);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(path);
  // The magnifier is shifted 1 px left of centre.
  SearchGlyph(p, QRectF((w - 16) / 2.0 - 1, (h - 16) / 2.0, 16, 16), t.on_sel);
  return img;
}

// The account card: its left part with the face frame, a middle slice and the right end.
QImage CardPart(const Theme& t, int w, int h, bool round_left, bool round_right) {
  const int pad = 16;
  // The card is drawn on a canvas 16 px wider on each side, and the middle w columns are copied
  // out. A rounded end starts half a pixel inside the copy, so its curve and side line are kept. A
  // cut end reaches into the padding, so its corners and side line fall outside, and a 4 px middle
  // slice shows only the top and bottom border.
  QImage wide = Canvas(w + 2 * pad, h);
  {
    QPainter p(&wide);
    Smooth(p);
    const double left = round_left ? pad + 0.5 : 0;
    const double right = round_right ? pad + w - 0.5 : w + 2 * pad;
    const QRectF r(left, 0.5, right - left, h - 1);
    p.setPen(QPen(t.card_border, 1));
    p.setBrush(Vertical(r, t.card_top, t.card_bottom));
    p.drawRoundedRect(r, 10, 10);
    p.setPen(QPen(WithAlpha(Qt::white, t.dark ? 12 : 230), 1));
    // The top highlight is inset 10 px from each end, the same as the corner radius.
    p.drawLine(QPointF(left + 10, 1.5), QPointF(right - 10, 1.5));
  }
  return wide.copy(pad, 0, w, h);
}

QImage UserPlate(const Theme& t, int w, int h) {
  QImage img = CardPart(t, w, h, true, false);
  QPainter p(&img);
  Smooth(p);
  // The face frame around the face picture's bounds (10, 8, 72, 72 within the plate).
  RoundRect(p, QRectF(7.5, 5.5, 78, 78), 11, Mix(t.card_bottom, t.back, 0.5),
            Mix(t.ornament, t.card_border, 0.35), 1.5);
  // A quiet divider between the face and the account texts.
  p.setPen(QPen(WithAlpha(t.card_border, 255), 1));
  // The divider, forced opaque, runs down the plate's rightmost column and stops 14 px short of
  // the top and bottom.
  p.drawLine(QPointF(w - 0.5, 14), QPointF(w - 0.5, h - 14));
  return img;
}

QImage Avatar(const Theme& t, int size) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  Smooth(p);
  const QRectF r(0, 0, size, size);
  // The avatar is a sel-tinted rounded square with corner radius 9.
  RoundRect(p, r, 9, Vertical(r, Mix(t.card_top, t.sel, 0.22), Mix(t.card_bottom, t.sel, 0.1)));
  p.save();
  // The person's box runs from 20 % of the size down to the bottom edge. Clipping to the same
  // rounded rect trims it at the lower corners, and save and restore drop the clip afterwards.
  QPainterPath clip;
  clip.addRoundedRect(r, 9, 9);
  p.setClipPath(clip);
  PersonGlyph(p, QRectF(size * 0.14, size * 0.2, size * 0.72, size * 0.8),
              WithAlpha(Mix(t.glyph, t.sel, 0.35), 220));
  p.restore();
  return img;
}

QImage Mark(const Glyph& glyph, int size, const QColor& c) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  Smooth(p);
  // The glyph fills the whole square canvas with no margin.
  glyph(p, QRectF(0, 0, size, size), c);
  return img;
}

QImage NormalBackPicture(const Theme& t, int w, int h) {
  QImage img = Canvas(w, h, t.art_base);
  QPainter p(&img);
  Smooth(p);
  // Each glow fills the whole picture with a radial gradient from c at the given alpha to clear at
  // radius, so later glows blend over earlier ones.
  auto glow = [&](double cx, double cy, double radius, const QColor& c, int alpha) {
    QRadialGradient g(QPointF(cx, cy), radius);
    g.setColorAt(0, WithAlpha(c, alpha));
    g.setColorAt(1, WithAlpha(c, 0));
    p.fillRect(QRectF(0, 0, w, h), g);
  };
  // Glow centres are fractions of the width and height, and radii are fractions of the height.
  glow(w * 0.18, h * 0.9, h * 1.3, t.art_a, t.dark ? 170 : 200);
  glow(w * 0.78, h * 0.1, h * 1.2, t.art_b, t.dark ? 150 : 190);
  glow(w * 0.55, h * 0.75, h * 0.8, t.art_c, t.dark ? 110 : 150);
  // Small bokeh lights.
  const double spots[][3] = {{0.08, 0.3, 7}, {0.3, 0.2, 4},   {0.66, 0.62, 6}, {0.9, 0.8, 9},
                             {0.47, 0.1, 3}, {0.83, 0.35, 4}, {0.22, 0.7, 5}};
  // Each spot row holds x and y as fractions of the picture and a radius in pixels.
  for (const auto& s : spots) {
    QRadialGradient g(QPointF(w * s[0], h * s[1]), s[2]);
    g.setColorAt(0, WithAlpha(Qt::white, t.dark ? 60 : 170));
    g.setColorAt(1, WithAlpha(Qt::white, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(w * s[0], h * s[1]), s[2], s[2]);
  }
  // Keep the middle calm so lyrics read well.
  QLinearGradient veil(QPointF(0, 0), QPointF(0, h));
  // The veil is black on dark themes and white on light ones. Its alpha is 40 at the top and
  // bottom and rises to 80 or 90 in the middle.
  const QColor v = t.dark ? QColor(0, 0, 0) : QColor(255, 255, 255);
  veil.setColorAt(0, WithAlpha(v, 40));
  veil.setColorAt(0.5, WithAlpha(v, t.dark ? 80 : 90));
  veil.setColorAt(1, WithAlpha(v, 40));
  p.fillRect(QRectF(0, 0, w, h), veil);
  return img;
}

QImage SlitBar(const Theme& t, int w, int h, bool open) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  QPainterPath path;
  // The shape is open on its right edge and rounded with 4 px curves at the left corners.
  path.moveTo(w, 0.5);
  path.lineTo(4.5, 0.5);
  path.quadTo(0.5, 0.5, 0.5, 4.5);
  path.lineTo(0.5, h - 4.5);
  path.quadTo(0.5, h - 0.5, 4.5, h - 0.5);
  path.lineTo(w, h - 0.5);
  p.setPen(QPen(t.rim, 1));
  p.setBrush(Vertical(QRectF(0, 0, w, h), t.surface.lighter(108), t.surface));
  p.drawPath(path);
  // A small arrow: out of the window to open the list, back in to close it.
  const double cx = w / 2.0 + 0.5, cy = h / 2.0;
  QPainterPath arrow;
  // With open true the arrow points left (tip at cx − 2.2); with open false it points right.
  if (open) {
    arrow.moveTo(cx + 1.8, cy - 3.5);
    arrow.lineTo(cx - 2.2, cy);
    arrow.lineTo(cx + 1.8, cy + 3.5);
  } else {
    arrow.moveTo(cx - 1.8, cy - 3.5);
    arrow.lineTo(cx + 2.2, cy);
    arrow.lineTo(cx - 1.8, cy + 3.5);
  }
  arrow.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(t.glyph);
  p.drawPath(arrow);
  return img;
}

QImage Frame(const Theme& t, int w, int h, double radius) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  RoundRect(p, QRectF(0, 0, w, h), radius, t.inner, t.panel_border);
  return img;
}

QImage CheckBox(const Theme& t, int size, bool checked) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  Smooth(p);
  const QRectF r(0.5, 0.5, size - 1, size - 1);
  if (checked) {
    RoundRect(p, r, 3, t.sel, t.sel.darker(115));
    CheckGlyph(p, QRectF(1, 1, size - 2, size - 2), t.on_sel);
  } else {
    RoundRect(p, r, 3, t.dark ? t.surface_dim : QColor(Qt::white), t.rim);
  }
  return img;
}

QImage DeviceCard(const Theme& t, int size, const Glyph& glyph, const QString& caption,
                  bool selected) {
  QImage img = Canvas(size, size);
  QPainter p(&img);
  Smooth(p);
  const QRectF r(1, 1, size - 2, size - 2);
  // The selected card has a 2 px sel outline and a sel-tinted fill. The glyph box is 30 px at y 9,
  // and the caption box starts 26 px above the bottom.
  if (selected) {
    RoundRect(p, r, 12, Mix(t.panel, t.sel, 0.16), t.sel, 2);
  } else {
    RoundRect(p, r, 12, t.dark ? t.surface : QColor(Qt::white), t.rim, 1);
  }
  glyph(p, QRectF((size - 30) / 2.0, 9, 30, 30), selected ? t.sel : t.glyph);
  p.setFont(UiFont(12, selected));
  p.setPen(selected ? (t.dark ? t.sel.lighter(112) : t.sel) : t.panel_label);
  p.drawText(QRectF(0, size - 26, size, 18), Qt::AlignCenter, caption);
  return img;
}

QImage Pill(const Theme& t, int w, int h, const QString& text, const QColor& fill,
            const QColor& ink, const QColor& outline = QColor()) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  // A radius of h/2 − 0.5 makes both ends full half circles.
  RoundRect(p, QRectF(0.5, 0.5, w - 1, h - 1), h / 2.0 - 0.5, fill, outline);
  CentredText(p, QRectF(0, 0, w, h), text, UiFont(13, true), ink);
  (void)t;
  return img;
}

QImage Splitter(const Theme& t, int w, int h) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  RoundRect(p, QRectF(0.5, 0.5, w - 1, h - 1), w / 2.0, Mix(t.panel, t.rim, 0.5));
  p.setPen(Qt::NoPen);
  p.setBrush(t.glyph_dim);
  // Five dots 6 px apart, from 12 px above the centre to 12 px below it.
  for (int i = -2; i <= 2; ++i)
    p.drawEllipse(QPointF(w / 2.0, h / 2.0 + i * 6), 1.2, 1.2);
  return img;
}

QImage NoticeBackground(const Theme& t, int w, int h) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  // The base runs from white toward sel in every theme, dark ones included. A 3 px sel band tops
  // it, and a faint note sits 6 px from the right edge and 2 px from the bottom.
  QLinearGradient g(QPointF(0, 0), QPointF(w, h));
  g.setColorAt(0, QColor(Qt::white));
  g.setColorAt(1, Mix(QColor(Qt::white), t.sel, 0.22));
  p.fillRect(QRect(0, 0, w, h), g);
  p.fillRect(QRect(0, 0, w, 3), t.sel);
  NoteGlyph(p, QRectF(w - 70, h - 66, 64, 64), WithAlpha(t.sel, 40));
  return img;
}

QImage ArrowPill(const Theme& t, int w, int h, bool down) {
  QImage img = Canvas(w, h);
  QPainter p(&img);
  Smooth(p);
  // Nearly opaque fill (alpha 235) with half-circle ends; the 14 px chevron is centred.
  RoundRect(p, QRectF(0.5, 0.5, w - 1, h - 1), h / 2.0 - 0.5,
            WithAlpha(t.dark ? t.surface : QColor(Qt::white), 235), t.rim);
  const Glyph g = down ? Glyph(ChevronDownGlyph) : Glyph(ChevronUpGlyph);
  g(p, QRectF((w - 14) / 2.0, (h - 14) / 2.0, 14, 14), t.glyph);
  return img;
}

// ---- One skin --------------------------------------------------------------------------------

void Triple(SkinWriter& out, const std::string& section, const std::string& k1,
            const std::string& k2, const std::string& k3, const QString& name,
            const std::function<QImage(State)>& make) {
  // Draws and writes the three states in the order normal, second, hover, calling make once for
  // each.
  out.Image(section, k1, name + "_1", make(kNormal));
  out.Image(section, k2, name + "_2", make(kSecond));
  out.Image(section, k3, name + "_3", make(kHover));
}

void Bt3(SkinWriter& out, const std::string& section, const QString& name,
         const std::function<QImage(State)>& make) {
  Triple(out, section, "bt1", "bt2", "bt3", name, make);
}

void Stem3(SkinWriter& out, const std::string& section, const std::string& stem,
           const QString& name, const std::function<QImage(State)>& make) {
  // For example, stem "ImgMinBt" and name "min" give keys ImgMinBt1 to ImgMinBt3 and files min_1
  // to min_3.
  Triple(out, section, stem + "1", stem + "2", stem + "3", name, make);
}

bool MakeSkin(const QString& root, const Theme& t) {
  SkinWriter out(root, t);
  // B returns a State → QImage maker for Triple. The inner lambda copies size, glyph and options
  // and holds t by reference, which stays valid for the rest of MakeSkin.
  const auto B = [&t](int size, const Glyph& g, bool accent = false, double scale = 0.56) {
    return [&t, size, g, accent, scale](State s) { return Button(t, size, g, s, accent, scale); };
  };

  // The order of calls here does not shape the file, since Finish writes keys in SkinKeyTable's
  // order.
  out.Text("Skin", "SkinName", t.name.toStdString());
  out.Color("ListView", "Line1", t.line1);
  out.Color("ListView", "Line2", t.line2);
  out.Color("ListView", "ListViewLb", t.list_label);
  // Section names only need to match the table's letters without regard to case; the file gets the
  // table's spelling.
  out.Color("shardeLine", "Color1", t.shade1);
  out.Color("shardeLine", "color2", t.shade2);
  out.Color("Colors", "BackColor", t.back);
  out.Color("Colors", "BordLineColor", t.border);
  out.Color("Colors", "LabelColor", t.label);
  out.Color("Colors", "LrcColor", t.lrc);
  out.Color("Colors", "SelColor", t.sel);

  // Caption area.
  out.Image("ImgCation", "ImgTopBg", "top_strip", TopStrip(t, 16, 30));
  out.Image("ImgCation", "ImgCation", "logo", Logo(t, 132, 24, 22, 16, "Miravon"));
  out.Int("ImgCation", "Left", 12);
  out.Int("ImgCation", "Top", 3);
  out.Image("ImgXchBt", "ImgXchBt", "exchange", CaptionButton(t, 24, 20, SwapGlyph, kNormal));
  // The caption buttons' Left values step by 26 (−30, −56, −82, −108, −134): a 24 px button plus a
  // 2 px gap.
  out.Int("ImgXchBt", "Left", -134);
  out.Int("ImgXchBt", "Top", 5);
  Stem3(out, "ImgMinBt", "ImgMinBt", "min",
        [&](State s) { return CaptionButton(t, 24, 20, MinimizeGlyph, s); });
  out.Int("ImgMinBt", "Left", -82);
  out.Int("ImgMinBt", "Top", 5);
  // The maximize button's second picture is the restore glyph, not a dimmed one, and its third is
  // the hover state.
  out.Image("ImgMaxBt", "ImgMaxBt1", "max_1", CaptionButton(t, 24, 20, MaximizeGlyph, kNormal));
  out.Image("ImgMaxBt", "ImgMaxBt2", "max_2", CaptionButton(t, 24, 20, RestoreGlyph, kNormal));
  out.Image("ImgMaxBt", "ImgMaxBt3", "max_3", CaptionButton(t, 24, 20, MaximizeGlyph, kHover));
  out.Int("ImgMaxBt", "Left", -56);
  out.Int("ImgMaxBt", "Top", 5);
  // Only close passes danger, which gives its hover the red plate.
  Stem3(out, "ImgCloseBt", "ImgCloseBt", "close",
        [&](State s) { return CaptionButton(t, 24, 20, CloseGlyph, s, true); });
  out.Int("ImgCloseBt", "Left", -30);
  out.Int("ImgCloseBt", "Top", 5);
  Stem3(out, "ImgMenuBt", "ImgMenuBt", "skin_menu",
        [&](State s) { return CaptionButton(t, 24, 20, SkinGlyph, s); });
  out.Int("ImgMenuBt", "Left", -108);
  out.Int("ImgMenuBt", "Top", 5);

  // Account area: a card across the window under the caption.
  out.Image("ImgUserInfo", "ImgUserInfo", "user_plate", UserPlate(t, 252, 88));
  out.Int("ImgUserInfo", "Left", 10);
  out.Int("ImgUserInfo", "Top", 38);
  // The face sits at (20, 46), which is 10 px right of and 8 px below the plate at (10, 38). That
  // is the (10, 8) offset the plate's face frame is drawn around.
  out.Image("ImgUserInfoDefault", "ImgUserInfoDefault", "user_face", Avatar(t, 72));
  out.Int("ImgUserInfoDefault", "Left", 20);
  out.Int("ImgUserInfoDefault", "Top", 46);
  out.Int("ImgUserInfoDefault", "width", 72);
  out.Int("ImgUserInfoDefault", "height", 72);
  Stem3(out, "ImgAddMusicBt", "ImgAddMusicBt", "add_music", B(24, PlusGlyph));
  out.Int("ImgAddMusicBt", "Left", 0);
  out.Int("ImgAddMusicBt", "Top", 0);
  Stem3(out, "ImgMusicSortBt", "ImgMusicSortBt", "sort_music", B(24, SortGlyph));
  out.Int("ImgMusicSortBt", "Left", 0);
  out.Int("ImgMusicSortBt", "Top", 0);
  out.Int("FlashCtrl", "Left", 780);
  out.Int("FlashCtrl", "Top", 44);
  out.Int("FlashCtrl", "Width", 218);
  out.Int("FlashCtrl", "Height", 76);

  // The media column.
  const struct {
    const char* section;
    const char* stem;
    const char* name;
    Glyph glyph;
    const char* caption;
  } media[] = {
      {"ImgMusicBt", "ImgMusicBt", "media_music", NoteGlyph, "我的音乐"},
      {"ImgMovieBt", "ImgMovieBt", "media_video", FilmGlyph, "我的视频"},
      {"ImgPictureBt", "ImgPictureBt", "media_picture", PictureGlyph, "我的图片"},
      {"ImgDownLoadBt", "ImgDownLoadBt", "media_download", DownloadGlyph, "我的下载"},
      {"ImgSyncBt", "ImgSyncBt", "media_sync", SyncGlyph, "设备同步"},
  };
  for (const auto& m : media) {
    // The maker captures m by reference. Stem3 calls it at once for all three states, so it never
    // outlives this pass of the loop.
    Stem3(out, m.section, m.stem, m.name, [&](State s) {
      return MediaButton(t, 88, 66, m.glyph, QString::fromUtf8(m.caption), s);
    });
    // Only ImgMusicBt gets a position, (10, 134); the others get 0. At 88 px wide it ends at x 98,
    // 6 px before the panel MP at Left 104, which shares its Top of 134.
    out.Int(m.section, "Left", std::string(m.section) == "ImgMusicBt" ? 10 : 0);
    out.Int(m.section, "Top", std::string(m.section) == "ImgMusicBt" ? 134 : 0);
  }
  out.Image("ImgArrow", "ImgDownArrow", "arrow_down", ArrowPill(t, 40, 16, true));
  out.Image("ImgArrow", "ImgUpArrow", "arrow_up", ArrowPill(t, 40, 16, false));
  out.Color("FrmPicList", "BackColor", t.pic_back);
  out.Color("FrmPicList", "BordLineColor", t.pic_border);
  out.Color("FrmPicList", "LabelColor", t.pic_label);
  // "MP" and "mp" lower to the same section, so Finish writes these keys together under one
  // heading.
  out.Int("MP", "width", 910);
  out.Int("MP", "height", 548);
  out.Int("MP", "Left", 104);
  out.Int("MP", "top", 134);
  out.Color("mp", "Color", t.panel);
  out.Color("mp", "LabelColor", t.panel_label);
  out.Color("mp", "MPBorderColor", t.panel_border);
  out.Color("mp", "PanelColor", t.inner);
  out.Image("Tab", "Normal", "tab_normal", TabImage(t, 124, 28, false));
  out.Image("Tab", "selected", "tab_selected", TabImage(t, 124, 28, true));
  // The selector and the search button are both 24 px high.
  out.Image("ImgSearchStyle", "ImgSearchStyle", "search_type", SearchType(t, 84, 24));
  Stem3(out, "ImgMusicSch", "ImgMusicSch", "search",
        [&](State s) { return SearchButton(t, 34, 24, s); });

  // The bottom bar.
  const Pieces bar = Pod(t, 50, 12, 10, 3);
  out.Image("BP", "BorderLeft", "bar_left", bar.left);
  out.Image("BP", "BorderRight", "bar_right", bar.right);
  out.Image("BP", "BorderMiddle", "bar_middle", bar.middle);
  // The view-switch buttons get only normal (_1) and hover (_3) pictures.
  out.Image("BP", "_ImgMiniBtn", "to_mini_1", Button(t, 28, MiniBarGlyph, kNormal));
  out.Image("BP", "_ImgMiniBtn1", "to_mini_3", Button(t, 28, MiniBarGlyph, kHover));
  out.Image("BP", "_ImgNormalBtn", "to_normal_1", Button(t, 28, CompactWindowGlyph, kNormal));
  out.Image("BP", "_ImgNormalBtn1", "to_normal_3", Button(t, 28, CompactWindowGlyph, kHover));
  out.Int("BP", "_ImgNormalBtnLeft", 152);
  out.Int("BP", "_ImgNormalBtnTop", 11);
  out.Int("BP", "_ImgMiniBtnLeft", 186);
  out.Int("BP", "_ImgMiniBtnTop", 11);
  // Play and pause are 44 px accent buttons with a 0.6 glyph share; stop is smaller at 32 px.
  Bt3(out, "PlayBtn", "play", B(44, PlayGlyph, true, 0.6));
  Bt3(out, "PlayStop", "stop", B(32, StopGlyph));
  Bt3(out, "PlayPause", "pause", B(44, PauseGlyph, true, 0.6));
  Bt3(out, "PreBtn", "prev", B(36, PrevGlyph));
  Bt3(out, "NextBtn", "next", B(36, NextGlyph));

  // The normal window.
  Bt3(out, "NormalFrmPlayBtn", "nm_play", B(24, PlayGlyph, true, 0.62));
  Bt3(out, "NormalFrmPlayStop", "nm_stop", B(24, StopGlyph, false, 0.62));
  Bt3(out, "NormalFrmPlayPause", "nm_pause", B(24, PauseGlyph, true, 0.62));
  Bt3(out, "NormalFrmPreBtn", "nm_prev", B(24, PrevGlyph, false, 0.62));
  Bt3(out, "NormalFrmNextBtn", "nm_next", B(24, NextGlyph, false, 0.62));
  const Pieces nm_bar = Pod(t, 32, 9, 7, 2);
  out.Image("NmFrmBp", "BorderLeft", "nm_bar_left", nm_bar.left);
  out.Image("NmFrmBp", "BorderRight", "nm_bar_right", nm_bar.right);
  out.Image("NmFrmBp", "BorderMiddle", "nm_bar_middle", nm_bar.middle);
  out.Image("NmFrmBp", "ImgNmFrmBk", "nm_back", NormalBackPicture(t, 381, 120));
  // The normal-window controls step by 28 px (8, 36, 64, 92) for 24 px buttons; the play-type
  // button follows at 122.
  out.Int("NormalFrmPlayBtn", "Left", 36);
  out.Int("NormalFrmPlayBtn", "Top", 4);
  out.Int("NormalFrmPreBtn", "Left", 8);
  out.Int("NormalFrmPreBtn", "Top", 4);
  out.Int("NormalFrmNextBtn", "Left", 64);
  out.Int("NormalFrmNextBtn", "Top", 4);
  out.Int("NormalFrmPlayStop", "Left", 92);
  out.Int("NormalFrmPlayStop", "Top", 4);
  out.Int("NormalFrmPlayType", "Left", 122);
  out.Int("NormalFrmPlayType", "Top", 4);
  out.Int("NmFrmBp", "BkImgLeft", 1);
  out.Int("NmFrmBp", "BkImgTop", 30);

  // The mini window.
  Bt3(out, "MiniFrmPlayBtn", "mini_play", B(18, PlayGlyph, true, 0.62));
  Bt3(out, "MiniFrmPlayStop", "mini_stop", B(18, StopGlyph, false, 0.62));
  Bt3(out, "MiniFrmPreBtn", "mini_prev", B(18, PrevGlyph, false, 0.62));
  Bt3(out, "MiniFrmNextBtn", "mini_next", B(18, NextGlyph, false, 0.62));
  Bt3(out, "MiniFrmPlayPause", "mini_pause", B(18, PauseGlyph, true, 0.62));
  // The mini-window controls step by 20 px for 18 px buttons. The lyric frame starts at 169, 3 px
  // after the stop button ends at 166.
  out.Int("MiniFrmPreBtn", "Left", 88);
  out.Int("MiniFrmPreBtn", "Top", 6);
  out.Int("MiniFrmPlayBtn", "Left", 108);
  out.Int("MiniFrmPlayBtn", "Top", 6);
  out.Int("MiniFrmNextBtn", "Left", 128);
  out.Int("MiniFrmNextBtn", "Top", 6);
  out.Int("MiniFrmPlayStop", "Left", 148);
  out.Int("MiniFrmPlayStop", "Top", 6);
  const Pieces mini_bar = Pod(t, 30, 8, 6, 0);
  out.Image("MiniBP", "BorderLeft", "mini_bar_left", mini_bar.left);
  out.Image("MiniBP", "BorderRight", "mini_bar_right", mini_bar.right);
  out.Image("MiniBP", "BorderMiddle", "mini_bar_middle", mini_bar.middle);
  out.Image("MiniFrmLrcBk", "ImgLrcBk", "mini_lyric_frame", Frame(t, 201, 22, 5));
  out.Int("MiniFrmLrcBk", "Left", 169);
  out.Int("MiniFrmLrcBk", "Top", 4);

  // The sync window.
  out.Image("SyncFrm", "ImgCaption", "sync_caption",
            Logo(t, 120, 22, 20, 14, "歌曲同步", SyncGlyph));
  out.Image("SyncFrm", "ImgUnChk", "check_off", CheckBox(t, 14, false));
  out.Image("SyncFrm", "ImgChked", "check_on", CheckBox(t, 14, true));
  out.Image("SyncFrm", "PcToMp3", "pc_to_mp3", Mark(ArrowRightGlyph, 28, t.sel));
  out.Image("SyncFrm", "Mp3ToPc", "mp3_to_pc", Mark(ArrowLeftGlyph, 28, t.sel));
  out.Image("SyncFrm", "Pc1", "pc_1", DeviceCard(t, 72, MonitorGlyph, "电脑", false));
  out.Image("SyncFrm", "Pc2", "pc_2", DeviceCard(t, 72, MonitorGlyph, "电脑", true));
  out.Image("SyncFrm", "Mp31", "mp3_1", DeviceCard(t, 72, PlayerDeviceGlyph, "MP3", false));
  out.Image("SyncFrm", "Mp32", "mp3_2", DeviceCard(t, 72, PlayerDeviceGlyph, "MP3", true));
  // The start button's pictures follow the state order: sel, then a dimmed mix, then sel lightened
  // for hover.
  out.Image("SyncFrm", "SyncBt1", "sync_start_1", Pill(t, 100, 32, "开始同步", t.sel, t.on_sel));
  out.Image("SyncFrm", "SyncBt2", "sync_start_2",
            Pill(t, 100, 32, "开始同步", Mix(t.surface_dim, t.sel, 0.3), t.glyph_dim));
  out.Image("SyncFrm", "SyncBt3", "sync_start_3",
            Pill(t, 100, 32, "开始同步", t.sel.lighter(115), t.on_sel));
  out.Color("SyncFrm", "bkColor", t.panel);
  out.Color("SyncFrm", "ListTitleColor", t.panel_label);
  out.Color("SyncFrm", "ListviewLine1", t.line1);
  out.Color("SyncFrm", "ListviewLine2", t.line2);
  out.Color("SyncFrm", "BorderColor", t.panel_border);
  out.Image("SyncFrm", "Spilder", "splitter", Splitter(t, 6, 80));
  // Cancel has only two pictures: an outlined pill in the danger colour and a filled one.
  out.Image(
      "SyncFrm", "CancelBt1", "sync_cancel_1",
      Pill(t, 100, 32, "取消同步", t.dark ? t.surface : QColor(Qt::white), t.danger, t.danger));
  out.Image("SyncFrm", "CancelBt2", "sync_cancel_2",
            Pill(t, 100, 32, "取消同步", t.danger, Qt::white));
  out.Image("SyncFrm", "PcLogo", "pc_logo", Mark(MonitorGlyph, 32, t.sel));
  out.Image("SyncFrm", "UsbLogo", "usb_logo", Mark(UsbGlyph, 32, t.sel));

  // Play-mode buttons, sound switches and sliders.
  const struct {
    const char* mode;
    Glyph glyph;
  } modes[] = {{"NormalPlay", SequenceGlyph},
               {"CyclePlay", CycleGlyph},
               {"RanDomPlay", ShuffleGlyph},
               {"SingleCyPlay", SingleCycleGlyph}};
  for (const auto& m : modes) {
    // For example, "RanDomPlay" gives files mode_randomplay_1 to _3 under keys ImgMainRanDomPlay1
    // to 3. Each mode is drawn at 32, 24 and 18 px, and the glyph share grows as the button
    // shrinks (0.6, 0.64, 0.66).
    const QString lower = QString::fromLatin1(m.mode).toLower();
    Stem3(out, "MainFrmPlayType", std::string("ImgMain") + m.mode, "mode_" + lower,
          B(32, m.glyph, false, 0.6));
    Stem3(out, "NormalFrmPlayType", std::string("ImgNmFrm") + m.mode, "nm_mode_" + lower,
          B(24, m.glyph, false, 0.64));
    Stem3(out, "MiniFrmPlayType", std::string("ImgMini") + m.mode, "mini_mode_" + lower,
          B(18, m.glyph, false, 0.66));
  }
  // The speaker and muted pictures share the MainFrmVoice section under different stems.
  Stem3(out, "MainFrmVoice", "ImgVoice", "voice", B(28, SpeakerGlyph, false, 0.6));
  Stem3(out, "MainFrmVoice", "ImgSilence", "mute", B(28, MutedGlyph, false, 0.6));
  // The main sliders use a 16 px track with a 4 px band, 12 px volume and 16 px progress knobs,
  // and fills of the band's height.
  out.Image("MainVolBar", "ImgMainVolBarBK", "vol_track", TrackTile(t, 16, 4));
  out.Image("MainVolBar", "ImgMainVolBarDrag", "vol_knob", Knob(t, 12));
  out.Image("MainVolBar", "ImgMainVolBarFill", "vol_fill", SolidImage(1, 4, t.sel));
  out.Image("MainProBar", "ImgMainProBarBk", "progress_track", TrackTile(t, 16, 4));
  out.Image("MainProBar", "ImgMainProBarDrag", "progress_knob", Knob(t, 16));
  out.Image("MainProBar", "ImgMainProBarFill", "progress_fill", SolidImage(1, 4, t.sel));
  Stem3(out, "NormalFrmVoice", "ImgVoice", "nm_voice", B(22, SpeakerGlyph, false, 0.64));
  Stem3(out, "NormalFrmVoice", "ImgSilence", "nm_mute", B(22, MutedGlyph, false, 0.64));
  out.Image("NormalFrmVolBar", "ImgMainVolBarBK", "nm_vol_track", TrackTile(t, 14, 4));
  out.Image("NormalFrmVolBar", "ImgMainVolBarDrag", "nm_vol_knob", Knob(t, 10));
  out.Image("NormalFrmVolBar", "ImgMainVolBarFill", "nm_vol_fill", SolidImage(1, 4, t.sel));
  out.Image("NormalFrmProBar", "ImgMainProBarBk", "nm_progress_track", TrackTile(t, 12, 4));
  out.Image("NormalFrmProBar", "ImgMainProBarDrag", "nm_progress_knob", Knob(t, 12));
  out.Image("NormalFrmProBar", "ImgMainProBarFill", "nm_progress_fill", SolidImage(1, 4, t.sel));

  // The star mark is drawn in ornament; its off picture is the outline in glyph_dim, forced
  // opaque.
  out.Image("StarSpaceIco", "Icon", "link_mark", Mark(StarGlyph, 14, t.ornament));
  out.Image("StarSpaceIco", "Icon1", "link_mark_off",
            Mark(StarOutlineGlyph, 14, WithAlpha(t.glyph_dim, 255)));
  out.Image("MiniFrmImgCaption", "ImgCaption", "mini_logo", AppIcon(t, 22));
  out.Int("MiniFrmImgCaption", "Left", 4);
  out.Int("MiniFrmImgCaption", "Top", 4);
  out.Image("NmFrmImgCaption", "ImgCaption", "nm_logo", Logo(t, 100, 22, 20, 14, "Miravon"));
  out.Int("NmFrmImgCaption", "Left", 6);
  out.Int("NmFrmImgCaption", "Top", 4);
  // Bar1 is drawn with open false, so its arrow points right; Bar2 uses open true and points left.
  out.Image("NmFrmImgSlitBar", "Bar1", "slit_open", SlitBar(t, 8, 40, false));
  out.Image("NmFrmImgSlitBar", "Bar2", "slit_close", SlitBar(t, 8, 40, true));
  out.Int("NmFrmImgSlitBar", "Left", 375);
  out.Int("NmFrmImgSlitBar", "Top", 66);

  // Dark themes draw these marks in ornament moved 25 % toward label; light themes use sel.
  const QColor tp = t.dark ? Mix(t.ornament, t.label, 0.25) : t.sel;
  out.Image("TP", "diary", "tp_diary", Mark(PenGlyph, 16, tp));
  out.Image("TP", "Photo", "tp_photo", Mark(CameraGlyph, 16, tp));
  out.Image("TP", "Video", "tp_video", Mark(FilmGlyph, 16, tp));
  out.Image("TP", "MusicBox", "tp_board", Mark(ChatGlyph, 16, tp));
  out.Image("TP", "friends", "tp_friends", Mark(FriendsGlyph, 16, tp));
  out.Image("TP", "repay", "tp_charge", Mark(CoinGlyph, 16, tp));
  out.Int("TP", "OffsetX", 0);
  out.Int("TP", "OffSetY", 0);
  // The card's middle and right pieces share the plate's 88 px height; the 4 px middle is the
  // tiled slice.
  out.Image("TP", "TP_Middle", "card_middle", CardPart(t, 4, 88, false, false));
  out.Image("TP", "TP_Right", "card_right", CardPart(t, 14, 88, false, true));
  out.Image("NmFrmImgStar", "Img", "nm_star", Mark(StarGlyph, 16, t.ornament));
  out.Int("NmFrmImgStar", "Left", 110);
  out.Int("NmFrmImgStar", "Top", 7);
  out.Image("FrmHint", "ImgHint", "notice", NoticeBackground(t, 200, 100));
  out.Image("DownFrm", "s1", "down_tab_1", TabImage(t, 100, 26, false));
  out.Image("DownFrm", "s2", "down_tab_2", TabImage(t, 100, 26, true));

  // Six glyphs, each drawn as a single normal-state 22 px button and written as Star1 to Star6
  // with files nm_service_1 to nm_service_6.
  const Glyph stars[] = {MegaphoneGlyph,     StarGlyph, DiscGlyph,
                         ConstellationGlyph, GiftGlyph, TicketGlyph};
  for (int i = 0; i < 6; ++i) {
    out.Image("NmFrmStars", "Star" + std::to_string(i + 1), QString("nm_service_%1").arg(i + 1),
              Button(t, 22, stars[i], kNormal, false, 0.6));
  }
  // Returns false if any picture failed to save, any table key was left unset, or the skin file
  // could not be opened.
  return out.Finish();
}

}  // namespace
}  // namespace miravon::skingen

int main(int argc, char** argv) {
  // When no platform is set, the offscreen one lets the tool draw without a display; a platform
  // chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Made before any drawing, since fonts and text need a QGuiApplication. It also removes the
  // arguments Qt recognises from argc and argv, so the count below sees only the tool's own.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    // Exit codes: 2 for wrong usage, 1 if any skin failed, 0 otherwise.
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  bool ok = QDir().mkpath(root);
  for (const auto& theme : miravon::skingen::ShippedThemes()) {
    // MakeSkin comes first in the expression, so every theme is still made after an earlier
    // failure.
    ok = miravon::skingen::MakeSkin(root, theme) && ok;
  }
  return ok ? 0 : 1;
}
