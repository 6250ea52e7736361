/*
 * Copies a file to a target through a temporary file in the target's folder, so the target name
 * never shows a partial copy. WriteCopy opens and checks the source, clears stale temporaries once
 * per folder, then fills a new temporary chunk by chunk, first with the kernel's copy_file_range
 * and otherwise through the buffer, publishing progress in atomics as it goes. It then hands the
 * open temporary to a PendingCopy. FinishCopy syncs and closes that temporary, renames it onto the
 * target and flushes the folder. CopyFile runs the two in order, and a PendingCopy dropped before
 * FinishCopy succeeds closes and removes its temporary.
 */
#include "core/sync/copy_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace miravon {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) noexcept : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }
  // Gives the descriptor up without closing it, so its ownership can pass to a PendingCopy.
  int Release() noexcept { return std::exchange(fd_, -1); }
  // Closes now; the result of close, whose error a network or FAT file system may only report
  // there.
  int Close() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 ? ::close(fd) : 0;
  }

 private:
  int fd_;
};

// A temporary file that is removed unless it was moved into place.
class Temporary {
 public:
  ~Temporary() {
    if (!path.empty())
      ::unlink(path.c_str());
  }
  std::string path;
};

// Keeps the trailing slash so a file name can be appended: "music/a.mp3" gives "music/", and a
// bare "a.mp3" gives "./".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return "./";
  return path.substr(0, slash + 1);
}

// Flushes the folder's entries, so that a finished rename is also on the device.
void SyncFolder(const std::string& folder) noexcept {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);  // best effort: some file systems refuse to flush a folder
    ::close(fd);
  }
}

}  // namespace

const char* CopyResultText(CopyResult result) noexcept {
  switch (result) {
    case CopyResult::kCopied:
      return "copied";
    case CopyResult::kSourceMissing:
      return "source missing";
    case CopyResult::kTargetExists:
      return "target exists";
    case CopyResult::kSameFile:
      return "same file";
    case CopyResult::kSourceUnreadable:
      return "source unreadable";
    case CopyResult::kTargetUncreatable:
      return "target uncreatable";
    case CopyResult::kWriteFailed:
      return "write failed";
    case CopyResult::kCancelled:
      return "cancelled";
  }
  return "unknown";
}

// A temporary's name is this prefix plus exactly kTemporarySuffixLength characters, and
// RemoveStaleTemporaries matches only names of that exact length.
constexpr char kTemporaryPrefix[] = ".miravon-copy-";
constexpr std::size_t kTemporarySuffixLength = 6;  // the XXXXXX of mkostemp

int CopyFileSystem::CreateTemporary(const std::string& folder, std::string& path) {
  std::string name = folder + kTemporaryPrefix + "XXXXXX";
  // mkostemp replaces the XXXXXX in place and creates the file exclusively, so path is set only
  // when a file was really made.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0)
    path = name;
  return fd;
}

ssize_t CopyFileSystem::CopyRange(int in, int out, std::size_t size) {
  return ::copy_file_range(in, nullptr, out, nullptr, size, 0);
}

ssize_t CopyFileSystem::Read(int fd, void* data, std::size_t size) {
  return ::read(fd, data, size);
}

ssize_t CopyFileSystem::Write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}

int CopyFileSystem::Sync(int fd) {
  return ::fsync(fd);
}

// With replace false, an existing target is reported as -1 with errno EEXIST, which FinishCopy
// turns into kTargetExists.
int CopyFileSystem::Rename(const std::string& from, const std::string& to, bool replace) {
  if (replace)
    return ::rename(from.c_str(), to.c_str());
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS)
    return -1;
  // A file system without the no-replace rename: check first (a narrow race is left).
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

int CopyFileSystem::RemoveStaleTemporaries(const std::string& folder) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0)
    return 0;
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return 0;
  }
  const std::string_view prefix = kTemporaryPrefix;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // With the six-character suffix, only names of prefix length plus 6 that start with the prefix
    // are treated as leftovers.
    if (name.size() != prefix.size() + kTemporarySuffixLength || !name.starts_with(prefix))
      continue;
    // Only files: a folder or a link the user made with such a name is not ours.
    struct stat st {};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0)
      ++removed;
  }
  ::closedir(dir);
  return removed;
}

// A function-local static, so every caller without its own CopyFileSystem shares this one
// instance.
CopyFileSystem& CopyFileSystem::Real() {
  static CopyFileSystem real;
  return real;
}

// Compares device and inode after following links, and returns false when either path cannot be
// read.
bool IsSameFile(const std::string& a, const std::string& b) noexcept {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
    return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

TVxCopyFile::TVxCopyFile(CopyFileSystem& fs) : fs_(fs), buffer_(new char[kChunkSize]) {}

// Records the error for later reading and returns result, so a failing step can end with a single
// return Fail(...).
CopyResult TVxCopyFile::Fail(CopyResult result, int error) noexcept {
  error_.store(error);
  return result;
}

PendingCopy::PendingCopy(PendingCopy&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      overwrite_(other.overwrite_) {
  // A moved-from string has no guaranteed value, so it is cleared to keep other's Reset from
  // unlinking the temporary that this object now owns.
  other.temporary_.clear();
}

PendingCopy& PendingCopy::operator=(PendingCopy&& other) noexcept {
  if (this != &other) {
    // Drops this object's own unfinished copy first, closing and deleting its temporary, before
    // taking over other's.
    Reset();
    fd_ = std::exchange(other.fd_, -1);
    temporary_ = std::move(other.temporary_);
    other.temporary_.clear();
    target_ = std::move(other.target_);
    overwrite_ = other.overwrite_;
  }
  return *this;
}

PendingCopy::~PendingCopy() {
  Reset();
}

void PendingCopy::Reset() noexcept {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty())
    ::unlink(temporary_.c_str());
  temporary_.clear();
}

CopyResult TVxCopyFile::CopyFile(const std::string& source, const std::string& target,
                                 bool overwrite, const Progress& progress) {
  PendingCopy pending;
  const CopyResult written = WriteCopy(source, target, overwrite, pending, progress);
  if (written != CopyResult::kCopied)
    return written;
  int error = 0;
  const CopyResult result = FinishCopy(pending, error);
  // Replaces the WriteCopy error with the finish step's error, which is 0 on success.
  error_.store(error);
  return result;
}

CopyResult TVxCopyFile::FinishCopy(PendingCopy& pending, int& error) const {
  error = 0;
  // Flushed to the device, and only then named as the target.
  Fd out(std::exchange(pending.fd_, -1));
  auto fail = [&](CopyResult result) {
    error = errno;
    return result;
  };
  if (fs_.Sync(out.get()) != 0)
    return fail(CopyResult::kWriteFailed);
  if (out.Close() != 0)
    return fail(CopyResult::kWriteFailed);
  if (fs_.Rename(pending.temporary_, pending.target_, pending.overwrite_) != 0)
    return fail(errno == EEXIST ? CopyResult::kTargetExists : CopyResult::kWriteFailed);
  // The temporary name is gone now, so clearing it leaves nothing for Reset to unlink.
  pending.temporary_.clear();
  SyncFolder(FolderOf(pending.target_));
  return CopyResult::kCopied;
}

CopyResult TVxCopyFile::WriteCopy(const std::string& source, const std::string& target,
                                  bool overwrite, PendingCopy& pending, const Progress& progress) {
  // Any unfinished copy already held by pending is discarded and its temporary deleted.
  pending = PendingCopy();
  source_ = source;
  target_ = target;
  // A percent of -1 means no chunk has been copied yet.
  percent_.store(-1);
  copied_.store(0);
  size_.store(0);
  reads_.store(0);
  error_.store(0);

  // O_NONBLOCK: a named pipe given as a song must not wait for a writer; only regular files
  // are copied.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (in.get() < 0)
    return Fail(errno == ENOENT || errno == ENOTDIR ? CopyResult::kSourceMissing
                                                    : CopyResult::kSourceUnreadable,
                errno);
  struct stat src {};
  if (::fstat(in.get(), &src) != 0)
    return Fail(CopyResult::kSourceUnreadable, errno);
  // A folder, device or pipe is reported as a missing source, with no error number.
  if (!S_ISREG(src.st_mode))
    return Fail(CopyResult::kSourceMissing, 0);
  ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

  struct stat dst {};
  // The same-file test comes before the overwrite test, so a target that is the source itself is
  // never replaced, even when overwrite is set.
  if (::stat(target.c_str(), &dst) == 0) {
    if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino)
      return Fail(CopyResult::kSameFile, 0);
    if (!overwrite)
      return Fail(CopyResult::kTargetExists, EEXIST);
    // Renaming a file onto a folder would fail, so a folder target is refused before any data is
    // copied.
    if (S_ISDIR(dst.st_mode))
      return Fail(CopyResult::kTargetUncreatable, EISDIR);
  }

  const std::int64_t size = src.st_size;
  size_.store(size);
  const std::string folder = FolderOf(target);
  // cleaned_ remembers each folder by device and inode, so stale temporaries are cleared at most
  // once per folder for this object.
  if (struct stat at{};
      ::stat(folder.c_str(), &at) == 0 && cleaned_.insert({at.st_dev, at.st_ino}).second)
    fs_.RemoveStaleTemporaries(folder);
  Temporary temporary;
  Fd out(fs_.CreateTemporary(folder, temporary.path));
  if (out.get() < 0)
    return Fail(CopyResult::kTargetUncreatable, errno);
  ::posix_fadvise(in.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

  std::int64_t copied = 0;
  bool in_kernel = true;
  // Copies only the size that fstat reported; bytes added to a growing source after that are not
  // copied.
  while (copied < size) {
    // Checked before each chunk, so a cancel takes effect within one chunk and the Temporary
    // removes the partial file.
    if (cancel_.load())
      return Fail(CopyResult::kCancelled, 0);
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kChunkSize), size - copied));
    ssize_t got = -1;
    if (in_kernel) {
      // The kernel moves the chunk itself when both files are on one file system, without
      // passing it through the buffer; between file systems it refuses, and the buffer is used.
      do {
        got = fs_.CopyRange(in.get(), out.get(), want);
      } while (got < 0 && errno == EINTR);
      // These errors mean the kernel cannot copy between these files, so this chunk and every
      // later one go through the buffer.
      if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
        in_kernel = false;
      else if (got < 0)
        return Fail(CopyResult::kWriteFailed, errno);
      else
        reads_.fetch_add(1);
    }
    if (!in_kernel) {
      do {
        got = fs_.Read(in.get(), buffer_.get(), want);
      } while (got < 0 && errno == EINTR);
      reads_.fetch_add(1);
      if (got < 0)
        return Fail(CopyResult::kSourceUnreadable, errno);
      // write may accept only part of the data; the loop writes the rest, and a write of 0 bytes
      // is reported as ENOSPC.
      for (std::size_t done = 0; done < static_cast<std::size_t>(got);) {
        const ssize_t put = fs_.Write(out.get(), buffer_.get() + done, got - done);
        if (put < 0 && errno == EINTR)
          continue;
        if (put <= 0)
          return Fail(CopyResult::kWriteFailed, put < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(put);
      }
    }
    if (got == 0)  // the file became shorter while it was copied
      return Fail(CopyResult::kSourceUnreadable, 0);
    copied += got;
    copied_.store(copied);
    // size is above 0 inside the loop, so the division is defined: 100 of 250 bytes gives 40.
    percent_.store(static_cast<int>(copied * 100 / size));
    if (progress)
      progress(percent_.load(), copied, size);
  }
  if (cancel_.load())
    return Fail(CopyResult::kCancelled, 0);
  // An empty source never enters the loop, so its progress is reported as 100 once here.
  if (size == 0) {
    percent_.store(100);
    if (progress)
      progress(100, 0, 0);
  }

  // Written whole: the copy gets the source's permission bits (without write for others).
  ::fchmod(out.get(), src.st_mode & 0755);
  // From here pending owns the descriptor and the temporary. Emptying temporary.path keeps the
  // Temporary's destructor from deleting the file before FinishCopy renames it.
  pending.fd_ = out.Release();
  pending.temporary_ = std::exchange(temporary.path, std::string());
  pending.target_ = target;
  pending.overwrite_ = overwrite;
  return CopyResult::kCopied;
}

}  // namespace miravon
