// The catalogue routes: the user's play lists, streams, pictures, lyrics, the play lists of a
// song or an album and adding them to the user's favourites.
#include <string>
#include <vector>

#include "http_util.h"
#include "pages.h"
#include "routes.h"

namespace miravon::service {
namespace {

// A play list for the player, its stream addresses signed for the asker.
std::string PlayList(const RouteContext& c, const Request& req, const std::vector<Song>& songs) {
  // The asker may be empty; StreamUrl is given it either way.
  const auto asker = c.FindSession(req);
  std::string xml = "<Root>";
  for (const auto& song : songs) {
    const bool has_lyric = !song.lyric.empty();
    // The Lrc address here is relative, while UserPlayList and AlbumDownload build an absolute one
    // under the base address.
    xml += "<song>" + Element("length", MinSec(song.length_s)) +
           Element("lrctype", has_lyric ? "lrc" : "none") +
           Element("Lrc", has_lyric ? "Lrc?t=txt&s=" + std::to_string(song.id) : std::string()) +
           Element("songtitle", song.title) + Element("songUrl", c.StreamUrl(req, song.id, asker)) +
           Element("singer", song.artist) + Element("disc", song.album) + "</song>";
  }
  return xml + "</Root>";
}

void UserPlayList(const RouteContext& c, const Request& req, Response& res) {
  // An anonymous request gets an empty UserPlayList element rather than an error.
  const auto user = c.FindSession(req);
  std::string xml = "<root><UserPlayList>";
  if (user) {
    for (const auto& list : c.store.UserLists(user->user.id)) {
      xml += "<list>" + Element("name", list.name) + "<SongList>";
      for (const auto& song : list.songs) {
        const bool has_lyric = !song.lyric.empty();
        xml += "<song>" + Element("songtitle", song.title) +
               Element("SongUrl", c.StreamUrl(req, song.id, user)) +
               Element("Singer", song.artist) + Element("disc", song.album) +
               Element("lrctype", has_lyric ? "lrc" : "none") +
               Element("lrc", has_lyric
                                  ? c.Base(req) + "/servlet/Lrc?t=txt&s=" + std::to_string(song.id)
                                  : std::string()) +
               Element("length", MinSec(song.length_s)) + "</song>";
      }
      // The player takes every child of SongList but the last as a song.
      xml += Element("count", std::to_string(list.songs.size())) + "</SongList></list>";
    }
  }
  SendXml(res, xml + "</UserPlayList></root>");
}

void StreamSong(const RouteContext& c, const Request& req, Response& res) {
  // The route pattern allows at most 18 digits, so stoll cannot overflow: 999,999,999,999,999,999
  // is below the int64 maximum of about 9.22 × 10^18.
  const std::int64_t song_id = std::stoll(req.matches[1]);
  // The address is checked before the song is looked up, so an invalid address gets 403 even for
  // an id with no song.
  if (!c.StreamAllowed(req, song_id)) {
    SendError(res, 403, "this stream address is not valid");
    return;
  }
  const auto song = c.store.FindSong(song_id);
  // A known song whose file SendFile cannot send also gets 404.
  if (!song || !SendFile(req, res, c.options.data_dir + "songs/" + song->file, "audio/mpeg"))
    SendError(res, 404, "no such song");
}

void Picture(const RouteContext&, const Request& req, Response& res) {
  // matches[1] is "album" or "face" and matches[2] is the id. Faces are 48 by 48 and albums 128 by
  // 128, and a face's seed is offset: face-5 passes 7782, album-5 passes 5.
  const bool face = req.matches[1] == "face";
  SendBytes(
      req, res,
      MakePicture(std::stoll(req.matches[2]) + (face ? 7777 : 0), face ? 48 : 128, face ? 48 : 128),
      "image/bmp");
}

void Lyrics(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  const auto song = c.store.FindSong(RequireId(q, "s"));
  // A missing song and a song with an empty lyric both get 404 with an empty body.
  if (!song || song->lyric.empty()) {
    res.status = 404;
    res.set_content("", "text/plain; charset=utf-8");
    return;
  }
  // With t=txt the lyric is set directly as plain text; any other t goes through SendText.
  if (ValueOr(q, "t") == "txt")
    res.set_content(song->lyric, "text/plain; charset=utf-8");
  else
    SendText(res, song->lyric);
}

void SongPlayList(const RouteContext& c, const Request& req, Response& res) {
  const auto song = c.store.FindSong(RequireId(RequestQuery(req), "usid"));
  if (!song) {
    SendError(res, 404, "no such song");
    return;
  }
  // The single song goes through PlayList as a one-element list, so it gets the same format as an
  // album.
  SendXml(res, PlayList(c, req, {*song}));
}

void AlbumPlayList(const RouteContext& c, const Request& req, Response& res) {
  const std::int64_t aid = RequireId(RequestQuery(req), "aid");
  if (!c.store.FindAlbum(aid)) {
    SendError(res, 404, "no such album");
    return;
  }
  SendXml(res, PlayList(c, req, c.store.AlbumSongs(aid)));
}

// The reply is always "=", whether or not anyone was signed in or the song existed, so the caller
// cannot tell if anything was added.
void AddSongToFavourites(const RouteContext& c, const Request& req, Response& res) {
  const std::int64_t sid = RequireId(RequestQuery(req), "usid");
  const auto user = c.SignedIn(req);
  if (user && c.store.FindSong(sid))
    c.store.AddToFavourites(user->id, sid);
  res.set_content("=", "text/plain; charset=utf-8");
}

void AddAlbumToFavourites(const RouteContext& c, const Request& req, Response& res) {
  const std::int64_t aid = RequireId(RequestQuery(req), "aid");
  const auto user = c.SignedIn(req);
  // Unlike the song route, the album is not looked up first; each song AlbumSongs returns for the
  // id is added.
  if (user)
    for (const auto& song : c.store.AlbumSongs(aid))
      c.store.AddToFavourites(user->id, song.id);
  res.set_content("=", "text/plain; charset=utf-8");
}

}  // namespace

// The two POST routes share their paths with GET play-list routes; the request method picks the
// handler.
std::span<const Route> CatalogueRoutes() {
  static constexpr Route kRoutes[] = {
      {RouteMethod::kGet, "/servlet/UserPlayList", UserPlayList},
      {RouteMethod::kGet, R"(/media/song/(\d{1,18})\.mp3)", StreamSong},
      {RouteMethod::kGet, R"(/pictures/(album|face)-(\d{1,18})\.bmp)", Picture},
      {RouteMethod::kGet, "/servlet/Lrc", Lyrics},
      {RouteMethod::kGet, "/servlet/UserSongPlayer", SongPlayList},
      {RouteMethod::kGet, "/servlet/AlbumPlayer", AlbumPlayList},
      {RouteMethod::kPost, "/servlet/UserSongPlayer", AddSongToFavourites},
      {RouteMethod::kPost, "/servlet/AlbumPlayer", AddAlbumToFavourites},
  };
  return kRoutes;
}

}  // namespace miravon::service
