/*
 * Checks how ParseSkinColor turns skin text into a colour stored with red in the lowest byte. The
 * text may be a colour name in any letter case, a decimal number or a "$" hexadecimal number. A
 * system colour name, or a number 0x800000nn, resolves through the installed SystemColorSource,
 * falling back to the classic desktop's colours. One test installs a fake source and puts the
 * previous one back, so later parses see the classic colours again. The name tables of the system
 * colours are checked in both directions.
 */
#include "core/skin/skin_color.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace miravon {
namespace {

TEST(SkinColor, NamedColoursInEveryCase) {
  struct Case {
    const char* text;
    SkinColor value;
  };
  const Case cases[] = {
      {"clBlack", 0x000000}, {"clMaroon", 0x000080},     {"clGreen", 0x008000},
      {"clOlive", 0x008080}, {"clNavy", 0x800000},       {"clPurple", 0x800080},
      {"clTeal", 0x808000},  {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
      {"clRed", 0x0000FF},   {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
      {"clWhite", 0xFFFFFF}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
      {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},    {"clblack", 0x000000},
      {"CLRED", 0x0000FF},   {"ClWhItE", 0xFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseSkinColor(c.text), std::optional<SkinColor>(c.value)) << c.text;
  }
}

// "$FFFFFFFF" and "-1" are the same 32 bits. Their top byte is dropped, which leaves 0xFFFFFF.
TEST(SkinColor, NumbersAreBgrWithRedInTheLowestByte) {
  struct Case {
    const char* text;
    SkinColor value;
  };
  const Case cases[] = {
      {"0", 0x000000},         {"255", 0x0000FF},  // decimal: pure red
      {"$FF", 0x0000FF},                           // hexadecimal after "$"
      {"$00FF0000", 0xFF0000},                     // blue
      {"$00262626", 0x262626}, {"$00cfcfcf", 0xCFCFCF}, {"16777215", 0xFFFFFF}, {"+42", 42},
      {"$FFFFFFFF", 0xFFFFFF},  // a top byte other than 0x80 is dropped
      {"-1", 0xFFFFFF},        {"$01123456", 0x123456},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseSkinColor(c.text), std::optional<SkinColor>(c.value)) << c.text;
  }
  EXPECT_EQ(RedOf(0x0000FF), 255);
  EXPECT_EQ(GreenOf(0x00FF00), 255);
  EXPECT_EQ(BlueOf(0xFF0000), 255);
  EXPECT_EQ(MakeSkinColor(0x12, 0x34, 0x56), 0x563412u);
}

// "99999999999" and the nine-digit "$1FFFFFFFF" do not fit in 32 bits, so both fail.
TEST(SkinColor, TextThatIsNeitherNumberNorNameFails) {
  const char* bad[] = {"",    "clNothing", "red",      "12abc",       "$",         "$GG",
                       "1 2", "#FF0000",   "clBlack2", "99999999999", "$1FFFFFFFF"};
  for (const char* text : bad)
    EXPECT_EQ(ParseSkinColor(text), std::nullopt) << text;
}

// Maps system colour n to 0xnn0042, so a result shows which index was asked for. For example,
// 0x0F0042 shows that clBtnFace is index 15.
class FakeDesktop final : public SystemColorSource {
 public:
  SkinColor Resolve(SystemColor which) const noexcept override {
    return 0x010000u * static_cast<SkinColor>(which) + 0x000042u;
  }
};

TEST(SkinColor, SystemNamesFollowTheInstalledDesktop) {
  EXPECT_EQ(ParseSkinColor("clBtnFace"), ClassicSystemColor(SystemColor::kBtnFace));
  EXPECT_EQ(ParseSkinColor("clWindow"), std::optional<SkinColor>(0xFFFFFF));

  FakeDesktop desktop;
  // Installing returns the previous source, which is put back below. Without that, later parses
  // would reach this stack object after it is gone.
  const SystemColorSource* previous = InstallSystemColorSource(&desktop);
  EXPECT_EQ(ParseSkinColor("clBtnFace"), std::optional<SkinColor>(0x0F0042));
  EXPECT_EQ(ParseSkinColor("CLWINDOWTEXT"), std::optional<SkinColor>(0x080042));
  EXPECT_EQ(ParseSkinColor("clHighlight"), std::optional<SkinColor>(0x0D0042));
  // A number 0x800000nn names system colour nn, as the classic desktop numbers them.
  EXPECT_EQ(ParseSkinColor("$8000000F"), std::optional<SkinColor>(0x0F0042));
  // −2147483633 is −2³¹ + 15, which as 32 bits is 0x8000000F, the same clBtnFace.
  EXPECT_EQ(ParseSkinColor("-2147483633"), std::optional<SkinColor>(0x0F0042));
  // Not a known system colour number: just the low three bytes.
  EXPECT_EQ(ParseSkinColor("$800000FF"), std::optional<SkinColor>(0x0000FF));
  InstallSystemColorSource(previous);

  EXPECT_EQ(ParseSkinColor("clBtnFace"), ClassicSystemColor(SystemColor::kBtnFace));
}

TEST(SkinColor, SystemNamesRoundTrip) {
  // Walks the indices 0 to 30 and skips any index without a name.
  for (int i = 0; i <= 30; ++i) {
    const auto which = static_cast<SystemColor>(i);
    const std::string_view name = SystemColorName(which);
    if (name.empty())
      continue;  // 25 has no name
    EXPECT_EQ(SystemColorByName(name), which) << name;
  }
  EXPECT_EQ(SystemColorByName("clBtnFace"), SystemColor::kBtnFace);
  EXPECT_EQ(SystemColorByName("clNotAColour"), std::nullopt);
  // NamedColor knows only the fixed colours, not the system names.
  EXPECT_EQ(NamedColor("clBtnFace"), std::nullopt);
}

}  // namespace
}  // namespace miravon
