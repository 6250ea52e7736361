/*
 * Writes a file's new version under a hidden name beside it and renames it over the file only once
 * flushing, permissions and closing have succeeded. All names share one prefix from
 * TemporaryPrefixFor, made of the folder plus a hash of the real name, so the constructor,
 * BackupPathFor and RemoveStaleTemporaries agree. Calls go: constructor, then any Write and
 * CopyFrom in order, then Commit. Without a successful Commit, the destructor deletes the file.
 */
#include "core/metadata/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/metadata/byte_source.h"
#include "core/metadata/metadata_error.h"

namespace miravon {
namespace {

// Folder of a path: "a.mp3" gives ".", "/a.mp3" gives "/", "/m/a.mp3" gives "/m".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  if (slash == 0)
    return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Loops over partial writes and retries a write that a signal interrupted.
bool WriteAll(int fd, const char* data, std::size_t n) noexcept {
  while (n > 0) {
    const ssize_t done = ::write(fd, data, n);
    if (done < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

// FNV-1a over the name: stable across runs, so a later edit finds an earlier one's files.
std::string NameDigest(const std::string& name) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest(16, '0');
  // Writes 16 lowercase hex digits, lowest nibble last, so the whole 64-bit hash is kept.
  for (int i = 15; i >= 0; --i, hash >>= 4)
    digest[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
  return digest;
}

// The file a link names, or the path itself.
std::string RealTarget(const std::string& target) {
  std::string real_target = target;
  // When realpath fails, as it does for a file not yet there, the path is used as given.
  if (char* real = ::realpath(target.c_str(), nullptr)) {
    real_target = real;
    ::free(real);
  }
  return real_target;
}

}  // namespace

std::string TemporaryPrefixFor(const std::string& target) {
  const std::string real = RealTarget(target);
  // For example, "/music/a.mp3" gives "/music/.miravon-tmp-" followed by 16 hex digits and a dash.
  return FolderOf(real) + "/.miravon-tmp-" + NameDigest(NameOf(real)) + "-";
}

std::string BackupPathFor(const std::string& target) {
  return TemporaryPrefixFor(target) + "bak";
}

void RemoveStaleTemporaries(const std::string& target) noexcept {
  try {
    const std::string prefix = TemporaryPrefixFor(target);
    const std::string folder = FolderOf(prefix);
    const std::string name_prefix = NameOf(prefix);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
      return;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      // Every entry that starts with the prefix and is longer than it is removed, numbered
      // temporaries and the bak copy alike; the folder's other files are left alone.
      if (name.size() > name_prefix.size() && name.substr(0, name_prefix.size()) == name_prefix)
        ::unlink((folder + "/" + std::string(name)).c_str());
    }
    ::closedir(dir);
  } catch (...) {
    // Out of memory: the temporaries stay for a later edit.
  }
}

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
  struct stat st {};
  // A missing target is allowed, as for a backup path being created; owner and mode are then left
  // alone at commit.
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      throw TagWriteError(target + ": not a regular file");
    target_existed_ = true;
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    // Replace the file a link points to, not the link.
    target_ = RealTarget(target);
  }
  const std::string base = TemporaryPrefixFor(target_);
  const auto seed = static_cast<unsigned long>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid());
  // O_EXCL makes each attempt either create a new file or fail. A name already taken moves on by a
  // fixed stride, and any other error ends the search, after at most 100 names.
  for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_path_ = base + std::to_string((seed + attempt * 7919UL) % 1000000);
    // 0666 lets the user's umask decide, as for any new file.
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST)
      break;
  }
  if (fd_ < 0) {
    const int error = errno;
    temp_path_.clear();
    throw TagWriteError("cannot create a new file beside " + target_ + ": " + std::strerror(error));
  }
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0)
    ::close(fd_);
  if (!committed_ && !temp_path_.empty())
    ::unlink(temp_path_.c_str());
}

void ReplacementFile::Fail(const std::string& what, int error) const {
  // An error of 0 stands for the source ending before all bytes were read.
  throw TagWriteError(what + " " + target_ + ": " + (error ? std::strerror(error) : "short read"));
}

void ReplacementFile::Write(std::string_view bytes) {
  if (!WriteAll(fd_, bytes.data(), bytes.size()))
    Fail("cannot write the new version of", errno);
  written_ += bytes.size();
}

void ReplacementFile::CopyFrom(int from_fd, std::uint64_t offset, std::uint64_t length) {
  // The kernel copies without passing the bytes through here where it can.
  auto in_offset = static_cast<off64_t>(offset);
  std::uint64_t left = length;
  while (left > 0) {
    // Chunks are at most 1 GiB. The kernel advances in_offset itself and writes at fd_'s own
    // position.
    const std::size_t chunk = left > (std::uint64_t{1} << 30) ? std::size_t{1} << 30 : left;
    const ssize_t done = ::copy_file_range(from_fd, &in_offset, fd_, nullptr, chunk, 0);
    if (done > 0) {
      left -= static_cast<std::uint64_t>(done);
      continue;
    }
    if (done < 0 && errno == EINTR)
      continue;
    // Zero bytes copied means the source ended before length bytes.
    if (done == 0)
      Fail("the song ended early while writing", 0);
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP &&
        errno != EPERM) {
      Fail("cannot write the new version of", errno);
    }
    break;  // not supported here: copy through a buffer
  }
  // Errors meaning copy_file_range cannot work here fall through to a 1 MiB buffer, which resumes
  // where the kernel stopped.
  std::vector<char> buffer(left > 0 ? std::size_t{1} << 20 : 0);
  while (left > 0) {
    const std::size_t chunk = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
    // Cleared so that a short read with no error is reported as "short read".
    errno = 0;
    if (!ReadFully(from_fd, static_cast<std::uint64_t>(in_offset), buffer.data(), chunk)) {
      Fail("the song could not be read while writing", errno);
    }
    if (!WriteAll(fd_, buffer.data(), chunk))
      Fail("cannot write the new version of", errno);
    in_offset += static_cast<off64_t>(chunk);
    left -= chunk;
  }
  written_ += length;
}

void ReplacementFile::Commit() {
  // The data is flushed before the rename, so the new name does not come ahead of its data.
  if (::fsync(fd_) != 0)
    Fail("cannot flush the new version of", errno);
  if (target_existed_) {
    if (::fchown(fd_, uid_, gid_) != 0) {
      // Only the owner's group or root may keep the owner; the file is still the user's own.
    }
    if (::fchmod(fd_, mode_) != 0)
      Fail("cannot set the permissions of the new version of", errno);
  }
  const int fd = fd_;
  // fd_ is cleared before close, so even a failed close is not repeated by the destructor. The
  // destructor still deletes the file, since nothing is committed.
  fd_ = -1;
  if (::close(fd) != 0)
    Fail("cannot finish the new version of", errno);
  if (::rename(temp_path_.c_str(), target_.c_str()) != 0)
    Fail("cannot replace", errno);
  // Set only after the rename: the temporary name is then gone, and the destructor must not unlink
  // it.
  committed_ = true;
  // Make the rename itself durable; a failure here leaves a complete file either way.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace miravon
