/*
 * Checks TImgLrcRead, which draws parsed LRC lyrics into a QImage owned by the caller.
 * Construction converts the target to RGB888, sets its width to the widest line and fills it with
 * the background colour. Each SetPosition call picks the current entry, returns its text with a
 * trailing space and repaints; the current line moves from the normal colour toward the highlight
 * colour by ten levels per call. Plain mode centres the current line and wraps long lines by bytes
 * per row. Picture mode lets a background picture show through, keeps the current line on one row
 * and draws it 4 pixels lower. A global environment creates the QGuiApplication that fonts need,
 * and the pixel helpers compare exact RGB values, so every check depends on glyphs being drawn in
 * exact colours.
 */
#include "ui/lyrics/img_lrc_read.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QRawFont>
#include <cstdlib>
#include <string>

#include "support/test_support.h"

namespace miravon {
namespace {

// Global gtest environment that creates a QGuiApplication before any test runs, so QFontMetrics
// and QRawFont have a font system to use. It creates one only if no instance exists yet.
class GuiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // These are static because QGuiApplication keeps references to argc and argv for its whole
    // lifetime; locals would dangle once SetUp returns.
    static int argc = 1;
    static char name[] = "lyric_display_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
      app_ = new QGuiApplication(argc, argv);
  }
  // Deletes only the application this environment made. If another instance already existed, app_
  // is still null and the delete does nothing.
  void TearDown() override { delete app_; }

 private:
  QGuiApplication* app_ = nullptr;
};
// The call at namespace scope registers the environment during static initialisation, before
// RUN_ALL_TESTS runs. gtest takes ownership of the pointer, and the variable exists only to force
// the call.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Colours as the skin gives them, 0x00BBGGRR, and as they appear in the image.
constexpr std::uint32_t kHighlight = 0x0000FF;   // red
// Read as 0x00BBGGRR, 0xFF8000 gives blue 0xFF, green 0x80 and red 0x00, which kNormalRgb repeats
// as (0, 128, 255).
constexpr std::uint32_t kNormal = 0xFF8000;      // blue-ish (0, 128, 255)
// 0x201010 gives blue 0x20 = 32, green 0x10 = 16 and red 0x10 = 16.
constexpr std::uint32_t kBackground = 0x201010;  // dark (16, 16, 32)
// These RGB values are what the pixels are compared against. They must agree with the BGR
// constants above, or every colour count finds nothing.
const QRgb kHighlightRgb = qRgb(255, 0, 0);
const QRgb kNormalRgb = qRgb(0, 128, 255);
const QRgb kBackgroundRgb = qRgb(16, 16, 32);

// Gives the exact colour expected for the current line at a highlight level from 0 to 100, mixing
// highlight and normal per channel with truncating division. Level 10 gives (2550/100, 11520/100,
// 22950/100) = (25, 115, 229), and level 100 gives kHighlightRgb. The checks match colours
// exactly, so this rounding has to agree with the display's own.
QRgb Blend(int level) {
  return qRgb((255 * level + 0 * (100 - level)) / 100, (0 * level + 128 * (100 - level)) / 100,
              (0 * level + 255 * (100 - level)) / 100);
}

// Counts pixels equal to color in rows top up to, but not including, bottom. A negative bottom
// means the full image height, and rows outside the image are clipped away.
int CountColor(const QImage& image, QRgb color, int top = 0, int bottom = -1) {
  if (bottom < 0)
    bottom = image.height();
  int count = 0;
  for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
    for (int x = 0; x < image.width(); ++x)
      count += image.pixel(x, y) == qRgb(qRed(color), qGreen(color), qBlue(color));
  }
  return count;
}

// Rows of the image holding at least one pixel of the colour: first and last, or -1.
std::pair<int, int> RowsWithColor(const QImage& image, QRgb color) {
  // Unlike CountColor, this compares color as given, alpha included, so callers pass opaque qRgb
  // values. Both results stay -1 when no pixel matches.
  int first = -1, last = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == color) {
        if (first < 0)
          first = y;
        last = y;
        // Only the row matters, so the rest of the row is skipped after the first match.
        break;
      }
    }
  }
  return {first, last};
}

// count lines one second apart with Chinese and Latin text.
LrcTimeIndex Song(int count) {
  // Entry i is timed at i seconds, so a position of i * 1000 ms selects entry i. The five texts
  // repeat every five entries, so entries 2 and 7 share a text.
  static const char* const kWords[] = {"我们一起唱这首歌", "Hello 世界", "明天会更好",
                                       "the quick brown fox", "海阔天空"};
  // The ti and ar tags carry no time. As the no-lyrics test shows, a tag-only file yields no
  // entries.
  std::string text = "[ti:测试]\r\n[ar:Miravon]\r\n";
  for (int i = 0; i < count; ++i) {
    text += "[00:" + std::to_string(i) + ".00]" + kWords[i % 5] + "\r\n";
  }
  return ParseLrc(text);
}

// With MIRAVON_LYRICS_PNG_DIR set, writes the image and a copy enlarged three times for
// looking at the pixels.
void SaveIfAsked(const QImage& image, const char* name) {
  // Nothing is written unless the variable is set, so ordinary runs leave no files behind.
  if (const char* dir = std::getenv("MIRAVON_LYRICS_PNG_DIR")) {
    const QString base = QString::fromUtf8(dir) + "/lyrics-" + name;
    image.save(base + ".png");
    // FastTransformation copies the nearest pixel, so each pixel becomes a 3 by 3 block with its
    // exact colour and no smoothing.
    image.scaled(image.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .save(base + "-x3.png");
  }
}

TEST(LyricDisplayTest, FontIsACjkFont) {
  // The lyric lines mix CJK and Latin text, so the font has to cover both; the font size is fixed
  // at 9 points.
  const QFont font = TImgLrcRead::LyricFont();
  EXPECT_EQ(font.pointSize(), 9);
  const QRawFont raw = QRawFont::fromFont(font);
  EXPECT_TRUE(raw.supportsCharacter(QChar(0x6211)));  // 我
  EXPECT_TRUE(raw.supportsCharacter(QLatin1Char('a')));
}

TEST(LyricDisplayTest, ConstructionPreparesTheTarget) {
  QImage target(50, 120, QImage::Format_ARGB32);
  target.fill(Qt::white);
  // The target starts as white ARGB32 and only 50 pixels wide, to show that the constructor
  // replaces its format, width and contents.
  TImgLrcRead display(Song(3), kHighlight, kNormal, kBackground, &target);
  EXPECT_EQ(target.format(), QImage::Format_RGB888);
  EXPECT_EQ(target.height(), 120);
  EXPECT_EQ(target.width(), display.WidestLineWidth());
  // All three entries of Song(3) are short, so the width falls back to the minimum and does not
  // follow the text.
  EXPECT_EQ(display.WidestLineWidth(), TImgLrcRead::kMinimumWidth);  // short lines
  EXPECT_EQ(CountColor(target, kBackgroundRgb), target.width() * target.height());
  const QFontMetrics metrics(TImgLrcRead::LyricFont(), &target);
  // The row step is the font's line height plus a 5 pixel gap. Later tests place rows at multiples
  // of it and allow 5 more pixels for that gap.
  EXPECT_EQ(display.RowStep(), metrics.height() + 5);
  EXPECT_EQ(display.Mode(), TImgLrcRead::kPlainMode);
  // With no SetBoxWidth call, the box width starts at 5.
  EXPECT_EQ(display.BoxWidth(), 5);
}

TEST(LyricDisplayTest, WidestLineWidthFollowsTheLongestText) {
  const std::string long_line = "这是一行很长很长的歌词，用来测试位图的宽度是否跟着最宽的一行";
  QImage target(10, 100, QImage::Format_RGB888);
  TImgLrcRead display(ParseLrc("[00:01.00]短\n[00:02.00]" + long_line + "\n"), kHighlight, kNormal,
                      kBackground, &target);
  const QFontMetrics metrics(TImgLrcRead::LyricFont(), &target);
  // The expected width is a 5 pixel left margin plus the advance of the longest text with a
  // trailing space, the same space the returned lines end with.
  EXPECT_EQ(display.WidestLineWidth(),
            5 + metrics.horizontalAdvance(QString::fromUtf8(long_line.c_str()) + " "));
  EXPECT_GT(display.WidestLineWidth(), TImgLrcRead::kMinimumWidth);
  EXPECT_EQ(target.width(), display.WidestLineWidth());
  // Drawn from the left margin, the widest line still ends inside the bitmap.
  display.SetBytesPerRow(200);
  display.SetPosition(1000);
  int last_column = -1;
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      if (target.pixel(x, y) != kBackgroundRgb)
        last_column = std::max(last_column, x);
    }
  }
  // The last inked column lies within 12 pixels of the right edge but never on the last column.
  // The text therefore reaches close to the border, the trailing space being the slack, without
  // being clipped.
  EXPECT_GT(last_column, target.width() - 12);
  EXPECT_LT(last_column, target.width() - 1);
}

TEST(LyricDisplayTest, ReadsTheLyricFile) {
  test::TempDir dir;
  // The leading bytes are a UTF-8 byte order mark and the lines end in CRLF; reading the file must
  // drop both.
  test::WriteFile(dir / "song.lrc", "\xEF\xBB\xBF[00:01.00]第一行\r\n[00:05.00]第二行\r\n");
  QImage target(200, 100, QImage::Format_RGB888);
  TImgLrcRead display(dir / "song.lrc", kHighlight, kNormal, kBackground, &target);
  // Position 0 is earlier than the first time (1 s), and the first entry is still returned.
  EXPECT_EQ(display.SetPosition(0), "第一行 ");
  EXPECT_EQ(display.SetPosition(5000), "第二行 ");
  TImgLrcRead missing(dir / "none.lrc", kHighlight, kNormal, kBackground, &target);
  // A file that does not exist gives a display with no entries, whose SetPosition returns an empty
  // string.
  EXPECT_EQ(missing.SetPosition(1000), "");
}

TEST(LyricDisplayTest, CurrentLineFadesInTenSteps) {
  QImage target(200, 200, QImage::Format_RGB888);
  // At 2500 ms, entry 2 (2 s) is current and entry 3 (3 s) has not started.
  TImgLrcRead display(Song(6), kHighlight, kNormal, kBackground, &target);
  // 40 bytes per row keeps every line of Song on one row, so entry 2 occupies exactly the third
  // row.
  display.SetBytesPerRow(40);
  for (int step = 1; step <= 12; ++step) {
    EXPECT_EQ(display.SetPosition(2500), "明天会更好 ");
    // Calls 1 to 10 give levels 10 to 100. Calls 11 and 12 stay at 100, since the level is capped.
    const int level = std::min(100, step * 10);
    EXPECT_EQ(display.HighlightLevel(), level);
    const int blended = CountColor(target, Blend(level));
    EXPECT_GT(blended, 20) << "level " << level;
    // The current line (entry 2, on the third row) is all blended text on the background.
    const int r = display.RowStep();
    int others = 0;
    // The band from 2r to 3r+5 covers the third row and its 5 pixel gap. Finding only background
    // and the blended colour there means glyph pixels carry no anti-aliased edge colours.
    for (int y = 2 * r; y < 3 * r + 5; ++y) {
      for (int x = 0; x < target.width(); ++x) {
        const QRgb p = target.pixel(x, y);
        others += p != kBackgroundRgb && p != Blend(level);
      }
    }
    EXPECT_EQ(others, 0) << "level " << level;
    // Before the last step, pure highlight must not appear anywhere, not even in other rows.
    if (level < 100) {
      EXPECT_EQ(CountColor(target, kHighlightRgb), 0) << "level " << level;
    }
    if (step == 5)
      SaveIfAsked(target, "fade-half");
  }
  SaveIfAsked(target, "fade-full");
  // A new current entry starts again at the lowest level.
  display.SetPosition(3000);
  EXPECT_EQ(display.HighlightLevel(), 10);
  EXPECT_EQ(display.CurrentEntry(), 3);
  EXPECT_GT(CountColor(target, Blend(10)), 20);
  EXPECT_EQ(CountColor(target, kHighlightRgb), 0);
  SaveIfAsked(target, "fade-start");
}

TEST(LyricDisplayTest, PlainModeCentresTheCurrentLine) {
  QImage probe(10, 1, QImage::Format_RGB888);
  // The temporary display only measures the row step, which depends on the font and not on the
  // target. It is destroyed at the end of the statement.
  const int r = TImgLrcRead(Song(1), kHighlight, kNormal, kBackground, &probe).RowStep();
  // The target is exactly seven rows high, so seven entries fit.
  QImage target(10, 7 * r, QImage::Format_RGB888);
  TImgLrcRead display(Song(20), kHighlight, kNormal, kBackground, &target);
  display.SetBytesPerRow(40);
  // Ten calls at the same position bring entry 10 to level 100, the only entry drawn in pure
  // highlight.
  for (int i = 0; i < 10; ++i)
    display.SetPosition(10000);  // entry 10, full strength
  SaveIfAsked(target, "plain");
  const auto [first, last] = RowsWithColor(target, kHighlightRgb);
  // Entries 7 to 13 are drawn; entry 10 is the fourth row.
  EXPECT_GE(first, 3 * r + 5);
  EXPECT_LT(last, 4 * r + 5);
  const auto [normal_first, normal_last] = RowsWithColor(target, kNormalRgb);
  // Normal-coloured text in the first row (entry 7) and down in the seventh row (entry 13) shows
  // both neighbours fill the bitmap around the centre.
  EXPECT_LT(normal_first, r);
  EXPECT_GE(normal_last, 6 * r);
  // Near the start, drawing begins with entry 0 and the current line is not centred.
  display.SetPosition(1000);
  const auto [early_first, early_last] = RowsWithColor(target, Blend(10));
  EXPECT_GE(early_first, r + 5);
  EXPECT_LT(early_last, 2 * r + 5);
}

TEST(LyricDisplayTest, ALyricWithoutTimesStaysAtItsTopInTheNormalColour) {
  QImage probe(10, 1, QImage::Format_RGB888);
  const int r = TImgLrcRead(Song(1), kHighlight, kNormal, kBackground, &probe).RowStep();
  QImage target(10, 7 * r, QImage::Format_RGB888);
  // Unsynchronised lyrics have no times, so no position makes any line current.
  TImgLrcRead display(LrcTimeIndex::Unsynchronised({"第一行", "second", "第三行", "fourth"}),
                      kHighlight, kNormal, kBackground, &target);
  display.SetBytesPerRow(40);
  // A start, a middle and a far-past position give the same picture: four lines in the normal
  // colour, the first at the top.
  for (const std::int64_t position : {0, 5000, 200000}) {
    SCOPED_TRACE(position);
    display.SetPosition(position);
    const auto [first, last] = RowsWithColor(target, kNormalRgb);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, r) << "the first line is at the top";
    EXPECT_GE(last, 3 * r) << "the fourth line is drawn";
    EXPECT_EQ(CountColor(target, kHighlightRgb), 0);
    // Not even the first fade level appears, so no line is ever treated as current.
    EXPECT_EQ(CountColor(target, Blend(10)), 0);
  }
  // A skin switch keeps it so.
  display.SetColors(kHighlight, kNormal, kBackground);
  // After SetColors the highlight colour equals the normal colour, so applying a skin cannot bring
  // back a highlighted line.
  EXPECT_EQ(display.HighlightColor(), display.NormalColor());
  EXPECT_EQ(CountColor(target, kHighlightRgb), 0);
}

TEST(LyricDisplayTest, PlainModeWrapsLongLines) {
  QImage target(10, 300, QImage::Format_RGB888);
  const std::string long_line = "一二三四五六七八九十一二三四五六七八九十";  // 40 columns
  TImgLrcRead display(ParseLrc("[00:01.00]" + long_line + "\n[00:02.00]下一行\n"), kHighlight,
                      kNormal, kBackground, &target);
  const int r = display.RowStep();
  display.SetBytesPerRow(12);  // 6 characters a row: 41 columns take 4 rows
  // At 2000 ms entry 1 is current at level 10, and entry 0, wrapped over four rows, is drawn above
  // it in the normal colour.
  display.SetPosition(2000);
  SaveIfAsked(target, "wrapped");
  const auto [normal_first, normal_last] = RowsWithColor(target, kNormalRgb);
  EXPECT_LT(normal_first, r);
  EXPECT_GE(normal_last, 3 * r);
  const auto [first, last] = RowsWithColor(target, Blend(10));
  // Entry 1 starts after the four wrapped rows, on the fifth row, and ends within its 5 pixel gap.
  EXPECT_GE(first, 4 * r);
  EXPECT_LT(last, 5 * r + 5);
  // Each row holds at most 6 characters: nothing of the first line passes that width.
  const QFontMetrics metrics(TImgLrcRead::LyricFont(), &target);
  const int six = metrics.horizontalAdvance(QString::fromUtf8("一二三四五六"));
  for (int y = 0; y < 4 * r; ++y) {
    // Starting at the 5 pixel margin plus the advance of six CJK characters and 2 pixels of slack,
    // every column to the right edge must be background in the wrapped rows.
    for (int x = 5 + six + 2; x < target.width(); ++x) {
      ASSERT_EQ(target.pixel(x, y), kBackgroundRgb) << x << "," << y;
    }
  }
}

TEST(LyricDisplayTest, BitmapLowerThanARowShowsTheCurrentEntry) {
  QImage probe(10, 1, QImage::Format_RGB888);
  const int r = TImgLrcRead(Song(1), kHighlight, kNormal, kBackground, &probe).RowStep();
  // The target is one pixel lower than a row, so not even the first row fits whole.
  QImage target(10, r - 1, QImage::Format_RGB888);
  TImgLrcRead display(Song(5), kHighlight, kNormal, kBackground, &target);
  display.SetPosition(3000);
  // The first call puts entry 3 at level 10, and some of its pixels still reach the short bitmap.
  EXPECT_GT(CountColor(target, Blend(10)), 0);
  display.SetMode(TImgLrcRead::kPictureMode);
  display.SetPosition(3000);  // the strip's rows below the bitmap are not copied
  // The second call at the same entry gives level 20. Changing mode does not restart the fade.
  EXPECT_GT(CountColor(target, Blend(20)), 0);
}

TEST(LyricDisplayTest, PictureModeShowsThePictureBetweenTheLetters) {
  QImage target(10, 10, QImage::Format_RGB888);
  // The display keeps a pointer to target, so replacing the image below changes where it draws
  // without building a new display.
  TImgLrcRead display(Song(20), kHighlight, kNormal, kBackground, &target);
  const int r = display.RowStep();
  // The height is seven rows plus 3 pixels, enough for the current line's band at 3r+4 to 4r+4.
  target = QImage(260, 7 * r + 3, QImage::Format_RGB888);
  display.SetBytesPerRow(40);
  // A picture with a soft gradient, smaller than the bitmap on the right.
  QImage picture(200, target.height(), QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb(60 + x / 4, 90, 40 + y / 2));
  }
  display.SetBackgroundPicture(picture);
  // Filling the caller's picture afterwards must change nothing drawn, because the display keeps
  // its own copy.
  picture.fill(Qt::yellow);  // the display keeps its own copy
  display.SetMode(TImgLrcRead::kPictureMode);
  for (int i = 0; i < 10; ++i)
    display.SetPosition(10000);
  SaveIfAsked(target, "picture");
  // Drawing in picture mode does not reset the target to the widest line's width; the width set by
  // the owner stays.
  EXPECT_EQ(target.width(), 260);  // the owner's width stays
  EXPECT_EQ(display.HighlightLevel(), 100);

  // The current line (one row) goes 4 pixels below the top of its row.
  const auto [first, last] = RowsWithColor(target, kHighlightRgb);
  // In picture mode the current line lies 4 pixels below the top of its row, where plain mode
  // allows up to 5.
  EXPECT_GE(first, 3 * r + 4);
  EXPECT_LT(last, 4 * r + 4);
  // Inside the picture no pixel shows the background colour: the strip's background is never
  // copied. Beside the picture, drawn unscaled, the background colour remains.
  int picture_pixels = 0;
  int background_inside = 0;
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < 200; ++x) {
      background_inside += target.pixel(x, y) == kBackgroundRgb;
      picture_pixels += target.pixel(x, y) == qRgb(60 + x / 4, 90, 40 + y / 2);
    }
  }
  EXPECT_EQ(background_inside, 0);
  // The 60 columns right of the 200-pixel picture show the plain background; more than one row's
  // worth of background pixels is required there.
  EXPECT_GT(CountColor(target.copy(200, 0, 60, target.height()), kBackgroundRgb), 60 * r);
  // Most of the picture shows: text covers only a small part.
  EXPECT_GT(picture_pixels, 200 * target.height() * 8 / 10);
}

TEST(LyricDisplayTest, PictureModeKeepsTheCurrentLineOnOneRow) {
  QImage target(300, 200, QImage::Format_RGB888);
  const std::string long_line = "一二三四五六七八九十一二三四五六七八九十";
  // This is the same 20-character line that wraps over four rows at 12 bytes per row in plain
  // mode.
  TImgLrcRead display(ParseLrc("[00:01.00]" + long_line + "\n[00:02.00]下一行\n"), kHighlight,
                      kNormal, kBackground, &target);
  const int r = display.RowStep();
  display.SetBytesPerRow(12);
  display.SetMode(TImgLrcRead::kPictureMode);
  // At 1000 ms entry 0, the long line, is current at level 10.
  display.SetPosition(1000);
  const auto [first, last] = RowsWithColor(target, Blend(10));
  // The current line stays in the first row band, from 4 to r+4, instead of wrapping.
  EXPECT_GE(first, 4);
  EXPECT_LT(last, r + 4);
  // The next entry follows on the second row.
  const auto [normal_first, normal_last] = RowsWithColor(target, kNormalRgb);
  // Entry 1 follows on the second row, not after four wrapped rows.
  EXPECT_GE(normal_first, r);
  EXPECT_LT(normal_last, 2 * r + 5);
}

TEST(LyricDisplayTest, NoLyricsLeavesTheBackground) {
  QImage target(200, 100, QImage::Format_RGB888);
  // A file with only a ti tag has no timed entries.
  TImgLrcRead display(ParseLrc("[ti:nothing]\n"), kHighlight, kNormal, kBackground, &target);
  EXPECT_EQ(display.SetPosition(1000), "");
  // With no entries, CurrentEntry is -1.
  EXPECT_EQ(display.CurrentEntry(), -1);
  EXPECT_EQ(CountColor(target, kBackgroundRgb), target.width() * target.height());
  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(qRgb(1, 2, 3));
  display.SetBackgroundPicture(picture);
  display.SetMode(TImgLrcRead::kPictureMode);
  display.SetPosition(1000);
  // The 20 by 20 picture is drawn at its own size: exactly 400 pixels of its colour, and
  // background everywhere else.
  EXPECT_EQ(CountColor(target, qRgb(1, 2, 3)), 400);
  EXPECT_EQ(CountColor(target, kBackgroundRgb), target.width() * target.height() - 400);
}

TEST(LyricDisplayTest, ClearFillsWithTheBackground) {
  QImage target(200, 100, QImage::Format_RGB888);
  TImgLrcRead display(Song(5), kHighlight, kNormal, kBackground, &target);
  display.SetPosition(2000);
  // ASSERT stops here if nothing was drawn, since the Clear check would then prove nothing.
  ASSERT_LT(CountColor(target, kBackgroundRgb), target.width() * target.height());
  display.Clear();
  EXPECT_EQ(CountColor(target, kBackgroundRgb), target.width() * target.height());
}

TEST(LyricDisplayTest, OwnerSettings) {
  QFont owner = TImgLrcRead::LyricFont();
  const int a = QFontMetrics(owner).horizontalAdvance(QLatin1Char('a'));
  // Both checks fit taking 14 pixels off the box and dividing by the advance of 'a', rounding
  // down. (20a + a - 1) / a gives 20, and a 14-pixel box gives 0.
  EXPECT_EQ(TImgLrcRead::BytesPerRowForBox(14 + 20 * a + a - 1, owner), 20);
  EXPECT_EQ(TImgLrcRead::BytesPerRowForBox(14, owner), 0);
  QImage target(10, 10, QImage::Format_RGB888);
  TImgLrcRead display(Song(2), kHighlight, kNormal, kBackground, &target);
  display.SetBoxWidth(300);
  EXPECT_EQ(display.BoxWidth(), 300);
  display.SetBytesPerRow(33);
  EXPECT_EQ(display.BytesPerRow(), 33);
  // 0x00336699 read as BGR gives red 0x99, green 0x66 and blue 0x33.
  EXPECT_EQ(TImgLrcRead::ColorFromBgr(0x00336699), QColor(0x99, 0x66, 0x33));
}

// A sample song in the colours of a dark skin, in both modes, as the windows show it.
TEST(LyricDisplayTest, SampleSongInBothModes) {
  // The line with two time tags appears at both times, and the entry at 01:13 has an empty text.
  const std::string lrc =
      "[ti:海阔天空]\r\n[ar:Beyond]\r\n[offset:0]\r\n"
      "[00:15.20]今天我 寒夜里看雪飘过\r\n[00:22.10]怀着冷却了的心窝飘远方\r\n"
      "[00:29.50]风雨里追赶\r\n[00:33.00]雾里分不清影踪\r\n"
      "[00:36.40]天空海阔你与我\r\n[00:40.00]可会变 (谁没在变)\r\n"
      "[00:45.30][01:52.00]原谅我这一生不羁放纵爱自由\r\n"
      "[00:52.80]也会怕有一天会跌倒 Oh no\r\n[01:00.10]背弃了理想 谁人都可以\r\n"
      "[01:06.90]哪会怕有一天只你共我\r\n[01:13.00]\r\n[01:20.00]仍然自由自我 永远高唱我歌\r\n";
  // These are in the skin's 0x00BBGGRR order. 0x40C8FF gives red 0xFF, green 0xC8 and blue 0x40.
  const std::uint32_t highlight = 0x40C8FF;   // warm amber
  const std::uint32_t normal = 0xC8BEB4;      // soft grey-blue
  const std::uint32_t background = 0x2A1E1A;  // dark navy
  QImage target(10, 240, QImage::Format_RGB888);
  TImgLrcRead display(ParseLrc(lrc), highlight, normal, background, &target);
  display.SetBoxWidth(260);
  // Bytes per row follow from the 260-pixel box the same way the main window computes them.
  display.SetBytesPerRow(TImgLrcRead::BytesPerRowForBox(260, TImgLrcRead::LyricFont()));
  const int r = display.RowStep();
  const QRgb highlight_rgb = TImgLrcRead::ColorFromBgr(highlight).rgb();
  for (int i = 0; i < 10; ++i)
    display.SetPosition(46000);  // "原谅我…", entry 6
  SaveIfAsked(target, "sample-plain");
  // visible is the number of whole rows in the 240-pixel target, and the current line is expected
  // on row visible / 2. With a 20-pixel row step, 12 rows fit and the line lies between 120 and
  // 145.
  const int visible = target.height() / r;
  const auto [first, last] = RowsWithColor(target, highlight_rgb);
  EXPECT_GE(first, visible / 2 * r);
  EXPECT_LT(last, (visible / 2 + 1) * r + 5);
  display.SetPosition(46000);
  // Entry 7 starts at 52.8 s, so the call at 53000 ms begins a new fade at level 10. The saved
  // image shows the line partly highlighted.
  display.SetPosition(53000);
  SaveIfAsked(target, "sample-plain-fading");

  // The normal window: a picture under the text.
  target = QImage(300, 240, QImage::Format_RGB888);
  QImage picture(300, 240, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      picture.setPixel(x, y, qRgb(30 + y / 6, 40 + x / 10, 70 + (x + y) / 8));
    }
  }
  display.SetBackgroundPicture(picture);
  display.SetMode(TImgLrcRead::kPictureMode);
  for (int i = 0; i < 10; ++i)
    display.SetPosition(120000);  // "仍然自由…", the last entry
  SaveIfAsked(target, "sample-picture");
  const auto [pfirst, plast] = RowsWithColor(target, highlight_rgb);
  // The same middle row as in plain mode, shifted by the 4 pixel offset of picture mode.
  EXPECT_GE(pfirst, visible / 2 * r + 4);
  EXPECT_LT(plast, (visible / 2 + 1) * r + 4);
}

}  // namespace
}  // namespace miravon
