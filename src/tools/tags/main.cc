// miravon-tags: prints the song information of MP3 files, or rewrites their tags as the song
// properties dialog does.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/song_formats.h"
#include "core/metadata/apev2.h"
#include "core/metadata/byte_source.h"
#include "core/metadata/container_tags.h"
#include "core/metadata/id3v1.h"
#include "core/metadata/id3v2.h"
#include "core/metadata/metadata_error.h"
#include "core/metadata/mp3_info.h"
#include "core/metadata/mp3_read.h"
#include "core/metadata/tag_edit.h"
#include "core/text/encoding.h"

namespace miravon {
namespace {

// kUsage is printed by --help and after every usage error.
constexpr std::string_view kUsage =
    "usage: miravon-tags FILE...\n"
    "       miravon-tags --set KEY=VALUE [KEY=VALUE | --set KEY=VALUE]... [--] FILE...\n"
    "       miravon-tags --help | --version\n"
    "\n"
    "Without --set, prints for each file its lines file, title, artist, album, year, track,\n"
    "genre, duration_ms, first_frame, vbr, has_id3v2, has_id3v1 and has_ape as \"key: value\"\n"
    "(for FLAC, Ogg, Opus, M4A, APE and WavPack files: file to duration_ms, then format)\n"
    "(UTF-8; control characters and backslashes in texts written as \\n, \\t, \\\\, \\xNN),\n"
    "with an empty line between files.\n"
    "With --set, rewrites each file's tag as the song properties dialog saves it: the texts read\n"
    "from the file, with the given ones (title, artist, album, year, genre, comment) in their\n"
    "place. The file is replaced only when the new one is complete.\n"
    "A file that cannot be read or written is reported on standard error; the others are still\n"
    "handled, and the exit status is 1. Usage errors exit with 2.\n";

// These are the only keys that --set accepts. SetFile maps each one to the TagEdits field of the
// same name.
constexpr std::string_view kKeys[] = {"title", "artist", "album", "year", "genre", "comment"};

struct Options {
  // Settings are kept in command-line order, so a key given twice keeps its last value when
  // SetFile applies them.
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::string> files;
};

bool IsKey(std::string_view key) {
  // The match is exact and case-sensitive, so "Title" is not a key.
  for (const std::string_view k : kKeys) {
    if (k == key)
      return true;
  }
  return false;
}

// "key=value" with a known key, or nothing.
bool SplitSetting(std::string_view arg, std::pair<std::string, std::string>& out) {
  // The split is at the first '=', so "title=a=b" sets the title to "a=b", while "=x" fails
  // because an empty key is not in kKeys. An empty value such as "title=" is accepted.
  const std::size_t eq = arg.find('=');
  if (eq == std::string_view::npos || !IsKey(arg.substr(0, eq)))
    return false;
  // Arguments typed in a GBK terminal are not UTF-8.
  out = {std::string(arg.substr(0, eq)), LocalBytesToUtf8(arg.substr(eq + 1))};
  return true;
}

int UsageError(const std::string& message) {
  // The string_view is not null-terminated, so its length is passed to %.*s.
  std::fprintf(stderr, "miravon-tags: %s\n%.*s", message.c_str(), static_cast<int>(kUsage.size()),
               kUsage.data());
  return 2;
}

// Only ASCII control bytes, DEL and backslash are escaped. Bytes from 0x80 up pass through
// unchanged, so multibyte UTF-8 stays whole. Backslash is doubled first, so an escape in the
// output is never ambiguous; for example, byte 0x01 becomes "\x01".
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      // "\xNN" plus its terminating NUL takes 5 bytes, which fits the 8-byte buffer.
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

void AddLine(std::string& block, std::string_view key, std::string_view value) {
  block.append(key);
  block += ": ";
  // Only the value is escaped; the key is written as given.
  block += Printable(value);
  block += '\n';
}

const char* YesNo(bool value) {
  return value ? "yes" : "no";
}

// The lines for one file, or nothing (and the reason on standard error).
bool DescribeFile(const std::string& path, std::string& block) {
  try {
    const FileSource source(path);  // reports a missing or unreadable file with its reason
    // Container files get one line, format, in place of first_frame, vbr and the three has_ lines.
    if (UsesContainerTags(path)) {
      // FLAC, Ogg, Opus, M4A, APE, WavPack: the texts and what the stream headers say.
      const ContainerSongInfo song = ReadContainerSong(path);
      const SongTexts& t = song.texts;
      AddLine(block, "file", path);
      AddLine(block, "title", t.title);
      AddLine(block, "artist", t.artist);
      AddLine(block, "album", t.album);
      AddLine(block, "year", t.year);
      AddLine(block, "track", t.track);
      AddLine(block, "genre", t.genre);
      AddLine(block, "duration_ms", std::to_string(song.duration_ms));
      AddLine(block, "format", FormatSummary(song));
      return true;
    }
    TMp3Info info(path);
    if (!info.ReadInfo())
      throw SourceOpenError(info.error());
    const TMP3Read frames(source);
    const SongTexts& t = info.texts();
    AddLine(block, "file", path);
    AddLine(block, "title", t.title);
    AddLine(block, "artist", t.artist);
    AddLine(block, "album", t.album);
    AddLine(block, "year", t.year);
    AddLine(block, "track", t.track);
    AddLine(block, "genre", t.genre);
    AddLine(block, "duration_ms", std::to_string(info.duration_ms()));
    AddLine(block, "first_frame", std::to_string(info.first_frame_offset()));
    AddLine(block, "vbr", YesNo(frames.is_vbr()));
    // All three tag checks read the same source that was opened above.
    AddLine(block, "has_id3v2", YesNo(TID3v2::HasTag(source)));
    AddLine(block, "has_id3v1", YesNo(TID3v1::Read(source)));
    AddLine(block, "has_ape", YesNo(TAPEv2::Read(source)));
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "miravon-tags: %s\n", e.what());
    return false;
  }
}

bool SetFile(const std::string& path, const Options& options) {
  try {
    TagEditSession session(path);
    // For the interruption tests: stop after each step of the save, so the test can kill the
    // program there or let it go on.
    if (const char* stop = std::getenv("MIRAVON_TAGS_STOP_AFTER_STEPS"); stop && *stop == '1') {
      session.set_step_hook([](std::string_view step) {
        std::fprintf(stderr, "miravon-tags: step %.*s\n", static_cast<int>(step.size()),
                     step.data());
        std::raise(SIGSTOP);
      });
    }
    // The edit starts from the texts the session shows for the file, so keys not given on the
    // command line keep their current values.
    TagEdits edits = session.Shown();
    for (const auto& [key, value] : options.settings) {
      if (key == "title")
        edits.title = value;
      if (key == "artist")
        edits.artist = value;
      if (key == "album")
        edits.album = value;
      if (key == "year")
        edits.year = value;
      if (key == "genre")
        edits.genre = value;
      if (key == "comment")
        edits.comment = value;
    }
    session.Save(edits);
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "miravon-tags: %s\n", e.what());
    return false;
  }
}

int Run(int argc, char** argv) {
  Options options;
  bool setting = false;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::pair<std::string, std::string> pair;
    // A lone "-" is not an option and counts as a file name. After "--", every argument is a file.
    const bool is_option = !only_files && arg.size() > 1 && arg[0] == '-';
    if (!is_option) {
      // After --set, key=value arguments are settings until the first file.
      if (!only_files && setting && options.files.empty() && SplitSetting(arg, pair)) {
        options.settings.push_back(std::move(pair));
      } else {
        options.files.emplace_back(arg);
      }
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-h" || arg == "--help") {
      std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("miravon-tags %s\n", MIRAVON_VERSION);
      return 0;
    } else if (arg == "--set" || arg.substr(0, 6) == "--set=") {
      // "--set" (5 chars) and "--set=" (6 chars) both leave value empty and take the next
      // argument. "--set=title=x" yields "title=x".
      std::string_view value = arg.size() > 6 ? arg.substr(6) : std::string_view();
      if (value.empty()) {
        if (i + 1 >= argc)
          return UsageError("--set needs KEY=VALUE");
        // The next argument is taken as the setting even if it starts with '-'.
        value = argv[++i];
      }
      if (!SplitSetting(value, pair)) {
        return UsageError("--set " + std::string(value) +
                          ": KEY must be title, artist, album, year, genre or comment");
      }
      options.settings.push_back(std::move(pair));
      setting = true;
    } else {
      return UsageError("unknown option " + std::string(arg));
    }
  }
  // Files are checked only after the whole command line has been read. --help and --version return
  // earlier wherever they appear.
  if (options.files.empty())
    return UsageError("no FILE given");

  bool all_well = true;
  bool printed = false;
  for (const std::string& file : options.files) {
    // Any setting switches every file to rewriting; without settings, every file is only
    // described.
    if (options.settings.empty()) {
      std::string block;
      if (DescribeFile(file, block)) {
        // Blank lines separate only the files that printed, so a failed file leaves no extra gap.
        if (printed)
          block.insert(0, "\n");
        std::fwrite(block.data(), 1, block.size(), stdout);
        // Each block is flushed before the next file, so stdout stays in step with the error
        // messages on stderr.
        std::fflush(stdout);
        printed = true;
      } else {
        all_well = false;
      }
    } else {
      // SetFile is called before the &&, so a failure on one file never skips the files after it.
      all_well = SetFile(file, options) && all_well;
    }
  }
  std::fflush(stdout);
  // Usage errors have already returned 2. Here 1 means at least one file failed.
  return all_well ? 0 : 1;
}

}  // namespace
}  // namespace miravon

int main(int argc, char** argv) {
  return miravon::Run(argc, argv);
}
