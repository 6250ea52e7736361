/*
 * Draws the list tree's 16×16 pictures with QPainter, so each picture takes whatever colour it is
 * given. DrawPlaylistIcon paints one shape per NodeKind, or a folder when no kind is given.
 * MakeIcon wraps that in a QIcon and, when a valid selected colour is given, adds a second drawing
 * in that colour for the selected mode in both its on and off states. MakeNodeIcon and
 * MakeFolderIcon are the two ways in from outside.
 */
#include "ui/playlist/playlist_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <optional>

namespace miravon {
namespace {

// Draws a note: a stem at x 11.5, a short flag stroke from its top, and a filled oval head at the
// stem's foot. Both user lists and service lists use it.
void DrawNote(QPainter& p, const QColor& color) {
  p.setPen(QPen(color, 1.6));
  p.drawLine(QPointF(11.5, 2.5), QPointF(11.5, 11.5));
  p.drawLine(QPointF(11.5, 2.5), QPointF(14.5, 4.5));
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QPointF(8.8, 12.0), 3.0, 2.3);
}

void DrawFolder(QPainter& p, const QColor& color) {
  QPainterPath folder;
  folder.moveTo(1.5, 4);
  folder.lineTo(6, 4);
  folder.lineTo(7.5, 5.5);
  folder.lineTo(14.5, 5.5);
  folder.lineTo(14.5, 13);
  folder.lineTo(1.5, 13);
  folder.closeSubpath();
  // The fill uses alpha 150 of 255, so the folder's body is translucent while its outline keeps
  // the full colour.
  QColor fill = color;
  fill.setAlpha(150);
  p.setPen(QPen(color, 1.0));
  p.setBrush(fill);
  p.drawPath(folder);
}

// The node's picture; without a kind, the folder's.
QPixmap DrawPlaylistIcon(std::optional<NodeKind> kind, const QColor& color) {
  QPixmap pixmap(16, 16);
  // A new QPixmap has undefined contents, so it is cleared to transparent and only the drawn
  // strokes show over the tree's background.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (!kind) {
    DrawFolder(p, color);
    // The painter is ended before the pixmap is returned, so painting on it is finished.
    p.end();
    return pixmap;
  }
  switch (*kind) {
    case NodeKind::kFavourites: {
      QPainterPath heart;
      heart.moveTo(8, 14);
      // Two cubic lobes meet at (8, 5.5) at the top, and the curves close at the point (8, 14).
      heart.cubicTo(1, 9, 1, 3, 5, 3);
      heart.cubicTo(6.5, 3, 7.5, 4, 8, 5.5);
      heart.cubicTo(8.5, 4, 9.5, 3, 11, 3);
      heart.cubicTo(15, 3, 15, 9, 8, 14);
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(heart);
      break;
    }
    case NodeKind::kNowPlaying: {
      p.setPen(QPen(color, 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
      QPainterPath play;
      play.moveTo(6.3, 4.8);
      play.lineTo(11.4, 8);
      play.lineTo(6.3, 11.2);
      play.closeSubpath();
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(play);
      break;
    }
    case NodeKind::kDownloaded: {
      p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(QPointF(8, 2), QPointF(8, 10));
      p.drawLine(QPointF(4.5, 6.8), QPointF(8, 10.3));
      p.drawLine(QPointF(11.5, 6.8), QPointF(8, 10.3));
      p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 13.5));
      break;
    }
    case NodeKind::kUserLists: {
      p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
      // There are three rows, each a dot at x 3 followed by a line.
      for (double y : {4.0, 8.0, 12.0}) {
        p.drawPoint(QPointF(3, y));
        p.drawLine(QPointF(6, y), QPointF(13.5, y));
      }
      break;
    }
    case NodeKind::kUserList:
      DrawNote(p, color);
      break;
    case NodeKind::kServiceRoot: {
      p.setPen(QPen(color, 1.2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
      // A circle, a narrow ellipse as the meridian and a horizontal line as the equator together
      // draw a globe.
      p.drawEllipse(QPointF(8, 8), 2.8, 6.5);
      p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      break;
    }
    case NodeKind::kServiceList: {
      DrawNote(p, color);
      p.setPen(QPen(color, 1.2));
      // drawArc takes angles in sixteenths of a degree, so both arcs run from 30° to 150°, above
      // and to the left of the note.
      p.drawArc(QRectF(1.5, 2.5, 6, 6), 30 * 16, 120 * 16);
      p.drawArc(QRectF(3, 4, 3, 3), 30 * 16, 120 * 16);
      break;
    }
  }
  p.end();
  return pixmap;
}

QIcon MakeIcon(std::optional<NodeKind> kind, const QColor& color, const QColor& selected_color) {
  QIcon icon(DrawPlaylistIcon(kind, color));
  // An invalid colour, such as a default QColor, adds no selected picture, and the icon keeps only
  // the normal one.
  if (selected_color.isValid()) {
    const QPixmap selected = DrawPlaylistIcon(kind, selected_color);
    icon.addPixmap(selected, QIcon::Selected, QIcon::Off);
    icon.addPixmap(selected, QIcon::Selected, QIcon::On);
  }
  return icon;
}

}  // namespace

QIcon MakeNodeIcon(NodeKind kind, const QColor& color, const QColor& selected_color) {
  return MakeIcon(kind, color, selected_color);
}

QIcon MakeFolderIcon(const QColor& color, const QColor& selected_color) {
  return MakeIcon(std::nullopt, color, selected_color);
}

}  // namespace miravon
