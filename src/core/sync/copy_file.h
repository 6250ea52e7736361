// TVxCopyFile, the copier of the sync window: copies one file in 512 KiB chunks with a
// percentage and a cancel flag (through its buffer, or inside the kernel where both files are on
// one file system). A copy is written to a temporary name in the target folder,
// flushed to the device and only then renamed over the target, so a cancelled or failed copy
// leaves no partial file and a file the user agreed to overwrite stays until its replacement is
// whole. "The same file" means the same device and inode, never a comparison of path texts.
// A copy killed before its rename (the program ended, the device pulled) leaves its hidden
// temporary behind, so the first time a copier writes into a folder it removes the temporaries
// an earlier copier left there.
//
// Threads: CopyFile runs on whichever thread calls it (the copy worker's); SetCancel, percent()
// and the counters may be read or set from any other thread.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace miravon {

enum class CopyResult {
  kCopied,
  kSourceMissing,      // no regular file at the source path
  kTargetExists,       // the target exists and overwriting was not agreed
  kSameFile,           // source and target are one file
  kSourceUnreadable,   // the source cannot be opened or read, or changed size while read
  kTargetUncreatable,  // no temporary file could be made in the target folder
  kWriteFailed,        // writing, flushing or renaming into place failed (a full device...)
  kCancelled,
};

const char* CopyResultText(CopyResult result) noexcept;

// The file system calls that fail on a full, read-only or removed device. The copier uses the
// real ones; tests put a failure where a small device would give one.
class CopyFileSystem {
 public:
  virtual ~CopyFileSystem() = default;
  // A new, empty file in folder, open for writing; its path in path. -1 with errno on failure.
  virtual int CreateTemporary(const std::string& folder, std::string& path);
  // Copies up to size bytes from in to out inside the kernel (both at their file positions);
  // -1 with EXDEV, EINVAL, ENOSYS or EOPNOTSUPP where it cannot, and the copier then reads and
  // writes through its buffer.
  virtual ssize_t CopyRange(int in, int out, std::size_t size);
  virtual ssize_t Read(int fd, void* data, std::size_t size);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Sync(int fd);
  // Moves from over to; with replace false, never over an existing file (EEXIST).
  virtual int Rename(const std::string& from, const std::string& to, bool replace);
  // Removes the regular files named as CreateTemporary names them in folder; the number removed.
  virtual int RemoveStaleTemporaries(const std::string& folder);

  static CopyFileSystem& Real();
};

// A copy whose bytes are all in its temporary file, waiting to be flushed and to take the
// target's name. Dropped before that, its temporary file is removed.
class PendingCopy {
 public:
  PendingCopy() = default;
  PendingCopy(PendingCopy&& other) noexcept;
  PendingCopy& operator=(PendingCopy&& other) noexcept;
  ~PendingCopy();
  bool empty() const noexcept { return temporary_.empty(); }

 private:
  friend class TVxCopyFile;
  void Reset() noexcept;

  int fd_ = -1;
  std::string temporary_;
  std::string target_;
  bool overwrite_ = false;
};

class TVxCopyFile {
 public:
  static constexpr std::size_t kChunkSize = 524288;

  // Called after every chunk on the copying thread.
  using Progress = std::function<void(int percent, std::int64_t copied, std::int64_t size)>;

  explicit TVxCopyFile(CopyFileSystem& fs = CopyFileSystem::Real());
  TVxCopyFile(const TVxCopyFile&) = delete;
  TVxCopyFile& operator=(const TVxCopyFile&) = delete;

  // Copies source to target; see the header comment. Cancel stays set until cleared.
  CopyResult CopyFile(const std::string& source, const std::string& target, bool overwrite,
                      const Progress& progress = {});
  bool Copy(const std::string& source, const std::string& target, bool overwrite) {
    return CopyFile(source, target, overwrite) == CopyResult::kCopied;
  }

  // CopyFile in two steps, so that one file's flush can overlap the next file's copy: WriteCopy
  // writes the whole file to its temporary name (kCopied then means written, and pending holds
  // it); FinishCopy flushes it and gives it the target's name. FinishCopy touches no state of
  // the copier and may run on another thread while the next WriteCopy runs.
  CopyResult WriteCopy(const std::string& source, const std::string& target, bool overwrite,
                       PendingCopy& pending, const Progress& progress = {});
  CopyResult FinishCopy(PendingCopy& pending, int& error) const;

  void SetCancel(bool cancel) noexcept { cancel_.store(cancel); }
  bool cancel() const noexcept { return cancel_.load(); }
  // copied / size × 100, truncated; -1 before the first chunk.
  int percent() const noexcept { return percent_.load(); }
  std::int64_t copied() const noexcept { return copied_.load(); }
  std::int64_t size() const noexcept { return size_.load(); }
  // The chunks read (or copied inside the kernel) by the last copy, and the errno of its failure
  // (0 when none).
  int reads() const noexcept { return reads_.load(); }
  int error() const noexcept { return error_.load(); }
  const std::string& source_path() const noexcept { return source_; }
  const std::string& target_path() const noexcept { return target_; }

 private:
  CopyResult Fail(CopyResult result, int error) noexcept;

  CopyFileSystem& fs_;
  std::string source_;
  std::string target_;
  std::unique_ptr<char[]> buffer_;  // one chunk, made once for the copier's life
  // The folders this copier has written into: their stale temporaries are gone, and any
  // temporary in them now may be this copier's own pending copy.
  // Known by device and inode, so two spellings of one folder count once.
  std::set<std::pair<dev_t, ino_t>> cleaned_;
  std::atomic<bool> cancel_{false};
  std::atomic<int> percent_{-1};
  std::atomic<std::int64_t> copied_{0};
  std::atomic<std::int64_t> size_{0};
  std::atomic<int> reads_{0};
  std::atomic<int> error_{0};
};

// True when both paths name one existing file (same device and inode).
bool IsSameFile(const std::string& a, const std::string& b) noexcept;

}  // namespace miravon
