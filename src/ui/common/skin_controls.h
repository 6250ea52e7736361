// Qt's check boxes and drop-down lists dressed like the skin's own controls: the check box's
// square is the skin's check picture (the one the sync window's rows use), the drop-down list
// takes the skin's field, border and selection colours with a plain arrow in the text colour.
#pragma once

#include <QColor>

class QCheckBox;
class QComboBox;
class QStyle;

namespace miravon {

struct DialogColours;

// The style the dressed controls draw with (Qt's style, but for the check square and the
// drop-down arrow). One for the program, made on first use.
QStyle& SkinControlStyle();

// The box's text in text_colour, its square from the current skin.
void DressCheckBox(QCheckBox& box, const QColor& text_colour);

// The list's field, border, text and selection colours, and its pop-up's.
void DressComboBox(QComboBox& combo, const DialogColours& colours);

}  // namespace miravon
