#include "core/service/paid_download.h"

#include <exception>
#include <utility>
#include <vector>

#include "core/base/files.h"
#include "core/base/log.h"
#include "core/download/download_task.h"
#include "core/lib/xml/xml_tree.h"
#include "core/ports/prompter.h"
#include "core/service/http_client.h"
#include "core/service/reply_parsers.h"
#include "core/service/url_encode.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Line 1 of a song reply as a number; -2 (the file is missing) when it is not one.
std::int32_t ReplyCode(const std::vector<std::string>& lines) {
  if (lines.empty())
    return -2;
  return ParseInt32(TrimBlanks(lines[0])).value_or(-2);
}

std::string Line(const std::vector<std::string>& lines, std::size_t index) {
  return index < lines.size() ? std::string(TrimBlanks(lines[index])) : std::string();
}

// An album's point value: 0 when absent, nullopt when it is there and not a number (the reply
// is then unusable: no charge is agreed to on a price that cannot be read).
std::optional<std::int64_t> PointValue(const XmlElement& album, std::string_view name) {
  const XmlElement* element = album.ChildIgnoringCase(name);
  if (!element)
    return 0;
  const std::string text(TrimBlanks(element->TextContent()));
  if (text.empty())
    return 0;
  const auto value = ParseInt32(text);
  if (!value)
    return std::nullopt;
  return *value;
}

std::string ChildText(const XmlElement& element, std::string_view name) {
  return std::string(TrimBlanks(element.ChildText(name)));
}

// Timer5 goes back on when the handler ends, however it ends.
class RefreshOnAtEnd {
 public:
  explicit RefreshOnAtEnd(std::function<void()> on) : on_(std::move(on)) {}
  ~RefreshOnAtEnd() {
    if (on_)
      on_();
  }
  RefreshOnAtEnd(const RefreshOnAtEnd&) = delete;
  RefreshOnAtEnd& operator=(const RefreshOnAtEnd&) = delete;

 private:
  std::function<void()> on_;
};

// Whether a download or picture address from the service may be fetched; one that is not
// http(s) (a local file, another scheme) is refused and logged.
bool AcceptedAddress(std::string_view what, const std::string& address) {
  if (IsHttpAddress(address))
    return true;
  WriteLogQuietly("refused the " + std::string(what) +
                  " address from the service: " + address.substr(0, 200));
  return false;
}

}  // namespace

std::string SongChargeQuestion(std::string_view price) {
  return "下载该歌曲需要扣去您" + std::string(price) + "星点，您确认要下载吗？";
}

std::string AlbumShortText(std::int64_t album_points) {
  return "下载该专辑需要星点：" + std::to_string(album_points) + "，你的星点不足，不能下载！";
}

std::string AlbumChargeQuestion(std::int64_t album_points) {
  return "下载该专辑需要扣除星点：" + std::to_string(album_points) + "，是否要下载？";
}

std::string DownloadExtension(std::string_view address) {
  const std::size_t query = address.find_first_of("?#");
  std::string_view path = address.substr(0, query);
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos)
    path = path.substr(slash + 1);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos)
    return {};
  return std::string(path.substr(dot));
}

PaidDownloads::PaidDownloads(PaidDownloadParts parts) : parts_(std::move(parts)) {
  RequestChannel& channel = *parts_.channel;
  channel.SetHandler(kTagAlbumPrice, [this](ReplyContext& c) { OnAlbumPrice(c); });
  channel.SetHandler(kTagAlbumSongs, [this](ReplyContext& c) { OnAlbumSongs(c); });
  channel.SetHandler(kTagSongPrice, [this](ReplyContext& c) { OnSongPrice(c); });
  channel.SetHandler(kTagSongCharge, [this](ReplyContext& c) { OnSongCharge(c); });
}

PaidDownloads::~PaidDownloads() {
  for (const int tag : {kTagAlbumPrice, kTagAlbumSongs, kTagSongPrice, kTagSongCharge})
    parts_.channel->SetHandler(tag, nullptr);
}

bool PaidDownloads::LoggedIn() const {
  return parts_.logged_in && parts_.logged_in();
}

void PaidDownloads::ShowLogin() {
  if (parts_.show_login)
    parts_.show_login();
}

void PaidDownloads::SetRefresh(bool enabled) {
  if (parts_.set_refresh_enabled)
    parts_.set_refresh_enabled(enabled);
}

std::string PaidDownloads::Host() const {
  return parts_.service_host ? parts_.service_host() : std::string();
}

std::string PaidDownloads::Url(const std::string& path_and_query) const {
  return ServiceUrl(Host(), path_and_query);
}

void PaidDownloads::Inform(const std::string& text) {
  CurrentPrompter().Ask({kPaidCaption, text, PromptIcon::kInformation, PromptButtons::kOk});
}

bool PaidDownloads::AskYesNo(const std::string& text) {
  return CurrentPrompter().Ask(
             {kPaidCaption, text, PromptIcon::kQuestion, PromptButtons::kYesNo}) == kAnswerYes;
}

// ----- the command links ---------------------------------------------------------------------

void PaidDownloads::RequestSongDownload(const std::string& song_id) {
  if (!LoggedIn()) {
    Inform(kLoginFirstText);
    ShowLogin();
    return;
  }
  pending_song_id_ = song_id;
  parts_.channel->queue().Enqueue(
      Url("/servlet/PlayerDownload1?sid=" + QueryValueAsItAppears(song_id)), kTagSongPrice);
}

void PaidDownloads::RequestAlbumDownload(const std::string& album_id) {
  if (!LoggedIn()) {
    Inform(kLoginFirstText);
    ShowLogin();
    return;
  }
  parts_.channel->queue().Enqueue(
      Url("/servlet/AlbumDownload?op=one&album_id=" + QueryValueAsItAppears(album_id)),
      kTagAlbumPrice);
}

// ----- tag 13: the song's price --------------------------------------------------------------

void PaidDownloads::OnSongPrice(ReplyContext& context) {
  if (!LoggedIn()) {
    Inform(kLoginFirstText);
    ShowLogin();
    return;
  }
  SetRefresh(false);
  const RefreshOnAtEnd refresh_on([this] { SetRefresh(true); });
  const std::string text = context.Text();
  if (TrimBlanks(text).empty()) {
    Inform(kSongReplyFailedText);
    return;
  }
  const std::vector<std::string> lines = SplitReplyLines(text);
  const std::int32_t code = ReplyCode(lines);
  if (code == -2) {
    Inform(kSongMissingText);
  } else if (code == -1) {
    Inform(kLoginFirstText);
    ShowLogin();
  } else if (code == 0) {
    HandOver(pending_song_id_, Line(lines, 1), Line(lines, 2), parts_.download_folder());
  } else if (code < 0) {
    // No price is negative: a reply the program does not know is not a charge to agree to.
    Inform(kSongReplyFailedText);
  } else if (AskYesNo(SongChargeQuestion(std::to_string(code)))) {
    parts_.channel->queue().Enqueue(
        Url("/servlet/PlayerDownload2?sid=" + QueryValueAsItAppears(pending_song_id_)),
        kTagSongCharge);
  }
}

// ----- tag 14: the song's charge -------------------------------------------------------------

void PaidDownloads::OnSongCharge(ReplyContext& context) {
  SetRefresh(false);
  const RefreshOnAtEnd refresh_on([this] { SetRefresh(true); });
  const std::vector<std::string> lines = SplitReplyLines(context.Text());
  const std::int32_t code = ReplyCode(lines);
  if (code == -3) {
    Inform(kNotEnoughPointsText);
  } else if (code == 0 && !TrimBlanks(context.Text()).empty()) {
    if (parts_.refresh_now)
      parts_.refresh_now();
    HandOver(pending_song_id_, Line(lines, 1), Line(lines, 2), parts_.download_folder());
  }
}

// ----- tag 11: the album's price -------------------------------------------------------------

void PaidDownloads::OnAlbumPrice(ReplyContext& context) {
  // Timer5 stays off: the album's songs (tag 12) turn it on again.
  SetRefresh(false);
  const std::string xml = context.Xml();
  if (TrimBlanks(xml).empty()) {
    Inform(kAlbumReplyFailedText);
    return;
  }
  XmlElement album;
  try {
    album = ParseXmlDocument(xml);
  } catch (const XmlError&) {
    return;
  }
  if (!EqualsIgnoreCase(album.name, "album"))
    return;
  if (album.children.empty() && TrimBlanks(album.TextContent()) == "-1") {
    Inform(kLoginFirstText);
    ShowLogin();
    return;
  }
  const std::string id = ChildText(album, "id");
  const auto album_points = PointValue(album, "albumPoint");
  const auto user_points = PointValue(album, "userPoint");
  if (!album_points || !user_points || *album_points < 0)
    return;
  if (*user_points < *album_points) {
    Inform(AlbumShortText(*album_points));
    return;
  }
  if (*album_points > 0 &&
      CurrentPrompter().Ask({kPaidCaption, AlbumChargeQuestion(*album_points),
                             PromptIcon::kInformation, PromptButtons::kOkCancel}) != kAnswerOk)
    return;
  if (!id.empty())
    parts_.channel->queue().Enqueue(Url("/servlet/AlbumDownload?op=two&album_id=" + UrlEncode(id)),
                                    kTagAlbumSongs);
}

// ----- tag 12: the album's songs -------------------------------------------------------------

void PaidDownloads::OnAlbumSongs(ReplyContext& context) {
  const RefreshOnAtEnd refresh_on([this] { SetRefresh(true); });
  XmlElement album;
  try {
    album = ParseXmlDocument(context.Xml());
  } catch (const XmlError&) {
    return;
  }
  if (!EqualsIgnoreCase(album.name, "album"))
    return;
  const std::string name = ChildText(album, "name");
  const std::string star = ChildText(album, "star");
  const std::string image = ChildText(album, "image");
  const XmlElement* songs = album.ChildIgnoringCase("songs");
  if (!songs)
    return;
  if (songs->children.empty()) {
    Inform(kAlbumEmptyText);
    return;
  }
  if (parts_.refresh_now)
    parts_.refresh_now();
  // The album's folder takes its name from the service: made safe, it stays one folder below
  // the download folder whatever the names hold.
  const auto album_folder_name = SafeFileName(star + "-" + name);
  if (!album_folder_name)
    return;
  std::string folder =
      WithTrailingSlash(WithTrailingSlash(parts_.download_folder()) + *album_folder_name);
  // One question for the whole purchase, showing the album's folder: Cancel hands over none of
  // its songs (and makes no folder); the folder chosen takes the songs and the picture.
  if (parts_.show_add_task_hint && parts_.show_add_task_hint() && parts_.add_album_dialog) {
    const auto chosen = parts_.add_album_dialog(*album_folder_name, folder);
    if (!chosen)
      return;
    if (!TrimBlanks(*chosen).empty())
      folder = WithTrailingSlash(*chosen);
  }
  CreateFolderPath(folder);
  FetchAlbumPicture(folder, name, image);
  for (const XmlElement& song : songs->children) {
    const std::string song_id = ChildText(song, "id");
    const std::string url = ChildText(song, "url");
    if (url.empty())
      continue;
    HandOver(song_id, ChildText(song, "name"), url, folder, /*ask=*/false);
  }
}

void PaidDownloads::FetchAlbumPicture(const std::string& folder, const std::string& album_name,
                                      const std::string& image_url) {
  if (image_url.empty() || !parts_.save_picture || !AcceptedAddress("album picture", image_url))
    return;
  const auto file = SafeFileName(album_name + DownloadExtension(image_url));
  if (!file)
    return;
  const std::string path = folder + *file;
  if (!PathExists(path))
    parts_.save_picture(image_url, path);
}

// ----- the download target steps -------------------------------------------------------------

bool PaidDownloads::HandOver(const std::string& song_id, const std::string& song_name,
                             const std::string& address, const std::string& folder, bool ask) {
  // Without an address there is nothing to fetch (the queue would refuse it too); an address
  // that is not http(s) is refused here, so no local file is ever copied as a download.
  if (address.empty() || !AcceptedAddress("download", address))
    return true;
  std::string lyric;
  const std::string lyrics_folder = parts_.lyrics_folder ? parts_.lyrics_folder() : "";
  if (!lyrics_folder.empty() && !song_id.empty()) {
    RequestChannel* channel = parts_.channel;
    lyric = FetchLyricsById([channel](const std::string& url) { return channel->FetchPage(url); },
                            Host(), song_id, song_name, lyrics_folder);
  }
  const std::string extension = DownloadExtension(address);
  // A song without a name is saved under its id, not as a bare (hidden) extension.
  std::string name = (TrimBlanks(song_name).empty() ? song_id : song_name) + extension;
  std::string target_folder = folder;
  if (ask && parts_.show_add_task_hint && parts_.show_add_task_hint() && parts_.add_task_dialog) {
    auto choice = parts_.add_task_dialog(name, target_folder);
    if (!choice)
      return false;
    name = std::move(choice->name);
    target_folder = std::move(choice->folder);
  }
  if (ExtensionOf(name).empty())
    name += extension;
  // A name from the service never leaves the folder; one that names no file takes the song id.
  auto file = SafeFileName(name);
  if (!file)
    file = SafeFileName(song_id + extension);
  if (!file)
    return true;
  // The engine writes into the folder; a download folder not made yet is made now.
  target_folder = WithTrailingSlash(target_folder);
  CreateFolderPath(target_folder);
  if (parts_.add_task)
    parts_.add_task(address, target_folder + *file, song_id, lyric, *file);
  return true;
}

// ----- the blocking song exchange ------------------------------------------------------------

std::optional<std::string> PaidDownloads::FetchSongUrl(std::int32_t song_id) {
  if (!LoggedIn()) {
    Inform(kLoginFirstText);
    ShowLogin();
    return std::nullopt;
  }
  RequestChannel& channel = *parts_.channel;
  if (!channel.CanRunBlockingFetch())
    return std::nullopt;
  SetRefresh(false);
  const RefreshOnAtEnd refresh_on([this] { SetRefresh(true); });
  const std::string id = std::to_string(song_id);
  const std::string text = channel.FetchPage(Url("/servlet/PlayerDownload1?sid=" + id));
  if (TrimBlanks(text).empty()) {
    Inform(kSongReplyFailedText);
    return std::nullopt;
  }
  const std::vector<std::string> lines = SplitReplyLines(text);
  const std::int32_t code = ReplyCode(lines);
  if (code == -2) {
    Inform(kSongMissingText);
    return std::nullopt;
  }
  if (code == -1) {
    Inform(kLoginFirstText);
    ShowLogin();
    return std::nullopt;
  }
  // An address that cannot be fetched is the empty address: the queue says it is an error.
  const auto fetchable = [](const std::string& address) {
    return AcceptedAddress("download", address) ? address : std::string();
  };
  if (code == 0)
    return fetchable(Line(lines, 2));
  if (code < 0) {
    Inform(kSongReplyFailedText);
    return std::nullopt;
  }
  if (!AskYesNo(SongChargeQuestion(std::to_string(code))))
    return std::nullopt;
  const std::vector<std::string> charged =
      SplitReplyLines(channel.FetchPage(Url("/servlet/PlayerDownload2?sid=" + id)));
  const std::int32_t charge_code = ReplyCode(charged);
  if (charge_code == -3) {
    Inform(kNotEnoughPointsText);
    return std::nullopt;
  }
  if (charge_code != 0 || charged.empty() || TrimBlanks(charged[0]).empty())
    return std::nullopt;
  if (parts_.refresh_now)
    parts_.refresh_now();
  return fetchable(Line(charged, 2));
}

}  // namespace miravon
