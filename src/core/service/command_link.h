// The "peloplayer///" command links that service pages use to talk to the player: the grammar
// as a parser producing a command record, and the service address each command acts on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace miravon {

inline constexpr std::string_view kCommandLinkPrefix = "peloplayer///";

enum class CommandAction {
  kPlaySong,       // values: usid, type
  kPlayAlbum,      // values: aid
  kDownloadSong,   // values: sid
  kDownloadAlbum,  // values: album id
  kAddSong,        // values: usid, type
  kAddAlbum,       // values: aid
};

struct CommandLink {
  CommandAction action;
  std::string first;   // usid, aid, sid or album id
  std::string second;  // type for the song play and add forms; empty otherwise

  bool NeedsLogin() const noexcept {
    return action == CommandAction::kDownloadSong || action == CommandAction::kDownloadAlbum;
  }
  bool operator==(const CommandLink&) const = default;
};

// True when a browser must not load the address but hand it to the command-link handler: it
// holds the prefix in any letter case.
bool IsCommandLinkAddress(std::string_view address) noexcept;

// The command of an address, or nullopt when there is none to run: no prefix, an unknown or
// differently-cased command or kind word, or the "mv" forms (which do nothing). A missing word
// gives an empty value, and so does a download's song id that no "/" follows.
std::optional<CommandLink> ParseCommandLink(std::string_view address);

// The service address a play or add command fetches or posts to; empty for the download forms,
// which go through the price exchanges. Values pass on as they appear in the link (already
// encoded), see QueryValueAsItAppears.
std::string CommandLinkServiceUrl(const CommandLink& link, std::string_view service_host);

}  // namespace miravon
