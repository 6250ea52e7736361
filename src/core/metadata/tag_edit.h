// The file handling of the song properties editing flow, without its window: the song is
// copied to a ".bak" file and read from there, and the user's texts are written over the song.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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
  // Copies the song to song_path + ".bak" (replacing an earlier copy) and reads that copy.
  // Throws TagWriteError for a service song or when the copy cannot be made, SourceOpenError
  // when the song cannot be read.
  explicit TagEditSession(std::string song_path);
  // Deletes the ".bak" copy, unless a save failed: then the copy stays for the user.
  ~TagEditSession();
  TagEditSession(const TagEditSession&) = delete;
  TagEditSession& operator=(const TagEditSession&) = delete;

  const TMp3Info& info() const noexcept { return *info_; }
  const std::string& song_path() const noexcept { return song_path_; }
  const std::string& backup_path() const noexcept { return backup_path_; }

  // What the dialog shows when it opens: the texts read, and an empty comment.
  TagEdits Shown() const;

  // The dialog's OK: each text is trimmed of blanks and the song is rewritten with them (its
  // track kept). Throws TagWriteError when the song is not rewritten; the song is then as it
  // was and the ".bak" copy is kept.
  void Save(const TagEdits& edits);

 private:
  std::string song_path_;
  std::string backup_path_;
  std::unique_ptr<TMp3Info> info_;
  bool keep_backup_ = false;
};

}  // namespace miravon
