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
// differently-cased command word, the "mv" forms (which do nothing), or a malformed value (empty,
// or a song id of a download not followed by "/").
std::optional<CommandLink> ParseCommandLink(std::string_view address);

// The service address a play or add command fetches or posts to; empty for the download forms,
// which go through the price exchanges. Values are percent-encoded for the query.
std::string CommandLinkServiceUrl(const CommandLink& link, std::string_view service_host);

}  // namespace miravon
