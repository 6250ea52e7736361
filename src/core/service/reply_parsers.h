// The service's replies as pure functions: text replies as lines, the login result, the
// install bonus, the user information, the session cookies, "PlayerInfo", the user's song lists
// and the play lists. A reply of any shape either parses or takes the caller's failure path:
// nothing here crashes on hostile input, and replies larger than kMaxReplyBytes are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace miravon {

class ReplyFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMaxReplyBytes = 8u << 20;

// ----- text replies ---------------------------------------------------------------------------

// The text reply of a page: the text content of its HTML body, or the body itself for a plain
// text reply (content_type without "html"). Bytes that are not UTF-8 are read as GB18030.
// Throws ReplyFormatError for a reply larger than kMaxReplyBytes.
std::string ReplyTextFromBody(std::string_view body, std::string_view content_type);

// Lines split at CR LF, LF or CR, not trimmed; a line break at the very end starts no further
// line, and empty text has no lines.
std::vector<std::string> SplitReplyLines(std::string_view text);

// ----- account ----------------------------------------------------------------------------------

enum class LoginOutcome { kWrongPassword, kBanned, kSuccess };

// The login reply: its first line, trimmed, as a decimal number (-1 when it is not one); 1 and 3
// mean a wrong name or password, 2 a banned user, anything else success. nullopt when the reply
// has no first line (not arrived, or unusable).
std::optional<LoginOutcome> ParseLoginReply(std::string_view text);

// The first-install bonus: the points granted when the reply has exactly two lines and the first
// is exactly "1"; nullopt otherwise.
std::optional<std::string> ParseInstallBonus(std::string_view text);

struct UserInfoReply {
  std::optional<std::int32_t> user_code;  // line 1; nullopt when it is not an integer
  std::string nickname;                   // line 2
  std::string points;                     // line 4, shown unchanged
};

// The user information: nullopt unless the reply has exactly four lines.
std::optional<UserInfoReply> ParseUserInfo(std::string_view text);

// The refresh reply that says the session has ended: "-1" with blanks around it allowed.
bool IsSessionEndedReply(std::string_view text) noexcept;

struct SessionCookies {
  std::string cookie;  // "U@Pelorin"
  std::string hash;    // "UHASH"
  bool operator==(const SessionCookies&) const = default;
};

// The two session values from a cookie string ("name=value; name=value"); a missing cookie
// gives an empty value.
SessionCookies ParseSessionCookies(std::string_view cookie_string);

// ----- "PlayerInfo" -----------------------------------------------------------------------------

enum class CommunityItem {
  kDiary,
  kComment,
  kPhoto,
  kFriend,
  kVideo,
  kEntInfo,
  kStarSpace,
  kAlbumInfo,
  kHoroscope,
  kSongGift,
  kShowInfo,
};
inline constexpr int kCommunityItemCount = 11;

struct CommunityLinks {
  std::string urls[kCommunityItemCount];
  std::string titles[kCommunityItemCount];  // hints of the six information labels
  bool has_space = false;
  const std::string& Url(CommunityItem item) const { return urls[static_cast<int>(item)]; }
  const std::string& Title(CommunityItem item) const { return titles[static_cast<int>(item)]; }
};

struct PlayerInfoReply {
  struct Item {
    CommunityItem item;
    std::string url;
    std::string title;
  };
  std::vector<Item> items;  // in document order
  bool has_space = false;
  std::optional<std::string> face_url;  // the "icon" item's non-empty "url"

  // Stores the items present into links (an item absent from the reply keeps its old value)
  // and sets has_space.
  void ApplyTo(CommunityLinks& links) const;
};

// nullopt for empty text or a document without a "PlayerInfo" element (a reply that changes
// nothing). Throws ReplyFormatError for text that is not acceptable XML.
std::optional<PlayerInfoReply> ParsePlayerInfo(std::string_view xml);

// The file a face picture is saved to: face_dir + the nickname made safe for a file name + the
// extension of the url (from its last "." after the last "/", query cut off, at most 8 bytes).
std::string FacePicturePath(std::string_view face_dir, std::string_view nickname,
                            std::string_view url);

// ----- song lists -------------------------------------------------------------------------------

struct ServiceSong {
  std::string title;
  std::string url;
  std::string singer;
  std::string disc;
  std::string lyric;  // the lyric address, or empty when the song has none
  std::int32_t seconds = 0;
  bool operator==(const ServiceSong&) const = default;
};

struct ServiceSongList {
  std::string name;
  std::vector<ServiceSong> songs;
};

// "m:ss" as seconds; nullopt without a ":" or with a piece that is not a small non-negative
// integer.
std::optional<std::int32_t> ParseMinSec(std::string_view text) noexcept;

struct UserPlayLists {
  std::vector<ServiceSongList> lists;
  bool complete = true;  // false when parsing stopped early; the lists so far stay
};

// The user's online song lists. Empty text gives no lists; text that cannot be parsed, or a
// song whose length has no colon, ends the parsing with the lists built so far.
UserPlayLists ParseUserPlayLists(std::string_view xml);

struct PlayListSong {
  int index = 0;  // element position under "Root", counted from 0; the record's id is -index
  ServiceSong song;
};

enum class PlayListKind {
  kNothing,  // the reply "=": nothing to do
  kEmpty,    // empty reply: the album has no songs to play
  kNoRoot,   // no "Root" element: nothing more
  kSongs,    // a "Root" element, possibly without children
};

struct PlayListReply {
  PlayListKind kind = PlayListKind::kNoRoot;
  std::vector<PlayListSong> songs;  // songs with a length, in document order
  bool root_has_children = false;
  std::string first_song_url;  // "songUrl" of the first child of "Root"
};

// A play list of a play command link. lyric_base is "http://" + service host + "/servlet/", put
// before each "Lrc" text. Throws ReplyFormatError for XML that cannot be parsed or a length that
// is not "m:ss".
PlayListReply ParsePlayList(std::string_view text, std::string_view lyric_base);

}  // namespace miravon
