// Times the library database's heavy work through the data module and, beside each, the same
// work written directly against SQLite's C API in one transaction, and prints the ratios. Then
// the reading of a folder of songs for an add, beside the bare listing and tag reading.
//
//   bench_library [songs]     (default 10000)

#include <dirent.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/library/database.h"
#include "core/library/play_queue.h"
#include "core/library/playlist_rules.h"
#include "core/library/song_record.h"
#include "core/lyrics/lyric_lookup.h"
#include "core/metadata/mp3_info.h"
#include "core/ports/prompter.h"

namespace miravon {
namespace {

constexpr int kRepeats = 3;
constexpr std::int32_t kList = 4;

// Any message box of the data module means the benchmark went wrong.
class FailingPrompter final : public Prompter {
 public:
  int Ask(const PromptRequest& request) override {
    throw std::runtime_error("unexpected message: " + request.text);
  }
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The best of a few runs: the machine is shared, and the best run is the one least disturbed.
double Best(const std::function<double()>& run) {
  double best = 1e300;
  for (int i = 0; i < kRepeats; ++i)
    best = std::min(best, run());
  return best;
}

template <class F>
double Time(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return Seconds(std::chrono::steady_clock::now() - start);
}

class Folder {
 public:
  Folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "miravon-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern + "/";
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A plain connection with the settings the data module uses, for the reference runs.
class Raw {
 public:
  explicit Raw(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + path);
    }
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
  }
  ~Raw() { sqlite3_close_v2(db_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  void Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
      Fail();
  }
  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
      Fail();
    return statement;
  }
  void Step(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
      Fail();
  }
  [[noreturn]] void Fail() { throw std::runtime_error(sqlite3_errmsg(db_)); }

 private:
  sqlite3* db_ = nullptr;
};

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

struct PlainSong {
  std::string type, name, singers, pop, disc, file_name, path, lrc;
  int length = 0;
};

PlainSong PlainSongFor(int i, const std::string& folder) {
  const std::string n = std::to_string(i);
  return PlainSong{"MP3",
                   "歌曲名称 " + n,
                   "歌手 " + n,
                   "流行",
                   "专辑 " + n,
                   "song" + n + ".mp3",
                   folder + "song" + n + ".mp3",
                   folder + "song" + n + ".lrc",
                   180 + i % 120};
}

TSongRecord RecordFor(const PlainSong& s) {
  return MakeSongRecord(0, s.file_name, s.name, s.path, s.type, s.singers, s.disc, s.pop, s.lrc,
                        s.length, 0);
}

// A database made by the data module (so both sides have the same schema), then closed.
std::string FreshDatabase(const std::string& folder) {
  std::filesystem::create_directories(folder);
  { TDm dm(folder); }
  return folder + "Music.db";
}

void RawInsert(Raw& raw, const std::vector<PlainSong>& songs, int first_id, int list) {
  raw.Exec("BEGIN");
  sqlite3_stmt* insert = raw.Prepare(
      "INSERT INTO MusicListDetail (Id, ParentId, MusicType, MusicName, MusicLength, Speed, "
      "Singers, Pop, Disc, FileName, FilePath, LrcFile) VALUES (?,?,?,?,?,0,?,?,?,?,?,?)");
  int id = first_id;
  for (const PlainSong& s : songs) {
    sqlite3_bind_int(insert, 1, id++);
    sqlite3_bind_int(insert, 2, list);
    BindText(insert, 3, s.type);
    BindText(insert, 4, s.name);
    sqlite3_bind_int(insert, 5, s.length);
    BindText(insert, 6, s.singers);
    BindText(insert, 7, s.pop);
    BindText(insert, 8, s.disc);
    BindText(insert, 9, s.file_name);
    BindText(insert, 10, s.path);
    BindText(insert, 11, s.lrc);
    raw.Step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  raw.Exec("COMMIT");
}

void Touch(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "ID3";
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

// A small MP3 file: an ID3v2.3 tag with a title and an artist, then three silent MPEG-1 layer
// III frames (128 kbit/s, 44.1 kHz).
std::string SmallMp3(int i) {
  auto frame = [](const char* id, const std::string& text) {
    const std::string body = std::string(1, '\0') + text;  // ISO-8859-1
    std::string out(id, 4);
    const auto size = static_cast<std::uint32_t>(body.size());
    for (int shift = 24; shift >= 0; shift -= 8)
      out += static_cast<char>((size >> shift) & 0xFF);
    out += std::string(2, '\0');
    return out + body;
  };
  const std::string frames = frame("TIT2", "Song " + std::to_string(i)) +
                             frame("TPE1", "Singer " + std::to_string(i % 97));
  std::string tag = "ID3";
  tag += '\3';
  tag += '\0';
  tag += '\0';
  const auto size = static_cast<std::uint32_t>(frames.size());
  for (int shift = 21; shift >= 0; shift -= 7)
    tag += static_cast<char>((size >> shift) & 0x7F);
  tag += frames;
  std::string mpeg(417, '\0');
  mpeg[0] = static_cast<char>(0xFF);
  mpeg[1] = static_cast<char>(0xFB);
  mpeg[2] = static_cast<char>(0x90);
  mpeg[3] = static_cast<char>(0x00);
  return tag + mpeg + mpeg + mpeg;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

// The MP3 files directly in a folder, as a folder add lists them before reading each.
std::vector<std::string> ListMp3(const std::string& folder) {
  std::vector<std::string> files;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    throw std::runtime_error("cannot list " + folder);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0)
      files.push_back(folder + name);
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

struct Figure {
  const char* what;
  double layer;
  double direct;
};

void Print(const std::vector<Figure>& figures, int songs) {
  std::printf("\nLibrary database, %d songs (best of %d runs)\n", songs, kRepeats);
  std::printf("%-46s %12s %12s %8s\n", "work", "data layer", "direct C", "ratio");
  for (const Figure& f : figures) {
    std::printf("%-46s %10.2f ms %9.2f ms %8.2f\n", f.what, f.layer * 1e3, f.direct * 1e3,
                f.layer / f.direct);
  }
}

int Run(int songs) {
  FailingPrompter prompter;
  InstallPrompter(&prompter);
  Folder root;
  SetAppPaths(AppPaths::ForDataFolder(root.path()));
  const std::string media = root.path() + "media/";
  std::filesystem::create_directories(media);

  std::vector<PlainSong> plain;
  std::vector<TSongRecord> records;
  for (int i = 0; i < songs; ++i) {
    plain.push_back(PlainSongFor(i, media));
    records.push_back(RecordFor(plain.back()));
  }
  // Every song has its file, so that opening a database does not purge it.
  for (const PlainSong& s : plain)
    Touch(s.path);
  std::vector<const TSongRecord*> pointers;
  for (const auto& r : records)
    pointers.push_back(&r);

  std::vector<Figure> figures;
  int run = 0;
  auto fresh = [&] {
    const std::string folder = root.path() + "run" + std::to_string(run++) + "/";
    std::filesystem::create_directories(folder);
    return folder;
  };

  // 1. Adding songs to a user list.
  const double direct_add = Best([&] {
    Raw raw(FreshDatabase(fresh()));
    return Time([&] { RawInsert(raw, plain, 1, kList); });
  });
  const double batch_add = Best([&] {
    TDm dm(fresh());
    return Time([&] {
      TDm::Batch batch(dm);
      for (const TSongRecord& r : records) {
        if (dm.AddListEntry(kList, r) == 0)
          throw std::runtime_error("add failed");
      }
    });
  });
  const double many_add = Best([&] {
    TDm dm(fresh());
    return Time([&] { dm.AddListEntries(kList, pointers); });
  });
  const double single_add = Best([&] {
    TDm dm(fresh());
    return Time([&] {
      for (const TSongRecord& r : records)
        dm.AddListEntry(kList, r);
    });
  });
  figures.push_back({"add: AddListEntry each, inside one Batch", batch_add, direct_add});
  figures.push_back({"add: AddListEntries (one call)", many_add, direct_add});
  figures.push_back({"add: AddListEntry each, own commit (no Batch)", single_add, direct_add});

  // 2. Showing a list: reading its rows, and filling the shown queue with them.
  const std::string show_folder = fresh();
  {
    TDm dm(show_folder);
    dm.AddListEntries(kList, pointers);
  }
  const double direct_show = Best([&] {
    Raw raw(show_folder + "Music.db");
    return Time([&] {
      sqlite3_stmt* select = raw.Prepare(
          "SELECT Id, ParentId, MusicType, MusicName, MusicLength, Speed, Singers, Pop, Disc, "
          "FileName, FilePath, LrcFile FROM MusicListDetail WHERE ParentId = ? ORDER BY Id");
      sqlite3_bind_int(select, 1, kList);
      std::vector<PlainSong> rows;
      auto text = [&](int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
        return bytes == nullptr
                   ? std::string()
                   : std::string(bytes,
                                 static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
      };
      while (sqlite3_step(select) == SQLITE_ROW) {
        rows.push_back(PlainSong{text(2), text(3), text(6), text(7), text(8), text(9), text(10),
                                 text(11), sqlite3_column_int(select, 4)});
      }
      sqlite3_finalize(select);
      if (static_cast<int>(rows.size()) != songs)
        throw std::runtime_error("show: wrong count");
    });
  });
  TDm show_dm(show_folder);
  const double layer_load = Best([&] {
    return Time([&] {
      if (static_cast<int>(show_dm.LoadListSongs(kList).rows.size()) != songs) {
        throw std::runtime_error("load: wrong count");
      }
    });
  });
  const double layer_show = Best([&] {
    return Time([&] {
      TMusicFileList shown;
      for (const TSongRecord& r : show_dm.LoadListSongs(kList).rows)
        shown.Add(r);
      if (static_cast<int>(shown.Count()) != songs)
        throw std::runtime_error("show: wrong count");
    });
  });
  figures.push_back({"show: LoadListSongs", layer_load, direct_show});
  figures.push_back({"show: LoadListSongs + fill the shown queue", layer_show, direct_show});

  // 3. The start-up purge over distinct paths, half of them with a file on disk. History holds
  // the same paths, so both tables lose rows.
  double layer_purge = 1e300;
  double direct_purge = 1e300;
  for (int i = 0; i < kRepeats; ++i) {
    for (int n = 0; n < songs; ++n)
      Touch(plain[static_cast<std::size_t>(n)].path);
    const std::string layer_folder = fresh();
    const std::string direct_folder = fresh();
    for (const std::string& folder : {layer_folder, direct_folder}) {
      Raw raw(FreshDatabase(folder));
      RawInsert(raw, plain, 1, kList);
      raw.Exec("INSERT INTO History SELECT * FROM MusicListDetail");
    }
    TDm dm(layer_folder);  // every file exists: nothing is purged at open
    for (int n = 0; n < songs; n += 2)
      std::filesystem::remove(plain[static_cast<std::size_t>(n)].path);

    int purged = 0;
    layer_purge = std::min(layer_purge, Time([&] { purged = dm.PurgeMissingFiles(); }));
    if (purged != (songs + 1) / 2)
      throw std::runtime_error("purge: wrong count");

    Raw raw(direct_folder + "Music.db");
    direct_purge = std::min(
        direct_purge, Time([&] {
          raw.Exec("BEGIN");
          sqlite3_stmt* select = raw.Prepare("SELECT DISTINCT FilePath FROM MusicListDetail");
          sqlite3_stmt* from_list = raw.Prepare("DELETE FROM MusicListDetail WHERE FilePath = ?");
          sqlite3_stmt* from_history = raw.Prepare("DELETE FROM History WHERE FilePath = ?");
          std::vector<std::string> missing;
          while (sqlite3_step(select) == SQLITE_ROW) {
            const std::string path(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
            if (path.compare(0, 4, "http") != 0 && !FileExists(path))
              missing.push_back(path);
          }
          sqlite3_finalize(select);
          for (const std::string& path : missing) {
            for (sqlite3_stmt* s : {from_list, from_history}) {
              BindText(s, 1, path);
              raw.Step(s);
              sqlite3_reset(s);
            }
          }
          sqlite3_finalize(from_list);
          sqlite3_finalize(from_history);
          raw.Exec("COMMIT");
        }));
  }
  figures.push_back({"purge: PurgeMissingFiles", layer_purge, direct_purge});

  Print(figures, songs);

  // 4. Opening a folder of songs (the folder view, or an add of a folder): every song read as
  // the add reads it, its lyric looked up beside it and in the lyrics folder, against the bare
  // listing and tag reading. One song in eight has a lyric beside it spelt in another case,
  // one in eight one in the lyrics folder; the rest have none, which is the costly case.
  const std::string album = root.path() + "album/";
  std::filesystem::create_directories(album);
  std::filesystem::create_directories(Paths().LrcDir);
  for (int i = 0; i < songs; ++i) {
    const std::string title = "track " + std::to_string(i);
    WriteBytes(album + title + ".mp3", SmallMp3(i));
    if (i % 8 == 1)
      WriteBytes(album + title + ".lrc", "[00:01.00]x");
    else if (i % 8 == 2)
      WriteBytes(Paths().LrcDir + title + ".LRC", "[00:01.00]x");
  }
  const auto expect_lyrics = [&](int found) {
    if (found != songs / 8 + (songs % 8 > 1 ? 1 : 0) + songs / 8 + (songs % 8 > 2 ? 1 : 0))
      throw std::runtime_error("folder: wrong number of lyrics found: " + std::to_string(found));
  };
  const double raw_folder = Best([&] {
    return Time([&] {
      std::size_t titles = 0;
      for (const std::string& path : ListMp3(album)) {
        TMp3Info info(path);
        info.ReadInfo();
        titles += info.texts().title.empty() ? 0 : 1;
      }
      if (static_cast<int>(titles) != songs)
        throw std::runtime_error("folder: tags not read");
    });
  });
  const std::vector<std::string> album_files = ListMp3(album);
  const double cached_folder = Best([&] {
    return Time([&] {
      LyricFolderCache lyrics;
      int found = 0;
      std::int32_t index = 0;
      for (const std::string& path : ListMp3(album)) {
        const TSongRecord song = AddedFileRecord(path, index++, &lyrics);
        found += song.LrcFile.str().empty() ? 0 : 1;
      }
      expect_lyrics(found);
    });
  });
  // The same without the listing cache, as every song was read before: each lookup reads the
  // whole folder again, so the total grows with the square of the folder's size. Timed over
  // the first songs of the same folder only, and scaled to the whole folder.
  const std::size_t sample = std::min<std::size_t>(album_files.size(), 200);
  const double uncached_sample = Time([&] {
    for (std::size_t i = 0; i < sample; ++i)
      AddedFileRecord(album_files[i], static_cast<std::int32_t>(i));
  });
  const double uncached_folder =
      sample == 0 ? 0 : uncached_sample * static_cast<double>(album_files.size()) / sample;
  std::printf(
      "\nOpening a folder of %d songs (best of %d runs; the last line timed over %zu "
      "songs and scaled)\n",
      songs, kRepeats, sample);
  std::printf("%-46s %12s %12s %8s\n", "work", "add's reading", "list + tags", "ratio");
  std::printf("%-46s %10.2f ms %9.2f ms %8.2f\n", "folder: songs read, lyrics listed once",
              cached_folder * 1e3, raw_folder * 1e3, cached_folder / raw_folder);
  std::printf("%-46s %10.2f ms %9.2f ms %8.2f\n", "folder: songs read, folder read per lyric",
              uncached_folder * 1e3, raw_folder * 1e3, uncached_folder / raw_folder);
  InstallPrompter(nullptr);
  return 0;
}

}  // namespace
}  // namespace miravon

int main(int argc, char** argv) {
  const int songs = argc > 1 ? std::atoi(argv[1]) : 10000;
  if (songs <= 0) {
    std::fprintf(stderr, "usage: bench_library [songs]\n");
    return 2;
  }
  try {
    return miravon::Run(songs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_library: %s\n", e.what());
    return 1;
  }
}
