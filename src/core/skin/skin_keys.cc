/*
 * Holds one table of every skin setting and fills SkinValues from it, either with defaults or from
 * an ini file. Each entry gives section, key, kind, default text and an accessor for the matching
 * SkinValues member. The macros build entries from the same section and key tokens, stringizing
 * them for the ini names and using them as the member path, so a key cannot fill another key's
 * field. DefaultSkinValues and ReadSkinValues walk the table in order and hand each text to
 * Assign. Assign keeps text, resolves image paths, parses colours (throwing SkinColorError on a
 * bad one) and parses integers with the table default as fallback.
 */
#include "core/skin/skin_keys.h"

#include <algorithm>

#include "core/base/files.h"
#include "core/skin/skin_files.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Each entry names its section and key once; the field is the member of the same names, so a
// key can never land in another key's field.
constexpr SkinKeyInfo Entry(std::string_view section, std::string_view key, SkinKind kind,
                            std::string_view default_value,
                            std::variant<SkinTextField, SkinColorField, SkinIntegerField> field) {
  return SkinKeyInfo{section, key, kind, default_value, field};
}

// The parentheses around v.expr make decltype(auto) deduce an lvalue reference, so a write through
// the accessor lands in the passed SkinValues. Without them it would return a copy and writes
// would be lost. The lambda captures nothing, so one accessor serves any SkinValues object.
#define MV_FIELD(type, expr) \
  static_cast<type>([](SkinValues& v) -> decltype(auto) { return (v.expr); })
// For example, MV_TXT(Skin, SkinName, d) gives section "Skin" and key "SkinName", and fills
// values.Skin.SkinName.
#define MV_TXT(sec, key, def) \
  Entry(#sec, #key, SkinKind::kText, def, MV_FIELD(SkinTextField, sec.key))
#define MV_IMG(sec, key) Entry(#sec, #key, SkinKind::kImage, "", MV_FIELD(SkinTextField, sec.key))
// For a key whose ini name differs from the member name; MV_IMG_NAMED(BP, "_ImgMiniBtn",
// ImgMiniBtn) reads "_ImgMiniBtn" into values.BP.ImgMiniBtn.
#define MV_IMG_NAMED(sec, name, field) \
  Entry(#sec, name, SkinKind::kImage, "", MV_FIELD(SkinTextField, sec.field))
#define MV_COL(sec, key, def) \
  Entry(#sec, #key, SkinKind::kColor, def, MV_FIELD(SkinColorField, sec.key))
// The default is stringized, so MV_INT(MP, width, 500) stores the text "500", which Assign parses
// again when it needs the fallback.
#define MV_INT(sec, key, def) \
  Entry(#sec, #key, SkinKind::kInteger, #def, MV_FIELD(SkinIntegerField, sec.key))
#define MV_INT_NAMED(sec, name, field, def) \
  Entry(#sec, name, SkinKind::kInteger, #def, MV_FIELD(SkinIntegerField, sec.field))
#define MV_BT3(sec) MV_IMG(sec, bt1), MV_IMG(sec, bt2), MV_IMG(sec, bt3)
// Token pasting adds the digits; for example, MV_TRIPLE(ImgMinBt, ImgMinBt) yields keys ImgMinBt1,
// ImgMinBt2 and ImgMinBt3.
#define MV_TRIPLE(sec, stem) MV_IMG(sec, stem##1), MV_IMG(sec, stem##2), MV_IMG(sec, stem##3)
// The Left and Top integer keys of a section, with their defaults.
#define MV_AT(sec, left, top) MV_INT(sec, Left, left), MV_INT(sec, Top, top)

// Section and key strings keep the case of the tokens, and the member paths follow them. "MP" and
// "mp" are therefore separate SkinValues members, each filled from its own section name. Entries
// are read in this order; a bad colour stops the reading, leaving later fields as they were.
constexpr SkinKeyInfo kTable[] = {
    MV_TXT(Skin, SkinName, "经典"),
    MV_COL(ListView, Line1, "0"),
    MV_COL(ListView, Line2, "0"),
    MV_COL(ListView, ListViewLb, "0"),
    MV_COL(shardeLine, Color1, "$00262626"),
    MV_COL(shardeLine, color2, "$00000000"),
    MV_COL(Colors, BackColor, "0"),
    MV_COL(Colors, BordLineColor, "0"),
    MV_COL(Colors, LabelColor, "0"),
    MV_COL(Colors, LrcColor, "0"),
    MV_COL(Colors, SelColor, "0"),
    MV_IMG(ImgCation, ImgTopBg),
    MV_IMG(ImgCation, ImgCation),
    MV_AT(ImgCation, 0, 0),
    MV_IMG(ImgXchBt, ImgXchBt),
    MV_AT(ImgXchBt, 0, 0),
    MV_TRIPLE(ImgMinBt, ImgMinBt),
    MV_AT(ImgMinBt, 0, 0),
    MV_TRIPLE(ImgMaxBt, ImgMaxBt),
    MV_AT(ImgMaxBt, 0, 0),
    MV_TRIPLE(ImgCloseBt, ImgCloseBt),
    MV_AT(ImgCloseBt, 0, 0),
    MV_IMG(ImgUserInfo, ImgUserInfo),
    MV_AT(ImgUserInfo, 0, 0),
    MV_IMG(ImgUserInfoDefault, ImgUserInfoDefault),
    MV_AT(ImgUserInfoDefault, 0, 0),
    MV_INT(ImgUserInfoDefault, width, 90),
    MV_INT(ImgUserInfoDefault, height, 90),
    MV_TRIPLE(ImgAddMusicBt, ImgAddMusicBt),
    MV_AT(ImgAddMusicBt, 0, 0),
    MV_TRIPLE(ImgMusicSortBt, ImgMusicSortBt),
    MV_AT(ImgMusicSortBt, 0, 0),
    MV_INT(FlashCtrl, Left, 0),
    MV_INT(FlashCtrl, Top, 0),
    MV_INT(FlashCtrl, Width, 0),
    MV_INT(FlashCtrl, Height, 0),
    MV_TRIPLE(ImgSyncBt, ImgSyncBt),
    MV_AT(ImgSyncBt, 0, 0),
    MV_IMG(ImgArrow, ImgDownArrow),
    MV_IMG(ImgArrow, ImgUpArrow),
    MV_COL(FrmPicList, BackColor, "0"),
    MV_COL(FrmPicList, BordLineColor, "0"),
    MV_COL(FrmPicList, LabelColor, "0"),
    MV_INT(MP, width, 500),
    MV_INT(MP, height, 400),
    MV_INT(MP, Left, 100),
    MV_INT(MP, top, 200),
    MV_COL(mp, Color, "clblack"),
    MV_COL(mp, LabelColor, "$00CFCFCF"),
    MV_COL(mp, MPBorderColor, "$001C1C1C"),
    MV_COL(mp, PanelColor, "$001D1D1D"),
    MV_TRIPLE(ImgMusicBt, ImgMusicBt),
    MV_AT(ImgMusicBt, 0, 0),
    MV_TRIPLE(ImgMovieBt, ImgMovieBt),
    MV_AT(ImgMovieBt, 0, 0),
    MV_TRIPLE(ImgPictureBt, ImgPictureBt),
    MV_AT(ImgPictureBt, 0, 0),
    MV_TRIPLE(ImgDownLoadBt, ImgDownLoadBt),
    MV_AT(ImgDownLoadBt, 0, 0),
    MV_IMG(Tab, Normal),
    MV_IMG(Tab, selected),
    MV_IMG(BP, BorderLeft),
    MV_IMG(BP, BorderRight),
    MV_IMG(BP, BorderMiddle),
    MV_IMG_NAMED(BP, "_ImgMiniBtn", ImgMiniBtn),
    MV_IMG_NAMED(BP, "_ImgMiniBtn1", ImgMiniBtn1),
    MV_IMG_NAMED(BP, "_ImgNormalBtn", ImgNormalBtn),
    MV_IMG_NAMED(BP, "_ImgNormalBtn1", ImgNormalBtn1),
    MV_INT_NAMED(BP, "_ImgNormalBtnLeft", ImgNormalBtnLeft, 0),
    MV_INT_NAMED(BP, "_ImgNormalBtnTop", ImgNormalBtnTop, 0),
    MV_INT_NAMED(BP, "_ImgMiniBtnLeft", ImgMiniBtnLeft, 0),
    MV_INT_NAMED(BP, "_ImgMiniBtnTop", ImgMiniBtnTop, 0),
    MV_BT3(PlayBtn),
    MV_BT3(PlayStop),
    MV_BT3(PlayPause),
    MV_BT3(PreBtn),
    MV_BT3(NextBtn),
    MV_BT3(NormalFrmPlayBtn),
    MV_BT3(NormalFrmPlayStop),
    MV_BT3(NormalFrmPlayPause),
    MV_BT3(NormalFrmPreBtn),
    MV_BT3(NormalFrmNextBtn),
    MV_IMG(NmFrmBp, BorderLeft),
    MV_IMG(NmFrmBp, BorderRight),
    MV_IMG(NmFrmBp, BorderMiddle),
    MV_IMG(NmFrmBp, ImgNmFrmBk),
    MV_AT(NormalFrmPlayBtn, 38, 4),
    MV_AT(NormalFrmPreBtn, 12, 4),
    MV_AT(NormalFrmNextBtn, 64, 4),
    MV_AT(NormalFrmPlayStop, 90, 4),
    MV_AT(NormalFrmPlayType, 120, 2),
    MV_INT(NmFrmBp, BkImgLeft, 0),
    MV_INT(NmFrmBp, BkImgTop, 10),
    MV_BT3(MiniFrmPlayBtn),
    MV_BT3(MiniFrmPlayStop),
    MV_BT3(MiniFrmPreBtn),
    MV_BT3(MiniFrmNextBtn),
    MV_BT3(MiniFrmPlayPause),
    MV_AT(MiniFrmPreBtn, 90, 10),
    MV_AT(MiniFrmPlayBtn, 110, 10),
    MV_AT(MiniFrmNextBtn, 124, 10),
    MV_AT(MiniFrmPlayStop, 145, 10),
    MV_IMG(MiniBP, BorderLeft),
    MV_IMG(MiniBP, BorderRight),
    MV_IMG(MiniBP, BorderMiddle),
    MV_IMG(SyncFrm, ImgCaption),
    MV_IMG(SyncFrm, ImgUnChk),
    MV_IMG(SyncFrm, ImgChked),
    MV_IMG(SyncFrm, PcToMp3),
    MV_IMG(SyncFrm, Mp3ToPc),
    MV_IMG(SyncFrm, Pc1),
    MV_IMG(SyncFrm, Pc2),
    MV_IMG(SyncFrm, Mp31),
    MV_IMG(SyncFrm, Mp32),
    MV_IMG(SyncFrm, SyncBt1),
    MV_IMG(SyncFrm, SyncBt2),
    MV_IMG(SyncFrm, SyncBt3),
    MV_COL(SyncFrm, bkColor, "clblack"),
    MV_COL(SyncFrm, ListTitleColor, "clblack"),
    MV_COL(SyncFrm, ListviewLine1, "$00000000"),
    MV_COL(SyncFrm, ListviewLine2, "$00000000"),
    MV_COL(SyncFrm, BorderColor, "clBlack"),
    MV_IMG(SyncFrm, Spilder),
    MV_TRIPLE(MainFrmPlayType, ImgMainNormalPlay),
    MV_TRIPLE(MainFrmPlayType, ImgMainCyclePlay),
    MV_TRIPLE(MainFrmPlayType, ImgMainRanDomPlay),
    MV_TRIPLE(MainFrmPlayType, ImgMainSingleCyPlay),
    MV_TRIPLE(NormalFrmPlayType, ImgNmFrmNormalPlay),
    MV_TRIPLE(NormalFrmPlayType, ImgNmFrmCyclePlay),
    MV_TRIPLE(NormalFrmPlayType, ImgNmFrmRanDomPlay),
    MV_TRIPLE(NormalFrmPlayType, ImgNmFrmSingleCyPlay),
    MV_TRIPLE(MiniFrmPlayType, ImgMiniNormalPlay),
    MV_TRIPLE(MiniFrmPlayType, ImgMiniCyclePlay),
    MV_TRIPLE(MiniFrmPlayType, ImgMiniRanDomPlay),
    MV_TRIPLE(MiniFrmPlayType, ImgMiniSingleCyPlay),
    MV_IMG(ImgSearchStyle, ImgSearchStyle),
    MV_TRIPLE(ImgMusicSch, ImgMusicSch),
    MV_TRIPLE(MainFrmVoice, ImgVoice),
    MV_TRIPLE(MainFrmVoice, ImgSilence),
    MV_IMG(MainVolBar, ImgMainVolBarBK),
    MV_IMG(MainVolBar, ImgMainVolBarDrag),
    MV_IMG(MainVolBar, ImgMainVolBarFill),
    MV_IMG(MainProBar, ImgMainProBarBk),
    MV_IMG(MainProBar, ImgMainProBarDrag),
    MV_IMG(MainProBar, ImgMainProBarFill),
    MV_TRIPLE(NormalFrmVoice, ImgVoice),
    MV_TRIPLE(NormalFrmVoice, ImgSilence),
    MV_IMG(NormalFrmVolBar, ImgMainVolBarBK),
    MV_IMG(NormalFrmVolBar, ImgMainVolBarDrag),
    MV_IMG(NormalFrmVolBar, ImgMainVolBarFill),
    MV_IMG(NormalFrmProBar, ImgMainProBarBk),
    MV_IMG(NormalFrmProBar, ImgMainProBarDrag),
    MV_IMG(NormalFrmProBar, ImgMainProBarFill),
    MV_IMG(StarSpaceIco, Icon),
    MV_IMG(StarSpaceIco, Icon1),
    MV_IMG(MiniFrmImgCaption, ImgCaption),
    MV_AT(MiniFrmImgCaption, 2, 2),
    MV_IMG(NmFrmImgCaption, ImgCaption),
    MV_AT(NmFrmImgCaption, 2, 2),
    MV_IMG(NmFrmImgSlitBar, Bar1),
    MV_IMG(NmFrmImgSlitBar, Bar2),
    MV_AT(NmFrmImgSlitBar, 375, 75),
    MV_IMG(TP, diary),
    MV_IMG(TP, Photo),
    MV_IMG(TP, Video),
    MV_IMG(TP, MusicBox),
    MV_IMG(TP, friends),
    MV_IMG(TP, repay),
    MV_INT(TP, OffsetX, 0),
    MV_INT(TP, OffSetY, 0),
    MV_IMG(TP, TP_Middle),
    MV_IMG(TP, TP_Right),
    MV_IMG(SyncFrm, CancelBt1),
    MV_IMG(SyncFrm, CancelBt2),
    MV_IMG(SyncFrm, PcLogo),
    MV_IMG(SyncFrm, UsbLogo),
    MV_IMG(NmFrmImgStar, Img),
    MV_AT(NmFrmImgStar, 16, 8),
    SkinKeyInfo{"FrmHint", "ImgHint", SkinKind::kImageAsIs, "",
                MV_FIELD(SkinTextField, FrmHint.ImgHint)},
    MV_IMG(DownFrm, s1),
    MV_IMG(DownFrm, s2),
    // Extra pictures of the shipped skins.
    MV_TRIPLE(ImgMenuBt, ImgMenuBt),
    MV_AT(ImgMenuBt, 0, 0),
    MV_IMG(MiniFrmLrcBk, ImgLrcBk),
    MV_AT(MiniFrmLrcBk, 0, 0),
    MV_IMG(NmFrmStars, Star1),
    MV_IMG(NmFrmStars, Star2),
    MV_IMG(NmFrmStars, Star3),
    MV_IMG(NmFrmStars, Star4),
    MV_IMG(NmFrmStars, Star5),
    MV_IMG(NmFrmStars, Star6),
};

#undef MV_AT
#undef MV_TRIPLE
#undef MV_BT3
#undef MV_INT_NAMED
#undef MV_INT
#undef MV_COL
#undef MV_IMG_NAMED
#undef MV_IMG
#undef MV_TXT
#undef MV_FIELD

// Where a skin's images are looked for: its own folder, then the data folder.
struct ImageFolders {
  // Both are references to the caller's strings, so an ImageFolders must not outlive them.
  const std::string& app_dir;
  const std::string& skin_dir;

  std::string Path(std::string_view value) const {
    // When the skin lives in the data folder, a single lookup is enough.
    if (skin_dir == app_dir)
      return SkinImagePath(app_dir, value);
    std::string own = SkinImagePath(skin_dir, value);
    // An empty value, or a file present in the skin's own folder, resolves there.
    if (value.empty() || FileExists(own))
      return own;
    std::string shared = SkinImagePath(app_dir, value);
    // If the data folder lacks the file too, the skin's own path is kept, so the value still names
    // a location in the skin folder.
    return FileExists(shared) ? shared : own;
  }
};

// The resolved path is stored relative to the data folder when it lies inside it. For example,
// with app_dir "/data/", "/data/skins/blue/hint.bmp" becomes "skins/blue/hint.bmp". A path outside
// the data folder is kept whole.
std::string KeptImageValue(const ImageFolders& folders, std::string_view value) {
  const std::string& app_dir = folders.app_dir;
  std::string path = folders.Path(value);
  // The caller adds the data folder again when it uses the value.
  if (path.size() >= app_dir.size() && path.compare(0, app_dir.size(), app_dir) == 0) {
    return path.substr(app_dir.size());
  }
  return path;
}

void Assign(const SkinKeyInfo& info, const ImageFolders& folders, std::string_view text,
            SkinValues& values) {
  // The kind picks the variant alternative; each kind is paired with its alternative by the
  // macros, so std::get matches the one stored.
  switch (info.kind) {
    case SkinKind::kText:
      std::get<SkinTextField>(info.field)(values) = std::string(text);
      break;
    case SkinKind::kImage:
      std::get<SkinTextField>(info.field)(values) = folders.Path(text);
      break;
    case SkinKind::kImageAsIs:
      std::get<SkinTextField>(info.field)(values) = KeptImageValue(folders, text);
      break;
    case SkinKind::kColor: {
      const auto color = ParseSkinColor(text);
      if (!color) {
        // Fields assigned before the bad colour keep their new values; the exception leaves
        // SkinValues partly read.
        throw SkinColorError(std::string(info.section), std::string(info.key), std::string(text));
      }
      std::get<SkinColorField>(info.field)(values) = *color;
      break;
    }
    case SkinKind::kInteger: {
      // Text that is not an integer falls back to the table default; for example, MP width "abc"
      // gives 500. A default that does not parse gives 0.
      const auto fallback = ParseInt32(info.default_value).value_or(0);
      std::get<SkinIntegerField>(info.field)(values) = ParseInt32(text).value_or(fallback);
      break;
    }
  }
}

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const SkinKeyInfo> SkinKeyTable() noexcept {
  return kTable;
}

// The message names value, section and key; for example, "'blu' is not a valid colour value
// ([Colors] BackColor)".
SkinColorError::SkinColorError(std::string section, std::string key, std::string value)
    : std::runtime_error("'" + value + "' is not a valid colour value ([" + section + "] " + key +
                         ")"),
      section_(std::move(section)),
      key_(std::move(key)),
      value_(std::move(value)) {}

SkinValues DefaultSkinValues(const std::string& app_dir) {
  SkinValues values;
  for (const auto& info : kTable) {
    if (info.kind == SkinKind::kColor) {
      // Every default colour in the table parses; a failure here would be a bug in the table.
      std::get<SkinColorField>(info.field)(values) = ParseSkinColor(info.default_value).value_or(0);
    } else if (info.kind == SkinKind::kImageAsIs) {
      std::get<SkinTextField>(info.field)(values).clear();
    } else if (info.kind == SkinKind::kImage) {
      // The data folder itself, which is the same path an empty image value resolves to through
      // SkinImagePath.
      std::get<SkinTextField>(info.field)(values) = app_dir;
    } else {
      // Text and integer defaults go through Assign, with both folders set to the data folder.
      Assign(info, ImageFolders{app_dir, app_dir}, info.default_value, values);
    }
  }
  return values;
}

void ReadSkinValues(const IniFile& ini, const std::string& app_dir, SkinValues& values) {
  // For a skin whose images are looked for in the data folder only.
  ReadSkinValues(ini, app_dir, app_dir, values);
}

void ReadSkinValues(const IniFile& ini, const std::string& app_dir, const std::string& skin_dir,
                    SkinValues& values) {
  const ImageFolders folders{app_dir, skin_dir};
  for (const auto& info : kTable) {
    // A missing key yields the table default, which then goes through the same conversion as a
    // value read from the file.
    const std::string text = ini.ReadString(info.section, info.key, info.default_value);
    Assign(info, folders, text, values);
  }
}

std::string SkinImagePath(const std::string& app_dir, std::string_view value) {
  std::string relative(value);
  // Backslashes become "/" before the case-tolerant lookup; for example, "Img\Play.bmp" becomes
  // "Img/Play.bmp".
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // An empty value resolves to the folder itself.
  if (relative.empty())
    return app_dir;
  return ResolvePathIgnoringCase(app_dir, relative);
}

}  // namespace miravon
