// The "peloplayer///" grammar: every form, the prefix rules, and malformed links refused.
#include <gtest/gtest.h>

#include "core/service/command_link.h"

namespace miravon {
namespace {

struct LinkCase {
  const char* address;
  std::optional<CommandLink> expected;
};

TEST(CommandLinkTest, ParsesEveryFormAndRefusesTheRest) {
  using A = CommandAction;
  const LinkCase cases[] = {
      {"peloplayer///play/song/12/1", CommandLink{A::kPlaySong, "12", "1"}},
      {"peloplayer///play/song/12/a/b", CommandLink{A::kPlaySong, "12", "a/b"}},
      {"peloplayer///play/album/7", CommandLink{A::kPlayAlbum, "7", ""}},
      {"peloplayer///play/album/7/x", CommandLink{A::kPlayAlbum, "7/x", ""}},
      {"peloplayer///download/album/3", CommandLink{A::kDownloadAlbum, "3", ""}},
      {"peloplayer///download/song/42/", CommandLink{A::kDownloadSong, "42", ""}},
      {"peloplayer///download/song/42/anything/else", CommandLink{A::kDownloadSong, "42", ""}},
      {"peloplayer///add/song/5/2", CommandLink{A::kAddSong, "5", "2"}},
      {"peloplayer///add/album/9", CommandLink{A::kAddAlbum, "9", ""}},
      // The prefix may follow other text (a link resolved against the page's address).
      {"http://127.0.0.1:8580/index.jsp/peloplayer///play/album/12",
       CommandLink{A::kPlayAlbum, "12", ""}},
      // At the very start the prefix may be written in any case.
      {"PELOPLAYER///play/album/12", CommandLink{A::kPlayAlbum, "12", ""}},
      // Values pass on as they are, without decoding.
      {"peloplayer///play/song/%31/1", CommandLink{A::kPlaySong, "%31", "1"}},
      // Nothing to run.
      {"", std::nullopt},
      {"http://127.0.0.1/index.jsp", std::nullopt},
      {"http://x/PELOPLAYER///play/album/12", std::nullopt},
      {"peloplayer///", std::nullopt},
      {"peloplayer///Play/album/12", std::nullopt},
      {"peloplayer///play/Album/12", std::nullopt},
      {"peloplayer///play/mv/12", std::nullopt},
      {"peloplayer///add/mv/12", std::nullopt},
      {"peloplayer///stop/song/1/1", std::nullopt},
      {"peloplayer///play", std::nullopt},
      {"peloplayer///play/song", std::nullopt},
      {"peloplayer///play/song/12", std::nullopt},
      {"peloplayer///play/song/12/", std::nullopt},
      {"peloplayer///play/song//1", std::nullopt},
      {"peloplayer///play/album/", std::nullopt},
      {"peloplayer///download/album", std::nullopt},
      // A song download whose id is not followed by "/" has no id to ask a price for.
      {"peloplayer///download/song/42", std::nullopt},
      {"peloplayer///download/song//", std::nullopt},
      {"peloplayer///download/mv/1/", std::nullopt},
  };
  for (const LinkCase& c : cases)
    EXPECT_EQ(ParseCommandLink(c.address), c.expected) << c.address;
}

TEST(CommandLinkTest, BrowsersCancelEveryAddressWithThePrefixInAnyCase) {
  EXPECT_TRUE(IsCommandLinkAddress("peloplayer///play/mv/1"));
  EXPECT_TRUE(IsCommandLinkAddress("http://h/PeloPlayer///Play/x"));
  EXPECT_FALSE(IsCommandLinkAddress("http://h/peloplayer//play"));
  EXPECT_FALSE(IsCommandLinkAddress(""));
}

TEST(CommandLinkTest, ServiceAddressesEncodeTheirValues) {
  using A = CommandAction;
  EXPECT_EQ(CommandLinkServiceUrl({A::kPlaySong, "12", "1"}, "h:1"),
            "http://h:1/servlet/UserSongPlayer?usid=12&type=1");
  EXPECT_EQ(CommandLinkServiceUrl({A::kAddSong, "1&x=2", "a/b c"}, "h"),
            "http://h/servlet/UserSongPlayer?usid=1%26x%3d2&type=a%2fb+c");
  EXPECT_EQ(CommandLinkServiceUrl({A::kPlayAlbum, "7#", ""}, "h"),
            "http://h/servlet/AlbumPlayer?aid=7%23");
  EXPECT_EQ(CommandLinkServiceUrl({A::kAddAlbum, "7", ""}, "h"),
            "http://h/servlet/AlbumPlayer?aid=7");
  EXPECT_EQ(CommandLinkServiceUrl({A::kDownloadSong, "7", ""}, "h"), "");
  EXPECT_TRUE((CommandLink{A::kDownloadAlbum, "1", ""}.NeedsLogin()));
  EXPECT_FALSE((CommandLink{A::kPlayAlbum, "1", ""}.NeedsLogin()));
}

}  // namespace
}  // namespace miravon
