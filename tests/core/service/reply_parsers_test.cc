// The reply parsers against the replies the service sends and against broken ones.
#include <gtest/gtest.h>

#include "core/lib/xml/xml_tree.h"
#include "core/service/reply_parsers.h"

namespace miravon {
namespace {

using Lines = std::vector<std::string>;

TEST(ReplyTextTest, SplitsAtEveryLineBreakForm) {
  const std::pair<const char*, Lines> cases[] = {
      {"", {}},
      {"1", {"1"}},
      {"1\r\n20", {"1", "20"}},
      {"1\n20\r30", {"1", "20", "30"}},
      {"a\r\n", {"a"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n", {""}},
      {" x \r\n", {" x "}},
  };
  for (const auto& [text, lines] : cases)
    EXPECT_EQ(SplitReplyLines(text), lines) << text;
}

// An HTML reply yields the text of its body only, so the head's title "t" is left out. Entities
// are decoded and the body's own line breaks are kept, which lets SplitReplyLines give the four
// lines.
TEST(ReplyTextTest, TakesTheBodyTextOfAnHtmlReply) {
  const char* html =
      "<html><head><meta charset=\"utf-8\"><title>t</title></head>"
      "<body>0\r\n星空旅人 &amp; &lt;b&gt;\r\ndemo\r\n500</body></html>";
  EXPECT_EQ(SplitReplyLines(ReplyTextFromBody(html, "text/html; charset=utf-8")),
            (Lines{"0", "星空旅人 & <b>", "demo", "500"}));
  // Script content inside the body is dropped, leaving only the "1" that follows it.
  EXPECT_EQ(ReplyTextFromBody("<html><body><script>x()</script>1</body></html>", "text/html"), "1");
  // A plain text reply is the body itself; bytes that are not UTF-8 are read as GB18030.
  EXPECT_EQ(ReplyTextFromBody("[00:01]a<b>", "text/plain"), "[00:01]a<b>");
  EXPECT_EQ(ReplyTextFromBody("\xC4\xE3\xBA\xC3", "text/plain"), "你好");
  // An empty body gives empty text rather than an error.
  EXPECT_EQ(ReplyTextFromBody("", "text/html"), "");
  EXPECT_EQ(ReplyTextFromBody("\x00\x01\xff", "text/html"), "");
  // One byte over kMaxReplyBytes is refused with ReplyFormatError, so the size limit is checked on
  // the raw body.
  EXPECT_THROW(ReplyTextFromBody(std::string(kMaxReplyBytes + 1, 'a'), "text/html"),
               ReplyFormatError);
}

TEST(ReplyTextTest, DeeplyNestedHtmlNeitherCrashesNorInventsText) {
  // Builds depth opening div tags that are never closed, followed by the text and the closing body
  // and html tags.
  auto nested = [](int depth) {
    std::string html = "<html><body>";
    for (int i = 0; i < depth; ++i)
      html += "<div>";
    return html + "deep</body></html>";
  };
  // Two hundred levels stay under the depth limit, so the text is read in full.
  EXPECT_EQ(ReplyTextFromBody(nested(200), "text/html"), "deep");
  // Past the parser's depth limit the page is cut short; what is read is never more.
  const std::string deepest = ReplyTextFromBody(nested(100000), "text/html");
  EXPECT_TRUE(deepest.empty() || deepest == "deep") << deepest;
}

// The reply is matched as a whole trimmed code. "1" and "3" mean a wrong password and "2" means
// banned. Every other non-empty text counts as success, including negative numbers, words and
// "1x". An empty reply gives no outcome.
TEST(LoginReplyTest, CodesMapToOutcomes) {
  const std::pair<const char*, std::optional<LoginOutcome>> cases[] = {
      {"1", LoginOutcome::kWrongPassword},
      {" 3 \r\n", LoginOutcome::kWrongPassword},
      {"2", LoginOutcome::kBanned},
      {"0", LoginOutcome::kSuccess},
      {"-5", LoginOutcome::kSuccess},
      {"abc", LoginOutcome::kSuccess},
      {"$1", LoginOutcome::kSuccess},
      {"1x", LoginOutcome::kSuccess},
      {"", std::nullopt},
  };
  for (const auto& [text, outcome] : cases)
    EXPECT_EQ(ParseLoginReply(text), outcome) << text;
}

// The bonus is the second line, given only when there are exactly two lines and the first is
// exactly "1". A leading blank, a third line or an empty reply all give nothing.
TEST(AccountRepliesTest, InstallBonusNeedsExactlyTwoLinesStartingWithOne) {
  EXPECT_EQ(ParseInstallBonus("1\r\n20"), "20");
  EXPECT_EQ(ParseInstallBonus("0"), std::nullopt);
  EXPECT_EQ(ParseInstallBonus(" 1\r\n20"), std::nullopt);
  EXPECT_EQ(ParseInstallBonus("1\r\n20\r\n3"), std::nullopt);
  EXPECT_EQ(ParseInstallBonus(""), std::nullopt);
}

// Four lines give a result: user code, nickname, a third line that goes unchecked, and points.
TEST(AccountRepliesTest, UserInformationNeedsFourLines) {
  const auto info = ParseUserInfo("7\r\n星空旅人\r\ndemo\r\n500");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->user_code, 7);
  EXPECT_EQ(info->nickname, "星空旅人");
  EXPECT_EQ(info->points, "500");
  // A user code that is not a number leaves user_code empty but keeps the rest of the reply.
  const auto bad_code = ParseUserInfo("x\r\nn\r\n\r\n1");
  ASSERT_TRUE(bad_code);
  EXPECT_EQ(bad_code->user_code, std::nullopt);
  EXPECT_EQ(bad_code->nickname, "n");
  // Any line count other than four gives no result, and "-1" is one line.
  for (const char* text : {"", "-1", "1\r\n2\r\n3", "1\r\n2\r\n3\r\n4\r\n5"})
    EXPECT_EQ(ParseUserInfo(text), std::nullopt) << text;
  // The session-ended reply is a single line of "-1" with blanks trimmed. A second line of any
  // content makes it something else.
  EXPECT_TRUE(IsSessionEndedReply("  -1 \r\n"));
  EXPECT_FALSE(IsSessionEndedReply("-1\r\nx"));
  EXPECT_FALSE(IsSessionEndedReply("1"));
}

// Cookies are split at ';' and trimmed, then matched by exact name. The value is everything after
// the first '=', so "d=e" stays whole.
TEST(AccountRepliesTest, SessionCookiesByExactName) {
  EXPECT_EQ(ParseSessionCookies("U@Pelorin=abc; UHASH=d=e"), (SessionCookies{"abc", "d=e"}));
  EXPECT_EQ(ParseSessionCookies(" UHASH=h ;x=1;U@Pelorin=c"), (SessionCookies{"c", "h"}));
  // Names that only contain a wanted name do not match, and each missing cookie becomes an empty
  // string.
  EXPECT_EQ(ParseSessionCookies("XU@Pelorin=evil; UHASHX=1"), (SessionCookies{"", ""}));
  EXPECT_EQ(ParseSessionCookies(""), (SessionCookies{"", ""}));
  // With a repeated name, the first value wins.
  EXPECT_EQ(ParseSessionCookies("U@Pelorin=a; U@Pelorin=b"), (SessionCookies{"a", ""}));
}

// The shape the service sends for a signed-in user with a space.
constexpr char kPlayerInfo[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<PlayerInfo><space>"
    "<diary><url>http://h/space/diary.jsp?uid=1</url></diary>"
    "<friend><url>http://h/space/friend.jsp?uid=1</url></friend></space>"
    "<info><entinfo><url>http://h/info/entinfo.jsp</url><title>娱乐情报</title></entinfo>"
    "<Showinfo><url>http://h/ignored</url></Showinfo><other><url>x</url></other></info>"
    "<user><icon><url>http://h/pictures/face-1.bmp</url></icon></user></PlayerInfo>";

// has_space and face_url are read straight from the reply. ApplyTo copies URLs and titles into
// CommunityLinks only for items the reply carried.
TEST(PlayerInfoTest, ReadsLinksTitlesSpaceAndFace) {
  const auto reply = ParsePlayerInfo(kPlayerInfo);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->has_space);
  EXPECT_EQ(reply->face_url, "http://h/pictures/face-1.bmp");
  CommunityLinks links;
  // A preset value shows whether ApplyTo leaves items alone when the reply does not name them.
  links.urls[static_cast<int>(CommunityItem::kShowInfo)] = "kept";
  reply->ApplyTo(links);
  EXPECT_EQ(links.Url(CommunityItem::kDiary), "http://h/space/diary.jsp?uid=1");
  EXPECT_EQ(links.Url(CommunityItem::kFriend), "http://h/space/friend.jsp?uid=1");
  EXPECT_EQ(links.Url(CommunityItem::kEntInfo), "http://h/info/entinfo.jsp");
  EXPECT_EQ(links.Title(CommunityItem::kEntInfo), "娱乐情报");
  // Item names compare exactly, so "Showinfo" is not "showinfo"; absent items keep their value.
  EXPECT_EQ(links.Url(CommunityItem::kShowInfo), "kept");
}

// The root is accepted in lower case here. A space holding only a friend item does not count as a
// space. An icon outside user, with an empty url, gives no face, and the friend is the only item
// kept.
TEST(PlayerInfoTest, FriendsAloneGiveNoSpace) {
  const auto reply = ParsePlayerInfo(
      "<playerinfo><space><friend><url>f</url></friend></space><x><icon><url></url></icon></x>"
      "</playerinfo>");
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->has_space);
  EXPECT_EQ(reply->face_url, std::nullopt);
  ASSERT_EQ(reply->items.size(), 1u);
}

TEST(PlayerInfoTest, BrokenRepliesTakeTheFailurePath) {
  // Two kinds of bad reply take different paths. An empty reply or a different root gives no
  // result, while malformed or DOCTYPE-bearing XML throws ReplyFormatError.
  EXPECT_EQ(ParsePlayerInfo(""), std::nullopt);
  EXPECT_EQ(ParsePlayerInfo("<Other><a/></Other>"), std::nullopt);
  const char* broken[] = {
      "<PlayerInfo>",
      "not xml at all",
      "<PlayerInfo></playerinfo>",
      // Entities of any kind come with a document type, which a reply never has.
      "<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<PlayerInfo><space><diary><url>&b;</url></diary></space></PlayerInfo>",
      "<!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><PlayerInfo>&x;</PlayerInfo>",
      "<!DOCTYPE p SYSTEM \"http://127.0.0.1:1/x.dtd\"><PlayerInfo/>",
  };
  for (const char* text : broken)
    EXPECT_THROW(ParsePlayerInfo(text), ReplyFormatError) << text;
  // The spaces alone fill kMaxReplyBytes, so the tags push the reply over the limit.
  EXPECT_THROW(ParsePlayerInfo("<PlayerInfo>" + std::string(kMaxReplyBytes, ' ') + "</PlayerInfo>"),
               ReplyFormatError);
}

TEST(PlayerInfoTest, FacePictureFileNames) {
  // The file is folder plus name plus the extension of the URL's path, and the query is dropped. A
  // '/' in the name becomes '_', as in ".._a_b.jpg".
  EXPECT_EQ(FacePicturePath("/f/", "星空", "http://h/pictures/face-1.bmp?x=1"), "/f/星空.bmp");
  EXPECT_EQ(FacePicturePath("/f/", "../a/b", "http://h/p.jpg"), "/f/.._a_b.jpg");
  // A name of ".." is replaced by "face". The host's dot is not taken as an extension, so no
  // extension is added.
  EXPECT_EQ(FacePicturePath("/f/", "..", "http://h.com/pic"), "/f/face");
  // An extension that is too long is dropped, leaving the bare name.
  EXPECT_EQ(FacePicturePath("/f/", "n", "http://h/p.toolongextension"), "/f/n");
}

// ParseMinSec needs digits on both sides of a colon, for example 3*60+45 = 225. No colon, a
// missing side, letters, a sign or a minute count too large for int32 seconds all give nothing.
TEST(SongListTest, MinutesAndSeconds) {
  const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
      {"3:45", 225},
      {"0:05", 5},
      {"10:00", 600},
      {"345", std::nullopt},
      {":5", std::nullopt},
      {"3:", std::nullopt},
      {"a:1", std::nullopt},
      {"-1:30", std::nullopt},
      {"99999999:1", std::nullopt},
  };
  for (const auto& [text, seconds] : cases)
    EXPECT_EQ(ParseMinSec(text), seconds) << text;
}

// The shape of the service's user song lists: SongList ends with a count element.
constexpr char kUserLists[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><UserPlayList>"
    "<list><name>我的收藏</name><SongList>"
    "<song><songtitle>晚风</songtitle><SongUrl>http://h/media/song/1.mp3</SongUrl>"
    "<Singer>林晓月</Singer><disc>星河</disc><lrctype>lrc</lrctype>"
    "<lrc>http://h/servlet/Lrc?t=txt&amp;s=1</lrc><length>3:45</length></song>"
    "<song><songtitle>B</songtitle><SongUrl>u2</SongUrl><lrctype>none</lrctype>"
    "<lrc>ignored</lrc><length>0:30</length></song>"
    "<count>2</count></SongList></list>"
    "<list><name>empty</name><SongList><count>0</count></SongList></list>"
    "<list><SongList><song><length>1:00</length></song><count>1</count></SongList>"
    "<name>name after songs</name></list>"
    "</UserPlayList></root>";

// Each list under UserPlayList is read with its name and songs. The lyric URL has &amp; decoded,
// and "3:45" becomes 225 seconds.
TEST(SongListTest, ReadsTheUsersLists) {
  const UserPlayLists result = ParseUserPlayLists(kUserLists);
  EXPECT_TRUE(result.complete);
  ASSERT_EQ(result.lists.size(), 3u);
  EXPECT_EQ(result.lists[0].name, "我的收藏");
  ASSERT_EQ(result.lists[0].songs.size(), 2u);
  EXPECT_EQ(result.lists[0].songs[0], (ServiceSong{"晚风", "http://h/media/song/1.mp3", "林晓月",
                                                   "星河", "http://h/servlet/Lrc?t=txt&s=1", 225}));
  // With lrctype "none" the lrc element is ignored and the lyric stays empty.
  EXPECT_EQ(result.lists[0].songs[1].lyric, "");
  EXPECT_EQ(result.lists[0].songs[1].seconds, 30);
  // A list that holds only a count has no songs.
  EXPECT_TRUE(result.lists[1].songs.empty());
  // SongList must be the last child of its list.
  EXPECT_TRUE(result.lists[2].songs.empty());
}

TEST(SongListTest, ParsingStopsAtABadLengthOrBadXml) {
  // The second song's length "100" has no colon, so parsing stops there. Songs read so far are
  // kept, later lists such as b are never reached, and complete is false.
  const UserPlayLists stopped = ParseUserPlayLists(
      "<r><UserPlayList><a><name>1</name><SongList><s><length>1:00</length></s>"
      "<s><length>100</length></s><s><length>2:00</length></s><c/></SongList></a>"
      "<b><name>2</name></b></UserPlayList></r>");
  EXPECT_FALSE(stopped.complete);
  ASSERT_EQ(stopped.lists.size(), 1u);
  EXPECT_EQ(stopped.lists[0].songs.size(), 1u);
  // Empty text gives no lists. Unclosed XML gives an incomplete result rather than a throw, and a
  // root without UserPlayList gives no lists.
  EXPECT_TRUE(ParseUserPlayLists("").lists.empty());
  EXPECT_FALSE(ParseUserPlayLists("<r><UserPlayList>").complete);
  EXPECT_TRUE(ParseUserPlayLists("<r><Other/></r>").lists.empty());
}

// The shape of the service's play lists.
constexpr char kPlayList[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root>"
    "<song><length>3:45</length><lrctype>lrc</lrctype><Lrc>Lrc?t=txt&amp;s=1</Lrc>"
    "<songtitle>晚风</songtitle><songUrl>http://h/media/song/1.mp3</songUrl>"
    "<singer>林晓月</singer><disc>星河</disc></song>"
    "<song><lrctype>none</lrctype><songtitle>no length</songtitle></song>"
    "<song><length>0:07</length><lrctype>none</lrctype><Lrc>x</Lrc><songtitle>C</songtitle>"
    "<songUrl>u3</songUrl></song></Root>";

TEST(PlayListTest, SongsWithALengthInElementOrder) {
  const PlayListReply reply = ParsePlayList(kPlayList, "http://h/servlet/");
  EXPECT_EQ(reply.kind, PlayListKind::kSongs);
  EXPECT_TRUE(reply.root_has_children);
  EXPECT_EQ(reply.first_song_url, "http://h/media/song/1.mp3");
  // The song without a length is skipped, yet index keeps element positions, so the third song has
  // index 2.
  ASSERT_EQ(reply.songs.size(), 2u);
  EXPECT_EQ(reply.songs[0].index, 0);
  EXPECT_EQ(reply.songs[0].song, (ServiceSong{"晚风", "http://h/media/song/1.mp3", "林晓月", "星河",
                                              "http://h/servlet/Lrc?t=txt&s=1", 225}));
  EXPECT_EQ(reply.songs[1].index, 2);
  EXPECT_EQ(reply.songs[1].song.lyric, "");
  EXPECT_EQ(reply.songs[1].song.seconds, 7);
}

TEST(PlayListTest, SpecialAndBrokenReplies) {
  // Special replies: "=" means nothing, empty text means empty, and any other root than root means
  // no root. A lowercase root with no children still counts as songs.
  EXPECT_EQ(ParsePlayList("=", "b/").kind, PlayListKind::kNothing);
  EXPECT_EQ(ParsePlayList("", "b/").kind, PlayListKind::kEmpty);
  EXPECT_EQ(ParsePlayList("<album/>", "b/").kind, PlayListKind::kNoRoot);
  const PlayListReply empty_root = ParsePlayList("<root/>", "b/");
  EXPECT_EQ(empty_root.kind, PlayListKind::kSongs);
  EXPECT_FALSE(empty_root.root_has_children);
  // Unlike user lists, a bad length here throws instead of stopping, as do unclosed XML, control
  // bytes and a DOCTYPE entity.
  for (const char* text : {"<Root>", "\x01\x02", "<Root><s><length>5</length></s></Root>",
                           "<!DOCTYPE r [<!ENTITY e \"1:00\">]><Root><s><length>&e;</length></s>"
                           "</Root>"}) {
    EXPECT_THROW(ParsePlayList(text, "b/"), ReplyFormatError) << text;
  }
}

TEST(XmlTreeTest, TextContentAndLookups) {
  // TextContent joins all descendant text and CDATA in document order.
  const XmlElement root = ParseXmlDocument("<a>x<B>y<c>z</c></B><![CDATA[<w>]]><b>second</b></a>");
  EXPECT_EQ(root.name, "a");
  EXPECT_EQ(root.TextContent(), "xyz<w>second");
  // ChildText matches <B> for "b", so it ignores case and takes the first match. Child matches
  // only the exact <b>, and a missing child gives nullptr or empty text.
  EXPECT_EQ(root.ChildText("b"), "yz");
  ASSERT_NE(root.Child("b"), nullptr);
  EXPECT_EQ(root.Child("b")->TextContent(), "second");
  EXPECT_EQ(root.Child("missing"), nullptr);
  EXPECT_EQ(root.ChildText("missing"), "");
  // Nesting beyond the parser's depth limit is refused rather than followed.
  std::string deep;
  for (int i = 0; i < 5000; ++i)
    deep += "<d>";
  for (int i = 0; i < 5000; ++i)
    deep += "</d>";
  // The error here is XmlError from the tree layer, not ReplyFormatError.
  EXPECT_THROW(ParseXmlDocument(deep), XmlError);
}

}  // namespace
}  // namespace miravon
