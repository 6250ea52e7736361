#include "core/metadata/tag_edit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/base/files.h"
#include "core/base/song_formats.h"
#include "core/metadata/byte_source.h"
#include "core/metadata/cue_track_path.h"
#include "core/metadata/metadata_error.h"
#include "core/metadata/replacement_file.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// The edited texts, without the blanks around them, over what the tag held.
void TakeEdits(const TagEdits& edits, SongTexts& t) {
  t.title = std::string(TrimBlanks(edits.title));
  t.artist = std::string(TrimBlanks(edits.artist));
  t.album = std::string(TrimBlanks(edits.album));
  t.year = std::string(TrimBlanks(edits.year));
  t.genre = std::string(TrimBlanks(edits.genre));
  t.comment = std::string(TrimBlanks(edits.comment));
}

}  // namespace

bool IsLocalSongPath(std::string_view path) noexcept {
  return !StartsWithIgnoreCase(path, "http");
}

TagEditSession::TagEditSession(std::string song_path) : song_path_(std::move(song_path)) {
  if (!IsLocalSongPath(song_path_)) {
    throw TagWriteError(song_path_ + ": a song on the service has no local tags to edit");
  }
  if (SplitCueTrackPath(song_path_) && !FileExists(song_path_)) {
    // Its texts are lines of a CUE sheet, not a tag: the album file's tag is not the track's.
    throw TagWriteError(song_path_ + ": a track of a CUE sheet takes its texts from the sheet");
  }
  int fd = -1;
  if (UsesContainerTags(song_path_)) {
    container_source_ = std::make_unique<FileSource>(song_path_);  // throws SourceOpenError
    container_ = ReadContainerSong(song_path_);
    fd = container_source_->fd();
  } else {
    info_ = std::make_unique<TMp3Info>(song_path_);
    if (!info_->ReadInfo())
      throw SourceOpenError(info_->error());
    fd = info_->source()->fd();
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    throw SourceOpenError(song_path_ + ": " + std::strerror(errno));
  device_ = st.st_dev;
  inode_ = st.st_ino;
  size_ = st.st_size;
  modified_ = st.st_mtim;
  backup_path_ = BackupPathFor(song_path_);
}

TagEditSession::~TagEditSession() = default;

TagEdits TagEditSession::Shown() const {
  const SongTexts& t = is_container() ? container_.texts : info_->texts();
  return TagEdits{t.title, t.artist, t.album, t.year, t.genre, std::string()};
}

std::string TagEditSession::FormatText() const {
  return is_container() ? FormatSummary(container_) : std::string("MP3");
}

void TagEditSession::Step(std::string_view step) const {
  if (step_hook_)
    step_hook_(step);
}

void TagEditSession::Save(const TagEdits& edits) {
  struct stat st {};
  if (::stat(song_path_.c_str(), &st) != 0) {
    throw TagWriteError(song_path_ + ": the song is no longer there (" + std::strerror(errno) +
                        ")");
  }
  if (st.st_dev != device_ || st.st_ino != inode_ || st.st_size != size_ ||
      st.st_mtim.tv_sec != modified_.tv_sec || st.st_mtim.tv_nsec != modified_.tv_nsec) {
    throw TagWriteError(song_path_ +
                        ": the song was replaced or changed on disk after it was read, so it is "
                        "not overwritten; open its properties again");
  }
  // The new version is renamed over the song, which the folder allows even for a song the
  // user made read-only: respect the user's choice instead.
  // (The mode bits are looked at too: root passes any access check.)
  if ((st.st_mode & 0222) == 0 || ::access(song_path_.c_str(), W_OK) != 0) {
    throw TagWriteError(song_path_ +
                        ": the song is read-only, so it is not rewritten (allow writing to it "
                        "to save its tags)");
  }

  if (is_container()) {
    SaveContainer(edits);
    return;
  }
  SongTexts& t = info_->texts();
  TakeEdits(edits, t);
  info_->ComputeNewSize();  // refuses a file without audio before anything is written

  RemoveStaleTemporaries(song_path_);
  Step("cleaned");
  // The new version never touches the old file's data, so a second name for it is a complete
  // copy at no cost; where the file system has no links, the bytes are copied.
  if (::link(song_path_.c_str(), backup_path_.c_str()) != 0) {
    ReplacementFile copy(backup_path_);
    copy.CopyFrom(info_->source()->fd(), 0, info_->source()->size());
    copy.Commit();
  }
  Step("backed-up");
  info_->WriteTo(song_path_, [this] { Step("written"); });
  Step("replaced");
  ::unlink(backup_path_.c_str());
  Step("finished");
}

void TagEditSession::SaveContainer(const TagEdits& edits) {
  SongTexts t = container_.texts;  // the track is kept as read
  TakeEdits(edits, t);

  RemoveStaleTemporaries(song_path_);
  Step("cleaned");
  if (::link(song_path_.c_str(), backup_path_.c_str()) != 0) {
    ReplacementFile copy(backup_path_);
    copy.CopyFrom(container_source_->fd(), 0, container_source_->size());
    copy.Commit();
  }
  Step("backed-up");
  // The container library rewrites a file in place: it is given a whole copy of the song under
  // the temporary name, which replaces the song only once written.
  ReplacementFile next(song_path_);
  next.CopyFrom(container_source_->fd(), 0, container_source_->size());
  WriteContainerTexts(next.temp_path(), t, song_path_);
  Step("written");
  next.Commit();
  container_.texts = t;
  Step("replaced");
  ::unlink(backup_path_.c_str());
  Step("finished");
}

}  // namespace miravon
