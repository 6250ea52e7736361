/*
 * Checks the reader for service replies. ParseXmlElementTree turns reply text into a tree of named
 * elements with their text, and gives an empty optional on input it cannot read.
 * ServiceListsFromXml turns such a tree into lists of songs. The tests cover the tree's shape,
 * rejected input, the depth limit and getting lists out of a reply.
 */
#include "ui/playlist/service_xml.h"

#include <gtest/gtest.h>

#include <string>

namespace miravon {
namespace {

// Entities are decoded and the spaces around text are trimmed, CDATA is kept as written, and
// neither the declaration nor the attribute adds a child: Root has exactly two.
TEST(ServiceXml, ReadsTheElementTree) {
  const std::optional<ListXmlElement> root = ParseXmlElementTree(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Root a=\"1\">\n  <UserPlayList>\n    <one><name> 名字 &amp; &lt;x&gt; </name></one>\n"
      "    <two><![CDATA[<raw>]]></two>\n  </UserPlayList>\n  <tail/>\n</Root>");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "Root");
  ASSERT_EQ(root->children.size(), 2u);
  const ListXmlElement& lists = root->children[0];
  EXPECT_EQ(lists.name, "UserPlayList");
  ASSERT_EQ(lists.children.size(), 2u);
  ASSERT_EQ(lists.children[0].children.size(), 1u);
  EXPECT_EQ(lists.children[0].children[0].text, "名字 & <x>");
  EXPECT_EQ(lists.children[1].text, "<raw>");
  EXPECT_EQ(root->children[1].name, "tail");
}

// A mismatched close tag, two roots, an undefined entity and empty text each give no tree at all,
// not a partial one.
TEST(ServiceXml, BadRepliesGiveNothing) {
  for (const char* text : {"", "not xml", "<a><b></a>", "<a></a><b></b>", "<a>&undefined;</a>"})
    EXPECT_FALSE(ParseXmlElementTree(text)) << text;
}

// 100000 nested elements still parse, but the tree that is kept is cut to between 8 and 32 levels.
// The depth is counted along first children, with the root counting as 1.
TEST(ServiceXml, DeepNestingIsCutNotFollowed) {
  std::string text;
  for (int i = 0; i < 100000; ++i)
    text += "<e>";
  for (int i = 0; i < 100000; ++i)
    text += "</e>";
  const std::optional<ListXmlElement> root = ParseXmlElementTree(text);
  ASSERT_TRUE(root);
  int depth = 1;
  for (const ListXmlElement* e = &*root; !e->children.empty(); e = &e->children[0])
    ++depth;
  EXPECT_LE(depth, 32);
  EXPECT_GE(depth, 8);
}

// The second song has no SongUrl and is dropped. The length 2:01 reads as 2*60+1 = 121 seconds.
TEST(ServiceXml, ListsFromAReplyText) {
  const std::optional<ListXmlElement> root = ParseXmlElementTree(
      "<r><userplaylist><l><name>一</name><SongList>"
      "<s><songtitle>歌</songtitle><SongUrl>http://h/a.mp3</SongUrl><length>2:01</length></s>"
      "<s><songtitle>末</songtitle><length>2:01</length></s>"
      "</SongList></l></userplaylist></r>");
  ASSERT_TRUE(root);
  const std::vector<ServiceList> lists = ServiceListsFromXml(*root);
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].songs.size(), 1u);
  EXPECT_EQ(lists[0].songs[0].MusicLength, 121);
}

}  // namespace
}  // namespace miravon
