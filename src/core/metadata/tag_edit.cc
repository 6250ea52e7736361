#include "core/metadata/tag_edit.h"

#include <unistd.h>

#include <utility>

#include "core/metadata/byte_source.h"
#include "core/metadata/metadata_error.h"
#include "core/metadata/replacement_file.h"
#include "core/text/strings.h"

namespace miravon {

bool IsLocalSongPath(std::string_view path) noexcept {
  return !StartsWithIgnoreCase(path, "http");
}

TagEditSession::TagEditSession(std::string song_path)
    : song_path_(std::move(song_path)), backup_path_(song_path_ + ".bak") {
  if (!IsLocalSongPath(song_path_)) {
    throw TagWriteError(song_path_ + ": a song on the service has no local tags to edit");
  }
  {
    const FileSource song(song_path_);
    ReplacementFile copy(backup_path_);
    copy.CopyFrom(song.fd(), 0, song.size());
    copy.Commit();
  }
  info_ = std::make_unique<TMp3Info>(backup_path_);
  if (!info_->ReadInfo()) {
    ::unlink(backup_path_.c_str());
    throw SourceOpenError(info_->error());
  }
}

TagEditSession::~TagEditSession() {
  info_.reset();
  if (!keep_backup_)
    ::unlink(backup_path_.c_str());
}

TagEdits TagEditSession::Shown() const {
  const SongTexts& t = info_->texts();
  return TagEdits{t.title, t.artist, t.album, t.year, t.genre, std::string()};
}

void TagEditSession::Save(const TagEdits& edits) {
  SongTexts& t = info_->texts();
  t.title = std::string(TrimBlanks(edits.title));
  t.artist = std::string(TrimBlanks(edits.artist));
  t.album = std::string(TrimBlanks(edits.album));
  t.year = std::string(TrimBlanks(edits.year));
  t.genre = std::string(TrimBlanks(edits.genre));
  t.comment = std::string(TrimBlanks(edits.comment));
  try {
    info_->ComputeNewSize();
    info_->WriteTo(song_path_);
    keep_backup_ = false;
  } catch (...) {
    keep_backup_ = true;
    throw;
  }
}

}  // namespace miravon
