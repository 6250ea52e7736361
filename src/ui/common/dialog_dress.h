// Dressing shared by the small borderless dialogs (login, charge, tag properties): the skin's
// colours on the window and its labels, the push-button style, the close picture in the title
// bar and the skin background painted under everything.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace miravon {

class TBGBmp;
class TVxImage;
struct SkinValues;

// The skin colours these dialogs are drawn in.
struct DialogColours {
  QColor text;    // labels and button text
  QColor field;   // the background of entry fields
  QColor border;  // field and button borders
  QColor sel;     // focus, hover and highlighted labels
  QColor button;  // button background
  QColor back;    // the window's own background
};
DialogColours DialogColoursOf(const SkinValues& skin);

// The window and every label in it get the text colour on the back colour; the palette they
// were given is returned so that a caller can derive highlighted labels from it.
QPalette DressWindowLabels(QWidget* window, const DialogColours& colours);

// The push buttons' style sheet; with_disabled adds a dimmed text colour for disabled buttons.
QString DialogButtonStyle(const DialogColours& colours, bool with_disabled);

// Loads the skin's close picture into image (an 18 x 18 stand-in size without one) and places
// it right_margin from the window's right edge, centred in the title bar of title_height.
void PlaceCloseImage(TVxImage* image, const SkinValues& skin, int window_width, int title_height,
                     int right_margin);

// Builds background at the window's size and draws it at the origin of window.
void PaintSkinBackground(QWidget* window, TBGBmp& background);

}  // namespace miravon
