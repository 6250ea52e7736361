/*
 * Wraps POSIX file calls for the rest of the program. Reads return nullopt on failure,
 * WriteFileAtomically throws FileError, and the existence checks never throw. ReadFileBytes is
 * ReadFileHead with a very large cap. Writes go through a temporary file in the same folder, and
 * errno is captured before close or unlink can change it.
 */
#include "core/base/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "core/text/strings.h"

namespace miravon {
namespace {

std::string ErrnoText() {
  return std::strerror(errno);
}

// write may take only part of the buffer; the loop resumes after what was taken and retries on
// EINTR.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> ReadFileHead(const std::string& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for ever. Only a regular
  // file is read; a pipe, device or socket gives nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string out;
  const auto size = static_cast<std::size_t>(st.st_size);
  // The buffer starts at the reported size, or at 64 KiB when fstat reports zero, capped at
  // max_bytes. A 10-byte file with max_bytes 4 reads 4 bytes.
  out.resize(std::min(size > 0 ? size : std::size_t{65536}, max_bytes));
  std::size_t got = 0;
  while (got < max_bytes) {
    // A file larger than reported grows the buffer to twice its size plus 4096, still capped.
    if (got == out.size())
      out.resize(std::min(out.size() * 2 + 4096, max_bytes));
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return out;
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  return ReadFileHead(path, static_cast<std::size_t>(-1) / 2);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t new_mode) {
  struct stat st {};
  // Only the permission bits of an existing file carry over; a missing file takes new_mode.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_mode;
  std::mt19937_64 rng{std::random_device{}()};
  // With O_EXCL, a clash with an existing temporary name fails instead of writing into that file.
  const std::string temp = path + ".tmp" + std::to_string(rng() % 1000000);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0)
    throw FileError("cannot create " + temp + ": " + ErrnoText());
  ::fchmod(fd, mode);  // the umask must not widen nor narrow what was asked for
  const bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
  const std::string error = ok ? std::string() : ErrnoText();
  ::close(fd);
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    // After a failed rename, the rename's errno is reported. The temporary is removed in either
    // failure case, leaving the old file.
    const std::string why = ok ? ErrnoText() : error;
    ::unlink(temp.c_str());
    throw FileError("cannot write " + path + ": " + why);
  }
}

bool FileExists(const std::string& path) noexcept {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const std::string& path) noexcept {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool DirectoryExists(const std::string& path) noexcept {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolder(const std::string& path) noexcept {
  return ::mkdir(path.c_str(), 0755) == 0 || DirectoryExists(path);
}

bool CreateFolderPath(const std::string& path) noexcept {
  if (path.empty())
    return false;
  // The search starts at 1, so a leading '/' makes no empty name. Failures of middle levels are
  // ignored; only the last CreateFolder decides.
  for (std::size_t pos = path.find('/', 1); pos != std::string::npos;
       pos = path.find('/', pos + 1)) {
    CreateFolder(path.substr(0, pos));
  }
  return CreateFolder(path);
}

std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name,
                                            EntryKind kind) {
  if (name.empty())
    return std::nullopt;
  const std::string dir = folder.empty() ? std::string() : WithTrailingSlash(folder);
  auto fits = [kind](const std::string& path) {
    struct stat st {};
    // kAny uses lstat, so a symbolic link counts even when its target is gone.
    return kind == EntryKind::kFile ? FileExists(path) : ::lstat(path.c_str(), &st) == 0;
  };
  const std::string exact = dir + std::string(name);
  if (fits(exact))
    return exact;
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!handle)
    return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string candidate = entry->d_name;
    // Keeping the smallest match in byte order makes the result independent of readdir's order.
    if (EqualsIgnoreCase(candidate, name) && (!best || candidate < *best) && fits(dir + candidate))
      best = candidate;
  }
  ::closedir(handle);
  if (!best)
    return std::nullopt;
  return dir + *best;
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return folder;
}

}  // namespace miravon
