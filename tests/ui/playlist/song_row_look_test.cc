/*
 * Checks how song rows are painted. SongRowStyle, once given a SongRowLook through Set, answers
 * the background, foreground and font roles from a row index and a playing flag. DressSongRows
 * puts the same look into a view's palette and font.
 */
#include "ui/playlist/song_row_look.h"

#include <gtest/gtest.h>

#include <QTreeView>

#include "support/gui_test_support.h"

namespace miravon {
namespace {

// Two alternating row colours, the text colour, the playing-row text colour and the font, in the
// order the cases below expect them.
SongRowLook Look() {
  QFont font(QStringLiteral("Sans"), 9);
  return SongRowLook{QColor(10, 10, 10), QColor(20, 20, 20), QColor(200, 200, 200),
                     QColor(255, 128, 0), font};
}

// Even rows take the first colour and odd rows the second. Playing changes only the text colour
// and makes the font bold.
TEST(SongRowStyle, RowsAlternateAndThePlayingRowStandsOut) {
  test::TestApplication("song_row_look_test");
  SongRowStyle style;
  style.Set(Look());
  struct Case {
    int role;
    int row;
    bool playing;
    QVariant expected;
  };
  QFont bold = Look().font;
  bold.setBold(true);
  const Case cases[] = {
      {Qt::BackgroundRole, 0, false, QColor(10, 10, 10)},
      {Qt::BackgroundRole, 1, false, QColor(20, 20, 20)},
      {Qt::BackgroundRole, 2, true, QColor(10, 10, 10)},  // playing keeps its row colour
      {Qt::ForegroundRole, 3, false, QColor(200, 200, 200)},
      {Qt::ForegroundRole, 3, true, QColor(255, 128, 0)},
      {Qt::FontRole, 0, false, Look().font},
      {Qt::FontRole, 0, true, bold},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SongRowStyle::Covers(c.role)) << c.role;
    EXPECT_EQ(style.Data(c.role, c.row, c.playing), c.expected)
        << "role " << c.role << " row " << c.row << " playing " << c.playing;
  }
  // Roles outside the style give an invalid QVariant, even for a playing row.
  for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::TextAlignmentRole)}) {
    EXPECT_FALSE(SongRowStyle::Covers(role)) << role;
    EXPECT_FALSE(style.Data(role, 0, true).isValid()) << role;
  }
}

TEST(SongRowStyle, TheListTakesTheRowsPaletteAndFont) {
  test::TestApplication("song_row_look_test");
  QTreeView view;
  const QColor back(30, 40, 50);
  const QColor sel(250, 0, 0);
  // Base and Window both take the background colour, and Text takes the look's text colour.
  DressSongRows(&view, Look(), back, sel);
  const QPalette p = view.palette();
  EXPECT_EQ(p.color(QPalette::Base), back);
  EXPECT_EQ(p.color(QPalette::Window), back);
  EXPECT_EQ(p.color(QPalette::Text), QColor(200, 200, 200));
  // The selection: 30 % of the selection colour over the first row colour.
  const QColor highlight = p.color(QPalette::Highlight);
  // Worked: red 0.3*250 + 0.7*10 = 82, green and blue 0.3*0 + 0.7*10 = 7.
  EXPECT_NEAR(highlight.red(), 82, 1);
  EXPECT_NEAR(highlight.green(), 7, 1);
  EXPECT_NEAR(highlight.blue(), 7, 1);
  EXPECT_EQ(view.font().family(), Look().font.family());
  EXPECT_EQ(view.font().pointSize(), 9);
}

}  // namespace
}  // namespace miravon
