/*
 * Checks the skin key table and the reader that fills SkinValues from a parsed INI file. The
 * table's first entries must match kExpectedOrder, a hand-written copy of the loader order. Each
 * entry maps a section and key to one distinct SkinValues field through a variant of field
 * accessors. ReadSkinValues walks the table in that order, so a bad colour throws SkinColorError
 * and leaves that key and every later one untouched. Image values become paths below the data
 * folder through SkinImagePath, which matches names ignoring case and backslashes, while the
 * notice picture stays relative.
 */
#include "core/skin/skin_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// The standard keys in the order the loader must read them, written out independently of the
// table under test. "Section:Key" per entry.
constexpr const char* kExpectedOrder = R"(
Skin:SkinName
ListView:Line1 ListView:Line2 ListView:ListViewLb
shardeLine:Color1 shardeLine:color2
Colors:BackColor Colors:BordLineColor Colors:LabelColor Colors:LrcColor Colors:SelColor
ImgCation:ImgTopBg ImgCation:ImgCation ImgCation:Left ImgCation:Top
ImgXchBt:ImgXchBt ImgXchBt:Left ImgXchBt:Top
ImgMinBt:ImgMinBt1 ImgMinBt:ImgMinBt2 ImgMinBt:ImgMinBt3 ImgMinBt:Left ImgMinBt:Top
ImgMaxBt:ImgMaxBt1 ImgMaxBt:ImgMaxBt2 ImgMaxBt:ImgMaxBt3 ImgMaxBt:Left ImgMaxBt:Top
ImgCloseBt:ImgCloseBt1 ImgCloseBt:ImgCloseBt2 ImgCloseBt:ImgCloseBt3 ImgCloseBt:Left ImgCloseBt:Top
ImgUserInfo:ImgUserInfo ImgUserInfo:Left ImgUserInfo:Top
ImgUserInfoDefault:ImgUserInfoDefault ImgUserInfoDefault:Left ImgUserInfoDefault:Top
ImgUserInfoDefault:width ImgUserInfoDefault:height
ImgAddMusicBt:ImgAddMusicBt1 ImgAddMusicBt:ImgAddMusicBt2 ImgAddMusicBt:ImgAddMusicBt3
ImgAddMusicBt:Left ImgAddMusicBt:Top
ImgMusicSortBt:ImgMusicSortBt1 ImgMusicSortBt:ImgMusicSortBt2 ImgMusicSortBt:ImgMusicSortBt3
ImgMusicSortBt:Left ImgMusicSortBt:Top
FlashCtrl:Left FlashCtrl:Top FlashCtrl:Width FlashCtrl:Height
ImgSyncBt:ImgSyncBt1 ImgSyncBt:ImgSyncBt2 ImgSyncBt:ImgSyncBt3 ImgSyncBt:Left ImgSyncBt:Top
ImgArrow:ImgDownArrow ImgArrow:ImgUpArrow
FrmPicList:BackColor FrmPicList:BordLineColor FrmPicList:LabelColor
MP:width MP:height MP:Left MP:top
mp:Color mp:LabelColor mp:MPBorderColor mp:PanelColor
ImgMusicBt:ImgMusicBt1 ImgMusicBt:ImgMusicBt2 ImgMusicBt:ImgMusicBt3 ImgMusicBt:Left ImgMusicBt:Top
ImgMovieBt:ImgMovieBt1 ImgMovieBt:ImgMovieBt2 ImgMovieBt:ImgMovieBt3 ImgMovieBt:Left ImgMovieBt:Top
ImgPictureBt:ImgPictureBt1 ImgPictureBt:ImgPictureBt2 ImgPictureBt:ImgPictureBt3
ImgPictureBt:Left ImgPictureBt:Top
ImgDownLoadBt:ImgDownLoadBt1 ImgDownLoadBt:ImgDownLoadBt2 ImgDownLoadBt:ImgDownLoadBt3
ImgDownLoadBt:Left ImgDownLoadBt:Top
Tab:Normal Tab:selected
BP:BorderLeft BP:BorderRight BP:BorderMiddle BP:_ImgMiniBtn BP:_ImgMiniBtn1 BP:_ImgNormalBtn
BP:_ImgNormalBtn1 BP:_ImgNormalBtnLeft BP:_ImgNormalBtnTop BP:_ImgMiniBtnLeft BP:_ImgMiniBtnTop
PlayBtn:bt1 PlayBtn:bt2 PlayBtn:bt3 PlayStop:bt1 PlayStop:bt2 PlayStop:bt3
PlayPause:bt1 PlayPause:bt2 PlayPause:bt3 PreBtn:bt1 PreBtn:bt2 PreBtn:bt3
NextBtn:bt1 NextBtn:bt2 NextBtn:bt3
NormalFrmPlayBtn:bt1 NormalFrmPlayBtn:bt2 NormalFrmPlayBtn:bt3
NormalFrmPlayStop:bt1 NormalFrmPlayStop:bt2 NormalFrmPlayStop:bt3
NormalFrmPlayPause:bt1 NormalFrmPlayPause:bt2 NormalFrmPlayPause:bt3
NormalFrmPreBtn:bt1 NormalFrmPreBtn:bt2 NormalFrmPreBtn:bt3
NormalFrmNextBtn:bt1 NormalFrmNextBtn:bt2 NormalFrmNextBtn:bt3
NmFrmBp:BorderLeft NmFrmBp:BorderRight NmFrmBp:BorderMiddle NmFrmBp:ImgNmFrmBk
NormalFrmPlayBtn:Left NormalFrmPlayBtn:Top NormalFrmPreBtn:Left NormalFrmPreBtn:Top
NormalFrmNextBtn:Left NormalFrmNextBtn:Top NormalFrmPlayStop:Left NormalFrmPlayStop:Top
NormalFrmPlayType:Left NormalFrmPlayType:Top
NmFrmBp:BkImgLeft NmFrmBp:BkImgTop
MiniFrmPlayBtn:bt1 MiniFrmPlayBtn:bt2 MiniFrmPlayBtn:bt3
MiniFrmPlayStop:bt1 MiniFrmPlayStop:bt2 MiniFrmPlayStop:bt3
MiniFrmPreBtn:bt1 MiniFrmPreBtn:bt2 MiniFrmPreBtn:bt3
MiniFrmNextBtn:bt1 MiniFrmNextBtn:bt2 MiniFrmNextBtn:bt3
MiniFrmPlayPause:bt1 MiniFrmPlayPause:bt2 MiniFrmPlayPause:bt3
MiniFrmPreBtn:Left MiniFrmPreBtn:Top MiniFrmPlayBtn:Left MiniFrmPlayBtn:Top
MiniFrmNextBtn:Left MiniFrmNextBtn:Top MiniFrmPlayStop:Left MiniFrmPlayStop:Top
MiniBP:BorderLeft MiniBP:BorderRight MiniBP:BorderMiddle
SyncFrm:ImgCaption SyncFrm:ImgUnChk SyncFrm:ImgChked SyncFrm:PcToMp3 SyncFrm:Mp3ToPc
SyncFrm:Pc1 SyncFrm:Pc2 SyncFrm:Mp31 SyncFrm:Mp32 SyncFrm:SyncBt1 SyncFrm:SyncBt2 SyncFrm:SyncBt3
SyncFrm:bkColor SyncFrm:ListTitleColor SyncFrm:ListviewLine1 SyncFrm:ListviewLine2
SyncFrm:BorderColor SyncFrm:Spilder
MainFrmPlayType:ImgMainNormalPlay1 MainFrmPlayType:ImgMainNormalPlay2 MainFrmPlayType:ImgMainNormalPlay3
MainFrmPlayType:ImgMainCyclePlay1 MainFrmPlayType:ImgMainCyclePlay2 MainFrmPlayType:ImgMainCyclePlay3
MainFrmPlayType:ImgMainRanDomPlay1 MainFrmPlayType:ImgMainRanDomPlay2 MainFrmPlayType:ImgMainRanDomPlay3
MainFrmPlayType:ImgMainSingleCyPlay1 MainFrmPlayType:ImgMainSingleCyPlay2
MainFrmPlayType:ImgMainSingleCyPlay3
NormalFrmPlayType:ImgNmFrmNormalPlay1 NormalFrmPlayType:ImgNmFrmNormalPlay2
NormalFrmPlayType:ImgNmFrmNormalPlay3 NormalFrmPlayType:ImgNmFrmCyclePlay1
NormalFrmPlayType:ImgNmFrmCyclePlay2 NormalFrmPlayType:ImgNmFrmCyclePlay3
NormalFrmPlayType:ImgNmFrmRanDomPlay1 NormalFrmPlayType:ImgNmFrmRanDomPlay2
NormalFrmPlayType:ImgNmFrmRanDomPlay3 NormalFrmPlayType:ImgNmFrmSingleCyPlay1
NormalFrmPlayType:ImgNmFrmSingleCyPlay2 NormalFrmPlayType:ImgNmFrmSingleCyPlay3
MiniFrmPlayType:ImgMiniNormalPlay1 MiniFrmPlayType:ImgMiniNormalPlay2 MiniFrmPlayType:ImgMiniNormalPlay3
MiniFrmPlayType:ImgMiniCyclePlay1 MiniFrmPlayType:ImgMiniCyclePlay2 MiniFrmPlayType:ImgMiniCyclePlay3
MiniFrmPlayType:ImgMiniRanDomPlay1 MiniFrmPlayType:ImgMiniRanDomPlay2 MiniFrmPlayType:ImgMiniRanDomPlay3
MiniFrmPlayType:ImgMiniSingleCyPlay1 MiniFrmPlayType:ImgMiniSingleCyPlay2
MiniFrmPlayType:ImgMiniSingleCyPlay3
ImgSearchStyle:ImgSearchStyle
ImgMusicSch:ImgMusicSch1 ImgMusicSch:ImgMusicSch2 ImgMusicSch:ImgMusicSch3
MainFrmVoice:ImgVoice1 MainFrmVoice:ImgVoice2 MainFrmVoice:ImgVoice3
MainFrmVoice:ImgSilence1 MainFrmVoice:ImgSilence2 MainFrmVoice:ImgSilence3
MainVolBar:ImgMainVolBarBK MainVolBar:ImgMainVolBarDrag MainVolBar:ImgMainVolBarFill
MainProBar:ImgMainProBarBk MainProBar:ImgMainProBarDrag MainProBar:ImgMainProBarFill
NormalFrmVoice:ImgVoice1 NormalFrmVoice:ImgVoice2 NormalFrmVoice:ImgVoice3
NormalFrmVoice:ImgSilence1 NormalFrmVoice:ImgSilence2 NormalFrmVoice:ImgSilence3
NormalFrmVolBar:ImgMainVolBarBK NormalFrmVolBar:ImgMainVolBarDrag NormalFrmVolBar:ImgMainVolBarFill
NormalFrmProBar:ImgMainProBarBk NormalFrmProBar:ImgMainProBarDrag NormalFrmProBar:ImgMainProBarFill
StarSpaceIco:Icon StarSpaceIco:Icon1
MiniFrmImgCaption:ImgCaption MiniFrmImgCaption:Left MiniFrmImgCaption:Top
NmFrmImgCaption:ImgCaption NmFrmImgCaption:Left NmFrmImgCaption:Top
NmFrmImgSlitBar:Bar1 NmFrmImgSlitBar:Bar2 NmFrmImgSlitBar:Left NmFrmImgSlitBar:Top
TP:diary TP:Photo TP:Video TP:MusicBox TP:friends TP:repay TP:OffsetX TP:OffSetY
TP:TP_Middle TP:TP_Right
SyncFrm:CancelBt1 SyncFrm:CancelBt2 SyncFrm:PcLogo SyncFrm:UsbLogo
NmFrmImgStar:Img NmFrmImgStar:Left NmFrmImgStar:Top
FrmHint:ImgHint
DownFrm:s1 DownFrm:s2
)";

// Splits on any whitespace, so the line breaks inside kExpectedOrder carry no meaning and each
// token is one Section:Key pair. The raw string's leading and trailing newlines yield no empty
// tokens.
std::vector<std::string> Tokens(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string t; in >> t;)
    out.push_back(t);
  return out;
}

TEST(SkinKeyTable, StandardKeysComeInTheLoaderOrder) {
  const auto expected = Tokens(kExpectedOrder);
  const auto table = SkinKeyTable();
  // The table may hold more entries than the list, but never fewer. ASSERT ends the test here so
  // the loop below never indexes past the end of the table.
  ASSERT_GE(table.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The comparison is case-sensitive. Spellings such as shardeLine, or MP beside mp, must match
    // the table exactly, even though the reader itself ignores case.
    EXPECT_EQ(std::string(table[i].section) + ":" + std::string(table[i].key), expected[i])
        << "entry " << i;
  }
  // Only the extra picture keys of the shipped skins follow the standard ones.
  for (std::size_t i = expected.size(); i < table.size(); ++i) {
    EXPECT_TRUE(table[i].kind == SkinKind::kImage || table[i].kind == SkinKind::kInteger)
        << table[i].section << ":" << table[i].key;
  }
}

// Each accessor is resolved against one SkinValues, and the field addresses are collected. A
// repeated address would mean two keys write the same field. The text, image and as-is image kinds
// all use the string accessor type.
TEST(SkinKeyTable, EveryKeyHasItsOwnFieldOfTheRightKind) {
  SkinValues values;
  std::set<const void*> seen;
  for (const auto& info : SkinKeyTable()) {
    const void* address = nullptr;
    switch (info.kind) {
      case SkinKind::kText:
      case SkinKind::kImage:
      case SkinKind::kImageAsIs:
        // ASSERT leaves the test on the first kind/accessor mismatch, so a null address is never
        // inserted.
        ASSERT_TRUE(std::holds_alternative<SkinTextField>(info.field)) << info.key;
        address = &std::get<SkinTextField>(info.field)(values);
        break;
      case SkinKind::kColor:
        ASSERT_TRUE(std::holds_alternative<SkinColorField>(info.field)) << info.key;
        address = &std::get<SkinColorField>(info.field)(values);
        break;
      case SkinKind::kInteger:
        ASSERT_TRUE(std::holds_alternative<SkinIntegerField>(info.field)) << info.key;
        address = &std::get<SkinIntegerField>(info.field)(values);
        break;
    }
    // insert().second is false for an address already seen, and the message names the Section:Key
    // that reused it.
    EXPECT_TRUE(seen.insert(address).second) << info.section << ":" << info.key;
  }
}

// A file with only [Skin] SkinName: every default of the loader.
TEST(SkinDefaults, OnlyASkinNameGivesEveryDefault) {
  // The trailing slash matters: the image defaults checked below must equal this string exactly,
  // so an image with no file name becomes the folder path itself.
  const std::string dir = "/data/";
  SkinValues v;
  // Start from values that differ from every default, so nothing passes by accident.
  for (const auto& info : SkinKeyTable()) {
    // std::visit dispatches on the accessor variant. The lambda picks a stale value from the
    // field's decayed type: strings get text, SkinColor gets a colour, and anything else (the
    // integers) gets -777.
    std::visit(
        [&](const auto& field) {
          auto& value = field(v);
          using Value = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<Value, std::string>)
            value = "stale";
          else if constexpr (std::is_same_v<Value, SkinColor>)
            value = 0x123456;
          else
            value = -777;
        },
        info.field);
  }
  // Only SkinName is present. Every other field must therefore be reset to its default rather than
  // left alone, and the stale values expose any key the reader skips.
  ReadSkinValues(IniFile::Parse("[Skin]\nSkinName=夜色\n"), dir, v);

  EXPECT_EQ(v.Skin.SkinName, "夜色");
  // Colours with their own defaults.
  EXPECT_EQ(v.shardeLine.Color1, 0x262626u);
  EXPECT_EQ(v.shardeLine.color2, 0u);
  EXPECT_EQ(v.mp.Color, 0u);
  EXPECT_EQ(v.mp.LabelColor, 0xCFCFCFu);
  EXPECT_EQ(v.mp.MPBorderColor, 0x1C1C1Cu);
  EXPECT_EQ(v.mp.PanelColor, 0x1D1D1Du);
  EXPECT_EQ(v.SyncFrm.bkColor, 0u);
  EXPECT_EQ(v.SyncFrm.ListTitleColor, 0u);
  EXPECT_EQ(v.SyncFrm.ListviewLine1, 0u);
  EXPECT_EQ(v.SyncFrm.ListviewLine2, 0u);
  EXPECT_EQ(v.SyncFrm.BorderColor, 0u);
  // Every colour of these sections is 0.
  for (SkinColor c :
       {v.ListView.Line1, v.ListView.Line2, v.ListView.ListViewLb, v.Colors.BackColor,
        v.Colors.BordLineColor, v.Colors.LabelColor, v.Colors.LrcColor, v.Colors.SelColor,
        v.FrmPicList.BackColor, v.FrmPicList.BordLineColor, v.FrmPicList.LabelColor}) {
    EXPECT_EQ(c, 0u);
  }
  // Integers with their own defaults.
  struct IntCase {
    const char* name;
    // The actual values are copied when the array is built, which happens after ReadSkinValues has
    // run.
    std::int32_t actual, expected;
  };
  // Position pairs are packed as Left * 1000 + Top so one row checks both. For example, 38004 is
  // Left 38 and Top 4, 120002 is Left 120 and Top 2, and 375075 is Left 375 and Top 75. This
  // packing assumes Top lies in 0..999. The FlashCtrl, BP and TP rows add their fields and expect
  // a sum of 0.
  const IntCase ints[] = {
      {"ImgUserInfoDefault.width", v.ImgUserInfoDefault.width, 90},
      {"ImgUserInfoDefault.height", v.ImgUserInfoDefault.height, 90},
      {"MP.width", v.MP.width, 500},
      {"MP.height", v.MP.height, 400},
      {"MP.Left", v.MP.Left, 100},
      {"MP.top", v.MP.top, 200},
      {"NormalFrmPlayBtn", v.NormalFrmPlayBtn.Left * 1000 + v.NormalFrmPlayBtn.Top, 38004},
      {"NormalFrmPreBtn", v.NormalFrmPreBtn.Left * 1000 + v.NormalFrmPreBtn.Top, 12004},
      {"NormalFrmNextBtn", v.NormalFrmNextBtn.Left * 1000 + v.NormalFrmNextBtn.Top, 64004},
      {"NormalFrmPlayStop", v.NormalFrmPlayStop.Left * 1000 + v.NormalFrmPlayStop.Top, 90004},
      {"NormalFrmPlayType", v.NormalFrmPlayType.Left * 1000 + v.NormalFrmPlayType.Top, 120002},
      {"NmFrmBp.BkImgLeft", v.NmFrmBp.BkImgLeft, 0},
      {"NmFrmBp.BkImgTop", v.NmFrmBp.BkImgTop, 10},
      {"MiniFrmPreBtn", v.MiniFrmPreBtn.Left * 1000 + v.MiniFrmPreBtn.Top, 90010},
      {"MiniFrmPlayBtn", v.MiniFrmPlayBtn.Left * 1000 + v.MiniFrmPlayBtn.Top, 110010},
      {"MiniFrmNextBtn", v.MiniFrmNextBtn.Left * 1000 + v.MiniFrmNextBtn.Top, 124010},
      {"MiniFrmPlayStop", v.MiniFrmPlayStop.Left * 1000 + v.MiniFrmPlayStop.Top, 145010},
      {"MiniFrmImgCaption", v.MiniFrmImgCaption.Left * 1000 + v.MiniFrmImgCaption.Top, 2002},
      {"NmFrmImgCaption", v.NmFrmImgCaption.Left * 1000 + v.NmFrmImgCaption.Top, 2002},
      {"NmFrmImgSlitBar", v.NmFrmImgSlitBar.Left * 1000 + v.NmFrmImgSlitBar.Top, 375075},
      {"NmFrmImgStar", v.NmFrmImgStar.Left * 1000 + v.NmFrmImgStar.Top, 16008},
      {"ImgCation", v.ImgCation.Left * 1000 + v.ImgCation.Top, 0},
      {"ImgMinBt", v.ImgMinBt.Left * 1000 + v.ImgMinBt.Top, 0},
      {"ImgCloseBt", v.ImgCloseBt.Left * 1000 + v.ImgCloseBt.Top, 0},
      {"FlashCtrl", v.FlashCtrl.Left + v.FlashCtrl.Top + v.FlashCtrl.Width + v.FlashCtrl.Height, 0},
      {"BP positions",
       v.BP.ImgNormalBtnLeft + v.BP.ImgNormalBtnTop + v.BP.ImgMiniBtnLeft + v.BP.ImgMiniBtnTop, 0},
      {"TP offsets", v.TP.OffsetX + v.TP.OffSetY, 0},
  };
  for (const auto& c : ints)
    EXPECT_EQ(c.actual, c.expected) << c.name;

  // Every image names no file: the data folder itself; the notice picture stays empty.
  for (const auto& info : SkinKeyTable()) {
    // Only kImage entries are compared with the folder. FrmHint.ImgHint is expected to be empty,
    // so it is not one of them and is checked on its own below.
    if (info.kind == SkinKind::kImage) {
      EXPECT_EQ(std::get<SkinTextField>(info.field)(v), dir) << info.section << ":" << info.key;
    }
  }
  EXPECT_EQ(v.FrmHint.ImgHint, "");
  EXPECT_EQ(v.PlayBtn.bt1, dir);
  EXPECT_EQ(v.ImgCation.ImgTopBg, dir);
}

// DefaultSkinValues must agree field by field, through the table, with what ReadSkinValues gives
// for a file with no sections at all.
TEST(SkinDefaults, DefaultValuesEqualAnEmptyFile) {
  const SkinValues a = DefaultSkinValues("/d/");
  SkinValues b;
  ReadSkinValues(IniFile::Parse(""), "/d/", b);
  for (const auto& info : SkinKeyTable()) {
    // The accessors take a non-const SkinValues, so the const copy is cast only to read through
    // them; the lambda writes nothing.
    SkinValues& left = const_cast<SkinValues&>(a);
    std::visit([&](const auto& field) { EXPECT_EQ(field(left), field(b)) << info.key; },
               info.field);
  }
  // With no SkinName key in the file, the name comes from the default set rather than from the
  // file.
  EXPECT_EQ(a.Skin.SkinName, "经典");
}

// One file exercises each value form: $-prefixed hex colours, cl colour names, decimal colours,
// image names joined to the data folder, negative integers, and a section name shared by two
// structs.
TEST(SkinValues, KeysLandInTheirOwnFields) {
  const std::string text =
      "[Colors]\nBackColor=$00112233\nSelColor=clRed\nLrcColor=255\n"
      "[MainVolBar]\nImgMainVolBarFill=vol_fill.png\n"
      "[NormalFrmVolBar]\nImgMainVolBarFill=nm_fill.png\n"
      "[NormalFrmPlayBtn]\nbt2=nm_play2.png\nLeft=7\nTop=-3\n"
      "[BP]\n_ImgMiniBtn1=mini_hover.png\n_ImgMiniBtnTop=11\n"
      "[MP]\nwidth=914\nColor=clWhite\nPanelColor=$00010203\n"
      "[TP]\nTP_Right=tp_right.png\n"
      "[FrmHint]\nImgHint=hint.bmp\n"
      "[SyncFrm]\nUsbLogo=usb.png\nBorderColor=clLime\n"
      "[ImgMenuBt]\nImgMenuBt3=menu3.png\nLeft=-120\n";
  SkinValues v = DefaultSkinValues("/a/");
  ReadSkinValues(IniFile::Parse(text), "/a/", v);
  // $00112233 is read as hex, giving 0x112233.
  EXPECT_EQ(v.Colors.BackColor, 0x112233u);
  // clRed and the decimal 255 both give 0x0000FF, so red sits in the low byte.
  EXPECT_EQ(v.Colors.SelColor, 0x0000FFu);
  EXPECT_EQ(v.Colors.LrcColor, 0x0000FFu);
  EXPECT_EQ(v.MainVolBar.ImgMainVolBarFill, "/a/vol_fill.png");
  EXPECT_EQ(v.NormalFrmVolBar.ImgMainVolBarFill, "/a/nm_fill.png");
  EXPECT_EQ(v.NormalFrmPlayBtn.bt2, "/a/nm_play2.png");
  // bt1 is absent from the file and keeps its /a/ default; only the keys named in a section
  // change.
  EXPECT_EQ(v.NormalFrmPlayBtn.bt1, "/a/");
  EXPECT_EQ(v.NormalFrmPlayBtn.Left, 7);
  EXPECT_EQ(v.NormalFrmPlayBtn.Top, -3);
  // The table key _ImgMiniBtn1, with its leading underscore, lands in the field ImgMiniBtn1.
  EXPECT_EQ(v.BP.ImgMiniBtn1, "/a/mini_hover.png");
  EXPECT_EQ(v.BP.ImgMiniBtnTop, 11);
  // [MP] and [mp] are one section of the file.
  EXPECT_EQ(v.MP.width, 914);
  EXPECT_EQ(v.mp.Color, 0xFFFFFFu);
  EXPECT_EQ(v.mp.PanelColor, 0x010203u);
  EXPECT_EQ(v.TP.TP_Right, "/a/tp_right.png");
  // The value is returned as written, not joined to /a/; no hint.bmp exists there, and ImgHint is
  // not treated like the other images.
  EXPECT_EQ(v.FrmHint.ImgHint, "hint.bmp");
  EXPECT_EQ(v.SyncFrm.UsbLogo, "/a/usb.png");
  EXPECT_EQ(v.SyncFrm.BorderColor, 0x00FF00u);
  // [ImgMenuBt] is not in kExpectedOrder, so it is one of the extra table entries after the
  // standard ones. The negative Left is kept as read.
  EXPECT_EQ(v.ImgMenuBt.ImgMenuBt3, "/a/menu3.png");
  EXPECT_EQ(v.ImgMenuBt.Left, -120);
}

// The parser drops the line with no equals sign. The reader ignores sections and keys that are not
// in the table, so the bad colour under [UnknownSection] and unknownkey raise no SkinColorError.
TEST(SkinValues, SectionAndKeyNamesIgnoreCaseAndUnknownOnesAreIgnored) {
  const std::string text =
      "junk line without equals\n"
      "[UnknownSection]\nBackColor=notacolour\n"
      "[colors]\nBACKCOLOR = clAqua \nunknownkey=clNothing\n"
      "[playbtn]\nBT1 = play 1.png \n";
  SkinValues v = DefaultSkinValues("/a/");
  ReadSkinValues(IniFile::Parse(text), "/a/", v);
  // Spaces around key and value are trimmed, the upper-case key still matches, and clAqua gives
  // 0xFFFF00.
  EXPECT_EQ(v.Colors.BackColor, 0xFFFF00u);
  // Only the ends of the value are trimmed; the inner space is kept in the joined path.
  EXPECT_EQ(v.PlayBtn.bt1, "/a/play 1.png");
}

// Each case writes one [MP] width. Unlike a bad colour, a value that is not a whole 32-bit integer
// falls back to the default of 500 instead of throwing.
TEST(SkinValues, WrongNumbersGiveTheDefault) {
  struct Case {
    const char* value;
    std::int32_t width;
  };
  // $100 is hex for 256. 99999999999 overflows int32 and gets 500, while 2147483647, the int32
  // maximum, is kept. Trailing text, exponents and decimals are rejected, but surrounding spaces
  // are trimmed.
  const Case cases[] = {
      {"600", 600},
      {"$100", 256},
      {"-20", -20},
      {"abc", 500},
      {"", 500},
      {"12px", 500},
      {"1e3", 500},
      {"99999999999", 500},
      {"3.5", 500},
      {" 42 ", 42},
      {"2147483647", 2147483647},
  };
  for (const auto& c : cases) {
    // A fresh default set per case keeps one case's width from leaking into the next.
    SkinValues v = DefaultSkinValues("/a/");
    ReadSkinValues(IniFile::Parse(std::string("[MP]\nwidth=") + c.value + "\n"), "/a/", v);
    EXPECT_EQ(v.MP.width, c.width) << c.value;
  }
}

// The values set here differ from both the defaults and the file's values, so they show which keys
// the reader reached before the throw.
TEST(SkinValues, ABadColourStopsTheLoadAtThatKey) {
  SkinValues v = DefaultSkinValues("/a/");
  v.Colors.LrcColor = 0xABCDEF;
  v.Colors.SelColor = 0xABCDEF;
  v.ImgCation.ImgTopBg = "/old/top.png";
  v.MP.width = 1234;
  v.ListView.Line1 = 0xABCDEF;
  const std::string text =
      "[Skin]\nSkinName=坏\n"
      "[ListView]\nLine1=$00010101\n"
      "[Colors]\nBackColor=$00020202\nLabelColor=clWhite\nLrcColor=blue-ish\nSelColor=clRed\n"
      "[ImgCation]\nImgTopBg=new.png\n"
      "[MP]\nwidth=900\n";
  try {
    ReadSkinValues(IniFile::Parse(text), "/a/", v);
    // Reached only if ReadSkinValues returns normally instead of throwing.
    FAIL() << "no error";
  } catch (const SkinColorError& e) {
    // The error carries the section and key as the table spells them, the raw value, and a message
    // containing that value.
    EXPECT_EQ(e.section(), "Colors");
    EXPECT_EQ(e.key(), "LrcColor");
    EXPECT_EQ(e.value(), "blue-ish");
    EXPECT_NE(std::string(e.what()).find("blue-ish"), std::string::npos);
  }
  // Keys before it are loaded...
  EXPECT_EQ(v.Skin.SkinName, "坏");
  EXPECT_EQ(v.ListView.Line1, 0x010101u);
  EXPECT_EQ(v.Colors.BackColor, 0x020202u);
  EXPECT_EQ(v.Colors.BordLineColor, 0u);  // absent: its default
  EXPECT_EQ(v.Colors.LabelColor, 0xFFFFFFu);
  // ...the bad key and every key after it keep their previous values.
  EXPECT_EQ(v.Colors.LrcColor, 0xABCDEFu);
  EXPECT_EQ(v.Colors.SelColor, 0xABCDEFu);
  // The cut-off follows table order, not file order: ImgTopBg and width come after Colors:LrcColor
  // in kExpectedOrder, so the file's new values for them are never read.
  EXPECT_EQ(v.ImgCation.ImgTopBg, "/old/top.png");
  EXPECT_EQ(v.MP.width, 1234);
}

// An empty colour throws instead of taking the default, unlike an empty integer. The lower-case
// [mp] section still reaches mp.Color.
TEST(SkinValues, AnEmptyColourValueIsBad) {
  SkinValues v = DefaultSkinValues("/a/");
  EXPECT_THROW(ReadSkinValues(IniFile::Parse("[mp]\nColor=\n"), "/a/", v), SkinColorError);
}

// Bytes that are not valid UTF-8 are decoded as GB18030 into UTF-8. The backslash in the image
// value becomes a slash in the joined path.
TEST(SkinValues, NonUtf8BytesAreReadAsGb18030) {
  const std::string text = "[Skin]\nSkinName=" + Utf8ToGb18030("中国红") +
                           "\n[PlayBtn]\nbt1=" + Utf8ToGb18030("按钮") + "\\play.bmp\n";
  SkinValues v = DefaultSkinValues("/a/");
  ReadSkinValues(IniFile::Parse(text), "/a/", v);
  EXPECT_EQ(v.Skin.SkinName, "中国红");
  EXPECT_EQ(v.PlayBtn.bt1, "/a/按钮/play.bmp");
}

// The files exist only under their exact-case names, so each differently spelled value must be
// matched against the disk. The expected paths use the on-disk spelling.
TEST(SkinImages, ValuesArePathsBelowTheDataFolder) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "Skin2/Buttons");
  test::WriteFile(dir / "Skin2/Buttons/Play1.png", "x");
  test::WriteFile(dir / "top.bmp", "x");
  struct Case {
    std::string value;
    std::string path;
  };
  const Case cases[] = {
      {"top.bmp", dir / "top.bmp"},
      {"Skin2/Buttons/Play1.png", dir / "Skin2/Buttons/Play1.png"},
      // Written on another system: backslashes, other letter case.
      {"Skin2\\Buttons\\Play1.png", dir / "Skin2/Buttons/Play1.png"},
      {"skin2\\BUTTONS\\play1.PNG", dir / "Skin2/Buttons/Play1.png"},
      {"TOP.BMP", dir / "top.bmp"},
      // No such file: the plain path, which names no file.
      {"missing.png", dir / "missing.png"},
      {"skin2/missing/Play1.png", dir / "skin2/missing/Play1.png"},
      {"", dir.path()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SkinImagePath(dir.path(), c.value), c.path) << c.value;
}

// ImgHint is matched on disk and takes the file's spelling, Hint.bmp, but stays relative. The same
// name under [DownFrm] s1 becomes a full path. When no file matches, backslashes are still turned
// into slashes.
TEST(SkinImages, TheNoticePictureKeepsItsValueRelative) {
  test::TempDir dir;
  test::WriteFile(dir / "Hint.bmp", "x");
  SkinValues v = DefaultSkinValues(dir.path());
  ReadSkinValues(IniFile::Parse("[FrmHint]\nImgHint=hint.BMP\n[DownFrm]\ns1=hint.bmp\n"),
                 dir.path(), v);
  EXPECT_EQ(v.FrmHint.ImgHint, "Hint.bmp");
  EXPECT_EQ(v.DownFrm.s1, dir / "Hint.bmp");
  ReadSkinValues(IniFile::Parse("[FrmHint]\nImgHint=pics\\none.bmp\n"), dir.path(), v);
  EXPECT_EQ(v.FrmHint.ImgHint, "pics/none.bmp");
}

}  // namespace
}  // namespace miravon
