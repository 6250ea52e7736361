/*
 * Reads one MP3 file and writes a retagged copy of it, with calls in this order: ReadInfo opens
 * the file and keeps it in source_, ComputeNewSize works out the audio span, and WriteTo builds
 * the new file from that span. The three share source_, first_frame_offset_ and audio_size_, and
 * kept_frames_ carries the old tag's other frames from the read to the write.
 */
#include "core/metadata/mp3_info.h"

#include <utility>

#include "core/metadata/genres.h"
#include "core/metadata/id3v1.h"
#include "core/metadata/id3v2.h"
#include "core/metadata/id3v2_write.h"
#include "core/metadata/metadata_error.h"
#include "core/metadata/mp3_read.h"
#include "core/metadata/replacement_file.h"

namespace miravon {

TMp3Info::TMp3Info(std::string file_name) : file_name_(std::move(file_name)) {}

TMp3Info::~TMp3Info() = default;

bool TMp3Info::ReadInfo() noexcept {
  // Every field is reset first, so a failed read leaves nothing from an earlier one.
  source_.reset();
  file_size_ = 0;
  first_frame_offset_ = 0;
  audio_size_ = -1;
  new_size_ = 0;
  texts_ = SongTexts{};
  genre_as_read_.clear();
  kept_frames_ = KeptId3v2Frames{};
  duration_ms_ = 0;
  has_id3v2_ = false;
  error_.clear();
  try {
    source_ = std::make_unique<FileSource>(file_name_);
    file_size_ = source_->size();
    const std::uint64_t first_frame = FindFirstFrame(*source_);
    first_frame_offset_ = static_cast<std::int64_t>(first_frame);
    // TMP3Read keeps its duration as milliseconds times 10000, so dividing by 10000 gives
    // milliseconds: 1,800,000,000 becomes 180000, which is three minutes.
    duration_ms_ = TMP3Read(*source_, first_frame).Duration() / 10000;
    TID3v2 tag;
    if (tag.Read(*source_)) {
      has_id3v2_ = true;
      texts_.title = tag.title();
      texts_.artist = tag.artist();
      texts_.album = tag.album();
      texts_.year = tag.year();
      texts_.track = tag.track();
      genre_as_read_ = tag.genre();
      // Kept frames are read only when a tag was walked; otherwise the default keeps nothing and
      // the new tag will be version 3.
      kept_frames_ = ReadKeptId3v2Frames(*source_);
    }
    genre_as_read_ = GenreName(genre_as_read_);
    texts_.genre = genre_as_read_;
    return true;
  } catch (const std::exception& e) {
    // Dropping the source makes ComputeNewSize and WriteTo refuse this file.
    source_.reset();
    error_ = e.what();
    return false;
  }
}

void TMp3Info::ComputeNewSize() {
  audio_size_ = -1;
  new_size_ = 0;
  if (!source_) {
    throw TagWriteError(file_name_ + ": the song could not be read" +
                        (error_.empty() ? std::string() : " (" + error_ + ")"));
  }
  const std::uint64_t size = source_->size();
  const std::uint64_t first_frame = FindFirstFrame(*source_);
  first_frame_offset_ = static_cast<std::int64_t>(first_frame);
  const std::uint64_t block = TID3v1::EndsWithBlockAnyCase(*source_) ? TID3v1::kBlockSize : 0;
  // FindFirstFrame returns size when it finds no frame, and audio no larger than the trailing
  // block counts as none either.
  if (first_frame >= size || size - first_frame <= block) {
    throw TagWriteError(file_name_ +
                        ": no MPEG audio frame found, so the tags are not saved (the file would "
                        "hold tags alone)");
  }
  // Worked numbers: a 5,000,000-byte file with its first frame at 4096 and a 128-byte trailing
  // block gives 4,995,776 bytes of audio.
  audio_size_ = static_cast<std::int64_t>(size - first_frame - block);
  new_size_ = audio_size_ + static_cast<std::int64_t>(BuildId3v2Tag(texts_, kept_frames_).size()) +
              static_cast<std::int64_t>(TID3v1::kBlockSize);
}

void TMp3Info::WriteTo(const std::string& path, const std::function<void()>& before_rename) {
  if (!source_ || audio_size_ <= 0) {
    throw TagWriteError(path +
                        ": the new tags were not prepared (the song must be read and "
                        "its new size computed first)");
  }
  // The texts may have changed since the size was computed; the tag decides.
  const std::string tag = BuildId3v2Tag(texts_, kept_frames_);
  // The tag may have grown by a whole KiB since ComputeNewSize, so the expected size is worked out
  // again from this tag.
  new_size_ = static_cast<std::int64_t>(tag.size()) + audio_size_ +
              static_cast<std::int64_t>(TID3v1::kBlockSize);
  ReplacementFile out(path);
  out.Write(tag);
  out.CopyFrom(source_->fd(), static_cast<std::uint64_t>(first_frame_offset_),
               static_cast<std::uint64_t>(audio_size_));
  out.Write(TID3v1::EmptyBlock());
  // A short copy of the audio shows up here, before anything can replace path.
  if (out.written() != static_cast<std::uint64_t>(new_size_)) {
    throw TagWriteError(path + ": the new version came out at the wrong size");
  }
  if (before_rename)
    before_rename();
  out.Commit();
}

}  // namespace miravon
