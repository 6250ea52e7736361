// Whether a widget takes typed text: keys that act window-wide (Space plays and pauses) leave
// such a widget alone, so a blank typed in it is only a blank.
#pragma once

class QWidget;

namespace miravon {

// A line edit, text editor, spin box or editable combo box that is not read-only, or a widget
// that asks for input methods (an item view's cell editor, a web page's text field).
bool IsTextEntry(const QWidget* widget);

}  // namespace miravon
