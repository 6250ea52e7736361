/*
 * Drives the FLV movie by writing a variable, calling a label in the movie, and reading variables
 * back. Numeric read-backs are parsed without regard to locale, and any text that does not parse
 * counts as 0.
 */
#include "core/playback/flash_bridge.h"

#include <cmath>
#include <cstdlib>
#include <locale>
#include <optional>
#include <sstream>

#include "core/ports/flash_movie.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// A decimal number with "." whatever the locale; nullopt for anything else.
std::optional<double> ParseDecimal(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty())
    return std::nullopt;
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  // eof() must be set, so trailing junk such as "1.5x" is refused rather than read as 1.5.
  // Trimming first keeps trailing blanks from failing this test.
  if (in.fail() || !in.eof() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

bool IsFlvSong(std::string_view path_or_url) noexcept {
  return ContainsIgnoreCase(path_or_url, ".FLV");
}

void TFlashBridge::Load(const std::string& path) {
  // The path is written before the label is called, so _root.fn already holds it when loadflv
  // runs.
  movie_.SetVariable("_root.fn", path);
  movie_.CallLabel("_root", "loadflv");
  loaded_ = true;
}

void TFlashBridge::TogglePause() {
  movie_.CallLabel("_root", "PausePlay");
}

void TFlashBridge::Stop() {
  movie_.CallLabel("_root", "_stopPlay");
  loaded_ = true;  // the stop request sets the flag, as the load request does
}

void TFlashBridge::SetVolume(int volume) {
  movie_.SetVariable("_root.volumn", std::to_string(volume));
  movie_.CallLabel("_root", "SetVolumn");
}

std::string TFlashBridge::ConvertSearchKey(const std::string& key) {
  movie_.SetVariable("_root.searchkey", key);
  movie_.CallLabel("_root", "getSearchKey");
  // The result comes back through the same variable, so it is whatever the movie left in
  // _root.searchkey after getSearchKey.
  return movie_.GetVariable("_root.searchkey");
}

std::string TFlashBridge::CurrentTimeText() {
  return movie_.GetVariable("_root.CurTime");
}

bool TFlashBridge::IsStopped() {
  return movie_.GetVariable("_root.isStop") == "true";
}

int TFlashBridge::ProgressPercent() {
  const auto value = ParseDecimal(movie_.GetVariable("_root.CurPress"));
  // The value is multiplied by 100 and truncated, so "0.456" gives 45.
  return value ? static_cast<int>(std::trunc(*value * 100)) : 0;
}

int TFlashBridge::DurationSeconds() {
  const auto value = ParseDecimal(movie_.GetVariable("_root.duration"));
  // Truncated toward zero, so "212.9" gives 212 seconds.
  return value ? static_cast<int>(std::trunc(*value)) : 0;
}

}  // namespace miravon
