#include "ui/common/text_entry.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace miravon {

bool IsTextEntry(const QWidget* widget) {
  if (widget == nullptr)
    return false;
  if (const auto* line = qobject_cast<const QLineEdit*>(widget))
    return !line->isReadOnly();
  if (const auto* text = qobject_cast<const QTextEdit*>(widget))
    return !text->isReadOnly();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
    return !plain->isReadOnly();
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
    return !spin->isReadOnly();
  if (const auto* combo = qobject_cast<const QComboBox*>(widget))
    return combo->isEditable();
  // Lists take keys for their own search, not as text.
  if (qobject_cast<const QAbstractItemView*>(widget))
    return false;
  // Whatever else takes typed text says so by asking for the input method.
  return widget->testAttribute(Qt::WA_InputMethodEnabled) && widget->isEnabled();
}

}  // namespace miravon
