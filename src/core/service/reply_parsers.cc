/*
 * Turns raw service replies into plain values: the size check and text decoding come first, then
 * line-based replies (login, bonus, user info, cookies) and XML replies (player info, user play
 * lists, play lists) are parsed into structs. XML errors reach callers only as ReplyFormatError,
 * through ParseReplyXml. ParseUserPlayLists catches that error and marks its result incomplete,
 * while ParsePlayerInfo and ParsePlayList let it propagate.
 */
#include "core/service/reply_parsers.h"

#include <utility>

#include "core/lib/xml/xml_tree.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// The limit is checked on the raw bytes before any decoding or parsing, so an oversized reply
// costs no conversion work.
void CheckReplySize(std::string_view text) {
  if (text.size() > kMaxReplyBytes)
    throw ReplyFormatError("the reply is too large");
}

// Callers need to catch only ReplyFormatError; the XML error's message is kept as its text.
XmlElement ParseReplyXml(std::string_view xml) {
  CheckReplySize(xml);
  try {
    return ParseXmlDocument(xml);
  } catch (const XmlError& e) {
    throw ReplyFormatError(e.what());
  }
}

// space marks the items whose presence in a player info reply sets has_space.
struct ItemName {
  std::string_view name;
  CommunityItem item;
  bool space;
};
constexpr ItemName kItemNames[] = {
    {"diary", CommunityItem::kDiary, true},
    {"comment", CommunityItem::kComment, true},
    {"photo", CommunityItem::kPhoto, true},
    {"friend", CommunityItem::kFriend, false},
    {"video", CommunityItem::kVideo, true},
    {"entinfo", CommunityItem::kEntInfo, false},
    {"starspace", CommunityItem::kStarSpace, false},
    {"albuminfo", CommunityItem::kAlbumInfo, false},
    {"horoscope", CommunityItem::kHoroscope, false},
    {"songgift", CommunityItem::kSongGift, false},
    {"showinfo", CommunityItem::kShowInfo, false},
};

// Relies on the enum's declaration order: every item declared from kEntInfo on counts as
// information and carries a title.
bool IsInformationItem(CommunityItem item) {
  return item >= CommunityItem::kEntInfo;
}

}  // namespace

// "html" is matched anywhere in the content type, ignoring case, so "text/HTML; charset=x" yields
// only the page's body text. Any other type returns the whole decoded text.
std::string ReplyTextFromBody(std::string_view body, std::string_view content_type) {
  CheckReplySize(body);
  std::string utf8 = LocalBytesToUtf8(body);
  if (!ContainsIgnoreCase(content_type, "html"))
    return utf8;
  try {
    return HtmlBodyText(utf8);
  } catch (const XmlError& e) {
    throw ReplyFormatError(e.what());
  }
}

// CR, LF and CR LF each end one line; a CR LF pair counts once. For example, "a\r\n\r\nb" gives
// "a", "", "b", and "a\n" gives just "a". Empty text gives no lines.
std::vector<std::string> SplitReplyLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n')
      ++start;
  }
  return lines;
}

// Returns nullopt only when there are no lines at all. Codes 1 and 3 mean a wrong password and 2 a
// ban; anything else counts as success, including text that is no number (it becomes -1).
std::optional<LoginOutcome> ParseLoginReply(std::string_view text) {
  const std::vector<std::string> lines = SplitReplyLines(text);
  if (lines.empty())
    return std::nullopt;
  const std::string_view first = TrimBlanks(lines.front());
  // Only plain decimal counts as a number here; "$1" or "0x1" are not codes.
  const bool decimal = !first.empty() && first.find_first_of("$xX") == std::string_view::npos;
  const std::int32_t code = decimal ? ParseInt32(first).value_or(-1) : -1;
  if (code == 1 || code == 3)
    return LoginOutcome::kWrongPassword;
  if (code == 2)
    return LoginOutcome::kBanned;
  return LoginOutcome::kSuccess;
}

// Needs exactly two lines, with the first exactly "1" and not trimmed. For example, "1\r\nABC\r\n"
// gives "ABC".
std::optional<std::string> ParseInstallBonus(std::string_view text) {
  const std::vector<std::string> lines = SplitReplyLines(text);
  if (lines.size() != 2 || lines[0] != "1")
    return std::nullopt;
  return lines[1];
}

// Needs exactly four lines; the third is not read. user_code stays empty when the first line holds
// "$", "x" or "X" or is not a number.
std::optional<UserInfoReply> ParseUserInfo(std::string_view text) {
  std::vector<std::string> lines = SplitReplyLines(text);
  if (lines.size() != 4)
    return std::nullopt;
  UserInfoReply reply;
  const std::string_view code = TrimBlanks(lines[0]);
  if (code.find_first_of("$xX") == std::string_view::npos)
    reply.user_code = ParseInt32(code);
  reply.nickname = std::move(lines[1]);
  reply.points = std::move(lines[3]);
  return reply;
}

bool IsSessionEndedReply(std::string_view text) noexcept {
  return TrimBlanks(text) == "-1";
}

// Pieces are split on ";" and names are trimmed; the first cookie of each name wins. For example,
// "UHASH=x; UHASH=y" gives hash "x". The value is everything after the first "=", so it may itself
// hold "=".
SessionCookies ParseSessionCookies(std::string_view cookie_string) {
  SessionCookies cookies;
  bool have_cookie = false;
  bool have_hash = false;
  std::size_t start = 0;
  // "<=" lets the last piece (after the final ";", or the whole string when there is none) be
  // handled as well.
  while (start <= cookie_string.size()) {
    std::size_t end = cookie_string.find(';', start);
    if (end == std::string_view::npos)
      end = cookie_string.size();
    const std::string_view piece = TrimBlanks(cookie_string.substr(start, end - start));
    const std::size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      const std::string_view name = TrimBlanks(piece.substr(0, equals));
      const std::string_view value = piece.substr(equals + 1);
      if (!have_cookie && name == "U@Pelorin") {
        cookies.cookie = value;
        have_cookie = true;
      } else if (!have_hash && name == "UHASH") {
        cookies.hash = value;
        have_hash = true;
      }
    }
    start = end + 1;
  }
  return cookies;
}

// has_space is overwritten, and a later item of the same kind replaces an earlier one's url (and
// title).
void PlayerInfoReply::ApplyTo(CommunityLinks& links) const {
  links.has_space = has_space;
  for (const Item& item : items) {
    const int index = static_cast<int>(item.item);
    links.urls[index] = item.url;
    if (IsInformationItem(item.item))
      links.titles[index] = item.title;
  }
}

// Empty text gives nullopt without parsing; malformed XML throws ReplyFormatError.
std::optional<PlayerInfoReply> ParsePlayerInfo(std::string_view xml) {
  if (xml.empty())
    return std::nullopt;
  const XmlElement root = ParseReplyXml(xml);
  // The element is looked for among the top level: the document element itself, or (for a
  // reply wrapped in another element) its children.
  const XmlElement* info =
      EqualsIgnoreCase(root.name, "PlayerInfo") ? &root : root.ChildIgnoringCase("PlayerInfo");
  if (!info)
    return std::nullopt;
  PlayerInfoReply reply;
  // Items sit two levels down: the children of each group below PlayerInfo. Names not in the table
  // are skipped.
  for (const XmlElement& group : info->children) {
    for (const XmlElement& element : group.children) {
      // Item names are compared exactly.
      if (element.name == "icon") {
        std::string url(TrimBlanks(element.ChildText("url")));
        // An icon with an empty url leaves an earlier face address in place.
        if (!url.empty())
          reply.face_url = std::move(url);
        continue;
      }
      for (const ItemName& known : kItemNames) {
        if (element.name != known.name)
          continue;
        if (known.space)
          reply.has_space = true;
        reply.items.push_back({known.item, std::string(TrimBlanks(element.ChildText("url"))),
                               IsInformationItem(known.item) ? element.ChildText("title") : ""});
        break;
      }
    }
  }
  return reply;
}

std::string FacePicturePath(std::string_view face_dir, std::string_view nickname,
                            std::string_view url) {
  std::string name;
  for (const char c : nickname) {
    const auto byte = static_cast<unsigned char>(c);
    name.push_back(byte < 0x20 || c == '/' || c == '\\' ? '_' : c);
  }
  // A name that is empty or only dots would not name a file in the folder.
  if (name.empty() || name == "." || name == "..")
    name = "face";
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  const std::size_t dot = path.rfind('.');
  std::string extension;
  if (dot != std::string_view::npos && path.size() - dot <= 8)
    extension = path.substr(dot);
  for (char& c : extension) {
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20)
      c = '_';
  }
  return std::string(face_dir) + name + extension;
}

// Only the first colon splits the text, so "3:5:1" fails on "5:1". Each side is trimmed and must
// be 1 to 6 digits with no sign. For example, "3:05" gives 185. At most 999999*60+999999 =
// 60999939, which fits in int32.
std::optional<std::int32_t> ParseMinSec(std::string_view text) noexcept {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos)
    return std::nullopt;
  auto piece = [](std::string_view digits) -> std::optional<std::int32_t> {
    digits = TrimBlanks(digits);
    if (digits.empty() || digits.size() > 6)
      return std::nullopt;
    std::int32_t value = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9')
        return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const auto minutes = piece(text.substr(0, colon));
  const auto seconds = piece(text.substr(colon + 1));
  if (!minutes || !seconds)
    return std::nullopt;
  return *minutes * 60 + *seconds;
}

UserPlayLists ParseUserPlayLists(std::string_view xml) {
  UserPlayLists result;
  if (xml.empty())
    return result;
  // Unlike ParsePlayList, a parse failure here is not thrown: it returns no lists and marks the
  // result incomplete.
  XmlElement root;
  try {
    root = ParseReplyXml(xml);
  } catch (const ReplyFormatError&) {
    result.complete = false;
    return result;
  }
  const XmlElement* container = root.ChildIgnoringCase("UserPlayList");
  if (!container)
    return result;
  for (const XmlElement& list_element : container->children) {
    ServiceSongList list;
    list.name = list_element.ChildText("name");
    // The songs are the children of a "SongList" that is the list's last child (exact name),
    // every one but the last.
    if (!list_element.children.empty() && list_element.children.back().name == "SongList") {
      const auto& songs = list_element.children.back().children;
      // The last child of the SongList is never read as a song.
      for (std::size_t i = 0; i + 1 < songs.size(); ++i) {
        const XmlElement& element = songs[i];
        const auto seconds = ParseMinSec(element.ChildText("length"));
        // The first bad length ends the whole parse: the list built so far is kept, and later
        // songs and lists are dropped.
        if (!seconds) {
          result.lists.push_back(std::move(list));
          result.complete = false;
          return result;
        }
        ServiceSong song;
        song.title = element.ChildText("songtitle");
        song.url = element.ChildText("SongUrl");
        song.singer = element.ChildText("Singer");
        song.disc = element.ChildText("disc");
        if (element.ChildText("lrctype") == "lrc")
          song.lyric = element.ChildText("lrc");
        song.seconds = *seconds;
        list.songs.push_back(std::move(song));
      }
    }
    result.lists.push_back(std::move(list));
  }
  return result;
}

// "=" and empty text are told apart before any XML parsing; malformed XML throws ReplyFormatError.
PlayListReply ParsePlayList(std::string_view text, std::string_view lyric_base) {
  PlayListReply reply;
  if (text == "=") {
    reply.kind = PlayListKind::kNothing;
    return reply;
  }
  if (text.empty()) {
    reply.kind = PlayListKind::kEmpty;
    return reply;
  }
  const XmlElement document = ParseReplyXml(text);
  const XmlElement* root =
      EqualsIgnoreCase(document.name, "Root") ? &document : document.ChildIgnoringCase("Root");
  if (!root) {
    reply.kind = PlayListKind::kNoRoot;
    return reply;
  }
  reply.kind = PlayListKind::kSongs;
  reply.root_has_children = !root->children.empty();
  // Taken from the first child even when that child has no length and is skipped below.
  if (reply.root_has_children)
    reply.first_song_url = root->children.front().ChildText("songUrl");
  for (std::size_t i = 0; i < root->children.size(); ++i) {
    const XmlElement& element = root->children[i];
    const std::string length = element.ChildText("length");
    // Entries without a length are skipped, but index still records the position among all of
    // root's children. For example, songs at children 0 and 2 get indexes 0 and 2.
    if (length.empty())
      continue;
    const auto seconds = ParseMinSec(length);
    if (!seconds)
      throw ReplyFormatError("a song length is not minutes and seconds: " + length);
    PlayListSong entry;
    entry.index = static_cast<int>(i);
    entry.song.title = element.ChildText("songtitle");
    entry.song.url = element.ChildText("songUrl");
    entry.song.singer = element.ChildText("singer");
    entry.song.disc = element.ChildText("disc");
    const std::string lyric = element.ChildText("Lrc");
    // The base is prefixed unless lrctype is exactly "none" or the Lrc text is empty.
    if (element.ChildText("lrctype") != "none" && !lyric.empty())
      entry.song.lyric = std::string(lyric_base) + lyric;
    entry.song.seconds = *seconds;
    reply.songs.push_back(std::move(entry));
  }
  return reply;
}

}  // namespace miravon
