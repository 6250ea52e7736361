// Random access to the bytes of one song, either from an open file (plain reads of only the
// bytes asked for) or from memory, so that the tag and frame readers can be fed buffers too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace miravon {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const noexcept = 0;
  // Copies the n bytes at offset into out. False when they are not all inside the source or
  // cannot be read.
  virtual bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const noexcept = 0;
  // How many leading bytes are already in memory (reads inside them cost no system call).
  virtual std::uint64_t resident_prefix() const noexcept = 0;
};

// A view of bytes held by the caller, who keeps them alive.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) noexcept : bytes_(bytes) {}
  std::uint64_t size() const noexcept override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const noexcept override;
  std::uint64_t resident_prefix() const noexcept override { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

// A regular file opened read-only. The first few KiB are read at once, since nearly every
// question (tags, the first frame) is answered there; other small reads fill one of two
// 4 KiB windows, so that looking around one place (the first frame after a large tag, the
// frame after a picture) costs one read. The size is taken when the file is opened; later
// growth is not seen, and bytes lost by a later truncation read as failures. Not for use by
// two threads at once.
class FileSource final : public ByteSource {
 public:
  static constexpr std::size_t kHeadBytes = 4096;
  static constexpr std::size_t kWindowBytes = 4096;

  // Throws SourceOpenError (naming the file and the reason) when path is missing, unreadable or
  // not a regular file.
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  std::uint64_t size() const noexcept override { return size_; }
  bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const noexcept override;
  std::uint64_t resident_prefix() const noexcept override { return head_size_; }
  int fd() const noexcept { return fd_; }

 private:
  int fd_ = -1;
  struct Window {
    std::uint64_t offset = 0;
    std::size_t size = 0;
    unsigned char bytes[kWindowBytes];
  };

  std::uint64_t size_ = 0;
  std::size_t head_size_ = 0;
  unsigned char head_[kHeadBytes];
  mutable Window windows_[2];
  mutable std::size_t last_window_ = 0;  // the one used last; the other is refilled first
};

// Reads exactly n bytes at offset from fd, retrying interrupted and short reads. False at the
// end of the file or on an error.
bool ReadFully(int fd, std::uint64_t offset, void* out, std::size_t n) noexcept;

}  // namespace miravon
