/*
 * Builds the service's HTML pages, and a generated BMP picture, as strings. Each page body is made
 * from the song-table and album-list helpers or from inline markup, with every catalogue or user
 * text passed through E. PageShell then wraps the body with the document head, the shared style
 * and a heading that repeats the title. Player links use the peloplayer/// scheme and carry only
 * numeric ids from Id. MakePicture writes its header fields and pixel rows byte by byte, using
 * PutLe for the little-endian numbers.
 */
#include "pages.h"

#include <algorithm>
#include <cstdint>

#include "core/text/strings.h"
#include "http_util.h"

namespace miravon::service {

namespace {

std::string E(const std::string& text) {
  return HtmlEscape(text);
}

std::string Id(std::int64_t id) {
  return std::to_string(id);
}

std::string SongRow(const Song& song) {
  const std::string id = Id(song.id);
  // A price of 0 shows as free; any other price, even a negative one, is printed as its number of
  // 星点.
  std::string price = song.price == 0 ? "免费" : Id(song.price) + " 星点";
  return "<tr><td>" + E(song.title) + "</td><td>" + E(song.artist) + "</td><td>" + E(song.album) +
         "</td><td>" + price + "</td><td><a href=\"peloplayer///play/song/" + id +
         "/1\">试听</a> <a href=\"peloplayer///download/song/" + id +
         "/1\">下载</a> <a href=\"peloplayer///add/song/" + id + "/1\">收藏</a></td></tr>\n";
}

std::string SongTable(const std::vector<Song>& songs) {
  // An empty list gives a notice paragraph instead of a table holding only its header row.
  if (songs.empty())
    return "<p class=\"empty\">没有找到歌曲。</p>\n";
  std::string out =
      "<table><tr><th>歌名</th><th>歌手</th><th>专辑</th><th>价格</th><th></th></tr>\n";
  for (const auto& song : songs)
    out += SongRow(song);
  return out + "</table>\n";
}

std::string AlbumList(const std::vector<Album>& albums) {
  if (albums.empty())
    return "<p class=\"empty\">没有找到专辑。</p>\n";
  std::string out = "<ul class=\"albums\">\n";
  for (const auto& album : albums) {
    const std::string id = Id(album.id);
    // The price and id are digits only, so they are appended unescaped; the name and artist go
    // through E.
    out += "<li><img src=\"" + AlbumPicturePath(album.id) +
           "\" width=\"64\" height=\"64\" alt=\"\"> " + E(album.name) + " — " + E(album.artist) +
           " (" + (album.price == 0 ? std::string("免费") : Id(album.price) + " 星点") +
           ") <a href=\"peloplayer///play/album/" + id +
           "\">播放</a> <a href=\"peloplayer///download/album/" + id +
           "\">下载专辑</a> <a href=\"peloplayer///add/album/" + id + "\">收藏</a></li>\n";
  }
  return out + "</ul>\n";
}

// Appends the lowest `bytes` bytes of value, least significant first; for example, value 54 with
// bytes 4 gives the hex bytes 36 00 00 00.
void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string PageShell(const std::string& title, const std::string& body) {
  // The title is escaped into both <title> and <h2>, but body is inserted as given, so callers
  // must escape anything they put in it.
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + E(title) +
         "</title><style>body{font-family:sans-serif;background:#f6f4ef;color:#222;margin:12px}"
         "table{border-collapse:collapse}td,th{padding:3px 8px;border-bottom:1px solid "
         "#ddd;white-space:nowrap}"
         "a{color:#2a6fb0}</style></head><body>\n<h2>" +
         E(title) + "</h2>\n" + body + "</body></html>\n";
}

std::string ChartPage(const std::vector<Song>& songs, const std::vector<Album>& albums) {
  return PageShell("Miravon 音乐排行榜", "<h3>热门歌曲</h3>\n" + SongTable(songs) +
                                             "<h3>推荐专辑</h3>\n" + AlbumList(albums));
}

std::string VideoPage(const std::vector<Song>& songs) {
  std::string body = "<p>音乐视频即将上线，先听听这些歌曲：</p>\n<ul>\n";
  for (const auto& song : songs)
    body += "<li>" + E(song.title) + " <a href=\"peloplayer///play/mv/" + Id(song.id) +
            "\">MV</a> <a href=\"peloplayer///play/song/" + Id(song.id) + "/1\">试听</a></li>\n";
  return PageShell("Miravon 视频", body + "</ul>\n");
}

std::string PhotoPage(const std::vector<Album>& albums) {
  // There is no empty-list notice here: with no albums the page has only its heading.
  std::string body;
  for (const auto& album : albums)
    body += "<figure><img src=\"" + AlbumPicturePath(album.id) +
            "\" width=\"128\" height=\"128\" alt=\"\"><figcaption>" + E(album.name) +
            "</figcaption></figure>\n";
  return PageShell("Miravon 图片", body);
}

std::string SearchPage(const std::string& keyword, const std::string& type,
                       const std::vector<Song>& songs, const std::vector<Album>& albums) {
  std::string body = "<p>搜索：<b>" + E(keyword) + "</b></p>\n";
  // Any type other than exactly "album" shows the songs, and then the albums passed in are
  // ignored.
  body += type == "album" ? AlbumList(albums) : SongTable(songs);
  return PageShell("搜索结果", body);
}

std::string BannerPage(const std::vector<Album>& albums) {
  std::string body = "<p>欢迎来到 Miravon 星球！";
  // Only the first album is advertised; with none, the page is just the greeting.
  if (!albums.empty())
    body += " 新专辑《" + E(albums.front().name) + "》 <a href=\"peloplayer///play/album/" +
            Id(albums.front().id) + "\">马上试听</a>";
  return PageShell("Miravon", body + "</p>\n");
}

std::string PromotionPage(const std::string& title, const std::vector<Album>& albums) {
  return PageShell(title, AlbumList(albums));
}

std::string MessagePage(const std::string& title, const std::string& message) {
  return PageShell(title, "<p>" + E(message) + "</p>\n");
}

std::string RegistrationPage(const std::string& message) {
  return PageShell(
      "注册 Miravon 帐号",
      (message.empty() ? std::string() : "<p class=\"message\">" + E(message) + "</p>\n") +
          "<form method=\"post\" action=\"/user/reg.jsp\">\n"
          "<p>登录名 <input name=\"email\"></p>\n<p>昵称 <input name=\"nickname\"></p>\n"
          "<p>密码 <input name=\"password\" type=\"password\"></p>\n"
          "<p><input type=\"submit\" value=\"注册\"></p></form>\n");
}

std::string ForgottenPasswordPage(const std::string& message) {
  return PageShell("忘记密码", (message.empty() ? std::string()
                                                : "<p class=\"message\">" + E(message) + "</p>\n") +
                                   "<form method=\"post\" action=\"/user/forgetpassword.jsp\">\n"
                                   "<p>登录名 <input name=\"email\"></p>\n"
                                   "<p><input type=\"submit\" value=\"找回密码\"></p></form>\n");
}

std::string PointCardPage(const User* user, const std::string& message) {
  std::string body =
      message.empty() ? std::string() : "<p class=\"message\">" + E(message) + "</p>\n";
  // Without a user, only the message and a sign-in prompt appear, with no balance or recharge
  // form.
  if (user == nullptr)
    return PageShell("点卡充值", body + "<p>请先登录。</p>\n");
  body += "<p>" + E(user->nickname) + "，您现在有 " + Id(user->points) + " 星点。</p>\n" +
          "<form method=\"post\" action=\"/user/pointCard.jsp\"><p>点卡号 <input name=\"card\"> "
          "<input type=\"submit\" value=\"充值\"></p></form>\n";
  return PageShell("点卡充值", body);
}

std::string CommunityPage(const std::string& title, const User* user) {
  // With a user, the escaped title follows their nickname; without one, a fixed welcome replaces
  // it.
  return PageShell(title, user == nullptr
                              ? std::string("<p>欢迎访问 Miravon 星球。</p>\n")
                              : "<p>" + E(user->nickname) + " 的" + E(title) + "</p>\n");
}

std::string AlbumPicturePath(std::int64_t album_id) {
  // Both picture paths end in .bmp, the format MakePicture writes.
  return "/pictures/album-" + Id(album_id) + ".bmp";
}

std::string FacePicturePath(std::int64_t user_id) {
  return "/pictures/face-" + Id(user_id) + ".bmp";
}

std::string MakePicture(std::int64_t seed, int width, int height) {
  // Each row is padded to a multiple of 4 bytes: width 5 gives 15 pixel bytes, (15 + 3) / 4 * 4 =
  // 16, so one zero byte per row.
  const int row = (width * 3 + 3) / 4 * 4;
  const auto pixels = static_cast<std::uint32_t>(row * height);
  std::string out = "BM";
  // The file size is the 54 header bytes (the 14 written up to the offset field plus the 40-byte
  // info header) plus the padded rows.
  PutLe(out, 54 + pixels, 4);
  PutLe(out, 0, 4);
  PutLe(out, 54, 4);
  PutLe(out, 40, 4);
  PutLe(out, static_cast<std::uint32_t>(width), 4);
  PutLe(out, static_cast<std::uint32_t>(height), 4);
  PutLe(out, 1, 2);
  PutLe(out, 24, 2);
  PutLe(out, 0, 4);
  PutLe(out, pixels, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 2835, 4);
  PutLe(out, 0, 4);
  PutLe(out, 0, 4);
  // The seed is multiplied modulo 2^32, and three 7-bit slices of the product give base colours
  // from 60 to 187.
  const auto mix = static_cast<std::uint32_t>(seed * 2654435761u);
  const int r0 = 60 + static_cast<int>(mix & 0x7F), g0 = 60 + static_cast<int>((mix >> 8) & 0x7F),
            b0 = 60 + static_cast<int>((mix >> 16) & 0x7F);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A pixel whose squared distance from the centre is below width²/9, so within about a third
      // of the width, gets 50 added to each channel.
      const bool ring = ((x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2)) <
                        (width * width) / 9;
      // The shade grows from 0 at the first pixel to just under 60 at the opposite corner; for
      // 64x64 at x = y = 63 it is 126 * 60 / 128 = 59.
      const int shade = (x + y) * 60 / (width + height);
      // Channels go out blue, green, red, the 24-bit BMP order; each is clamped to 255 so the char
      // never wraps.
      out.push_back(static_cast<char>(std::min(255, b0 + shade + (ring ? 50 : 0))));
      out.push_back(static_cast<char>(std::min(255, g0 + shade + (ring ? 50 : 0))));
      out.push_back(static_cast<char>(std::min(255, r0 + shade + (ring ? 50 : 0))));
    }
    // Pads the row with zeros up to `row` bytes, which keeps the output length equal to the size
    // written in the header.
    out.append(static_cast<std::size_t>(row - width * 3), '\0');
  }
  return out;
}

}  // namespace miravon::service
