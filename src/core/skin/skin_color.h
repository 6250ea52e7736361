// The colour syntax of skin files: a number (decimal, or hexadecimal after "$") read as
// 0x00BBGGRR, a named colour, or one of the desktop's system colour names. The desktop colours
// come from a small source that the window layer installs, so this stays free of any toolkit.
//
// Threads: the installed desktop colour source is one atomic pointer, installed and taken back
// on the main thread and read by any thread that reads a skin.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace miravon {

// Red in the lowest byte, then green, then blue; the top byte is 0.
using SkinColor = std::uint32_t;

constexpr SkinColor MakeSkinColor(int red, int green, int blue) noexcept {
  return static_cast<SkinColor>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int RedOf(SkinColor c) noexcept {
  return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(SkinColor c) noexcept {
  return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(SkinColor c) noexcept {
  return static_cast<int>((c >> 16) & 0xFF);
}

// The desktop colours a skin may name, numbered as the classic desktop numbers them (a number
// 0x800000nn in a skin file names system colour nn too).
enum class SystemColor : int {
  kScrollBar = 0,
  kBackground = 1,
  kActiveCaption = 2,
  kInactiveCaption = 3,
  kMenu = 4,
  kWindow = 5,
  kWindowFrame = 6,
  kMenuText = 7,
  kWindowText = 8,
  kCaptionText = 9,
  kActiveBorder = 10,
  kInactiveBorder = 11,
  kAppWorkSpace = 12,
  kHighlight = 13,
  kHighlightText = 14,
  kBtnFace = 15,
  kBtnShadow = 16,
  kGrayText = 17,
  kBtnText = 18,
  kInactiveCaptionText = 19,
  kBtnHighlight = 20,
  k3DDkShadow = 21,
  k3DLight = 22,
  kInfoText = 23,
  kInfoBk = 24,
  kHotLight = 26,
  kGradientActiveCaption = 27,
  kGradientInactiveCaption = 28,
  kMenuHighlight = 29,
  kMenuBar = 30,
};

// Where the desktop colours come from. The window layer installs one that reads its palette;
// until then a fixed classic set answers.
class SystemColorSource {
 public:
  virtual ~SystemColorSource() = default;
  virtual SkinColor Resolve(SystemColor which) const noexcept = 0;
};

// Installs source (not owned) and returns the previous one; nullptr restores the built-in set.
const SystemColorSource* InstallSystemColorSource(const SystemColorSource* source) noexcept;
const SystemColorSource& CurrentSystemColorSource() noexcept;
// The built-in classic desktop colours.
SkinColor ClassicSystemColor(SystemColor which) noexcept;

// "clBtnFace" and the like, compared without regard to case.
std::optional<SystemColor> SystemColorByName(std::string_view name) noexcept;
std::string_view SystemColorName(SystemColor which) noexcept;
// The twenty fixed colour names ("clBlack" … "clMedGray"), compared without regard to case.
std::optional<SkinColor> NamedColor(std::string_view name) noexcept;

// A colour value as written in a skin file (already trimmed). Names first, then numbers; a
// number's top byte is dropped unless it is 0x80, which names a system colour. nullopt when the
// text is neither.
std::optional<SkinColor> ParseSkinColor(std::string_view text) noexcept;

}  // namespace miravon
