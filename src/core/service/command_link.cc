#include "core/service/command_link.h"

#include "core/service/url_encode.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// The next word from pos up to the next "/" (or the end); pos moves past that "/".
std::string_view NextWord(std::string_view text, std::size_t& pos) {
  if (pos > text.size())
    return {};
  const std::size_t slash = text.find('/', pos);
  const std::size_t end = slash == std::string_view::npos ? text.size() : slash;
  const std::string_view word = text.substr(pos, end - pos);
  pos = slash == std::string_view::npos ? text.size() + 1 : slash + 1;
  return word;
}

// The rest of the text from pos on; it may hold "/".
std::string_view Rest(std::string_view text, std::size_t pos) {
  return pos > text.size() ? std::string_view() : text.substr(pos);
}

// A missing word is an empty value; the service answers for it like for any other.
CommandLink Make(CommandAction action, std::string_view first, std::string_view second = {}) {
  return CommandLink{action, std::string(first), std::string(second)};
}

}  // namespace

bool IsCommandLinkAddress(std::string_view address) noexcept {
  return ContainsIgnoreCase(address, kCommandLinkPrefix);
}

std::optional<CommandLink> ParseCommandLink(std::string_view address) {
  if (address.empty())
    return std::nullopt;
  // The exact-case prefix may follow other text (a link without a scheme resolves against the
  // page's address); otherwise the address itself must start with it in any case.
  const std::size_t found = address.find(kCommandLinkPrefix);
  std::string_view text = found == std::string_view::npos ? address : address.substr(found);
  if (!StartsWithIgnoreCase(text, kCommandLinkPrefix))
    return std::nullopt;
  text.remove_prefix(kCommandLinkPrefix.size());

  std::size_t pos = 0;
  const std::string_view command = NextWord(text, pos);
  const std::string_view kind = NextWord(text, pos);
  if (command == "play" || command == "add") {
    const bool play = command == "play";
    if (kind == "song") {
      const std::string_view usid = NextWord(text, pos);
      return Make(play ? CommandAction::kPlaySong : CommandAction::kAddSong, usid, Rest(text, pos));
    }
    if (kind == "album")
      return Make(play ? CommandAction::kPlayAlbum : CommandAction::kAddAlbum, Rest(text, pos));
    return std::nullopt;  // "mv" and anything else
  }
  if (command == "download") {
    if (kind == "album")
      return Make(CommandAction::kDownloadAlbum, Rest(text, pos));
    if (kind == "song") {
      // The song id is the text up to the next "/"; without one the id is empty.
      const std::size_t slash = pos > text.size() ? std::string_view::npos : text.find('/', pos);
      return Make(CommandAction::kDownloadSong, slash == std::string_view::npos
                                                    ? std::string_view()
                                                    : text.substr(pos, slash - pos));
    }
  }
  return std::nullopt;
}

std::string CommandLinkServiceUrl(const CommandLink& link, std::string_view service_host) {
  switch (link.action) {
    case CommandAction::kPlaySong:
    case CommandAction::kAddSong:
      return ServiceUrl(service_host,
                        "/servlet/UserSongPlayer?usid=" + QueryValueAsItAppears(link.first) +
                            "&type=" + QueryValueAsItAppears(link.second));
    case CommandAction::kPlayAlbum:
    case CommandAction::kAddAlbum:
      return ServiceUrl(service_host,
                        "/servlet/AlbumPlayer?aid=" + QueryValueAsItAppears(link.first));
    case CommandAction::kDownloadSong:
    case CommandAction::kDownloadAlbum:
      break;
  }
  return {};
}

}  // namespace miravon
