/*
 * Checks the dialog dressing helpers against fixed colours. DressWindowLabels gives the window and
 * every label at any depth the text colour on the back colour, and returns the palette it used.
 * DialogButtonStyle turns the colours into a QPushButton style sheet and adds a disabled rule only
 * when asked. PlaceCloseImage, given a skin with no close pictures, still sets aside an 18×18
 * place.
 */
#include "ui/common/dialog_dress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "core/skin/skin_values.h"
#include "support/gui_test_support.h"
#include "ui/controls/vx_image.h"

namespace miravon {
namespace {

// Each colour is distinct, so each shows up in the style sheet under its own name: text #010203,
// border #070809, button #0a0b0c, sel #fa0000.
DialogColours Colours() {
  DialogColours c;
  c.text = QColor(1, 2, 3);
  c.field = QColor(4, 5, 6);
  c.border = QColor(7, 8, 9);
  c.sel = QColor(250, 0, 0);
  c.button = QColor(10, 11, 12);
  c.back = QColor(13, 14, 15);
  return c;
}

TEST(DialogDress, TheWindowAndEveryLabelTakeTheTextOnTheBackColour) {
  test::TestApplication("ui_common_test");
  QWidget window;
  auto* direct = new QLabel(&window);
  // The nested label sits under an extra widget, so it shows that labels are found at any depth
  // and not only among direct children.
  auto* nested = new QLabel(new QWidget(&window));
  const QPalette given = DressWindowLabels(&window, Colours());
  EXPECT_EQ(given.color(QPalette::WindowText), QColor(1, 2, 3));
  for (QWidget* w : {&window, static_cast<QWidget*>(direct), static_cast<QWidget*>(nested)}) {
    EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(13, 14, 15));
  }
}

// Only strings are built here, so no QApplication is made. The pressed background is the border
// colour, and the disabled text is the text colour darkened with factor 160.
TEST(DialogDress, TheDisabledButtonRuleIsThereOnlyWhenAskedFor) {
  const QString plain = DialogButtonStyle(Colours(), false);
  const QString with_disabled = DialogButtonStyle(Colours(), true);
  for (const QString& style : {plain, with_disabled}) {
    EXPECT_TRUE(style.contains(
        QStringLiteral("QPushButton{background:#0a0b0c;color:#010203;border:1px solid #070809;")))
        << style.toStdString();
    EXPECT_TRUE(style.contains(QStringLiteral("QPushButton:pressed{background:#070809;}")));
    EXPECT_TRUE(style.contains(QStringLiteral("border-color:#fa0000;")));
  }
  EXPECT_FALSE(plain.contains(QStringLiteral(":disabled")));
  EXPECT_TRUE(with_disabled.endsWith(
      QStringLiteral("QPushButton:disabled{color:%1;}").arg(QColor(1, 2, 3).darker(160).name())));
}

TEST(DialogDress, WithoutACloseImageTheButtonKeepsAnEighteenPixelPlace) {
  test::TestApplication("ui_common_test");
  QWidget window;
  auto* close = new TVxImage(&window);
  const SkinValues skin;  // no close pictures
  struct Case {
    int width, title, margin;
    QRect expected;
  };
  // The left edge is the width minus the margin minus 18: 300−6−18 gives 276, and 400−8−18 gives
  // 374. The top follows the title height: 4 for 24 and 7 for 30.
  const Case cases[] = {
      {300, 24, 6, QRect(276, 4, 18, 18)},
      {400, 30, 8, QRect(374, 7, 18, 18)},
  };
  for (const Case& c : cases) {
    PlaceCloseImage(close, skin, c.width, c.title, c.margin);
    EXPECT_EQ(close->geometry(), c.expected) << c.width << " " << c.title << " " << c.margin;
  }
}

}  // namespace
}  // namespace miravon
