/*
 * Seeds the service's demo catalogue and builds its media. SeedDemo checks for the "demo" user to
 * tell a fresh store from a seeded one. On a fresh store it adds albums, songs with generated
 * lyrics, users, two playlists, a device with its skin archive and a card. On every run it returns
 * only the song files missing on disk. MakeDemoFiles writes those files later; each is an ID3v2
 * tag followed by audio from ffmpeg, else GStreamer, else silent MPEG frames.
 */
#include "demo_seed.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/base/files.h"
#include "core/metadata/id3v2_write.h"
#include "crypto.h"

// Passed to posix_spawnp so the child inherits this process's environment, including the PATH used
// to find the tool.
extern char** environ;

namespace miravon::service {

namespace {

// Runs a program with its output thrown away; true when it exited with 0.
bool RunQuietly(const std::vector<std::string>& args) {
  // The pointers refer into args, which outlives the spawn; the trailing nullptr ends the argument
  // list as exec requires.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's descriptors 0 to 2 are reopened on /dev/null, so the tool cannot read from or
  // write to the service's terminal or logs.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH. A nonzero rc means the program never started, for example when it
  // is not installed, so the caller moves on to its next fallback.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0)
    return false;
  int status = 0;
  // Retries after a signal interrupts the wait, so a child that is still running is never reported
  // as failed.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  // A child killed by a signal, or one that exits nonzero, counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string SilentFrames(int seconds) {
  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo: 417-byte frames; all-zero side information
  // and main data decode as silence.
  std::string frame(417, '\0');
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xFB);
  frame[2] = static_cast<char>(0x90);
  frame[3] = static_cast<char>(0x00);
  std::string out;
  // For 24 seconds: 24 × 44100 / 1152 = 918 frames (integer division), i.e. 918 × 417 = 382,806
  // bytes.
  const int frames = seconds * 44100 / 1152;
  for (int i = 0; i < frames; ++i)
    out += frame;
  return out;
}

// Indexed by tune % 8; gives the semitone offset of the figure's first note.
constexpr int kScale[] = {0, 2, 4, 7, 9, 12, 9, 7};  // a pentatonic figure

}  // namespace

std::string SynthesizeTune(int seconds, int tune, const std::string& scratch_dir) {
  // scratch_dir is joined without a separator, so it must end in a slash. The random part keeps
  // concurrent calls from sharing a file.
  const std::string path = scratch_dir + "tune-" + RandomHex(6) + ".mp3";
  // Raises 196 by (tune % 7) × 2 semitones: tune 3 gives 196 × 2^0.5 ≈ 277.19.
  const double base = 196.0 * std::pow(2.0, (tune % 7) * 2 / 12.0);
  // Note length in seconds: tune 3 gives 0.40.
  const double step = 0.25 + 0.05 * (tune % 4);
  // Each note of the figure decays to silence before the next one starts, so there are no
  // clicks; a quiet fifth below holds the harmony.
  char expression[512];
  // The commas are written as "\," so the filter parser does not split the expression at them.
  // Note n = floor(t/step) plays kScale[tune % 8] + (n × k mod 12) semitones above base, with k =
  // 5, 7 or 9. Its volume falls linearly from 1 to 0 across each step. The file is rendered at
  // 22050 samples per second for the given seconds.
  std::snprintf(expression, sizeof expression,
                "aevalsrc=0.32*sin(2*PI*%.2f*pow(2\\,(%d+mod(floor(t/%.2f)*%d\\,12))/12)*t)*"
                "(1-mod(t\\,%.2f)/%.2f)+0.08*sin(2*PI*%.2f*t):s=22050:d=%d",
                base, kScale[tune % 8], step, 5 + (tune % 3) * 2, step, step, base / 2, seconds);
  // With both ID3 versions turned off, the output is bare audio, so the only tag is the one
  // MakeTaggedMp3 puts in front.
  if (RunQuietly({"ffmpeg",     "-nostdin",     "-y",    "-loglevel",
                  "error",      "-f",           "lavfi", "-i",
                  expression,   "-ac",          "1",     "-c:a",
                  "libmp3lame", "-b:a",         "64k",   "-id3v2_version",
                  "0",          "-write_id3v1", "0",     path})) {
    // An empty or unreadable output counts as failure, so the next fallback is tried.
    auto bytes = ReadFileBytes(path);
    std::remove(path.c_str());
    if (bytes && !bytes->empty())
      return *bytes;
  }
  // Buffers of 1024 samples: 24 seconds gives 1033 buffers. This fallback is a plain sine at twice
  // base.
  const std::string buffers = std::to_string(seconds * 44100 / 1024);
  if (RunQuietly({"gst-launch-1.0", "-q", "audiotestsrc", "wave=sine",
                  "freq=" + std::to_string(static_cast<int>(base * 2)), "volume=0.3",
                  "num-buffers=" + buffers, "!", "audioconvert", "!", "lamemp3enc", "!", "filesink",
                  "location=" + path})) {
    auto bytes = ReadFileBytes(path);
    std::remove(path.c_str());
    if (bytes && !bytes->empty())
      return *bytes;
  }
  // Removes anything a failed run left behind before falling back to silence.
  std::remove(path.c_str());
  return SilentFrames(seconds);
}

std::string MakeTaggedMp3(const std::string& title, const std::string& artist,
                          const std::string& album, int seconds, int tune,
                          const std::string& scratch_dir) {
  SongTexts texts;
  texts.title = title;
  texts.artist = artist;
  texts.album = album;
  texts.year = "2024";
  texts.genre = "Pop";
  // The tag must come before the audio. Year and genre are the same for every demo song.
  return BuildId3v2Tag(texts) + SynthesizeTune(seconds, tune, scratch_dir);
}

std::string MakeDeviceSkinArchive(const std::string& name, const std::string& skin_title,
                                  const std::string& resource_dir) {
  namespace fs = std::filesystem;
  // Built in the temporary folder under a random name, then read back and removed, so only the
  // bytes leave this function.
  const std::string archive_path =
      (fs::temp_directory_path() / ("miravon-skin-" + RandomHex(6) + ".zip")).string();
  int error = 0;
  zip_t* archive = zip_open(archive_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr)
    throw std::runtime_error("cannot create the skin archive");
  // libzip keeps pointers into these strings until zip_close. Reserving 512 slots stops the vector
  // from reallocating, which would move short strings' bytes, while that many entries are added.
  std::vector<std::string> buffers;  // libzip reads the sources when the archive is closed
  buffers.reserve(512);
  auto add = [&](const std::string& entry, std::string bytes) {
    buffers.push_back(std::move(bytes));
    // freep is 0, so libzip never frees the strings; buffers owns them.
    zip_source_t* source =
        zip_source_buffer(archive, buffers.back().data(), buffers.back().size(), 0);
    if (source == nullptr ||
        zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      // When adding fails, the source is still ours to free.
      zip_source_free(source);
      throw std::runtime_error("cannot add " + entry + " to the skin archive");
    }
  };
  const std::string prefix = name + "-";
  std::string ini;
  const std::string shipped_ini = WithTrailingSlash(resource_dir) + "skins/Skin3.ini";
  const std::string shipped_folder = WithTrailingSlash(resource_dir) + "skins/skin3-red/";
  // The shipped skin is used only when both its ini and its picture folder exist; otherwise a
  // minimal ini is written alone.
  if (auto text = ReadFileBytes(shipped_ini); text && DirectoryExists(shipped_folder)) {
    // The archive is unpacked flat into the player's folder: pictures get the skin's prefix
    // instead of their folder.
    ini = *text;
    // Each "skin3-red/" (10 characters) becomes the prefix, so for name "m100", "skin3-red/a.bmp"
    // becomes "m100-a.bmp". The search resumes at the replaced position.
    for (std::size_t at = ini.find("skin3-red/"); at != std::string::npos;
         at = ini.find("skin3-red/", at))
      ini.replace(at, 10, prefix);
    // Only regular files are added; unreadable ones are skipped without error.
    for (const auto& entry : fs::directory_iterator(shipped_folder)) {
      if (entry.is_regular_file())
        if (auto bytes = ReadFileBytes(entry.path().string()))
          add(prefix + entry.path().filename().string(), std::move(*bytes));
    }
  } else {
    ini = "[Skin]\r\nSkinName=x\r\n[Colors]\r\nBackColor=$00302018\r\nLabelColor=$00F0E0D0\r\n";
  }
  // Replaces the whole SkinName line up to its CR or LF, keeping the line break. The fallback's
  // "SkinName=x" is replaced the same way.
  const std::size_t name_at = ini.find("SkinName=");
  if (name_at != std::string::npos) {
    const std::size_t end = ini.find_first_of("\r\n", name_at);
    ini.replace(name_at, (end == std::string::npos ? ini.size() : end) - name_at,
                "SkinName=" + skin_title);
  }
  add(name + ".ini", ini);
  // zip_close is where libzip reads the buffers and writes the file. On failure, zip_discard frees
  // the handle without writing.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write the skin archive");
  }
  auto bytes = ReadFileBytes(archive_path);
  std::remove(archive_path.c_str());
  if (!bytes)
    throw std::runtime_error("cannot read the skin archive back");
  return *bytes;
}

namespace {

// The four lines are cycled by MakeLyric. price is copied into the song row as it is.
struct DemoSong {
  const char* title;
  const char* artist;
  int price;
  const char* lines[4];
};

struct DemoAlbum {
  const char* name;
  const char* artist;
  int price;
  std::vector<DemoSong> songs;
};

// Writes one line every 3 seconds from second 1: for 24 seconds, stamps [00:01.00] through
// [00:22.00], eight lines, each of the four lines twice.
std::string MakeLyric(const DemoSong& song, int seconds) {
  std::string lrc = std::string("[ti:") + song.title + "]\r\n[ar:" + song.artist + "]\r\n";
  int line = 0;
  for (int t = 1; t < seconds; t += 3, ++line) {
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "[%02d:%02d.00]", t / 60, t % 60);
    lrc += std::string(stamp) + song.lines[line % 4] + "\r\n";
  }
  return lrc;
}

}  // namespace

std::vector<DemoFile> SeedDemo(ServiceStore& store, const std::string& data_dir,
                               const std::string& resource_dir) {
  // The demo user's presence marks a store that was seeded before; then no rows are added, and
  // only missing files are listed.
  const bool seeded = store.FindUser("demo").has_value();
  const std::string songs_dir = WithTrailingSlash(data_dir) + "songs/";
  const std::string skins_dir = WithTrailingSlash(data_dir) + "skins/";
  // The folders are created on every run, since MakeDemoFiles and the skin writer need them even
  // on a seeded store.
  CreateFolderPath(songs_dir);
  CreateFolderPath(skins_dir);

  const std::vector<DemoAlbum> albums = {
      {"星河漫步",
       "林晓月",
       30,
       {{"星河漫步",
         "林晓月",
         5,
         {"夜空里的星河在流动", "我沿着银色的光走", "风把旧梦轻轻吹散", "你在远方对我微笑"}},
        {"月光小夜曲",
         "林晓月",
         5,
         {"月光落在窗台上", "琴声穿过安静的街", "谁在唱那首老歌", "一直唱到天亮"}},
        {"Morning Tide",
         "林晓月",
         3,
         {"The morning tide rolls in", "Gulls are calling out my name", "Salt upon the wind",
          "Every wave the same"}},
        {"听雨",
         "林晓月",
         0,
         {"屋檐下滴答的雨", "像是谁在轻声说话", "撑一把旧伞出门", "走进青石板的巷"}},
        {"北方的雪",
         "林晓月",
         5,
         {"北方的雪下了一夜", "白了屋顶白了街", "炉火边的故事", "讲给明年的春天"}},
        {"Lanterns",
         "林晓月",
         2,
         {"Lanterns on the river", "Drifting slowly by", "Wishes made of paper",
          "Floating to the sky"}}}},
      {"Neon Avenue",
       "The Paper Kites Club",
       25,
       {{"Neon Avenue",
         "The Paper Kites Club",
         4,
         {"Neon lights on the avenue", "Midnight taxis passing through", "I keep walking into you",
          "City lights in every hue"}},
        {"Slow Motion",
         "The Paper Kites Club",
         4,
         {"Everything in slow motion", "Like a wave upon the ocean", "Hold this moment close to me",
          "Let it be, let it be"}},
        {"Paper Hearts",
         "The Paper Kites Club",
         0,
         {"Paper hearts and pencil lines", "Drawing out the summer times",
          "Fold them up and let them fly", "Over rooftops, through the sky"}},
        {"Last Train Home",
         "The Paper Kites Club",
         4,
         {"On the last train home tonight", "Window glass and passing light",
          "Counting stations one by one", "Till the night is done"}},
        {"Satellite",
         "The Paper Kites Club",
         3,
         {"I'm a satellite in orbit", "Circling round your world", "Sending signals in the dark",
          "Waiting to be heard"}},
        {"Daydream",
         "The Paper Kites Club",
         3,
         {"Lost inside a daydream", "Colours softly blend", "Sunlight on the water",
          "Summer without end"}}}},
      {"江南小调",
       "陈静",
       0,
       {{"江南春",
         "陈静",
         0,
         {"江南三月柳如烟", "小桥流水绕人家", "燕子归来寻旧垒", "一船春色到天涯"}},
        {"采莲曲",
         "陈静",
         0,
         {"荷叶田田连天碧", "采莲姑娘唱新歌", "小船摇过藕花深", "惊起一滩鸥鹭"}},
        {"茉莉花",
         "陈静",
         0,
         {"好一朵茉莉花", "满园花开香也香不过它", "我有心采一朵戴", "又怕看花的人儿骂"}},
        {"渔舟唱晚",
         "陈静",
         0,
         {"夕阳染红了湖面", "渔舟唱着回家的歌", "网里满是银色的鱼", "炊烟升起在岸边"}},
        {"小城故事", "陈静", 0, {"小城故事多", "充满喜和乐", "若是你到小城来", "收获特别多"}}}},
      {"Electric Garden",
       "Miravon Sessions",
       40,
       {{"Electric Garden",
         "Miravon Sessions",
         6,
         {"In the electric garden", "Flowers made of light", "Humming in the circuits",
          "Blooming through the night"}},
        {"数字花园",
         "Miravon Sessions",
         6,
         {"数字在花园里发芽", "电流是春天的雨", "屏幕上开满了花", "每一朵都是你"}},
        {"Pulse",
         "Miravon Sessions",
         5,
         {"Feel the pulse beneath the floor", "Bassline knocking at the door",
          "Lights are flashing, hearts are racing", "Give me more"}},
        {"Orbit",
         "Miravon Sessions",
         5,
         {"Round and round the orbit goes", "Where it ends nobody knows",
          "Gravity will pull us near", "Till we're here"}},
        {"霓虹",
         "Miravon Sessions",
         6,
         {"霓虹在夜里闪烁", "城市不肯入睡", "耳机里的节拍", "陪我走过长街"}},
        {"Afterglow",
         "Miravon Sessions",
         5,
         {"In the afterglow we stay", "Watching colours fade away", "Every ending is a start",
          "Of another day"}}}},
  };
  const std::vector<DemoSong> singles = {
      {"Hello Miravon",
       "Demo Band",
       0,
       {"Hello Miravon, hello", "Press play and let it go", "Music on a summer day",
        "Let the lyrics show the way"}},
      {"朋友", "王小川", 8, {"朋友一生一起走", "那些日子不再有", "一句话一辈子", "一生情一杯酒"}},
      {"Coffee & Rain",
       "Demo Band",
       1,
       {"Coffee & rain on a Sunday", "Pages turning slow", "Nowhere that I need to be",
        "Nowhere I must go"}},
      {"蓝色的海",
       "王小川",
       2,
       {"蓝色的海浪轻轻拍", "沙滩上留下脚印", "海风吹过我的脸", "带走所有的烦恼"}},
      {"<Tags> & \"Quotes\"",
       "Escape Test",
       0,
       {"Markup <b>is</b> text here", "Ampersands & quotes \"stay\"", "Nothing breaks the page",
        "Everything escaped"}},
      {"Goodnight",
       "Demo Band",
       0,
       {"Goodnight, the day is done", "Stars are out and one by one",
        "Close your eyes and drift away", "Till the sun"}},
  };

  // tune runs 0 to 28 over the 23 album songs and 6 singles in table order. It numbers the files
  // demo-1.mp3 to demo-29.mp3, so the names match between runs, and it varies each tune.
  const int seconds = 24;
  int tune = 0;
  // The song files are only listed here (making them takes seconds each); the rows are added
  // when the catalogue is new.
  std::vector<DemoFile> files;
  // Returns the new song's id, or 0 on a seeded store. tune advances on both paths so numbering
  // stays the same.
  auto add_song = [&](const DemoSong& demo, std::int64_t album_id, const std::string& album) {
    const std::string file = "demo-" + std::to_string(tune + 1) + ".mp3";
    // A missing file is listed whether or not the rows exist, so deleted media is rebuilt on a
    // later run.
    if (!FileExists(songs_dir + file))
      files.push_back(DemoFile{songs_dir + file, demo.title, demo.artist, album, seconds, tune});
    if (seeded) {
      ++tune;
      return std::int64_t{0};
    }
    Song song;
    song.title = demo.title;
    song.artist = demo.artist;
    song.album_id = album_id;
    song.price = demo.price;
    song.file = file;
    song.lyric = MakeLyric(demo, seconds);
    song.length_s = seconds;
    ++tune;
    return store.AddSong(song);
  };
  std::vector<std::int64_t> song_ids;
  for (const auto& demo_album : albums) {
    // On a seeded store no album is added, and its songs get album id 0, which add_song ignores.
    const std::int64_t album_id =
        seeded ? 0
               : store.AddAlbum(Album{0, demo_album.name, demo_album.artist, demo_album.price, ""});
    for (const auto& song : demo_album.songs)
      song_ids.push_back(add_song(song, album_id, demo_album.name));
  }
  // Singles carry album id 0 and an empty album name.
  for (const auto& song : singles)
    song_ids.push_back(add_song(song, 0, std::string()));
  if (seeded)
    return files;

  // The demo passwords' hashes are made once, here, at the full rounds (PBKDF2-HMAC-SHA256 of
  // "miravon", "lisi123" and "banned" with these salts), so seeding costs no hashing.
  const PasswordRecord demo_password{
      "6d697261766f6e2d64656d6f2d303031",
      "0985ed6abfb3ad54f09257fc85f294d65f52dea8cbda8c32cc4822e60d85fe6b", 600000};
  const PasswordRecord lisi_password{
      "6d697261766f6e2d64656d6f2d303032",
      "79cd2a47ed6974ad233351296b34ac3670d9327f4e46509e7262999267d2db5e", 600000};
  const PasswordRecord banned_password{
      "6d697261766f6e2d64656d6f2d303033",
      "24bd015c84120bce288ebc09644372d69bd5704c0855bca86a78728e895ce035", 600000};
  const std::int64_t demo = store.CreateUserWithHash("demo", demo_password, "星空旅人", 500);
  store.CreateUserWithHash("lisi", lisi_password, "李四", 5, false, false);
  store.CreateUserWithHash("banned", banned_password, "被禁用户", 100, true);
  const std::int64_t favourites = store.AddList(demo, "我的最爱");
  // Takes every fifth song id: indices 0, 5, 10, 15 and 20 of the 29.
  for (std::size_t i = 0; i < 5 && i < song_ids.size(); ++i)
    store.AddToList(favourites, song_ids[i * 5]);
  const std::int64_t night = store.AddList(demo, "夜晚");
  // Takes the last three ids in reverse: indices 28, 27, 26.
  for (std::size_t i = 1; i < 4 && i < song_ids.size(); ++i)
    store.AddToList(night, song_ids[song_ids.size() - i]);

  // Stored as m100.zip under skins_dir, the file name the device row below refers to.
  WriteFileAtomically(skins_dir + "m100.zip",
                      MakeDeviceSkinArchive("m100", "M100 专用", resource_dir));
  store.AddDevice(Device{"MIRAVON-M100-0001", "Miravon M100", 300, "m100.zip"});
  store.AddCard("MIRAVON-CARD-100", 100);
  return files;
}

void MakeDemoFiles(const std::vector<DemoFile>& files, const std::atomic<bool>& stop) {
  for (const auto& file : files) {
    // stop is checked only between files, so a file already being made is finished and written
    // whole.
    if (stop)
      return;
    // The folder up to and including the last slash is the scratch folder, so the temporary audio
    // sits beside its target. A path with no slash gives an empty folder.
    const std::string folder = file.path.substr(0, file.path.find_last_of('/') + 1);
    WriteFileAtomically(file.path, MakeTaggedMp3(file.title, file.artist, file.album, file.seconds,
                                                 file.tune, folder));
  }
}

}  // namespace miravon::service
