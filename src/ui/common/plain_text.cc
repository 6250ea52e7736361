/*
 * Makes labels that never read their text as markup, and turns tool tips that Qt would take for
 * rich text into escaped HTML.
 */
#include "ui/common/plain_text.h"

#include <QTextDocument>

namespace miravon {

QLabel* NewPlainLabel(QWidget* parent) {
  return NewPlainLabel(QString(), parent);
}

QLabel* NewPlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text))
    return text;
  // pre-wrap keeps the text's spaces and line breaks once the tip is shown as HTML.
  return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

}  // namespace miravon
