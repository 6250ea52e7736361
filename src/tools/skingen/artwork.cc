/*
 * Draws artwork with QPainter: canvases, fonts, gradients, colour mixes, rounded boxes, centred
 * text and a set of vector glyphs. Each glyph builds a Grid from the box it is given, so its shape
 * is written in units of a 24 × 24 design square scaled to the box's shorter side and centred in
 * it. Stroke widths and corner radii use the same scale. Drawing functions leave the painter's
 * pen, brush and font as they set them, and shapes used by several glyphs (speaker body, repeat
 * loop, star) come from private helpers.
 */
#include "tools/skingen/artwork.h"

#include <QPainterPath>
#include <QStringList>
#include <cmath>

namespace miravon::skingen {
namespace {

// Glyphs are designed on a 24 × 24 grid centred in their box.
struct Grid {
  // For a 48 × 32 box at (0, 0) the side is 32 and the origin (8, 0), so grid point (12, 12) lands
  // on (24, 16), the box's centre; a box that is not square leaves margins on its longer sides.
  explicit Grid(const QRectF& r) {
    side = std::min(r.width(), r.height());
    origin = QPointF(r.center().x() - side / 2, r.center().y() - side / 2);
  }
  QPointF operator()(double x, double y) const {
    return origin + QPointF(x * side / 24.0, y * side / 24.0);
  }
  // Scales a length without the origin: a stroke width of 2 in a 48-pixel square is 4 pixels.
  double s(double v) const { return v * side / 24.0; }
  // The corner is mapped as a point and the size only scaled, so width and height are grid
  // lengths.
  QRectF rect(double x, double y, double w, double h) const {
    return QRectF((*this)(x, y), QSizeF(s(w), s(h)));
  }
  double side;
  QPointF origin;
};

// Round caps and joins soften line ends and corners; the width is already in pixels, so callers
// pass it through Grid::s.
QPen Stroke(const QColor& c, double width) {
  QPen pen(c, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// The pen is cleared so no outline widens the shape; the brush is left set to c.
void Fill(QPainter& p, const QPainterPath& path, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPath(path);
}

// The width w is in grid units, 2 unless given.
void Line(QPainter& p, const Grid& g, double x1, double y1, double x2, double y2, const QColor& c,
          double w = 2.0) {
  p.setPen(Stroke(c, g.s(w)));
  p.drawLine(g(x1, y1), g(x2, y2));
}

// The first point starts the path and each later one is joined in order; closing adds the edge
// back to the first.
QPainterPath Poly(const Grid& g, std::initializer_list<std::pair<double, double>> pts) {
  QPainterPath path;
  bool first = true;
  for (const auto& [x, y] : pts) {
    if (first) {
      path.moveTo(g(x, y));
      first = false;
    } else {
      path.lineTo(g(x, y));
    }
  }
  path.closeSubpath();
  return path;
}

// A triangle with softly rounded corners.
QPainterPath SoftTriangle(const Grid& g, QPointF a, QPointF b, QPointF c, double round) {
  const QPointF pts[3] = {g(a.x(), a.y()), g(b.x(), b.y()), g(c.x(), c.y())};
  QPainterPath path;
  const double r = g.s(round);
  // Each corner becomes a quadratic curve that starts on the edge from the previous corner, ends
  // on the edge to the next and uses the corner itself as control point; straight parts of the
  // edges join the curves.
  for (int i = 0; i < 3; ++i) {
    const QPointF& prev = pts[(i + 2) % 3];
    const QPointF& cur = pts[i];
    const QPointF& next = pts[(i + 1) % 3];
    auto toward = [&](const QPointF& from, const QPointF& to) {
      const QPointF d = to - from;
      const double len = std::hypot(d.x(), d.y());
      // The cut is at most half the edge, so neighbouring curves meet at most at its midpoint:
      // with r of 6 px on a 10 px edge each end is cut 5 px in.
      return from + d * (std::min(r, len / 2) / len);
    };
    const QPointF in = toward(cur, prev);
    const QPointF out = toward(cur, next);
    if (i == 0) {
      path.moveTo(in);
    } else {
      // From the second corner on, the line from the last curve's end to this in point is the
      // straight part of the edge between them.
      path.lineTo(in);
    }
    path.quadTo(cur, out);
  }
  // Closing draws the remaining straight edge, from the third corner's out point back to the first
  // in point.
  path.closeSubpath();
  return path;
}

void ArcArrow(QPainter& p, const Grid& g, const QColor& c, double cx, double cy, double radius,
              double start_deg, double span_deg, double w) {
  p.setPen(Stroke(c, g.s(w)));
  p.setBrush(Qt::NoBrush);
  const QRectF box = g.rect(cx - radius, cy - radius, radius * 2, radius * 2);
  // QPainter takes angles in sixteenths of a degree, counter-clockwise from three o'clock; a
  // negative span runs clockwise.
  p.drawArc(box, static_cast<int>(start_deg * 16), static_cast<int>(span_deg * 16));
  // The head at the end of the arc, pointing along the direction of travel.
  const double end = (start_deg + span_deg) * M_PI / 180.0;
  // The sine is subtracted because screen y grows downward while the angles run counter-clockwise.
  const QPointF tip(cx + radius * std::cos(end), cy - radius * std::sin(end));
  const double dir = span_deg > 0 ? 1 : -1;
  // The tangent points along the direction of travel: ending at 0° with a negative span, dir is −1
  // and the tangent is (0, 1), straight down, the way a clockwise arc moves at three o'clock.
  const QPointF tangent(-std::sin(end) * dir, -std::cos(end) * dir);
  // The outward radius at the tip; the head's base lies across the arc along it.
  const QPointF normal(std::cos(end), -std::sin(end));
  // In grid units: the head's point sits h ahead of the tip and its base runs 0.9 h to either side
  // of the tip.
  const double h = 3.2;
  QPainterPath head;
  head.moveTo(g(tip.x() + tangent.x() * h, tip.y() + tangent.y() * h));
  head.lineTo(g(tip.x() + normal.x() * h * 0.9, tip.y() + normal.y() * h * 0.9));
  head.lineTo(g(tip.x() - normal.x() * h * 0.9, tip.y() - normal.y() * h * 0.9));
  head.closeSubpath();
  Fill(p, head, c);
}

}  // namespace

QImage Canvas(int w, int h, const QColor& fill) {
  // Premultiplied ARGB keeps an alpha channel, so a transparent fill gives a see-through canvas.
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

void Smooth(QPainter& p) {
  // Antialiases shapes, text and scaled pixmaps alike.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

QFont UiFont(int pixel_size, bool bold) {
  QFont font;
  // Families are tried in order, the CJK font first; the size is set in pixels so text is measured
  // in the image's own pixels.
  font.setFamilies(QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
  // The gradient runs from r's top edge to its bottom edge in painter coordinates, so it follows
  // r's position, not that of the shape it later fills.
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

QColor Mix(const QColor& a, const QColor& b, double t) {
  // A t of 0 gives a and 1 gives b, channel by channel with rounding: red 0 and 255 at 0.5 gives
  // 127.5, rounded to 128.
  auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()),
                m(a.alpha(), b.alpha()));
}

QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

void RoundRect(QPainter& p, const QRectF& r, double radius, const QBrush& fill,
               const QColor& outline, double outline_width) {
  p.setBrush(fill);
  // A default-constructed QColor is invalid, which here means no outline.
  if (outline.isValid()) {
    p.setPen(QPen(outline, outline_width));
    // Insetting by half the outline width keeps the stroke inside r: a 2 px outline on a 100 px
    // rect is drawn on a 98 px one and reaches 1 px out, to r's edge.
    const double inset = outline_width / 2;
    p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
  } else {
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(r, radius, radius);
  }
}

void CentredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                 const QColor& color) {
  p.setFont(font);
  // The pen colour is the text colour; the text is centred both ways in r.
  p.setPen(color);
  p.drawText(r, Qt::AlignCenter, text);
}

void PlayGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // A right-pointing triangle with corners rounded by 1.6 grid units.
  Fill(p, SoftTriangle(g, {8, 5}, {19.5, 12}, {8, 19}, 1.6), c);
}

void PauseGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath path;
  // Two 4-unit bars 3 units apart, together centred at x 12.
  path.addRoundedRect(g.rect(6.5, 5, 4, 14), g.s(1.2), g.s(1.2));
  path.addRoundedRect(g.rect(13.5, 5, 4, 14), g.s(1.2), g.s(1.2));
  Fill(p, path, c);
}

void PrevGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // The tip at 8.5 leaves a 0.4-unit gap after the bar, which ends at 8.1; NextGlyph mirrors this
  // about x 12.
  QPainterPath path = SoftTriangle(g, {18, 6}, {18, 18}, {8.5, 12}, 1.2);
  path.addRoundedRect(g.rect(5.5, 6, 2.6, 12), g.s(1), g.s(1));
  Fill(p, path, c);
}

void NextGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath path = SoftTriangle(g, {6, 6}, {15.5, 12}, {6, 18}, 1.2);
  path.addRoundedRect(g.rect(15.9, 6, 2.6, 12), g.s(1), g.s(1));
  Fill(p, path, c);
}

void StopGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath path;
  path.addRoundedRect(g.rect(7, 7, 10, 10), g.s(1.6), g.s(1.6));
  Fill(p, path, c);
}

void MinimizeGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 7, 12.5, 17, 12.5, c, 1.8);
}

void MaximizeGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.7)));
  p.setBrush(Qt::NoBrush);
  // Outline only, the same square StopGlyph fills.
  p.drawRoundedRect(g.rect(7, 7, 10, 10), g.s(1.5), g.s(1.5));
}

void RestoreGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.7)));
  p.setBrush(Qt::NoBrush);
  // The front window spans 6.5 to 14.5 across and 9.5 to 17.5 down.
  p.drawRoundedRect(g.rect(6.5, 9.5, 8, 8), g.s(1.3), g.s(1.3));
  QPainterPath back;
  // The rear window is drawn only where the front one does not cover it: up from the front's top
  // edge, across, down and back to the front's right edge.
  back.moveTo(g(9.5, 9.5));
  back.lineTo(g(9.5, 6.5));
  back.lineTo(g(17.5, 6.5));
  back.lineTo(g(17.5, 14.5));
  back.lineTo(g(14.5, 14.5));
  p.drawPath(back);
}

void CloseGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 7.5, 7.5, 16.5, 16.5, c, 1.8);
  Line(p, g, 16.5, 7.5, 7.5, 16.5, c, 1.8);
}

void SkinGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  // A shirt: the skin of the player.
  const Grid g(r);
  QPainterPath path;
  path.moveTo(g(9, 5));
  path.lineTo(g(4.5, 7.5));
  path.lineTo(g(6, 11.5));
  path.lineTo(g(8, 10.8));
  path.lineTo(g(8, 19));
  path.lineTo(g(16, 19));
  path.lineTo(g(16, 10.8));
  path.lineTo(g(18, 11.5));
  path.lineTo(g(19.5, 7.5));
  path.lineTo(g(15, 5));
  // The neckline curves down towards its control point at y 8.2 between the collar corners; the
  // shirt is drawn as an outline.
  path.quadTo(g(12, 8.2), g(9, 5));
  path.closeSubpath();
  p.setPen(Stroke(c, g.s(1.6)));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void SwapGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // Two arrows, right along y 9 and left along y 15, each head a single stroke back from its tip.
  Line(p, g, 6, 9, 17, 9, c, 1.7);
  Line(p, g, 14, 6, 17, 9, c, 1.7);
  Line(p, g, 18, 15, 7, 15, c, 1.7);
  Line(p, g, 10, 18, 7, 15, c, 1.7);
}

namespace {
QPainterPath SpeakerBody(const Grid& g) {
  // A box from x 4 to 8 opening into a cone that reaches x 12.5, from y 5.5 to 18.5.
  return Poly(g, {{4, 9.5}, {8, 9.5}, {12.5, 5.5}, {12.5, 18.5}, {8, 14.5}, {4, 14.5}});
}
}  // namespace

void SpeakerGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Fill(p, SpeakerBody(g), c);
  p.setPen(Stroke(c, g.s(1.7)));
  p.setBrush(Qt::NoBrush);
  // Two waves spanning 55° either side of three o'clock; the second box is wider and taller, so
  // the outer wave reaches further out.
  p.drawArc(g.rect(10, 8.5, 7, 7), -55 * 16, 110 * 16);
  p.drawArc(g.rect(9, 5, 12, 14), -55 * 16, 110 * 16);
}

void MutedGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Fill(p, SpeakerBody(g), c);
  // A cross takes the waves' place beside the same body.
  Line(p, g, 15, 9.5, 20, 14.5, c, 1.8);
  Line(p, g, 20, 9.5, 15, 14.5, c, 1.8);
}

void SequenceGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // Three list rows, the last shorter, and a downward arrow at x 18.
  Line(p, g, 5, 7, 14, 7, c, 1.8);
  Line(p, g, 5, 12, 14, 12, c, 1.8);
  Line(p, g, 5, 17, 11, 17, c, 1.8);
  Line(p, g, 18, 7, 18, 17.5, c, 1.8);
  Fill(p, Poly(g, {{15, 15.5}, {21, 15.5}, {18, 19.5}}), c);
}

namespace {
// The repeat loop: an upper run to the right and a lower run to the left, joined by rounded
// ends, each with its arrow head.
void RepeatLoop(QPainter& p, const Grid& g, const QColor& c) {
  p.setPen(Stroke(c, g.s(1.9)));
  p.setBrush(Qt::NoBrush);
  QPainterPath upper;
  upper.moveTo(g(4.5, 13.5));
  upper.lineTo(g(4.5, 11));
  upper.quadTo(g(4.5, 7.5), g(8, 7.5));
  upper.lineTo(g(16.5, 7.5));
  p.drawPath(upper);
  QPainterPath lower;
  lower.moveTo(g(19.5, 10.5));
  lower.lineTo(g(19.5, 13));
  lower.quadTo(g(19.5, 16.5), g(16, 16.5));
  lower.lineTo(g(7.5, 16.5));
  p.drawPath(lower);
  // Each head sits past its run's open end, the upper pointing right and the lower left; the
  // rounded ends are quadratic curves with the corner as control point.
  Fill(p, Poly(g, {{15.5, 4}, {20.5, 7.5}, {15.5, 11}}), c);
  Fill(p, Poly(g, {{8.5, 13}, {3.5, 16.5}, {8.5, 20}}), c);
}
}  // namespace

void CycleGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  RepeatLoop(p, Grid(r), c);
}

void ShuffleGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.8)));
  p.setBrush(Qt::NoBrush);
  QPainterPath a;
  a.moveTo(g(4, 7.5));
  // The two cubics mirror each other and cross at the grid's middle before ending under their
  // heads.
  a.cubicTo(g(10, 7.5), g(12, 16.5), g(18, 16.5));
  p.drawPath(a);
  QPainterPath b;
  b.moveTo(g(4, 16.5));
  b.cubicTo(g(10, 16.5), g(12, 7.5), g(18, 7.5));
  p.drawPath(b);
  Fill(p, Poly(g, {{17, 4.5}, {21.5, 7.5}, {17, 10.5}}), c);
  Fill(p, Poly(g, {{17, 13.5}, {21.5, 16.5}, {17, 19.5}}), c);
}

void SingleCycleGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  RepeatLoop(p, g, c);
  // The digit is 8.5 grid units high but at least 6 px: a 24 px box gives 9 px, a 12 px box 4.25,
  // rounded to 4 and raised to 6.
  QFont f = UiFont(std::max(6, static_cast<int>(std::lround(g.s(8.5)))), true);
  p.setFont(f);
  p.setPen(c);
  // The text box spans the inside of the loop, between its two runs.
  p.drawText(g.rect(8, 7.5, 8, 9), Qt::AlignCenter, QStringLiteral("1"));
}

void SearchGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(2)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(g.rect(5, 5, 11, 11));
  // The handle starts near the ring's edge at 45° (centre 10.5, radius 5.5) and is drawn thicker
  // than the ring.
  Line(p, g, 14.5, 14.5, 19, 19, c, 2.4);
}

void ChevronDownGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // Each chevron is two strokes meeting at its point, here (12, 15).
  Line(p, g, 7, 10, 12, 15, c, 2);
  Line(p, g, 12, 15, 17, 10, c, 2);
}

void ChevronUpGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 7, 14, 12, 9, c, 2);
  Line(p, g, 12, 9, 17, 14, c, 2);
}

void ChevronRightGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 10, 7, 15, 12, c, 2);
  Line(p, g, 15, 12, 10, 17, c, 2);
}

void ChevronLeftGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 14, 7, 9, 12, c, 2);
  Line(p, g, 9, 12, 14, 17, c, 2);
}

void NoteGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath path;
  path.addEllipse(g.rect(4.5, 14.5, 6.5, 5.2));
  path.addEllipse(g.rect(13, 12.5, 6.5, 5.2));
  Fill(p, path, c);
  // The stems rise from each head's right side, and the slanted quad across their tops is the
  // beam.
  Line(p, g, 10.2, 17, 10.2, 5.5, c, 1.9);
  Line(p, g, 18.7, 15, 18.7, 3.8, c, 1.9);
  Fill(p, Poly(g, {{9.3, 4.6}, {19.6, 2.8}, {19.6, 6.6}, {9.3, 8.4}}), c);
}

void FilmGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.8)));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(g.rect(3.5, 6, 12.5, 12), g.s(2), g.s(2));
  // The triangle's tip sits one unit right of the body, which ends at x 16, and it opens to the
  // right.
  Fill(p, SoftTriangle(g, {17, 12}, {21, 8}, {21, 16}, 0.8), c);
}

void PictureGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.8)));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(g.rect(3.5, 5, 17, 14), g.s(2), g.s(2));
  // Mountains as one polygon along the frame's lower inside, with a small round sun above.
  Fill(p, Poly(g, {{5.5, 17}, {10.5, 11}, {13.5, 14.5}, {15.5, 12.5}, {18.5, 17}}), c);
  QPainterPath sun;
  sun.addEllipse(g.rect(14.5, 7.5, 3, 3));
  Fill(p, sun, c);
}

void DownloadGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // A shaft and two head strokes, over a tray left open at the top.
  Line(p, g, 12, 4, 12, 14.5, c, 2);
  Line(p, g, 7.5, 10.5, 12, 15, c, 2);
  Line(p, g, 16.5, 10.5, 12, 15, c, 2);
  p.setPen(Stroke(c, g.s(2)));
  p.setBrush(Qt::NoBrush);
  QPainterPath tray;
  tray.moveTo(g(4.5, 15));
  tray.lineTo(g(4.5, 19.5));
  tray.lineTo(g(19.5, 19.5));
  tray.lineTo(g(19.5, 15));
  p.drawPath(tray);
}

void SyncGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // Each arc runs 150° clockwise, the second starting 180° round from the first (160° and −20°),
  // so the two 30° gaps hold the heads.
  ArcArrow(p, g, c, 12, 12, 7, 160, -150, 1.9);
  ArcArrow(p, g, c, 12, 12, 7, -20, -150, 1.9);
}

void PersonGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath path;
  path.addEllipse(g.rect(8, 3.5, 8, 8.5));
  QPainterPath body;
  body.moveTo(g(3.5, 22));
  // The shoulders are two cubics meeting at (12, 13.2), closed by the flat bottom at y 22; the
  // head does not overlap them.
  body.cubicTo(g(3.5, 15.5), g(7.5, 13.2), g(12, 13.2));
  body.cubicTo(g(16.5, 13.2), g(20.5, 15.5), g(20.5, 22));
  body.closeSubpath();
  path.addPath(body);
  Fill(p, path, c);
}

namespace {
QPainterPath StarPath(const Grid& g) {
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    // Ten points 36° apart alternate between the outer radius 9.5 and the inner 4.1, starting at
    // −90°, straight up since y grows downward.
    const double radius = (i % 2 == 0) ? 9.5 : 4.1;
    const double a = -M_PI / 2 + i * M_PI / 5;
    // The centre is at (12, 12.6), a little below the grid's.
    const QPointF pt = g(12 + radius * std::cos(a), 12.6 + radius * std::sin(a));
    if (i == 0) {
      path.moveTo(pt);
    } else {
      path.lineTo(pt);
    }
  }
  path.closeSubpath();
  return path;
}
}  // namespace

void StarGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // A thin stroke over the fill rounds the points.
  p.setPen(Stroke(c, g.s(1.2)));
  p.setBrush(c);
  p.drawPath(StarPath(g));
}

void StarOutlineGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.7)));
  p.setBrush(Qt::NoBrush);
  p.drawPath(StarPath(g));
}

void PenGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Fill(p, Poly(g, {{15.5, 4}, {20, 8.5}, {9, 19.5}, {4.2, 19.8}, {4.5, 15}}), c);
}

void CameraGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath body;
  body.addRoundedRect(g.rect(3, 7, 18, 13), g.s(2.5), g.s(2.5));
  body.addRect(g.rect(8.5, 4.5, 7, 3.5));
  QPainterPath lens;
  lens.addEllipse(g.rect(8, 9.5, 8, 8));
  // Subtracting the lens leaves a round opening in the body, and the pupil is filled back inside
  // it.
  Fill(p, body.subtracted(lens), c);
  QPainterPath pupil;
  pupil.addEllipse(g.rect(10.3, 11.8, 3.4, 3.4));
  Fill(p, pupil, c);
}

void ChatGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath path;
  path.addRoundedRect(g.rect(3, 4, 18, 12.5), g.s(3.5), g.s(3.5));
  path.addPath(Poly(g, {{7, 15}, {12, 15}, {6.5, 20.5}}));
  // Simplifying merges bubble and tail into one outline; with the path's default odd-even fill
  // their overlap would otherwise be left empty.
  Fill(p, path.simplified(), c);
}

void FriendsGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath path;
  path.addEllipse(g.rect(4, 5, 7, 7.5));
  QPainterPath body1;
  body1.moveTo(g(1.5, 20));
  body1.cubicTo(g(1.5, 15), g(4.5, 13.5), g(7.5, 13.5));
  body1.cubicTo(g(10.5, 13.5), g(13.5, 15), g(13.5, 20));
  body1.closeSubpath();
  path.addPath(body1);
  QPainterPath second;
  second.addEllipse(g.rect(13.5, 5, 7, 7.5));
  QPainterPath body2;
  body2.moveTo(g(11, 20));
  body2.cubicTo(g(11, 15), g(14, 13.5), g(17, 13.5));
  body2.cubicTo(g(20, 13.5), g(22.5, 15), g(22.5, 20));
  body2.closeSubpath();
  second.addPath(body2);
  Fill(p, path, c);
  // The second figure is drawn over the first with 170/255 of c's alpha (170 for an opaque c), so
  // it blends where the bodies overlap.
  Fill(p, second, WithAlpha(c, c.alpha() * 170 / 255));
}

void CoinGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.8)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(g.rect(3.5, 3.5, 17, 17));
  // A Y-shaped mark with two crossbars inside the ring.
  Line(p, g, 8.5, 7.5, 12, 11.5, c, 1.6);
  Line(p, g, 15.5, 7.5, 12, 11.5, c, 1.6);
  Line(p, g, 12, 11.5, 12, 17.5, c, 1.6);
  Line(p, g, 8.5, 12.5, 15.5, 12.5, c, 1.4);
  Line(p, g, 8.5, 15, 15.5, 15, c, 1.4);
}

void MonitorGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.7)));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(g.rect(2.5, 3.5, 19, 13), g.s(1.8), g.s(1.8));
  Line(p, g, 12, 16.5, 12, 20, c, 1.7);
  Line(p, g, 7.5, 20.5, 16.5, 20.5, c, 1.7);
}

void PlayerDeviceGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.7)));
  p.setBrush(Qt::NoBrush);
  // Body, screen and wheel, all as outlines.
  p.drawRoundedRect(g.rect(6.5, 2.5, 11, 19), g.s(2.5), g.s(2.5));
  p.drawRoundedRect(g.rect(8.5, 4.5, 7, 6), g.s(1), g.s(1));
  p.drawEllipse(g.rect(9, 12.5, 6, 6));
}

void UsbGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 12, 3.5, 12, 19, c, 1.8);
  // A stem with an arrowhead, a round end on the left branch, a square end on the right and a dot
  // at the base.
  Fill(p, Poly(g, {{9.5, 6}, {12, 2.5}, {14.5, 6}}), c);
  Line(p, g, 12, 16, 7, 12.5, c, 1.6);
  Line(p, g, 7, 12.5, 7, 10, c, 1.6);
  Line(p, g, 12, 13.5, 17, 10.5, c, 1.6);
  Line(p, g, 17, 10.5, 17, 8.5, c, 1.6);
  QPainterPath dots;
  dots.addEllipse(g.rect(5.2, 7.6, 3.6, 3.6));
  dots.addRect(g.rect(15.4, 5.4, 3.2, 3.2));
  dots.addEllipse(g.rect(10, 18.2, 4, 4));
  Fill(p, dots, c);
}

void CompactWindowGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.7)));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(g.rect(4, 5, 16, 14), g.s(2), g.s(2));
  // A title bar line and two shorter content rows.
  Line(p, g, 4.5, 9, 19.5, 9, c, 1.5);
  Line(p, g, 7.5, 12.5, 16.5, 12.5, c, 1.3);
  Line(p, g, 7.5, 15.5, 13.5, 15.5, c, 1.3);
}

void MiniBarGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  p.setPen(Stroke(c, g.s(1.7)));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(g.rect(3, 9, 18, 6.5), g.s(2), g.s(2));
  // Two short bars inside the rounded strip.
  Line(p, g, 6.5, 12.25, 10, 12.25, c, 1.3);
  Line(p, g, 12.5, 12.25, 17.5, 12.25, c, 1.3);
}

void PlusGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 12, 5.5, 12, 18.5, c, 2);
  Line(p, g, 5.5, 12, 18.5, 12, c, 2);
}

void SortGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // A down arrow on the left and an up arrow on the right.
  Line(p, g, 8, 5, 8, 18.5, c, 1.8);
  Fill(p, Poly(g, {{4.5, 15}, {11.5, 15}, {8, 19.5}}), c);
  Line(p, g, 16, 5.5, 16, 19, c, 1.8);
  Fill(p, Poly(g, {{12.5, 9}, {19.5, 9}, {16, 4.5}}), c);
}

void CheckGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  // At 2.6 units, thicker than the other glyphs' strokes.
  p.setPen(Stroke(c, g.s(2.6)));
  p.setBrush(Qt::NoBrush);
  QPainterPath path;
  path.moveTo(g(5.5, 12.5));
  path.lineTo(g(10, 17));
  path.lineTo(g(18.5, 7.5));
  p.drawPath(path);
}

void ArrowRightGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 3, 12, 19, 12, c, 2.2);
  Line(p, g, 14, 7, 19.5, 12, c, 2.2);
  Line(p, g, 14, 17, 19.5, 12, c, 2.2);
}

void ArrowLeftGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Line(p, g, 21, 12, 5, 12, c, 2.2);
  Line(p, g, 10, 7, 4.5, 12, c, 2.2);
  Line(p, g, 10, 17, 4.5, 12, c, 2.2);
}

void MegaphoneGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  Fill(p, Poly(g, {{3.5, 9.5}, {8, 9.5}, {18, 4.5}, {18, 19.5}, {8, 14.5}, {3.5, 14.5}}), c);
  Line(p, g, 7.5, 15, 9.5, 20, c, 2);
  Line(p, g, 20.5, 10, 20.5, 14, c, 1.8);
}

void DiscGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath disc;
  disc.addEllipse(g.rect(3, 3, 18, 18));
  QPainterPath hole;
  hole.addEllipse(g.rect(10, 10, 4, 4));
  Fill(p, disc.subtracted(hole), c);
  p.setPen(Stroke(WithAlpha(Qt::black, 70), g.s(1)));
  p.setBrush(Qt::NoBrush);
  // A faint black arc at alpha 70, whatever c is, runs 70° from 30°.
  p.drawArc(g.rect(6, 6, 12, 12), 30 * 16, 70 * 16);
}

void ConstellationGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  const std::pair<double, double> pts[] = {{4, 17}, {9, 9}, {14, 13}, {19.5, 5}, {20, 18}};
  p.setPen(Stroke(c, g.s(1.3)));
  // The loop joins the first four points in order; the fifth hangs from the third, (14, 13).
  for (int i = 0; i + 1 < 4; ++i) {
    p.drawLine(g(pts[i].first, pts[i].second), g(pts[i + 1].first, pts[i + 1].second));
  }
  p.drawLine(g(14, 13), g(20, 18));
  QPainterPath dots;
  for (const auto& [x, y] : pts)
    dots.addEllipse(g.rect(x - 1.9, y - 1.9, 3.8, 3.8));
  Fill(p, dots, c);
}

void GiftGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath box;
  box.addRoundedRect(g.rect(4, 10, 16, 10.5), g.s(1.5), g.s(1.5));
  box.addRoundedRect(g.rect(3, 7, 18, 4), g.s(1.2), g.s(1.2));
  QPainterPath ribbon;
  ribbon.addRect(g.rect(11, 7, 2, 13.5));
  // Subtracting the ribbon leaves a 2-unit gap down box and lid; the bow is two stroked loops
  // above.
  Fill(p, box.subtracted(ribbon), c);
  p.setPen(Stroke(c, g.s(1.6)));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(g.rect(7.5, 3, 4.5, 4));
  p.drawEllipse(g.rect(12, 3, 4.5, 4));
}

void TicketGlyph(QPainter& p, const QRectF& r, const QColor& c) {
  const Grid g(r);
  QPainterPath t;
  t.addRoundedRect(g.rect(2.5, 6, 19, 12), g.s(2), g.s(2));
  QPainterPath notches;
  notches.addEllipse(g.rect(0.5, 10, 4, 4));
  notches.addEllipse(g.rect(19.5, 10, 4, 4));
  // The notches are circles centred on the ticket's side edges, so half of each is cut away.
  Fill(p, t.subtracted(notches), c);
  // The dotted line is black at alpha 90, whatever c is.
  p.setPen(QPen(WithAlpha(Qt::black, 90), g.s(1.2), Qt::DotLine));
  p.drawLine(g(15, 7.5), g(15, 16.5));
}

}  // namespace miravon::skingen
