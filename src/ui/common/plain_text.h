// Texts from outside the program (service replies, tags, file names, lyrics, paths) are shown
// as they are, never read as markup: a label in automatic format would take "<img src=...>" in
// a nickname for a picture to load. Every label of the program is made plain here, and tool
// tips, which Qt reads as rich text when they look like it, are escaped.
#pragma once

#include <QLabel>
#include <QString>

namespace miravon {

// A label that shows its text literally.
QLabel* NewPlainLabel(QWidget* parent);
QLabel* NewPlainLabel(const QString& text, QWidget* parent);

// A tool tip that shows text literally (line breaks kept).
QString PlainToolTip(const QString& text);

}  // namespace miravon
