/*
 * Random-access byte reads over a memory buffer or a regular file, where a read succeeds only when
 * all n bytes lie inside the size. FileSource opens the file once, rejects anything but a regular
 * file and keeps its first kHeadBytes. Reads past the head go through two kWindowBytes windows; a
 * miss refills the window not used last, so alternating between two areas of the file does not
 * reread either one.
 */
#include "core/metadata/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/metadata/metadata_error.h"

namespace miravon {

bool MemorySource::ReadAt(std::uint64_t offset, void* out, std::size_t n) const noexcept {
  // Written as n > size - offset so that offset + n cannot overflow.
  if (offset > bytes_.size() || n > bytes_.size() - offset)
    return false;
  if (n > 0)
    std::memcpy(out, bytes_.data() + offset, n);
  return true;
}

bool ReadFully(int fd, std::uint64_t offset, void* out, std::size_t n) noexcept {
  auto* dst = static_cast<unsigned char*>(out);
  while (n > 0) {
    // pread leaves the file position alone; EINTR is retried, and 0 bytes means the file ended
    // early.
    const ssize_t got = ::pread(fd, dst, n, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (got == 0)
      return false;
    dst += got;
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

FileSource::FileSource(const std::string& path) {
  // O_NONBLOCK keeps a named pipe from blocking the open; it is refused just below anyway.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0)
    throw SourceOpenError(path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno;
    // st is zeroed, so a failed fstat is not taken for a folder.
    const bool is_dir = S_ISDIR(st.st_mode);
    ::close(fd_);
    fd_ = -1;
    if (is_dir)
      throw SourceOpenError(path + ": is a folder, not a file");
    throw SourceOpenError(path + ": " + (error ? std::strerror(error) : "not a regular file"));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  head_size_ = size_ < kHeadBytes ? static_cast<std::size_t>(size_) : kHeadBytes;
  // Cleared so a short read, which sets no errno, reports "cannot be read".
  errno = 0;
  if (head_size_ > 0 && !ReadFully(fd_, 0, head_, head_size_)) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    throw SourceOpenError(path + ": " + (error ? std::strerror(error) : "cannot be read"));
  }
}

FileSource::~FileSource() {
  if (fd_ >= 0)
    ::close(fd_);
}

bool FileSource::ReadAt(std::uint64_t offset, void* out, std::size_t n) const noexcept {
  // Bounded by the size seen at open, without overflow.
  if (offset > size_ || n > size_ - offset)
    return false;
  if (n == 0)
    return true;
  if (offset + n <= head_size_) {
    std::memcpy(out, head_ + offset, n);
    return true;
  }
  // A read larger than a window bypasses the windows.
  if (n > kWindowBytes)
    return ReadFully(fd_, offset, out, n);
  for (std::size_t i = 0; i < 2; ++i) {
    const Window& w = windows_[i];
    if (offset >= w.offset && offset - w.offset + n <= w.size) {
      std::memcpy(out, w.bytes + (offset - w.offset), n);
      last_window_ = i;
      return true;
    }
  }
  // Refills the window used less recently.
  const std::size_t slot = 1 - last_window_;
  Window& w = windows_[slot];
  const std::size_t fill =
      static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - offset));
  // Emptied first, so a failed refill leaves no stale offset paired with partial bytes.
  w.size = 0;
  if (!ReadFully(fd_, offset, w.bytes, fill))
    return false;
  w.offset = offset;
  w.size = fill;
  last_window_ = slot;
  // n fits in fill: n is at most kWindowBytes and at most size_ - offset.
  std::memcpy(out, w.bytes, n);
  return true;
}

}  // namespace miravon
