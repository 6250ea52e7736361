// The skin's colours for the program's standard dialogs (message boxes, file and folder
// dialogs), so a dark skin never opens a light grey box. Qt's own dialogs are used, not the
// desktop's, so that they can be dressed.
#pragma once

#include <QPalette>

class QWidget;

namespace miravon {

// The palette of the current skin: its background and label colours, its content panel's
// colour for fields and buttons, its selection colour. When no skin is loaded (a message at the
// very start), the application's palette.
QPalette SkinDialogPalette();

// Gives a dialog and everything in it the skin's palette.
void DressDialog(QWidget& dialog);

}  // namespace miravon
