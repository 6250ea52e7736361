// Drawing helpers of the skin generator: canvases, surfaces, text and the glyphs of every
// button and mark, each drawn into a box with a colour.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <functional>

namespace miravon::skingen {

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// A transparent canvas and a painter with antialiasing on.
QImage Canvas(int w, int h, const QColor& fill = Qt::transparent);
// Each painter here that draws curves or glyphs calls this right after it is made. TopStrip and
// TrackTile fill only whole-pixel rectangles and skip it.
void Smooth(QPainter& p);

// Takes the size in pixels, not points. The generator asks for 12 to 16 px, bold for titles, pill
// text and selected captions.
QFont UiFont(int pixel_size, bool bold = false);

// A vertical two-colour gradient.
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom);
// The colour a + (b − a) × t.
QColor Mix(const QColor& a, const QColor& b, double t);
// Takes c by value and returns it with only its alpha changed, from 0 to 255. For example, 0 gives
// the clear end of a glow and 255 makes a colour opaque.
QColor WithAlpha(QColor c, int alpha);

// Fills r with corners of the given radius. Callers that want only a fill leave outline at its
// default. outline_width is raised only for the face frame (1.5) and a selected device card (2).
void RoundRect(QPainter& p, const QRectF& r, double radius, const QBrush& fill,
               const QColor& outline = QColor(), double outline_width = 1.0);

// Text centred in r.
void CentredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                 const QColor& color);

// Glyphs. Each fills its box, keeping to the box's centre square.
void PlayGlyph(QPainter& p, const QRectF& r, const QColor& c);
// Every glyph here has the Glyph signature, so each can be passed as a Glyph value to Button,
// Mark, MediaButton, DeviceCard and Logo.
void PauseGlyph(QPainter& p, const QRectF& r, const QColor& c);
void PrevGlyph(QPainter& p, const QRectF& r, const QColor& c);
void NextGlyph(QPainter& p, const QRectF& r, const QColor& c);
void StopGlyph(QPainter& p, const QRectF& r, const QColor& c);
void MinimizeGlyph(QPainter& p, const QRectF& r, const QColor& c);
void MaximizeGlyph(QPainter& p, const QRectF& r, const QColor& c);
// Drawn as the second picture of the maximize button, in place of a dimmed maximize glyph.
void RestoreGlyph(QPainter& p, const QRectF& r, const QColor& c);
void CloseGlyph(QPainter& p, const QRectF& r, const QColor& c);
void SkinGlyph(QPainter& p, const QRectF& r, const QColor& c);
void SwapGlyph(QPainter& p, const QRectF& r, const QColor& c);
void SpeakerGlyph(QPainter& p, const QRectF& r, const QColor& c);
void MutedGlyph(QPainter& p, const QRectF& r, const QColor& c);
void SequenceGlyph(QPainter& p, const QRectF& r, const QColor& c);
void CycleGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ShuffleGlyph(QPainter& p, const QRectF& r, const QColor& c);
void SingleCycleGlyph(QPainter& p, const QRectF& r, const QColor& c);
void SearchGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ChevronDownGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ChevronUpGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ChevronRightGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ChevronLeftGlyph(QPainter& p, const QRectF& r, const QColor& c);
// Also drawn inside the app icon and, faintly, in the corner of the notice background.
void NoteGlyph(QPainter& p, const QRectF& r, const QColor& c);
void FilmGlyph(QPainter& p, const QRectF& r, const QColor& c);
void PictureGlyph(QPainter& p, const QRectF& r, const QColor& c);
void DownloadGlyph(QPainter& p, const QRectF& r, const QColor& c);
// Serves both the media column's sync button and the badge in the sync window's caption.
void SyncGlyph(QPainter& p, const QRectF& r, const QColor& c);
void PersonGlyph(QPainter& p, const QRectF& r, const QColor& c);
void StarGlyph(QPainter& p, const QRectF& r, const QColor& c);
// Paired with StarGlyph: the filled star is the link mark and this outline is its off picture.
void StarOutlineGlyph(QPainter& p, const QRectF& r, const QColor& c);
void PenGlyph(QPainter& p, const QRectF& r, const QColor& c);
void CameraGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ChatGlyph(QPainter& p, const QRectF& r, const QColor& c);
void FriendsGlyph(QPainter& p, const QRectF& r, const QColor& c);
void CoinGlyph(QPainter& p, const QRectF& r, const QColor& c);
void MonitorGlyph(QPainter& p, const QRectF& r, const QColor& c);
void PlayerDeviceGlyph(QPainter& p, const QRectF& r, const QColor& c);
void UsbGlyph(QPainter& p, const QRectF& r, const QColor& c);
void CompactWindowGlyph(QPainter& p, const QRectF& r, const QColor& c);
void MiniBarGlyph(QPainter& p, const QRectF& r, const QColor& c);
void PlusGlyph(QPainter& p, const QRectF& r, const QColor& c);
void SortGlyph(QPainter& p, const QRectF& r, const QColor& c);
void CheckGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ArrowRightGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ArrowLeftGlyph(QPainter& p, const QRectF& r, const QColor& c);
void MegaphoneGlyph(QPainter& p, const QRectF& r, const QColor& c);
void DiscGlyph(QPainter& p, const QRectF& r, const QColor& c);
void ConstellationGlyph(QPainter& p, const QRectF& r, const QColor& c);
void GiftGlyph(QPainter& p, const QRectF& r, const QColor& c);
void TicketGlyph(QPainter& p, const QRectF& r, const QColor& c);

}  // namespace miravon::skingen
