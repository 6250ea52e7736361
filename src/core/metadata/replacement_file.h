// A new version of a file, written beside it and renamed over it only once complete, so that
// no failure can leave the old file truncated or half written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace miravon {

// Every temporary file of a song is named ".miravon-tmp-<digest of the song's name>-..." in the
// song's folder: hidden, never with an audio extension (so no folder scan takes it for a song),
// and recognisable as that song's, so that its next edit can remove what a killed one left.
std::string TemporaryPrefixFor(const std::string& target);
// Where a song's copy is kept while its new version is written.
std::string BackupPathFor(const std::string& target);
// Removes the temporaries an earlier, interrupted edit of target left beside it.
void RemoveStaleTemporaries(const std::string& target) noexcept;

class ReplacementFile {
 public:
  // Creates a hidden file in the target's folder (a link is followed to the file it names).
  // Throws TagWriteError when it cannot.
  explicit ReplacementFile(const std::string& target);
  // Removes the unfinished file unless Commit succeeded.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Write(std::string_view bytes);
  // Appends length bytes of the file open as from_fd, starting at offset. Throws TagWriteError
  // when they cannot all be read (the source shrank) or written.
  void CopyFrom(int from_fd, std::uint64_t offset, std::uint64_t length);
  std::uint64_t written() const noexcept { return written_; }
  // The hidden file being written, for a writer that needs to open it by name.
  const std::string& temp_path() const noexcept { return temp_path_; }
  // Flushes the data to disk, gives the file the old one's permissions and renames it over the
  // target. Throws TagWriteError; the target is then as it was.
  void Commit();

 private:
  [[noreturn]] void Fail(const std::string& what, int error) const;

  std::string target_;
  std::string temp_path_;
  int fd_ = -1;
  bool target_existed_ = false;
  mode_t mode_ = 0;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::uint64_t written_ = 0;
  bool committed_ = false;
};

}  // namespace miravon
