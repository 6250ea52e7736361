// Song information for one MP3 file (title, artist, album, year, genre, track, play length in
// milliseconds), and the tag writer that produces a new file from it with the user's texts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/metadata/byte_source.h"
#include "core/metadata/id3v2_write.h"
#include "core/metadata/song_texts.h"

namespace miravon {

class TMp3Info {
 public:
  explicit TMp3Info(std::string file_name);
  ~TMp3Info();
  TMp3Info(const TMp3Info&) = delete;
  TMp3Info& operator=(const TMp3Info&) = delete;

  // Finds the first frame, the play length and the ID3v2 texts; a numeric genre becomes its
  // name. False when the file cannot be opened or read: the texts stay empty, the duration 0,
  // and error() says why. The file stays open for the writer until destruction.
  bool ReadInfo() noexcept;

  // Works out what the writer will copy: the audio from the first frame on, without a trailing
  // ID3v1 block ("TAG" in any case). Throws TagWriteError when the file was not read or holds
  // no audio frame: such a file is never replaced by tags alone.
  void ComputeNewSize();

  // Writes a new file at path: the tag with the current texts and the old tag's other frames
  // (pictures, lyrics, comments...) unchanged, the audio part of the file read,
  // an empty ID3v1 block. It is written beside path and renamed over it only when complete, so
  // on failure (TagWriteError) path is as it was. Needs ComputeNewSize first.
  // before_rename runs once the new version is complete, just before it replaces path.
  void WriteTo(const std::string& path, const std::function<void()>& before_rename = {});
  // The open file read, or null when it was not read.
  const FileSource* source() const noexcept { return source_.get(); }

  // The texts shown, edited and written. The comment is never read from the file.
  SongTexts& texts() noexcept { return texts_; }
  const SongTexts& texts() const noexcept { return texts_; }
  // The genre frame's text, replaced by its name when it was a number.
  const std::string& genre_as_read() const noexcept { return genre_as_read_; }

  const std::string& file_name() const noexcept { return file_name_; }
  std::uint64_t file_size() const noexcept { return file_size_; }
  std::int64_t first_frame_offset() const noexcept { return first_frame_offset_; }
  std::int64_t duration_ms() const noexcept { return duration_ms_; }
  bool has_id3v2() const noexcept { return has_id3v2_; }
  // Size of the file WriteTo produces; 0 before ComputeNewSize.
  std::int64_t new_size() const noexcept { return new_size_; }
  const std::string& error() const noexcept { return error_; }

 private:
  std::string file_name_;
  std::unique_ptr<FileSource> source_;
  std::uint64_t file_size_ = 0;
  std::int64_t first_frame_offset_ = 0;
  std::int64_t audio_size_ = -1;
  std::int64_t new_size_ = 0;
  SongTexts texts_;
  std::string genre_as_read_;
  KeptId3v2Frames kept_frames_;  // the old tag's frames the writer does not set
  std::int64_t duration_ms_ = 0;
  bool has_id3v2_ = false;
  std::string error_;
};

}  // namespace miravon
