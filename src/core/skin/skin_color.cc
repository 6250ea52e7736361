/*
 * Resolves skin-file colour text to a 0x00BBGGRR value. One table holds twenty fixed colour names,
 * another thirty desktop colours, each with a name, an enum value and a classic value.
 * ParseSkinColor tries fixed names, then desktop names, then a 32-bit number, where a 0x800000nn
 * form names a desktop colour. Desktop colours are answered by whichever source is held in an
 * atomic pointer, or by a built-in source that reads the classic values when none is installed.
 * Every result has its top byte cleared.
 */
#include "core/skin/skin_color.h"

#include <array>
#include <atomic>

#include "core/text/strings.h"

namespace miravon {
namespace {

struct NamedEntry {
  std::string_view name;
  SkinColor value;
};

// Values as the skin format defines them: 0x00BBGGRR.
constexpr std::array<NamedEntry, 20> kNamedColors{{
    {"clBlack", 0x000000}, {"clMaroon", 0x000080},     {"clGreen", 0x008000},
    {"clOlive", 0x008080}, {"clNavy", 0x800000},       {"clPurple", 0x800080},
    {"clTeal", 0x808000},  {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},   {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},  {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

struct SystemEntry {
  std::string_view name;
  SystemColor which;
  SkinColor classic;
};

// The only table for desktop colours: lookup by name, by enum value and the classic fallback all
// scan it. Enum value 25 is absent, so it is not a listed colour.
constexpr std::array<SystemEntry, 30> kSystemColors{{
    {"clScrollBar", SystemColor::kScrollBar, MakeSkinColor(200, 200, 200)},
    {"clBackground", SystemColor::kBackground, MakeSkinColor(0, 0, 0)},
    {"clActiveCaption", SystemColor::kActiveCaption, MakeSkinColor(153, 180, 209)},
    {"clInactiveCaption", SystemColor::kInactiveCaption, MakeSkinColor(191, 205, 219)},
    {"clMenu", SystemColor::kMenu, MakeSkinColor(240, 240, 240)},
    {"clWindow", SystemColor::kWindow, MakeSkinColor(255, 255, 255)},
    {"clWindowFrame", SystemColor::kWindowFrame, MakeSkinColor(100, 100, 100)},
    {"clMenuText", SystemColor::kMenuText, MakeSkinColor(0, 0, 0)},
    {"clWindowText", SystemColor::kWindowText, MakeSkinColor(0, 0, 0)},
    {"clCaptionText", SystemColor::kCaptionText, MakeSkinColor(0, 0, 0)},
    {"clActiveBorder", SystemColor::kActiveBorder, MakeSkinColor(180, 180, 180)},
    {"clInactiveBorder", SystemColor::kInactiveBorder, MakeSkinColor(244, 247, 252)},
    {"clAppWorkSpace", SystemColor::kAppWorkSpace, MakeSkinColor(171, 171, 171)},
    {"clHighlight", SystemColor::kHighlight, MakeSkinColor(51, 153, 255)},
    {"clHighlightText", SystemColor::kHighlightText, MakeSkinColor(255, 255, 255)},
    {"clBtnFace", SystemColor::kBtnFace, MakeSkinColor(240, 240, 240)},
    {"clBtnShadow", SystemColor::kBtnShadow, MakeSkinColor(160, 160, 160)},
    {"clGrayText", SystemColor::kGrayText, MakeSkinColor(109, 109, 109)},
    {"clBtnText", SystemColor::kBtnText, MakeSkinColor(0, 0, 0)},
    {"clInactiveCaptionText", SystemColor::kInactiveCaptionText, MakeSkinColor(67, 78, 84)},
    {"clBtnHighlight", SystemColor::kBtnHighlight, MakeSkinColor(255, 255, 255)},
    {"cl3DDkShadow", SystemColor::k3DDkShadow, MakeSkinColor(105, 105, 105)},
    {"cl3DLight", SystemColor::k3DLight, MakeSkinColor(227, 227, 227)},
    {"clInfoText", SystemColor::kInfoText, MakeSkinColor(0, 0, 0)},
    {"clInfoBk", SystemColor::kInfoBk, MakeSkinColor(255, 255, 225)},
    {"clHotLight", SystemColor::kHotLight, MakeSkinColor(0, 102, 204)},
    {"clGradientActiveCaption", SystemColor::kGradientActiveCaption, MakeSkinColor(185, 209, 234)},
    {"clGradientInactiveCaption", SystemColor::kGradientInactiveCaption,
     MakeSkinColor(215, 228, 242)},
    {"clMenuHighlight", SystemColor::kMenuHighlight, MakeSkinColor(51, 153, 255)},
    {"clMenuBar", SystemColor::kMenuBar, MakeSkinColor(240, 240, 240)},
}};

// A linear scan that returns nullptr for any enum value not in the table.
const SystemEntry* FindSystem(SystemColor which) noexcept {
  for (const auto& e : kSystemColors) {
    if (e.which == which)
      return &e;
  }
  return nullptr;
}

// The fallback source, answering from the classic column of the table.
class ClassicSource final : public SystemColorSource {
 public:
  SkinColor Resolve(SystemColor which) const noexcept override { return ClassicSystemColor(which); }
};

const ClassicSource kClassic;
// A null pointer means no source is installed and kClassic answers.
std::atomic<const SystemColorSource*> g_source{nullptr};

}  // namespace

const SystemColorSource* InstallSystemColorSource(const SystemColorSource* source) noexcept {
  // The swap is atomic and returns the previous source, so a caller can put it back later. The
  // pointer is not owned, so the source must outlive its installation.
  return g_source.exchange(source);
}

const SystemColorSource& CurrentSystemColorSource() noexcept {
  const SystemColorSource* source = g_source.load();
  // The reference points at the installed source as of this load; a later install does not change
  // what a caller already holds.
  return source ? *source : kClassic;
}

SkinColor ClassicSystemColor(SystemColor which) noexcept {
  const SystemEntry* e = FindSystem(which);
  // An enum value missing from the table yields black (0).
  return e ? e->classic : 0;
}

std::optional<SystemColor> SystemColorByName(std::string_view name) noexcept {
  for (const auto& e : kSystemColors) {
    // Matching ignores case, so "clbtnface" finds kBtnFace; the first match in table order wins.
    if (EqualsIgnoreCase(e.name, name))
      return e.which;
  }
  return std::nullopt;
}

std::string_view SystemColorName(SystemColor which) noexcept {
  const SystemEntry* e = FindSystem(which);
  return e ? e->name : std::string_view{};
}

std::optional<SkinColor> NamedColor(std::string_view name) noexcept {
  for (const auto& e : kNamedColors) {
    if (EqualsIgnoreCase(e.name, name))
      return e.value;
  }
  return std::nullopt;
}

std::optional<SkinColor> ParseSkinColor(std::string_view text) noexcept {
  // Names are tried before numbers, so a name is never read as a number.
  if (const auto named = NamedColor(text))
    return named;
  if (const auto system = SystemColorByName(text)) {
    // The top byte is cleared, so an installed source cannot leak bits above 0x00FFFFFF.
    return CurrentSystemColorSource().Resolve(*system) & 0x00FFFFFFu;
  }
  // Text that is neither a name nor an int32 per ParseInt32 gives nullopt.
  const auto number = ParseInt32(text);
  if (!number)
    return std::nullopt;
  const auto bits = static_cast<std::uint32_t>(*number);
  // The number names a desktop colour only when its top byte is 0x80, the middle two bytes are
  // zero and the low byte is a listed colour. For example, 0x8000000F gives kBtnFace, classic
  // 0xF0F0F0. 0x80000019 names no listed colour and falls through to 0x000019.
  if ((bits & 0xFF000000u) == 0x80000000u) {
    const auto which = static_cast<SystemColor>(bits & 0xFFu);
    if ((bits & 0x00FFFF00u) == 0 && FindSystem(which) != nullptr) {
      return CurrentSystemColorSource().Resolve(which) & 0x00FFFFFFu;
    }
  }
  // Any other number keeps only its low three bytes; for example, $FF123456 gives 0x123456.
  return bits & 0x00FFFFFFu;
}

}  // namespace miravon
