// The folder import of the admin command line, the catalogue commands around it, and the backup
// of a data folder, against a store in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "admin.h"
#include "backup.h"
#include "core/base/files.h"
#include "core/metadata/mp3_fixtures.h"
#include "core/text/encoding.h"
#include "import.h"
#include "store.h"
#include "support/test_support.h"

namespace miravon::service {
namespace {

namespace fs = std::filesystem;

// An MP3 file: an ID3v2.3 tag with the given frames (none: no tag), then CBR audio.
std::string Mp3(std::initializer_list<std::string> frames, int audio_frames = 40) {
  // With no frames there is no tag at all, and the file starts directly with audio frames.
  return (frames.size() == 0 ? std::string() : test::Id3Tag(3, frames)) +
         test::CbrAudio(audio_frames);
}

std::string Text(const char* id, const std::string& utf8) {
  return test::Id3Frame(3, id, test::TextContent(3, utf8));
}

// A text frame in the single-byte encoding holding GBK bytes, as Chinese taggers write them.
std::string GbkText(const char* id, const std::string& utf8) {
  // For these characters the GB18030 bytes are the same as GBK, so the importer has to detect that
  // the encoding-0 text is really Chinese.
  return test::Id3Frame(3, id, test::TextContent(0, Utf8ToGb18030(utf8)));
}

// Each case gets a new temporary folder, with "data/" holding the store and its files and "music/"
// as the import source.
struct Runner {
  test::TempDir dir;
  // The trailing slashes matter because the paths below are built by appending file names.
  std::string data = dir / "data/";
  std::string music = dir / "music/";
  std::unique_ptr<ServiceStore> store;
  std::string last_out;
  std::string last_err;

  Runner() {
    CreateFolderPath(data);
    CreateFolderPath(music);
    store = std::make_unique<ServiceStore>(data + "service.db");
  }
  // Creates the parent folders of the relative path under the music folder before writing.
  void Put(const std::string& relative, const std::string& bytes) {
    const std::string path = music + relative;
    CreateFolderPath(path.substr(0, path.rfind('/') + 1));
    WriteFileAtomically(path, bytes);
  }
  // Captures the command's output so checks can read the latest run; the return value is the exit
  // code.
  int Admin(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = RunAdmin(*store, data, args, out, err);
    last_out = out.str();
    last_err = err.str();
    return code;
  }
  // Scans the whole catalogue and returns the first song with that exact title.
  std::optional<Song> SongTitled(const std::string& title) {
    for (const Song& song : store->Songs())
      if (song.title == title)
        return song;
    return std::nullopt;
  }
};

// Each case arranges files, and possibly earlier imports, in a new Runner. The checked import then
// runs with the case's extra arguments. An exit code of 1 means some file failed while the rest
// were still imported.
TEST(AdminImport, FolderCases) {
  struct Case {
    const char* name;
    std::function<void(Runner&)> arrange;  // files, and any run before the one checked
    std::vector<std::string> extra_args;
    int exit_code;
    std::function<void(Runner&)> check;
  };
  const Case cases[] = {
      {"tags in GBK, a GBK lyric beside and the folder's picture",
       [](Runner& r) {
         r.Put("星河/01.mp3",
               Mp3({GbkText("TIT2", "夜曲"), GbkText("TPE1", "林晓月"), GbkText("TALB", "星河")}));
         r.Put("星河/01.LRC", Utf8ToGb18030("[00:01.00]你好\n"));
         r.Put("星河/back.png", "png bytes");
         r.Put("星河/Cover.jpg", "jpeg bytes");
       },
       {"--song-price", "3", "--album-price", "20"},
       0,
       [](Runner& r) {
         const auto song = r.SongTitled("夜曲");
         ASSERT_TRUE(song);
         EXPECT_EQ(song->artist, "林晓月");
         EXPECT_EQ(song->album, "星河");
         EXPECT_EQ(song->price, 3);
         EXPECT_EQ(song->lyric, "[00:01.00]你好\n");
         EXPECT_EQ(song->length_s, 1);  // 40 frames of 1152 samples at 44100 Hz
         // The song is copied byte for byte into "songs/" under a name the import chooses.
         EXPECT_EQ(ReadFileBytes(r.data + "songs/" + song->file),
                   ReadFileBytes(r.music + "星河/01.mp3"));
         const auto album = r.store->FindAlbum(song->album_id);
         ASSERT_TRUE(album);
         EXPECT_EQ(album->price, 20);
         // The album takes its artist from its song's tag, and "Cover.jpg" becomes its picture
         // instead of "back.png".
         EXPECT_EQ(album->artist, "林晓月");
         EXPECT_EQ(ReadFileBytes(r.data + "pictures/" + album->image), "jpeg bytes");
       }},
      {"missing tags: the file name is the title, no album",
       [](Runner& r) { r.Put("sub/无标签 song.mp3", Mp3({})); },
       {},
       0,
       [](Runner& r) {
         // The file name without its extension becomes the title. The subfolder name does not
         // become an album.
         const auto song = r.SongTitled("无标签 song");
         ASSERT_TRUE(song);
         EXPECT_EQ(song->artist, "");
         // An album_id of 0 means no album, and without --song-price the price is 0.
         EXPECT_EQ(song->album_id, 0);
         EXPECT_EQ(song->price, 0);
         EXPECT_TRUE(r.store->Albums().empty());
       }},
      {"songs of one album in one folder share it; the same name elsewhere is another",
       [](Runner& r) {
         // Albums are keyed by folder and album name: three files in two folders give 2 albums,
         // not 1.
         for (const char* file : {"a/1.mp3", "a/2.mp3", "b/1.mp3"})
           r.Put(file, Mp3({Text("TIT2", file), Text("TALB", "Same")}));
       },
       {},
       0,
       [](Runner& r) {
         ASSERT_EQ(r.store->Albums().size(), 2u);
         EXPECT_EQ(r.SongTitled("a/1.mp3")->album_id, r.SongTitled("a/2.mp3")->album_id);
         EXPECT_NE(r.SongTitled("a/1.mp3")->album_id, r.SongTitled("b/1.mp3")->album_id);
       }},
      {"a re-run adds nothing twice and updates a changed file in place",
       [](Runner& r) {
         r.Put("1.mp3", Mp3({Text("TIT2", "One"), Text("TALB", "Album")}));
         r.Put("2.mp3", Mp3({Text("TIT2", "Two"), Text("TALB", "Album")}));
         // The first import runs inside arrange. The price is then changed and the file retagged,
         // so its digest differs on the checked run.
         ASSERT_EQ(r.Admin({"import", r.music}), 0);
         ASSERT_TRUE(r.store->SetSongPrice(r.SongTitled("Two")->id, 9));
         r.Put("2.mp3", Mp3({Text("TIT2", "Two, retagged"), Text("TALB", "Album")}));
       },
       {},
       0,
       [](Runner& r) {
         EXPECT_EQ(r.store->Songs().size(), 2u);
         EXPECT_EQ(r.store->Albums().size(), 1u);
         const auto two = r.SongTitled("Two, retagged");
         ASSERT_TRUE(two);
         // An update replaces the texts, file and lyric but keeps the id and price, so the price
         // set by the administrator survives.
         EXPECT_EQ(two->price, 9);  // kept
         EXPECT_NE(r.last_out.find("1 updated, 1 unchanged"), std::string::npos) << r.last_out;
         // The replaced copy is gone; the songs folder holds just the two songs' files.
         int files = 0;
         for ([[maybe_unused]] const auto& e : fs::directory_iterator(r.data + "songs"))
           ++files;
         // Two files means the replaced copy of "2.mp3" was deleted and not left beside the new
         // one.
         EXPECT_EQ(files, 2);
       }},
      {"a song the administrator removed does not come back",
       [](Runner& r) {
         r.Put("keep.mp3", Mp3({Text("TIT2", "Keep")}));
         r.Put("drop.mp3", Mp3({Text("TIT2", "Drop")}));
         ASSERT_EQ(r.Admin({"import", r.music}), 0);
         const auto drop = r.SongTitled("Drop");
         // The removal also deletes the copied file. Its import record keeps item 0, which tells
         // the next run not to import it again.
         ASSERT_EQ(r.Admin({"remove-song", std::to_string(drop->id)}), 0);
         EXPECT_FALSE(PathExists(r.data + "songs/" + drop->file));
       },
       {},
       0,
       [](Runner& r) {
         EXPECT_FALSE(r.SongTitled("Drop"));
         EXPECT_TRUE(r.SongTitled("Keep"));
         EXPECT_EQ(r.store->Songs().size(), 1u);
       }},
      {"a song whose file left the folder stays and is reported",
       [](Runner& r) {
         r.Put("gone.mp3", Mp3({Text("TIT2", "Gone")}));
         ASSERT_EQ(r.Admin({"import", r.music}), 0);
         // The source file is deleted after the import, so the checked run no longer finds it.
         fs::remove(r.music + "gone.mp3");
       },
       {},
       0,
       [](Runner& r) {
         EXPECT_TRUE(r.SongTitled("Gone"));
         EXPECT_NE(r.last_out.find("no longer in the folder (kept)"), std::string::npos);
       }},
      {"an unreadable file is reported, the others imported, the run fails",
       [](Runner& r) {
         r.Put("good.mp3", Mp3({Text("TIT2", "Good")}));
         // A file named ".mp3" that is not MP3 data fails. "notes.txt" is skipped without being
         // counted as a failure.
         r.Put("bad.mp3", "not an mp3 at all");
         r.Put("notes.txt", "skipped");
       },
       {},
       1,
       [](Runner& r) {
         EXPECT_TRUE(r.SongTitled("Good"));
         EXPECT_EQ(r.store->Songs().size(), 1u);
         EXPECT_NE(r.last_out.find("failed: bad.mp3"), std::string::npos) << r.last_out;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runner runner;
    c.arrange(runner);
    // The folder always comes first, then the case's options.
    std::vector<std::string> args{"import", runner.music};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    EXPECT_EQ(runner.Admin(args), c.exit_code) << runner.last_out << runner.last_err;
    c.check(runner);
  }
}

// Exit code 2 marks a usage error: a missing folder, a negative price, an unknown option or an
// option without its value. A folder that does not exist is exit code 1, with the reason on
// stderr.
TEST(AdminImport, BadArgumentsAreUsageErrors) {
  Runner r;
  EXPECT_EQ(r.Admin({"import"}), 2);
  EXPECT_EQ(r.Admin({"import", r.music, "--song-price", "-1"}), 2);
  EXPECT_EQ(r.Admin({"import", r.music, "--price", "3"}), 2);
  EXPECT_EQ(r.Admin({"import", r.music, "--song-price"}), 2);
  EXPECT_EQ(r.Admin({"import", r.dir / "no such folder"}), 1);
  EXPECT_NE(r.last_err.find("not a folder"), std::string::npos);
}

// Covers the catalogue commands of the admin command line: list, set-price and remove-song.
TEST(AdminCatalogue, ListSetPriceAndRemove) {
  Runner r;
  r.Put("a/1.mp3", Mp3({Text("TIT2", "Song <1>"), Text("TPE1", "歌手"), Text("TALB", "专辑")}));
  ASSERT_EQ(r.Admin({"import", r.music}), 0);
  const Song song = *r.SongTitled("Song <1>");

  ASSERT_EQ(r.Admin({"set-price", "song", std::to_string(song.id), "7"}), 0);
  ASSERT_EQ(r.Admin({"set-price", "album", std::to_string(song.album_id), "25"}), 0);
  ASSERT_EQ(r.Admin({"list"}), 0);
  // Albums are listed before songs, tab-separated. An album line holds id, price, name and artist;
  // a song line holds id, price, title, artist and album. The title is printed raw, with "<1>"
  // unescaped.
  EXPECT_EQ(r.last_out, "album " + std::to_string(song.album_id) + "\t25\t专辑\t歌手\n" + "song " +
                            std::to_string(song.id) + "\t7\tSong <1>\t歌手\t专辑\n");
  ASSERT_EQ(r.Admin({"list", "albums"}), 0);
  EXPECT_EQ(r.last_out.find("song "), std::string::npos);

  struct Bad {
    std::vector<std::string> args;
    int code;
  };
  // An unknown id, or a remove-song id that is not a number, gives 1. A bad price, kind or
  // set-price id gives 2, as does an unknown list argument.
  const Bad bad[] = {
      {{"set-price", "song", "999", "1"}, 1},
      {{"set-price", "album", "999", "1"}, 1},
      {{"set-price", "song", std::to_string(song.id), "-1"}, 2},
      {{"set-price", "track", "1", "1"}, 2},
      {{"set-price", "song", "x", "1"}, 2},
      {{"remove-song", "999"}, 1},
      {{"remove-song", "x"}, 1},
      {{"list", "users"}, 2},
  };
  for (const Bad& b : bad)
    EXPECT_EQ(r.Admin(b.args), b.code) << b.args[0] << " " << b.args[1];
  // None of the refused commands changed the price set above.
  EXPECT_EQ(r.store->FindSong(song.id)->price, 7);

  // Removing a song takes it out of lists too; points already spent stay in the ledger.
  const std::int64_t user = r.store->CreateUser("u", "p", "u", 100);
  const std::int64_t list = r.store->AddList(user, "mine");
  r.store->AddToList(list, song.id);
  // Buying the 7-point song takes the balance from 100 to 93.
  ASSERT_EQ(r.store->ChargeSong(user, song.id).outcome, ChargeOutcome::kCharged);
  ASSERT_EQ(r.Admin({"remove-song", std::to_string(song.id)}), 0);
  EXPECT_FALSE(r.store->FindSong(song.id));
  for (const SongList& l : r.store->UserLists(user))
    EXPECT_TRUE(l.songs.empty()) << l.name;
  // The balance stays at 93 after the removal, because purchases and ledger entries are kept.
  EXPECT_EQ(r.store->UserById(user)->points, 93);
  EXPECT_TRUE(r.store->LedgerConsistent());
}

TEST(AdminBackup, CopiesTheDatabaseAndFilesOfAStoreInUse) {
  Runner r;
  r.Put("1.mp3", Mp3({Text("TIT2", "One"), Text("TALB", "Album")}));
  r.Put("cover.jpg", "picture");
  ASSERT_EQ(r.Admin({"import", r.music}), 0);
  const std::int64_t user = r.store->CreateUser("u", "p", "u", 5);
  // A second store on the same file keeps its connections open, as the running service does.
  ServiceStore other(r.data + "service.db");
  // The copy must show 5 + 10 = 15, so the backup has to see a write committed through another
  // open connection.
  ASSERT_TRUE(other.GrantPoints(user, 10, "before"));

  const std::string copy = r.dir / "copy";
  ASSERT_EQ(r.Admin({"backup", copy}), 0) << r.last_err;
  // The restored store reads the copied database from the backup folder.
  ServiceStore restored(copy + "/service.db");
  EXPECT_EQ(restored.UserById(user)->points, 15);
  ASSERT_EQ(restored.Songs().size(), 1u);
  const Song song = restored.Songs().front();
  EXPECT_EQ(ReadFileBytes(copy + "/songs/" + song.file), ReadFileBytes(r.music + "1.mp3"));
  EXPECT_EQ(ReadFileBytes(copy + "/pictures/" + restored.FindAlbum(song.album_id)->image),
            "picture");
  // The copy's balances still match its ledger entries.
  EXPECT_TRUE(restored.LedgerConsistent());

  // A second backup into the same, now full, folder is refused and changes nothing.
  EXPECT_EQ(r.Admin({"backup", copy}), 1);
  // A folder that is not empty is refused with a message on stderr.
  EXPECT_NE(r.last_err.find("not empty"), std::string::npos);
}

}  // namespace
}  // namespace miravon::service
