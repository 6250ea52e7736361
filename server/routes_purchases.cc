// The purchase routes: the price and purchase of a song or an album, and the signed download
// addresses they hand out.
#include <string>
#include <vector>

#include "http_util.h"
#include "pages.h"
#include "routes.h"

namespace miravon::service {
namespace {

// The price of a song (charge false) or its purchase (charge true), in the player's reply codes.
void SongPrice(const RouteContext& c, const Request& req, Response& res, bool charge) {
  // Each reply is text. "-1" means no one is signed in, "-2" no such song, and "-3" too few points
  // to buy. Otherwise the reply is a price, or "0" with the title and a download address on the
  // next two lines.
  const std::int64_t sid = RequireId(RequestQuery(req), "sid");
  const auto user = c.SignedIn(req);
  if (!user) {
    SendText(res, "-1");
    return;
  }
  const auto song = c.store.FindSong(sid);
  if (!song) {
    SendText(res, "-2");
    return;
  }
  // Only the purchase route calls ChargeSong; the price route just quotes.
  const ChargeResult result =
      charge ? c.store.ChargeSong(user->id, sid) : c.store.QuoteSong(user->id, sid);
  switch (result.outcome) {
    case ChargeOutcome::kFree:
      // A free song gets its download address even from the price route.
      SendText(res, "0\r\n" + song->title + "\r\n" + c.DownloadUrl(req, sid, user->id));
      return;
    case ChargeOutcome::kCharged:
      // For a song priced 5 that the user can afford, the price route replies "5" and the purchase
      // route replies with the title and address.
      if (charge)
        SendText(res, "0\r\n" + song->title + "\r\n" + c.DownloadUrl(req, sid, user->id));
      else
        SendText(res, std::to_string(result.price));
      return;
    case ChargeOutcome::kShort:
      // When the user is short, the price route still reports the price; only a purchase gets
      // "-3".
      SendText(res, charge ? std::string("-3") : std::to_string(result.price));
      return;
    case ChargeOutcome::kMissing:
      SendText(res, "-2");
      return;
  }
}

void DownloadSong(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  // Same 18-digit pattern bound as the stream route, so stoll cannot overflow.
  const std::int64_t song_id = std::stoll(req.matches[1]);
  const std::int64_t user_id = RequireId(q, "u");
  // The k value is checked together with the song id and the u user id before any lookup.
  if (!c.DownloadAllowed(ValueOr(q, "k"), song_id, user_id)) {
    SendError(res, 403, "this download address is not valid");
    return;
  }
  const auto song = c.store.FindSong(song_id);
  if (!song || !SendFile(req, res, c.options.data_dir + "songs/" + song->file, "audio/mpeg"))
    SendError(res, 404, "no such song");
}

void QuoteSong(const RouteContext& c, const Request& req, Response& res) {
  SongPrice(c, req, res, false);
}

void BuySong(const RouteContext& c, const Request& req, Response& res) {
  SongPrice(c, req, res, true);
}

// op one quotes and op two charges; both answer with the same album XML shape.
void AlbumDownload(const RouteContext& c, const Request& req, Response& res) {
  const QueryValues q = RequestQuery(req);
  const std::string op = ValueOr(q, "op");
  if (op != "one" && op != "two")
    throw BadRequest("op must be one or two");
  const std::int64_t album_id = RequireId(q, "album_id");
  const auto user = c.SignedIn(req);
  if (!user) {
    SendXml(res, "<album>-1</album>");
    return;
  }
  const auto album = c.store.FindAlbum(album_id);
  if (!album) {
    res.status = 404;
    SendXml(res, "<error>no such album</error>");
    return;
  }
  const ChargeResult result = op == "one" ? c.store.QuoteAlbum(user->id, album_id)
                                          : c.store.ChargeAlbum(user->id, album_id);
  // Songs are listed only after op two comes out free or charged.
  const bool may_download = op == "two" && (result.outcome == ChargeOutcome::kFree ||
                                            result.outcome == ChargeOutcome::kCharged);
  // The download flag is also true for a free album on op one, though the song list then stays
  // empty. For example, op=one on a free album gives download true and no songs.
  std::string xml =
      "<album>" + Element("id", std::to_string(album->id)) + Element("name", album->name) +
      Element("star", album->artist) + Element("image", c.Base(req) + AlbumPicturePath(album->id)) +
      Element("albumPoint", std::to_string(result.price)) +
      Element("userPoint", std::to_string(result.balance)) +
      Element("download",
              may_download || result.outcome == ChargeOutcome::kFree ? "true" : "false") +
      "<songs>";
  if (may_download) {
    for (const auto& song : c.store.AlbumSongs(album_id))
      xml += "<song>" + Element("id", std::to_string(song.id)) + Element("name", song.title) +
             Element("url", c.DownloadUrl(req, song.id, user->id)) +
             Element("lrc", song.lyric.empty()
                                ? std::string()
                                : c.Base(req) + "/servlet/Lrc?t=txt&s=" + std::to_string(song.id)) +
             "</song>";
  }
  SendXml(res, xml + "</songs></album>");
}

}  // namespace

// The download route needs no sign-in; its address is checked by DownloadAllowed instead.
std::span<const Route> PurchaseRoutes() {
  static constexpr Route kRoutes[] = {
      {RouteMethod::kGet, R"(/download/song/(\d{1,18})\.mp3)", DownloadSong},
      {RouteMethod::kGet, "/servlet/PlayerDownload1", QuoteSong},
      {RouteMethod::kGet, "/servlet/PlayerDownload2", BuySong},
      {RouteMethod::kGet, "/servlet/AlbumDownload", AlbumDownload},
  };
  return kRoutes;
}

}  // namespace miravon::service
