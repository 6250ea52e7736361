/*
 * Unpacks a skin ZIP archive in two passes through a libzip loaded on demand. The first pass reads
 * each entry's header, decodes its name, adds the declared size against the limits and builds a
 * plan of accepted entries keyed by installed name. The second pass unpacks each planned entry
 * into a numbered file in a temporary folder inside target_dir, counting the bytes really read.
 * Only after every entry is written does a final loop rename the files into target_dir, pictures
 * before ".ini" files. Any return before that loop installs nothing, and TempFolder removes what
 * was unpacked.
 */
#include "core/device_bonus/skin_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "core/lib/zip/libzip_on_demand.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// The program's own files in the data folder: an archive never replaces them.
constexpr std::array<std::string_view, 3> kProtectedNames = {"system.ini", "Version.ini",
                                                             "Files.ini"};
// Matched case-insensitively against the end of the last name part, and the name must be longer
// than the extension itself.
constexpr std::array<std::string_view, 6> kSkinExtensions = {".ini", ".bmp",  ".png",
                                                             ".jpg", ".jpeg", ".gif"};
// Counted in bytes, not characters, so a UTF-8 name of 200 bytes may hold fewer letters.
constexpr std::size_t kMaxNameBytes = 200;

// zip_discard closes the archive without writing anything back, which fits an archive opened
// read-only.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { Libzip().zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* file) const { Libzip().zip_fclose(file); }
};

struct Planned {
  zip_uint64_t index = 0;
  std::string name;       // the installed name
  std::string temp_path;  // where it is unpacked first
  std::time_t mtime = 0;
};

// Removes the temporary folder and whatever is in it, whatever happens.
struct TempFolder {
  std::string path;
  // Runs on every return after mkdtemp. After an install, the renamed files are already out of the
  // folder, so only the folder and any file whose rename failed are removed.
  ~TempFolder() {
    if (path.empty())
      return;
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path, ec);
  }
};

// Loops because write may store fewer bytes than asked. EINTR retries; any other error returns
// false with errno left for the caller's message.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// A flagged name that is valid UTF-8 is kept as is, and so is any name of ASCII bytes only.
// Everything else is converted from GB18030, including a flagged name with invalid bytes.
std::string DecodeEntryName(const std::string& raw, bool utf8_flag) {
  if (utf8_flag && IsValidUtf8(raw))
    return raw;
  if (IsValidUtf8(raw) && std::none_of(raw.begin(), raw.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80;
      })) {
    return raw;  // plain ASCII reads the same either way
  }
  return Gb18030ToUtf8(raw);
}

// Both "/" and "\\" separate parts, so "skins\\a.png" and "skins/a.png" both give "a.png".
std::string PlainSkinFileName(const std::string& decoded_name) {
  const std::string_view name = decoded_name;
  if (name.empty() || name.front() == '/' || name.front() == '\\')
    return {};
  if (name.size() >= 2 && name[1] == ':')  // a drive letter
    return {};
  // Every part, folders included, must be harmless; the folders are then dropped.
  std::size_t start = 0;
  std::string_view last;
  // Using <= lets the loop see the empty part after a trailing separator, so "dir/" ends with an
  // empty last part and is refused.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos)
      end = name.size();
    const std::string_view part = name.substr(start, end - start);
    // A ".." anywhere refuses the whole name even though folders are dropped, e.g. "x/../a.png".
    if (part == "..")
      return {};
    last = part;
    start = end + 1;
  }
  // The leading-dot test also catches ".." and hidden names such as ".png".
  if (last.empty() || last == "." || last.front() == '.' || last.size() > kMaxNameBytes)
    return {};
  for (const char c : last) {
    const auto byte = static_cast<unsigned char>(c);
    // Unlike SkinArchiveName, spaces and '%' are allowed here; only control bytes, DEL and ':' are
    // refused.
    if (byte < 0x20 || byte == 0x7f || c == ':')
      return {};
  }
  const bool skin_type =
      std::any_of(kSkinExtensions.begin(), kSkinExtensions.end(), [&](std::string_view ext) {
        return last.size() > ext.size() && EndsWithIgnoreCase(last, ext);
      });
  if (!skin_type)
    return {};
  // Only the last part is compared, so "sub/system.ini" is refused as well.
  for (const std::string_view own : kProtectedNames) {
    if (EqualsIgnoreCase(last, own))
      return {};
  }
  return std::string(last);
}

SkinArchiveResult InstallSkinArchive(const std::string& archive_path, const std::string& target_dir,
                                     const SkinArchiveLimits& limits) {
  SkinArchiveResult result;
  const LibzipFunctions& zip = Libzip();
  // When the library could not be loaded, zip.error says why, and the function returns before any
  // zip call.
  if (!zip.usable()) {
    result.error = "the archive cannot be opened: libzip could not be loaded (" + zip.error + ")";
    return result;
  }
  int open_error = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(
      zip.zip_open(archive_path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &open_error));
  if (!archive) {
    zip_error_t error;
    // The numeric open error becomes text through a zip_error_t, which must be finalised after
    // use.
    zip.zip_error_init_with_code(&error, open_error);
    result.error = std::string("the archive cannot be opened: ") + zip.zip_error_strerror(&error);
    zip.zip_error_fini(&error);
    return result;
  }
  const zip_int64_t count = zip.zip_get_num_entries(archive.get(), 0);
  if (count < 0) {
    result.error = "the archive cannot be read";
    return result;
  }
  // Checked against the declared entry count, before any entry is read.
  if (static_cast<std::uint64_t>(count) > limits.max_entries) {
    result.error = "the archive has too many entries";
    return result;
  }

  std::vector<Planned> plan;
  std::uint64_t declared_total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t st;
    zip.zip_stat_init(&st);
    // ZIP_FL_ENC_RAW returns the stored name bytes unconverted, which DecodeEntryName then
    // interprets.
    if (zip.zip_stat_index(archive.get(), i, ZIP_FL_ENC_RAW, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) {
      result.error = "an entry of the archive cannot be read";
      return result;
    }
    const std::string raw = st.name;
    // libzip's strict reading converts a name only when its UTF-8 flag is not set (from code
    // page 437); a name it leaves unchanged is flagged or plain ASCII.
    const char* strict = zip.zip_get_name(archive.get(), i, ZIP_FL_ENC_STRICT);
    // An unflagged ASCII name also compares equal, and DecodeEntryName returns such names
    // unchanged either way.
    const bool utf8_flag = strict != nullptr && raw == strict;
    const std::string decoded = DecodeEntryName(raw, utf8_flag);

    // Every entry's declared size counts, including refused and duplicate entries.
    declared_total += st.size;
    if (declared_total > limits.max_total_bytes) {
      result.error = "the archive unpacks to more than its bound";
      // Clears the names gathered so far before failing.
      result.refused.clear();
      return result;
    }

    // A name ending in a separator is a folder entry and is never taken.
    bool take = !decoded.empty() && decoded.back() != '/' && decoded.back() != '\\';
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (take &&
        zip.zip_file_get_external_attributes(archive.get(), i, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
      // On archives made on Unix, the upper 16 bits of the external attributes hold the file mode:
      // 0120777 (a symbolic link) is refused and 0100644 is kept.
      const mode_t mode = static_cast<mode_t>(attributes >> 16);
      // A mode of 0 says nothing; anything but a regular file is left out.
      if ((mode & S_IFMT) != 0 && !S_ISREG(mode))
        take = false;
    }
    // The encryption check applies only when libzip reports a method.
    if (take && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      take = false;
    }
    // A refused entry keeps its full decoded name, folders included, in result.refused.
    const std::string name = take ? PlainSkinFileName(decoded) : std::string();
    if (name.empty()) {
      result.refused.push_back(decoded);
      continue;
    }
    Planned entry;
    entry.index = i;
    entry.name = name;
    // A time of 0 means no usable time; it is applied later only when positive.
    entry.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    // A later entry of the same name replaces an earlier one.
    const auto same =
        std::find_if(plan.begin(), plan.end(), [&](const Planned& p) { return p.name == name; });
    // Erasing and re-adding moves the name to the end: entries a.png, b.png, a.png plan as b.png
    // then a.png, with the later data.
    if (same != plan.end())
      plan.erase(same);
    plan.push_back(std::move(entry));
  }

  std::error_code ec;
  // Errors here are ignored; a folder that cannot be made shows up as an mkdtemp failure.
  std::filesystem::create_directories(target_dir, ec);
  // target_dir ends in "/", so the temporary folder sits inside it on the same file system, and
  // rename can move each file without copying.
  std::string pattern = target_dir + ".skin-unpack-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    result.error = std::string("no temporary folder: ") + std::strerror(errno);
    return result;
  }
  // From here on, every return removes the temporary folder and whatever is left in it.
  TempFolder temp{pattern};

  std::uint64_t real_total = 0;
  // One 64 KiB buffer is reused for every entry.
  std::vector<char> buffer(64 * 1024);
  int serial = 0;
  for (Planned& entry : plan) {
    std::unique_ptr<zip_file_t, EntryCloser> file(
        zip.zip_fopen_index(archive.get(), entry.index, 0));
    if (!file) {
      result.error = "an entry cannot be unpacked: " + entry.name;
      return result;
    }
    // Temporary files are named 1, 2, 3 and so on, so no archive name reaches the file system
    // before the final rename.
    entry.temp_path = temp.path + "/" + std::to_string(++serial);
    const int fd =
        ::open(entry.temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      result.error = "cannot write " + entry.name + ": " + std::strerror(errno);
      return result;
    }
    bool written = true;
    while (true) {
      const zip_int64_t n = zip.zip_fread(file.get(), buffer.data(), buffer.size());
      if (n < 0) {
        result.error = "the archive is damaged at " + entry.name;
        written = false;
        break;
      }
      if (n == 0)
        break;
      real_total += static_cast<std::uint64_t>(n);
      // Real bytes are counted as they arrive, so an entry holding more data than it declared
      // still stops at the bound.
      if (real_total > limits.max_total_bytes) {
        result.error = "the archive unpacks to more than its bound";
        written = false;
        break;
      }
      if (!WriteAll(fd, buffer.data(), static_cast<std::size_t>(n))) {
        result.error = "cannot write " + entry.name + ": " + std::strerror(errno);
        written = false;
        break;
      }
    }
    // fsync puts the data on disk before the file is moved into place under its name.
    if (written && ::fsync(fd) != 0) {
      result.error = "cannot write " + entry.name + ": " + std::strerror(errno);
      written = false;
    }
    ::close(fd);
    if (!written)
      return result;
    // The stored time is set on the temporary file, and rename keeps it; a utimensat failure is
    // ignored.
    if (entry.mtime > 0) {
      const struct timespec times[2] = {{entry.mtime, 0}, {entry.mtime, 0}};
      ::utimensat(AT_FDCWD, entry.temp_path.c_str(), times, 0);
    }
  }

  // Pictures first, the skin files last: a skin file names pictures that are already there.
  std::stable_partition(plan.begin(), plan.end(),
                        [](const Planned& p) { return !EndsWithIgnoreCase(p.name, ".ini"); });
  // A failed rename does not stop the loop. That name is listed as refused, the others still
  // install, and ok is still set.
  for (const Planned& entry : plan) {
    const std::string target = target_dir + entry.name;
    // rename replaces a link of that name itself, never what it points at.
    if (::rename(entry.temp_path.c_str(), target.c_str()) != 0) {
      result.refused.push_back(entry.name);
      continue;
    }
    result.files.push_back(entry.name);
  }
  result.ok = true;
  return result;
}

}  // namespace miravon
