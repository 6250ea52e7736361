// The "peloplayer///" grammar: every form, the prefix rules, missing words, and what is no command.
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
      {"peloplayer///download/mv/1/", std::nullopt},
      // A missing word is an empty value, passed on like any other.
      {"peloplayer///play/song", CommandLink{A::kPlaySong, "", ""}},
      {"peloplayer///play/song/12", CommandLink{A::kPlaySong, "12", ""}},
      {"peloplayer///play/song/12/", CommandLink{A::kPlaySong, "12", ""}},
      {"peloplayer///play/song//1", CommandLink{A::kPlaySong, "", "1"}},
      {"peloplayer///play/album/", CommandLink{A::kPlayAlbum, "", ""}},
      {"peloplayer///add/song/5", CommandLink{A::kAddSong, "5", ""}},
      {"peloplayer///download/album", CommandLink{A::kDownloadAlbum, "", ""}},
      // A song download whose id no "/" follows asks the price of an empty id.
      {"peloplayer///download/song/42", CommandLink{A::kDownloadSong, "", ""}},
      {"peloplayer///download/song", CommandLink{A::kDownloadSong, "", ""}},
      {"peloplayer///download/song//", CommandLink{A::kDownloadSong, "", ""}},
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

// Link values arrive already encoded and pass on as they are: "%" is never encoded again. Only
// bytes no address can hold are encoded, so a value cannot cut or break the request.
TEST(CommandLinkTest, ServiceAddressesPassTheirValuesAsTheyAppear) {
  using A = CommandAction;
  EXPECT_EQ(CommandLinkServiceUrl({A::kPlaySong, "12", "1"}, "h:1"),
            "http://h:1/servlet/UserSongPlayer?usid=12&type=1");
  EXPECT_EQ(CommandLinkServiceUrl({A::kAddSong, "a%20b", "%E4%B8%AD/x"}, "h"),
            "http://h/servlet/UserSongPlayer?usid=a%20b&type=%E4%B8%AD/x");
  EXPECT_EQ(CommandLinkServiceUrl({A::kPlaySong, "1+2", "a'b!$"}, "h"),
            "http://h/servlet/UserSongPlayer?usid=1+2&type=a'b!$");
  EXPECT_EQ(CommandLinkServiceUrl({A::kAddSong, "1 2", "a\r\nHost: x"}, "h"),
            "http://h/servlet/UserSongPlayer?usid=1%202&type=a%0d%0aHost:%20x");
  EXPECT_EQ(CommandLinkServiceUrl({A::kPlayAlbum, "7#top", ""}, "h"),
            "http://h/servlet/AlbumPlayer?aid=7%23top");
  // A value never adds a field of its own to the query.
  EXPECT_EQ(CommandLinkServiceUrl({A::kAddSong, "1&u=2", "1&"}, "h"),
            "http://h/servlet/UserSongPlayer?usid=1%26u=2&type=1%26");
  EXPECT_EQ(CommandLinkServiceUrl({A::kPlayAlbum, "\xe4\xb8\xad<\"|", ""}, "h"),
            "http://h/servlet/AlbumPlayer?aid=%e4%b8%ad%3c%22%7c");
  EXPECT_EQ(CommandLinkServiceUrl({A::kAddAlbum, "7", ""}, "h"),
            "http://h/servlet/AlbumPlayer?aid=7");
  EXPECT_EQ(CommandLinkServiceUrl({A::kDownloadSong, "7", ""}, "h"), "");
  EXPECT_TRUE((CommandLink{A::kDownloadAlbum, "1", ""}.NeedsLogin()));
  EXPECT_FALSE((CommandLink{A::kPlayAlbum, "1", ""}.NeedsLogin()));
}

}  // namespace
}  // namespace miravon
