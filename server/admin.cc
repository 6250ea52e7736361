/*
 * Runs one admin command against the store and the data folder. RunAdmin matches the first word
 * together with the argument count and parses numbers with Number. It then does the work inline or
 * hands it to Import, List or AddSongFromFile. Exit codes are 0 on success, 1 when the work itself
 * fails and 2 for bad usage; a word or count it does not match falls through to kUsage. Exceptions
 * thrown by the store, the import or the backup are caught once in RunAdmin and reported as the
 * command name and message, with code 1.
 */
#include "admin.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "backup.h"
#include "core/base/files.h"
#include "core/metadata/mp3_info.h"
#include "core/text/encoding.h"
#include "crypto.h"
#include "import.h"

namespace miravon::service {

namespace {

// A whole decimal number, accepted only when from_chars consumes the entire text. A leading '-' is
// allowed, but '+', blanks, "12x", an empty text and values outside int64 give nullopt.
std::optional<std::int64_t> Number(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

constexpr char kUsage[] =
    "usage: miravon-service admin [--data DIR] COMMAND\n"
    "  add-user NAME PASSWORD [NICKNAME] [POINTS]\n"
    "  grant-points NAME POINTS        (negative takes points; never below zero)\n"
    "  ban NAME | unban NAME\n"
    "  add-song FILE.mp3 [--price N]   (title, artist and album from the file's tags)\n"
    "  add-device KEY NAME POINTS\n"
    "  check-ledger\n"
    "  import FOLDER [--song-price N] [--album-price N]\n"
    "                                  (every MP3 below FOLDER, with lyrics and album pictures;\n"
    "                                  safe to run again)\n"
    "  list [songs | albums]           (the catalogue with ids and prices)\n"
    "  set-price song ID N | set-price album ID N\n"
    "  remove-song ID                  (purchases and the ledger stay)\n"
    "  backup FOLDER                   (a copy of the data folder, also while the service runs)\n";

// The arguments are "import FOLDER" followed by option/value pairs, so the count must be even and
// at least 2. For example {"import", "/m", "--song-price", "5"} has 4; an odd count means an
// option lacks its value.
int Import(ServiceStore& store, const std::string& data_dir, const std::vector<std::string>& args,
           std::ostream& out, std::ostream& err) {
  if (args.size() < 2 || args.size() % 2 != 0) {
    err << kUsage;
    return 2;
  }
  ImportOptions options;
  // Pairs are read from index 2. A repeated option keeps its last value, and an unknown option
  // name or a negative or non-numeric price stops with code 2 before anything is imported.
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    const auto price = Number(args[i + 1]);
    if (!price || *price < 0 || (args[i] != "--song-price" && args[i] != "--album-price")) {
      err << "import: unknown option or bad price: " << args[i] << " " << args[i + 1] << "\n";
      return 2;
    }
    (args[i] == "--song-price" ? options.song_price : options.album_price) = *price;
  }
  // The exit code is 1 when any file failed, even if others were imported.
  const ImportCounts counts = ImportFolder(store, data_dir, args[1], options, out);
  return counts.failed == 0 ? 0 : 1;
}

// With no argument, albums are listed before songs. Each line starts with its kind and id,
// followed by tab-separated price and names.
int List(ServiceStore& store, const std::vector<std::string>& args, std::ostream& out,
         std::ostream& err) {
  const std::string what = args.size() == 2 ? args[1] : "";
  if (args.size() > 2 || (!what.empty() && what != "songs" && what != "albums")) {
    err << kUsage;
    return 2;
  }
  if (what.empty() || what == "albums") {
    for (const Album& album : store.Albums())
      out << "album " << album.id << "\t" << album.price << "\t" << album.name << "\t"
          << album.artist << "\n";
  }
  if (what.empty() || what == "songs") {
    for (const Song& song : store.Songs())
      out << "song " << song.id << "\t" << song.price << "\t" << song.title << "\t" << song.artist
          << "\t" << song.album << "\n";
  }
  return 0;
}

// Adds one MP3. TMp3Info supplies the tags and duration, the bytes are copied into data_dir/songs/
// under a random name, an album is attached by its tag name, and a lyric is read from a .lrc file
// beside the source.
int AddSongFromFile(ServiceStore& store, const std::string& data_dir,
                    const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() < 2) {
    err << kUsage;
    return 2;
  }
  const std::string& path = args[1];
  std::int64_t price = 0;
  for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
    if (args[i] != "--price" || !Number(args[i + 1]) || *Number(args[i + 1]) < 0) {
      err << "add-song: unknown option or bad price\n";
      return 2;
    }
    price = *Number(args[i + 1]);
  }
  TMp3Info info(path);
  if (!info.ReadInfo()) {
    err << "add-song: cannot read " << path << ": " << info.error() << "\n";
    return 1;
  }
  const auto bytes = ReadFileBytes(path);
  if (!bytes) {
    err << "add-song: cannot read " << path << "\n";
    return 1;
  }
  // For example "/music/a.b.mp3" gives slash_free "a.b.mp3" and stem "a.b". A path without '/' or
  // without '.' keeps the whole text, because npos + 1 wraps to 0 and substr(0, npos) takes
  // everything.
  const std::string slash_free = path.substr(path.find_last_of('/') + 1);
  const std::string stem = slash_free.substr(0, slash_free.find_last_of('.'));
  Song song;
  // A file with no title tag is titled by its stem.
  song.title = info.texts().title.empty() ? stem : info.texts().title;
  song.artist = info.texts().artist;
  song.price = price;
  // Rounds milliseconds to the nearest second: 2499 ms gives 2 and 2500 ms gives 3.
  song.length_s = (info.duration_ms() + 500) / 1000;
  // The folder searched for the lyric, always ending in '/'. A bare file name means the current
  // folder.
  const std::string folder = path.find('/') == std::string::npos
                                 ? std::string("./")
                                 : path.substr(0, path.find_last_of('/') + 1);
  // The lyric file name is matched without regard to case. When it is missing or unreadable, the
  // lyric stays empty.
  if (auto lyric = FindIgnoringCase(folder, stem + ".lrc", EntryKind::kFile))
    if (auto text = ReadFileBytes(*lyric))
      song.lyric = DecodeTextFile(*text);
  // An album is matched by exact name, and the last match in store order wins. When none matched
  // (album_id still 0), a new album is created from the tag and the song's artist.
  if (!info.texts().album.empty()) {
    for (const auto& album : store.Albums())
      if (album.name == info.texts().album)
        song.album_id = album.id;
    if (song.album_id == 0)
      song.album_id = store.AddAlbum(Album{0, info.texts().album, song.artist, 0, ""});
  }
  // The file is written before the row is added, so the song row appears only once its file exists
  // under songs/.
  const std::string songs_dir = WithTrailingSlash(data_dir) + "songs/";
  CreateFolderPath(songs_dir);
  song.file = "added-" + RandomHex(8) + ".mp3";
  WriteFileAtomically(songs_dir + song.file, *bytes);
  const std::int64_t id = store.AddSong(song);
  out << "song " << id << ": " << song.title << " / " << song.artist << " (" << song.length_s
      << " s, " << price << " points" << (song.lyric.empty() ? "" : ", lyric") << ")\n";
  return 0;
}

}  // namespace

// Each branch requires its own argument count. A known command with the wrong count falls through
// the catch to the usage text and code 2.
int RunAdmin(ServiceStore& store, const std::string& data_dir, const std::vector<std::string>& args,
             std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& command = args[0];
  try {
    if (command == "add-user" && args.size() >= 3 && args.size() <= 5) {
      // POINTS is the optional fifth argument and defaults to 0; NICKNAME is the fourth and
      // defaults to the user name.
      const auto points = args.size() == 5 ? Number(args[4]) : std::optional<std::int64_t>(0);
      if (!points || *points < 0) {
        err << "add-user: points must be a whole number, 0 or more\n";
        return 2;
      }
      const std::int64_t id =
          store.CreateUser(args[1], args[2], args.size() >= 4 ? args[3] : args[1], *points);
      out << "user " << id << ": " << args[1] << "\n";
      return 0;
    }
    if (command == "grant-points" && args.size() == 3) {
      const auto user = store.FindUser(args[1]);
      const auto amount = Number(args[2]);
      if (!user || !amount) {
        err << "grant-points: unknown user or bad amount\n";
        return 1;
      }
      // The amount may be negative. GrantPoints returning false means the store refused a balance
      // below zero.
      if (!store.GrantPoints(user->id, *amount, "admin grant")) {
        err << "grant-points: the balance would go below zero\n";
        return 1;
      }
      // Prints the balance read back from the store after the grant.
      out << args[1] << ": " << store.UserById(user->id)->points << " points\n";
      return 0;
    }
    if ((command == "ban" || command == "unban") && args.size() == 2) {
      const auto user = store.FindUser(args[1]);
      if (!user) {
        err << command << ": unknown user\n";
        return 1;
      }
      store.SetBanned(user->id, command == "ban");
      return 0;
    }
    if (command == "add-song")
      return AddSongFromFile(store, data_dir, args, out, err);
    if (command == "add-device" && args.size() == 4) {
      const auto points = Number(args[3]);
      if (!points || *points < 0) {
        err << "add-device: points must be a whole number, 0 or more\n";
        return 2;
      }
      store.AddDevice(Device{args[1], args[2], *points, ""});
      return 0;
    }
    if (command == "import")
      return Import(store, data_dir, args, out, err);
    if (command == "list")
      return List(store, args, out, err);
    if (command == "set-price" && args.size() == 4 && (args[1] == "song" || args[1] == "album")) {
      const auto id = Number(args[2]);
      const auto price = Number(args[3]);
      if (!id || !price || *price < 0) {
        err << "set-price: the id and the price must be whole numbers, the price 0 or more\n";
        return 2;
      }
      // The store's setter returns false when no row has that id.
      const bool found =
          args[1] == "song" ? store.SetSongPrice(*id, *price) : store.SetAlbumPrice(*id, *price);
      if (!found) {
        err << "set-price: no " << args[1] << " " << *id << "\n";
        return 1;
      }
      out << args[1] << " " << *id << ": " << *price << " points\n";
      return 0;
    }
    if (command == "remove-song" && args.size() == 2) {
      const auto id = Number(args[1]);
      // A non-numeric id is treated like an unknown song. RemoveSong yields the removed song's
      // file name.
      const auto file = id ? store.RemoveSong(*id) : std::nullopt;
      if (!file) {
        err << "remove-song: no song " << args[1] << "\n";
        return 1;
      }
      // The file goes unless another song still uses it.
      bool shared = false;
      // Scans the songs that remain after the removal for any that still name the same file.
      for (const Song& song : store.Songs())
        shared = shared || song.file == *file;
      // Only a bare, non-empty file name inside data_dir/songs/ is deleted; a failure of
      // std::remove is ignored.
      if (!shared && !file->empty() && file->find('/') == std::string::npos)
        std::remove((WithTrailingSlash(data_dir) + "songs/" + *file).c_str());
      out << "song " << *id << " removed\n";
      return 0;
    }
    if (command == "backup" && args.size() == 2) {
      BackupDataFolder(data_dir, args[1]);
      out << "backed up " << data_dir << " to " << args[1] << "\n";
      return 0;
    }
    if (command == "check-ledger" && args.size() == 1) {
      const bool consistent = store.LedgerConsistent();
      out << (consistent ? "ledger consistent\n" : "ledger INCONSISTENT\n");
      // An inconsistent ledger gives exit code 1, so scripts can test the result.
      return consistent ? 0 : 1;
    }
  } catch (const std::exception& e) {
    err << command << ": " << e.what() << "\n";
    return 1;
  }
  err << kUsage;
  return 2;
}

}  // namespace miravon::service
