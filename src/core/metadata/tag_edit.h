// The file handling of the song properties editing flow, without its window: the song is read
// when the dialog opens; on save it is checked to be still the file read and writable, a copy
// is kept beside it while the new version is written, and the new version replaces it whole.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/metadata/container_tags.h"
#include "core/metadata/mp3_info.h"

namespace miravon {

// False for songs on the service (paths beginning with "http", in any case): they have no
// local file to edit.
bool IsLocalSongPath(std::string_view path) noexcept;

// The texts the properties dialog shows and edits.
struct TagEdits {
  std::string title;
  std::string artist;
  std::string album;
  std::string year;
  std::string genre;
  std::string comment;
};

class TagEditSession {
 public:
  // Called after each step of a save ("cleaned", "backed-up", "written", "replaced",
  // "finished"), so a test can stop the program between steps.
  using StepHook = std::function<void(std::string_view step)>;

  // Reads the song; nothing is written beside it yet. Throws TagWriteError for a service song,
  // SourceOpenError when the song cannot be read.
  explicit TagEditSession(std::string song_path);
  ~TagEditSession();
  TagEditSession(const TagEditSession&) = delete;
  TagEditSession& operator=(const TagEditSession&) = delete;

  // MP3 songs are read by the project's own reader (info()); FLAC, Ogg, Opus, MP4, APE and
  // WavPack songs through the container library (container()).
  bool is_container() const noexcept { return info_ == nullptr; }
  const TMp3Info& info() const noexcept { return *info_; }
  const ContainerSongInfo& container() const noexcept { return container_; }
  // The song's format as the dialog shows it: "MP3", or FormatSummary of a container song.
  std::string FormatText() const;
  const std::string& song_path() const noexcept { return song_path_; }
  // The copy a save keeps while it writes; it remains only when a save failed.
  const std::string& backup_path() const noexcept { return backup_path_; }
  void set_step_hook(StepHook hook) { step_hook_ = std::move(hook); }

  // What the dialog shows when it opens: the texts read, and an empty comment.
  TagEdits Shown() const;

  // The dialog's OK: each text is trimmed of blanks and the song is rewritten with them (its
  // track and every tag frame the dialog does not show kept; for a container song every field
  // not shown, the stored comment when none is typed, and the pictures). Refused (TagWriteError,
  // nothing written) when the path no longer names the file read (replaced or changed meanwhile) or
  // the song is read-only. Earlier edits' leftovers are removed first. Throws TagWriteError
  // when the song is not rewritten; the song is then as it was.
  void Save(const TagEdits& edits);

 private:
  void Step(std::string_view step) const;
  void SaveContainer(const TagEdits& edits);

  std::string song_path_;
  std::string backup_path_;
  std::unique_ptr<TMp3Info> info_;                // null for a container song
  std::unique_ptr<FileSource> container_source_;  // the container song as read, kept open
  ContainerSongInfo container_;
  // What was read, to tell whether the path still names it at save time.
  dev_t device_ = 0;
  ino_t inode_ = 0;
  off_t size_ = 0;
  timespec modified_{};
  StepHook step_hook_;
};

}  // namespace miravon
