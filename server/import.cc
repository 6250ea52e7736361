/*
 * Walks a folder tree of MP3 files in sorted path order, reads each with TMp3Info and adds or
 * updates songs and albums in the store, copying song and picture bytes below data_dir under
 * random names. Every song and album is remembered by an import key built from a prefix, the
 * folder's canonical path and the path below it; its record holds the item id and, for songs, a
 * digest of the bytes. A record with item id 0 makes the file be left out. After the walk, song
 * keys under this folder the walk did not see are reported while their songs stay.
 */
#include "import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <vector>

#include "core/base/files.h"
#include "core/metadata/mp3_info.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"
#include "crypto.h"

namespace miravon::service {

namespace {

namespace fs = std::filesystem;

// The two prefixes keep song and album keys apart in the one import table.
constexpr char kSongKey[] = "song:";
constexpr char kAlbumKey[] = "album:";

bool HasExtension(const fs::path& path, std::string_view extension) {
  // The whole extension with its dot is compared in any case: "A.MP3" matches ".mp3".
  return EqualsIgnoreCase(path.extension().string(), extension);
}

// The folder's picture: cover, folder or front (.jpg, .jpeg, .png, any case), else the first
// picture by name. Empty when it has none.
std::string FolderPicture(const fs::path& folder) {
  std::vector<fs::path> pictures;
  // Errors end the listing through ec, so an unreadable folder just has no picture.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec))
      continue;
    const fs::path& p = entry.path();
    if (HasExtension(p, ".jpg") || HasExtension(p, ".jpeg") || HasExtension(p, ".png"))
      pictures.push_back(p);
  }
  // Sorting makes the fallback picture the same on each run; names are tried in the order cover,
  // folder, front, so "cover.png" beats "folder.jpg".
  std::sort(pictures.begin(), pictures.end());
  for (const char* name : {"cover", "folder", "front"}) {
    for (const fs::path& p : pictures)
      if (EqualsIgnoreCase(p.stem().string(), name))
        return p.string();
  }
  return pictures.empty() ? std::string() : pictures.front().string();
}

std::string Extension(const std::string& path) {
  // The lower-cased text from the last dot, dot included: "Cover.JPG" gives ".jpg".
  const std::size_t dot = path.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Copies bytes into folder under a new random name with the extension; the name.
std::string StoreCopy(const std::string& folder, const std::string& prefix,
                      const std::string& extension, const std::string& bytes) {
  CreateFolderPath(folder);
  // The random part keeps copies from taking each other's names.
  std::string name = prefix + RandomHex(8) + extension;
  WriteFileAtomically(folder + name, bytes);
  return name;
}

}  // namespace

ImportCounts ImportFolder(ServiceStore& store, const std::string& data_dir,
                          const std::string& folder, const ImportOptions& options,
                          std::ostream& out) {
  std::error_code ec;
  // A missing folder or a plain file stops the run before the store changes.
  if (!fs::is_directory(folder, ec))
    throw StoreError(folder + " is not a folder");
  // Keys name the folder's full path, so two folders never mix, and a re-run from anywhere finds
  // the same keys.
  const fs::path root = fs::weakly_canonical(fs::absolute(folder), ec);
  if (ec)
    throw StoreError(folder + ": " + ec.message());
  // For the root /music a song key reads "song:/music/" followed by e.g. "a/b.mp3".
  const std::string song_prefix = kSongKey + WithTrailingSlash(root.string());
  const std::string album_prefix = kAlbumKey + WithTrailingSlash(root.string());
  const std::string songs_dir = WithTrailingSlash(data_dir) + "songs/";
  const std::string pictures_dir = WithTrailingSlash(data_dir) + "pictures/";

  std::vector<fs::path> files;
  // Unreadable subfolders are skipped; any other error sets ec and ends the walk with the files
  // found so far.
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && HasExtension(it->path(), ".mp3"))
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());

  ImportCounts counts;
  std::set<std::string> seen_keys;
  for (const fs::path& path : files) {
    const std::string relative = path.lexically_relative(root).generic_string();
    const std::string key = song_prefix + relative;
    // Recorded before reading, so a failed file is not later reported as gone from the folder.
    seen_keys.insert(key);
    const auto bytes = ReadFileBytes(path.string());
    TMp3Info info(path.string());
    if (!bytes || !info.ReadInfo()) {
      out << "failed: " << relative << ": " << (bytes ? info.error() : "cannot read") << "\n";
      ++counts.failed;
      continue;
    }
    // The reader accepts any file; one without MPEG audio is no song.
    if (static_cast<std::uint64_t>(info.first_frame_offset()) >= info.file_size() ||
        info.duration_ms() <= 0) {
      out << "failed: " << relative << ": no MPEG audio frame\n";
      ++counts.failed;
      continue;
    }
    const std::string digest = KeyedDigest("import", *bytes);
    const auto known = store.FindImport(key);
    // Item id 0 marks a removed song: counted and skipped, never re-added.
    if (known && known->item_id == 0) {
      ++counts.removed_before;
      continue;
    }
    std::optional<Song> existing;
    // When the record names a song no longer in the store, existing stays empty and the file is
    // added as a new song.
    if (known)
      existing = store.FindSong(known->item_id);
    // Same bytes and the song still present: nothing to do; changed bytes fall through to an
    // update.
    if (existing && known->digest == digest) {
      ++counts.unchanged;
      continue;
    }

    Song song;
    const SongTexts& texts = info.texts();
    song.title = texts.title.empty() ? path.stem().string() : texts.title;
    song.artist = texts.artist;
    // Rounded to the nearest second: 2499 ms gives 2, 2500 ms gives 3.
    song.length_s = (info.duration_ms() + 500) / 1000;
    fs::path lyric = path;
    lyric.replace_extension(".lrc");
    // The .lrc name is matched in any case, so "Song.LRC" beside "Song.mp3" is found.
    if (auto found = FindIgnoringCase(WithTrailingSlash(path.parent_path().string()),
                                      lyric.filename().string(), EntryKind::kFile)) {
      if (auto text = ReadFileBytes(*found))
        song.lyric = DecodeTextFile(*text);
    }
    if (!texts.album.empty()) {
      // One album per album name in each folder.
      const std::string album_key = album_prefix +
                                    path.parent_path().lexically_relative(root).generic_string() +
                                    "/" + texts.album;
      const auto album = store.FindImport(album_key);
      // The album is reused only while its record has an id and the album still exists; otherwise
      // a new one is made and the record overwritten.
      if (album && album->item_id != 0 && store.FindAlbum(album->item_id)) {
        song.album_id = album->item_id;
      } else {
        std::string image;
        if (const std::string picture = FolderPicture(path.parent_path()); !picture.empty())
          if (const auto picture_bytes = ReadFileBytes(picture))
            image = StoreCopy(pictures_dir, "imported-", Extension(picture), *picture_bytes);
        song.album_id =
            store.AddAlbum(Album{0, texts.album, song.artist, options.album_price, image});
        // Album records keep no digest.
        store.RecordImport(album_key, {song.album_id, ""});
        ++counts.albums_added;
      }
    }
    // Updates get a new copy too; the old file is deleted only after UpdateSong.
    song.file = StoreCopy(songs_dir, "imported-", ".mp3", *bytes);
    if (existing) {
      song.id = existing->id;
      store.UpdateSong(song);
      std::error_code remove_ec;
      // A failed removal is ignored and does not stop the run.
      fs::remove(songs_dir + existing->file, remove_ec);
      out << "updated song " << song.id << ": " << relative << "\n";
      ++counts.updated;
    } else {
      song.price = options.song_price;
      song.id = store.AddSong(song);
      out << "added song " << song.id << ": " << song.title << " / " << song.artist << " ("
          << relative << ")\n";
      ++counts.added;
    }
    // Written last, so the digest names the bytes now in the store.
    store.RecordImport(key, {song.id, digest});
  }
  for (const auto& [key, record] : store.ImportsStartingWith(song_prefix)) {
    // Only keys still pointing at an existing song are reported; the song is kept.
    if (!seen_keys.count(key) && record.item_id != 0 && store.FindSong(record.item_id)) {
      out << "no longer in the folder (kept): song " << record.item_id << ": "
          << key.substr(song_prefix.size()) << "\n";
      ++counts.missing;
    }
  }
  out << counts.added << " added, " << counts.updated << " updated, " << counts.unchanged
      << " unchanged, " << counts.removed_before << " removed before, " << counts.failed
      << " failed, " << counts.missing << " no longer in the folder; " << counts.albums_added
      << " albums added\n";
  return counts;
}

}  // namespace miravon::service
