/*
 * Checks the playlist rules layer: how tree captions map to node kinds and what each kind allows,
 * the texts and menu states built for song rows, the reading of service lists from an element
 * tree, and the records made for added, dropped or command-line files. Pure rules are checked by
 * tables of cases whose fields are compared one by one, with each failure tagged by the case's
 * name or number. File tests use a fixture that points the app paths at a temporary folder and
 * writes small MP3 files built in memory. A scripted prompter in that fixture records whether a
 * question was shown.
 */
#include "core/library/playlist_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/library/database.h"
#include "core/library/play_queue.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// An ID3v2.3 tag with text frames (encoding 0) followed by CBR MPEG-1 Layer III frames of
// 417 bytes (128 kbit/s, 44.1 kHz).
std::string TaggedMp3(const std::vector<std::pair<std::string, std::string>>& frames,
                      int audio_frames) {
  // Each frame is a 4-byte id, a 4-byte big-endian size, two flag bytes, then the encoding byte
  // and the text.
  std::string body;
  for (const auto& [id, text] : frames) {
    // The frame size counts the encoding byte too, so "Song A" gives 7.
    const std::size_t size = text.size() + 1;
    body += id;
    body += static_cast<char>((size >> 24) & 0xFF);
    body += static_cast<char>((size >> 16) & 0xFF);
    body += static_cast<char>((size >> 8) & 0xFF);
    body += static_cast<char>(size & 0xFF);
    body += std::string(2, '\0');
    body += '\0';
    body += text;
  }
  // The tag header is "ID3", major version 3, a zero revision and zero flags, followed by the body
  // size.
  std::string out = "ID3";
  out += '\x03';
  out += std::string(2, '\0');
  const std::size_t size = body.size();
  // The tag size is synchsafe: four groups of 7 bits with the top bit clear, so a body of 200
  // bytes is written as 0, 0, 1, 72.
  for (int shift : {21, 14, 7, 0})
    out += static_cast<char>((size >> shift) & 0x7F);
  out += body;
  for (int i = 0; i < audio_frames; ++i) {
    // 144 × 128000 / 44100 is 417.96, so an unpadded frame at this bitrate and rate is 417 bytes;
    // only the 4-byte header is set and the rest stays zero.
    std::string frame(417, '\0');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x64';
    out += frame;
  }
  return out;
}

std::string PlainMp3(int audio_frames) {
  // With no frames the tag is only its 10-byte header, so cutting it off leaves the bare audio
  // frames with no ID3 tag.
  return TaggedMp3({}, audio_frames).substr(10);
}

TEST(PlaylistCaptions, CountsAndKinds) {
  EXPECT_EQ(NowPlayingCaption(0), "正在播放 (0)");
  EXPECT_EQ(NowPlayingCaption(12), "正在播放 (12)");
  EXPECT_EQ(DownloadedCaption(3), "下载歌曲 (3)");

  struct Case {
    const char* caption;
    bool top;
    const char* parent;
    std::optional<NodeKind> kind;
  };
  // A caption is classified by its exact text, whether it is top level and its parent's caption; a
  // trailing space already gives no kind, while the now-playing and downloaded captions match with
  // or without their count.
  const Case cases[] = {
      {"我的最爱", true, "", NodeKind::kFavourites},
      {"正在播放 (7)", true, "", NodeKind::kNowPlaying},
      {"正在播放", true, "", NodeKind::kNowPlaying},
      {"下载歌曲 (0)", true, "", NodeKind::kDownloaded},
      {"歌单列表", true, "", NodeKind::kUserLists},
      {"网络歌曲", true, "", NodeKind::kServiceRoot},
      {"我的最爱 ", true, "", std::nullopt},
      {"旅行", false, "歌单列表", NodeKind::kUserList},
      // A user list named like a fixed node is still a user list.
      {"正在播放 (3)", false, "歌单列表", NodeKind::kUserList},
      {"下载歌曲", false, "歌单列表", NodeKind::kUserList},
      {"热歌", false, "网络歌曲", NodeKind::kServiceList},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyNode(c.caption, c.top, c.parent), c.kind) << c.caption;
}

// The base name is used while free; otherwise the smallest free suffix from (0) upward is taken,
// so with (0), (1) and (3) taken the result is (2).
TEST(PlaylistCaptions, NewListNames) {
  EXPECT_EQ(NextNewListName({}), "新建歌单");
  EXPECT_EQ(NextNewListName({"旅行"}), "新建歌单");
  EXPECT_EQ(NextNewListName({"新建歌单"}), "新建歌单(0)");
  EXPECT_EQ(NextNewListName({"新建歌单(0)", "新建歌单"}), "新建歌单(1)");
  EXPECT_EQ(NextNewListName({"新建歌单", "新建歌单(0)", "新建歌单(1)", "新建歌单(3)"}),
            "新建歌单(2)");
  // Only the first name is free.
  EXPECT_EQ(NextNewListName({"新建歌单(0)"}), "新建歌单");
}

TEST(PlaylistNodes, WhatEachNodeAllows) {
  // Adding is judged from the caption alone: the downloaded caption is refused even with its
  // count, and "网络歌曲2" is allowed because only the exact service caption is refused.
  EXPECT_TRUE(AddEnabledForNode("我的最爱"));
  EXPECT_TRUE(AddEnabledForNode("正在播放 (2)"));
  EXPECT_FALSE(AddEnabledForNode("下载歌曲 (2)"));
  EXPECT_FALSE(AddEnabledForNode("网络歌曲"));
  EXPECT_TRUE(AddEnabledForNode("网络歌曲2"));

  // What each node allows, the view its click shows and its tree menu.
  struct Case {
    NodeKind kind;
    bool accepts, rename, remove;
    ViewKind view;
    bool new_list;
  };
  // In every row the tree menu's delete item follows NodeCanBeDeleted, and only the user-lists
  // node offers a new list.
  const Case cases[] = {
      {NodeKind::kFavourites, true, false, false, ViewKind::kStoredList, false},
      {NodeKind::kNowPlaying, true, false, false, ViewKind::kNowPlaying, false},
      {NodeKind::kDownloaded, true, false, false, ViewKind::kStoredList, false},
      {NodeKind::kUserLists, false, false, false, ViewKind::kStoredList, true},
      {NodeKind::kUserList, true, true, true, ViewKind::kStoredList, false},
      {NodeKind::kServiceRoot, false, false, false, ViewKind::kServiceList, false},
      {NodeKind::kServiceList, false, false, true, ViewKind::kServiceList, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NodeAcceptsSongs(c.kind), c.accepts) << static_cast<int>(c.kind);
    EXPECT_EQ(NodeCanBeRenamed(c.kind), c.rename) << static_cast<int>(c.kind);
    EXPECT_EQ(NodeCanBeDeleted(c.kind), c.remove) << static_cast<int>(c.kind);
    EXPECT_EQ(ViewKindForNode(c.kind), c.view) << static_cast<int>(c.kind);
    const TreeMenuState menu = ComputeTreeMenuState(c.kind);
    EXPECT_EQ(menu.new_list, c.new_list) << static_cast<int>(c.kind);
    EXPECT_EQ(menu.delete_list, c.remove) << static_cast<int>(c.kind);
  }
  // With no node selected, neither tree menu item is offered.
  const TreeMenuState nothing_selected = ComputeTreeMenuState(std::nullopt);
  EXPECT_FALSE(nothing_selected.new_list);
  EXPECT_FALSE(nothing_selected.delete_list);
}

TEST(PlaylistNodes, AddedSongsAreStoredOnlyInAStoredListShown) {
  EXPECT_EQ(StoreListIdFor(ViewKind::kStoredList, 0), 0);
  EXPECT_EQ(StoreListIdFor(ViewKind::kStoredList, 17), 17);
  // The "歌单列表" node carries 3 and shows that stored list; a node without a list stores nothing.
  EXPECT_EQ(StoreListIdFor(ViewKind::kStoredList, -1), -1);
  // Views other than a stored list never store added songs, whatever list id they carry.
  for (ViewKind view : {ViewKind::kNowPlaying, ViewKind::kFolder, ViewKind::kServiceList})
    EXPECT_EQ(StoreListIdFor(view, 17), -1) << static_cast<int>(view);
}

TEST(PlaylistRows, TextsOfTheSevenColumns) {
  // 185 seconds is shown as 03:05, and the row index passed in becomes the first text.
  TSongRecord song =
      MakeSongRecord(5, "a.mp3", "标题", "/m/a.mp3", "MP3", "歌手甲", "专辑乙", "Pop", "", 185, 0);
  EXPECT_EQ(SongRowTexts(song, 3, ViewKind::kStoredList),
            (std::vector<std::string>{"3", "标题", "歌手甲", "专辑乙", "03:05", "本地", "Pop"}));
  // Leading spaces and upper case still mark the path as a stream, so the source column says 网络 in
  // any view that shows it.
  song.FilePath = "  http://host/a.mp3";
  EXPECT_EQ(SongRowTexts(song, 1, ViewKind::kNowPlaying)[5], "网络");
  song.FilePath = "HTTP://host/a.mp3";
  EXPECT_EQ(SongRowTexts(song, 1, ViewKind::kFolder)[5], "网络");
  // A service row has no source: its fifth text is the (empty) genre.
  song.Pop = "";
  // With the genre cleared, both last texts of a service row are empty.
  EXPECT_EQ(SongRowTexts(song, 2, ViewKind::kServiceList),
            (std::vector<std::string>{"2", "标题", "歌手甲", "专辑乙", "03:05", "", ""}));
}

TEST(PlaylistRows, TooltipAndProperties) {
  EXPECT_EQ(SongTooltip("/home/u/a.mp3", "site:1"), "文件位置：/home/u/a.mp3");
  EXPECT_EQ(SongTooltip("http://x/a.mp3", "site:1"), "文件位置：来自Miravon星球网: http://site:1");

  struct Case {
    const char* path;
    bool allowed;
  };
  // Properties need a local path whose last extension is .mp3 in any case: "HTTPS/a.mp3" counts as
  // a stream because it begins with http, "/m.mp3/a" has its .mp3 on a folder, and an empty path
  // is refused.
  const Case cases[] = {
      {"/m/a.mp3", true},        {"/m/a.MP3", true},        {"/m/a.wma", false},
      {"http://x/a.mp3", false}, {"HTTPS/a.mp3", false},    {"/m.mp3/a", false},
      {"/m/a.mp3.wav", false},   {"/m/noextension", false}, {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanShowProperties(c.path), c.allowed) << c.path;
}

TEST(PlaylistMenus, SongMenuStates) {
  struct Case {
    const char* name;
    SongMenuFacts facts;
    SongMenuState want;
  };
  // The defaults describe a selection without the playing song, a stopped player, no movie loaded
  // and adding allowed by the tree.
  const auto facts = [](ViewKind v, std::size_t n, const char* path, bool playing_sel = false,
                        bool playing = false, bool flash = false, bool tree_add = true) {
    SongMenuFacts f;
    f.view = v;
    f.selected_count = n;
    f.selected_path = path;
    f.selection_has_playing = playing_sel;
    f.player_playing = playing;
    f.flash_loaded = flash;
    f.add_enabled_by_tree = tree_add;
    return f;
  };
  // The expected flags are positional: with nothing selected only the first is on; in a stored
  // list a tree that refuses adding clears the first, but a folder keeps it; the playing song in
  // the selection clears the second only while the player plays or a movie is loaded; a folder
  // always clears the second; a wma or a stream differs from an mp3 only in the last.
  const Case cases[] = {
      {"list, nothing selected",
       facts(ViewKind::kStoredList, 0, ""),
       {true, false, false, false, false, false}},
      {"list, an mp3",
       facts(ViewKind::kStoredList, 1, "/a.mp3"),
       {true, true, true, true, true, true}},
      {"downloaded list",
       facts(ViewKind::kStoredList, 2, "/a.mp3", false, false, false, false),
       {false, true, true, true, true, true}},
      {"now playing, a wma",
       facts(ViewKind::kNowPlaying, 1, "/a.wma"),
       {true, true, true, true, true, false}},
      {"now playing, a stream",
       facts(ViewKind::kNowPlaying, 1, "http://h/a.mp3"),
       {true, true, true, true, true, false}},
      {"the playing song while playing",
       facts(ViewKind::kNowPlaying, 1, "/a.mp3", true, true),
       {true, false, true, true, true, true}},
      {"the playing song, stopped",
       facts(ViewKind::kNowPlaying, 1, "/a.mp3", true, false),
       {true, true, true, true, true, true}},
      {"the playing song, movie loaded",
       facts(ViewKind::kStoredList, 3, "/a.mp3", true, false, true),
       {true, false, true, true, true, true}},
      {"another song while playing",
       facts(ViewKind::kNowPlaying, 1, "/b.mp3", false, true),
       {true, true, true, true, true, true}},
      {"folder",
       facts(ViewKind::kFolder, 1, "/a.mp3", false, false, false, false),
       {true, false, true, true, true, true}},
      {"folder, nothing selected",
       facts(ViewKind::kFolder, 0, ""),
       {true, false, false, false, false, false}},
      {"service list",
       facts(ViewKind::kServiceList, 1, "http://h/a.mp3"),
       {false, false, true, true, false, false}},
  };
  for (const Case& c : cases) {
    const SongMenuState s = ComputeSongMenuState(c.facts);
    EXPECT_EQ(s.add, c.want.add) << c.name;
    EXPECT_EQ(s.remove, c.want.remove) << c.name;
    EXPECT_EQ(s.play, c.want.play) << c.name;
    EXPECT_EQ(s.add_to, c.want.add_to) << c.name;
    EXPECT_EQ(s.add_lyrics, c.want.add_lyrics) << c.name;
    EXPECT_EQ(s.properties, c.want.properties) << c.name;
  }
  // Only the item for the stored list already shown is disabled; a folder view may add to any
  // list.
  EXPECT_FALSE(AddToItemEnabled("我的最爱", "我的最爱", ViewKind::kStoredList));
  EXPECT_TRUE(AddToItemEnabled("我的最爱", "我的最爱", ViewKind::kFolder));
  EXPECT_TRUE(AddToItemEnabled("旅行", "我的最爱", ViewKind::kStoredList));
  // The counted caption never equals the item's plain caption.
  EXPECT_TRUE(AddToItemEnabled("正在播放", "正在播放 (2)", ViewKind::kNowPlaying));
}

TEST(PlaylistMenus, QuestionsAndReordering) {
  // A single song is named in the move question; more than one are called the selected songs.
  EXPECT_EQ(MoveSongsQuestion(1, "歌", "我的最爱"), "确定要将歌曲(歌)移动到 我的最爱 列表吗？");
  EXPECT_EQ(MoveSongsQuestion(4, "歌", "旅行"), "确定要将选中歌曲移动到 旅行 列表吗？");
  EXPECT_EQ(CopySongsQuestion("旅行"), "确定要将歌曲添加到旅行列表吗?");
  EXPECT_EQ(DeleteListQuestion("旅行"), "确定要删除目录(旅行)吗？");
  // The cases allow reordering only for one selected song whose second argument lies from 0 to the
  // third minus one; a third argument of -1 refuses it.
  EXPECT_TRUE(CanReorder(1, 0, 3));
  EXPECT_FALSE(CanReorder(1, 2, 2));
  EXPECT_FALSE(CanReorder(2, 0, 3));
  EXPECT_FALSE(CanReorder(1, 0, -1));
}

TEST(ServiceLists, SongLengths) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> seconds;
  };
  // Lengths are minutes:seconds with surrounding spaces trimmed, so " 12:34 " gives 12 × 60 + 34 =
  // 754; the last case would be 5,999,999,940 seconds, beyond int32, and is refused rather than
  // wrapped.
  const Case cases[] = {{"3:05", 185},
                        {"0:00", 0},
                        {" 12:34 ", 754},
                        {"4", std::nullopt},
                        {"", std::nullopt},
                        {"a:05", std::nullopt},
                        {"3:", std::nullopt},
                        {"-1:05", std::nullopt},
                        {"99999999:00", std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(ParseSongLength(c.text), c.seconds) << c.text;
}

// An element with text and no children.
ListXmlElement Text(const char* name, const char* text) {
  return ListXmlElement{name, text, {}};
}

// A song element with seven children in a fixed order, the length last; lrctype defaults to
// "none".
ListXmlElement Song(const char* title, const char* length, const char* lrctype = "none") {
  return ListXmlElement{"song",
                        "",
                        {Text("songtitle", title), Text("SongUrl", "http://h/a.mp3"),
                         Text("Singer", "歌手"), Text("disc", "专辑"), Text("lrctype", lrctype),
                         Text("lrc", "http://h/a.lrc"), Text("length", length)}};
}

TEST(ServiceLists, ReadFromTheElementTree) {
  // The list name is found under "NAME" here and under "name" below, so that tag is matched in any
  // case.
  ListXmlElement list1{"list1", "", {Text("NAME", "我的网络歌单")}};
  list1.children.push_back(ListXmlElement{
      "SongList", "", {Song("一", "3:05", "lrc"), Song("二", "4:00"), Song("三", "1:00")}});
  ListXmlElement list2{"list2", "", {Text("name", "空")}};
  // "SongList" must be the last child and is compared exactly.
  ListXmlElement list3{"list3",
                       "",
                       {ListXmlElement{"SongList", "", {Song("x", "1:00"), Song("y", "1:00")}},
                        Text("name", "倒置")}};
  ListXmlElement list4{"list4",
                       "",
                       {Text("name", "小写"),
                        ListXmlElement{"songlist", "", {Song("x", "1:00"), Song("y", "1:00")}}}};
  // The container is "userplaylist" here and "UserPlayList" in the next test, and both are read.
  const ListXmlElement root{
      "root", "", {ListXmlElement{"userplaylist", "", {list1, list2, list3, list4}}}};

  const std::vector<ServiceList> lists = ServiceListsFromXml(root);
  ASSERT_EQ(lists.size(), 4u);
  EXPECT_EQ(lists[0].name, "我的网络歌单");
  // Three song elements give two songs: the last child is never read.
  ASSERT_EQ(lists[0].songs.size(), 2u);
  // A service song takes its title as its file name too and keeps id 0; its length 3:05 becomes
  // 185 seconds.
  const TSongRecord& first = lists[0].songs[0];
  EXPECT_EQ(first.Id, 0);
  EXPECT_EQ(first.MusicName.str(), "一");
  EXPECT_EQ(first.FileName.str(), "一");
  EXPECT_EQ(first.FilePath.str(), "http://h/a.mp3");
  EXPECT_EQ(first.Singers.str(), "歌手");
  EXPECT_EQ(first.Disc.str(), "专辑");
  EXPECT_EQ(first.LrcFile.str(), "http://h/a.lrc");
  EXPECT_EQ(first.MusicLength, 185);
  EXPECT_EQ(lists[0].songs[1].LrcFile.str(), "");  // its lrctype is not "lrc"
  EXPECT_EQ(lists[1].name, "空");
  EXPECT_TRUE(lists[1].songs.empty());
  EXPECT_EQ(lists[2].name, "倒置");
  EXPECT_TRUE(lists[2].songs.empty());
  EXPECT_TRUE(lists[3].songs.empty());
}

TEST(ServiceLists, ALengthWithoutAColonEndsTheReading) {
  ListXmlElement list1{"a", "", {Text("name", "一")}};
  // "bad" has a length without a colon.
  list1.children.push_back(ListXmlElement{
      "SongList",
      "",
      {Song("ok", "1:00"), Song("bad", "100"), Song("later", "1:00"), Song("", "")}});
  ListXmlElement list2{"b", "", {Text("name", "二")}};
  const ListXmlElement root{"r", "", {ListXmlElement{"UserPlayList", "", {list1, list2}}}};
  const std::vector<ServiceList> lists = ServiceListsFromXml(root);
  // The bad length stops the whole reading: the songs after it and the second list are dropped,
  // and the list read so far is returned with its one song.
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].songs.size(), 1u);
  EXPECT_EQ(lists[0].songs[0].MusicName.str(), "ok");
  // A root without a container yields no lists.
  EXPECT_TRUE(ServiceListsFromXml(ListXmlElement{"r", "", {}}).empty());
}

class PlaylistFilesTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary data folder, so folders resolved from the app paths, such as
  // LRC, lie inside it.
  void SetUp() override { SetAppPaths(AppPaths::ForDataFolder(dir.path())); }
  test::TempDir dir;
  // Records every question shown, so tests can check that reading files asks nothing or asks
  // exactly once.
  test::ScriptedPrompter prompter;
};

TEST_F(PlaylistFilesTest, ANamedPipeIsNoMissingDroppedFile) {
  const std::string tagged = dir / "Tagged.mp3";
  test::WriteFile(tagged, TaggedMp3({{"TIT2", "Song A"}}, 20));
  const std::string plain = dir / "Plain.mp3";
  test::WriteFile(plain, PlainMp3(10));
  // A named pipe is there: reading it must neither block nor call it gone (playing it is refused
  // as an unsupported format later).
  const std::string pipe = dir / "pipe.mp3";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool missing;
    bool tagged;
  };
  // A folder counts as missing just like a path that does not exist, and every result keeps the
  // path it was given.
  for (const Case& c :
       {Case{tagged, false, true}, Case{plain, false, false}, Case{pipe, false, false},
        Case{dir / "gone.mp3", true, false}, Case{dir.path(), true, false}}) {
    SCOPED_TRACE(c.path);
    const DroppedFile file = ReadDroppedFile(c.path, 0);
    EXPECT_EQ(file.missing, c.missing);
    EXPECT_EQ(file.tagged, c.tagged);
    EXPECT_EQ(file.song.FilePath.str(), c.path);
  }
  EXPECT_TRUE(prompter.asked().empty()) << "read without asking anything";
}

TEST_F(PlaylistFilesTest, RecordsForAddedFiles) {
  const std::string tagged = dir / "Tagged.mp3";
  test::WriteFile(
      tagged,
      TaggedMp3({{"TIT2", "Song A"}, {"TPE1", "Singer"}, {"TALB", "Album"}, {"TCON", "(13)"}},
                200));
  // The lyrics file lies beside the song with the same stem and a differently cased extension, and
  // is still found.
  test::WriteFile(dir / "Tagged.Lrc", "[00:01.00]x\n");
  const std::string untitled = dir / "Untitled.mp3";
  test::WriteFile(untitled, TaggedMp3({{"TPE1", "Singer"}}, 10));
  const std::string plain = dir / "Plain.mp3";
  test::WriteFile(plain, PlainMp3(10));
  const std::string wave = dir / "Sound.wav";
  test::WriteFile(wave, "RIFF....WAVE");

  TSongRecord a = AddedFileRecord(tagged, 4);
  EXPECT_EQ(a.Id, -5);
  EXPECT_EQ(a.MusicName.str(), "Song A");
  EXPECT_EQ(a.FileName.str(), "Tagged.mp3");
  EXPECT_EQ(a.FilePath.str(), tagged);
  EXPECT_EQ(a.MusicType.str(), "MP3");
  EXPECT_EQ(a.Singers.str(), "Singer");
  EXPECT_EQ(a.Disc.str(), "Album");
  // A genre frame of "(13)" comes back as the name "Pop".
  EXPECT_EQ(a.Pop.str(), "Pop");
  EXPECT_EQ(a.LrcFile.str(), dir / "Tagged.Lrc");
  // 200 × 26.1 ms is 5.22 s, kept as whole seconds: 5.
  EXPECT_EQ(a.MusicLength, 5);  // 200 frames of 26.1 ms

  // Without a title frame the name falls back to the file name without its extension.
  EXPECT_EQ(AddedFileRecord(untitled, 0).MusicName.str(), "Untitled");
  const TSongRecord w = AddedFileRecord(wave, 2);
  EXPECT_EQ(w.Id, -2);
  EXPECT_EQ(w.MusicName.str(), "Sound");
  // A WAVE file gets no type and no length.
  EXPECT_EQ(w.MusicType.str(), "");
  EXPECT_EQ(w.MusicLength, 0);

  // A drop reads tags only from files that carry one.
  const TSongRecord d1 = DroppedFileRecord(tagged, 0);
  EXPECT_EQ(d1.Id, -1);
  EXPECT_EQ(d1.MusicName.str(), "Song A");
  const TSongRecord d2 = DroppedFileRecord(plain, 3);
  EXPECT_EQ(d2.Id, -3);
  EXPECT_EQ(d2.MusicName.str(), "Plain");
  // The plain file has ten audio frames but no tag, so a drop names it by its stem and leaves its
  // length at 0.
  EXPECT_EQ(d2.MusicLength, 0);

  // A command-line record reads the tag when there is one and leaves the singer empty otherwise.
  EXPECT_EQ(CommandLineRecord(tagged).Singers.str(), "Singer");
  EXPECT_EQ(CommandLineRecord(plain).Singers.str(), "");
  EXPECT_TRUE(prompter.asked().empty());

  // A missing dropped file is reported and queued by its name.
  const TSongRecord gone = DroppedFileRecord(dir / "gone.mp3", 0);
  EXPECT_EQ(gone.MusicName.str(), "gone");
  ASSERT_EQ(prompter.asked().size(), 1u);
  // The one question shown says that the file no longer exists.
  EXPECT_NE(prompter.asked()[0].text.find("已经不存在"), std::string::npos);
}

TEST_F(PlaylistFilesTest, LyricsFromTheLyricsFolder) {
  const std::string song = dir / "music/Song.mp3";
  // Both folders must exist before the files are written; the paths passed end with a slash.
  ASSERT_TRUE(CreateFolderPath(dir / "music/") && CreateFolderPath(dir / "LRC/"));
  test::WriteFile(song, PlainMp3(3));
  test::WriteFile(dir / "LRC/Song.lrc", "[00:01.00]x\n");
  // With no lyrics beside the song, the LRC folder of the data folder is searched by the song's
  // stem.
  EXPECT_EQ(AddedFileRecord(song, 0).LrcFile.str(), dir / "LRC/Song.lrc");
}

TEST_F(PlaylistFilesTest, OwnRowsOnly) {
  // A database in the temporary folder; both rows go into list 0.
  TDm dm(dir.path());
  const std::string a = dir / "a.mp3", b = dir / "b.mp3";
  test::WriteFile(a, PlainMp3(2));
  test::WriteFile(b, PlainMp3(2));
  const std::int32_t row_a =
      dm.AddListEntry(0, MakeSongRecord(0, "a.mp3", "a", a, "", "", "", "", "", 0, 0));
  const std::int32_t row_b =
      dm.AddListEntry(0, MakeSongRecord(0, "b.mp3", "b", b, "", "", "", "", "", 0, 0));
  // Positive row ids are needed for the checks below to mean anything.
  ASSERT_GT(row_a, 0);
  ASSERT_GT(row_b, 0);
  // A record of b that carries a's row id (an id of another table) leaves a's row alone.
  TSongRecord stray = MakeSongRecord(row_a, "b.mp3", "b", b, "", "", "", "", "", 0, 0);
  // A row is deleted only when the record's path matches the row carrying its id; the call returns
  // true even when nothing is removed.
  EXPECT_TRUE(DeleteOwnListRow(dm, stray));
  EXPECT_EQ(dm.LoadListSongs(0).rows.size(), 2u);
  stray.Id = row_b;
  EXPECT_TRUE(DeleteOwnListRow(dm, stray));
  const auto rows = dm.LoadListSongs(0).rows;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].FilePath.str(), a);
}

TEST(PlaylistEndOfRun, LengthsKnownOnly) {
  TMusicFileList queue;
  queue.Add(1, "a", "a", "/a.mp3", "", "", "", "", "", 200, 0);
  queue.Add(2, "b", "b", "/b.mp3", "", "", "", "", "", 0, 0);
  queue.Add(3, "c", "c", "/c.mp3", "", "", "", "", "", 61, 0);
  // Songs of length 0 are skipped, and the rest keep queue order as pairs of path and length.
  const auto lengths = EndOfRunLengths(queue);
  ASSERT_EQ(lengths.size(), 2u);
  EXPECT_EQ(lengths[0], (std::pair<std::string, std::int32_t>{"/a.mp3", 200}));
  EXPECT_EQ(lengths[1], (std::pair<std::string, std::int32_t>{"/c.mp3", 61}));
}

}  // namespace
}  // namespace miravon
