/*
 * Builds and updates song records. Each text is assigned through FixedText, which cuts it to its
 * field's width at a UTF-8 character boundary. ApplySongTags replaces only the four tag texts, so
 * the id, path, type, lyrics file, length and speed stay as they were.
 */
#include "core/library/song_record.h"

#include "core/text/strings.h"

namespace miravon {

TSongRecord MakeSongRecord(std::int32_t id, std::string_view file_name, std::string_view music_name,
                           std::string_view file_path, std::string_view music_type,
                           std::string_view singers, std::string_view disc, std::string_view pop,
                           std::string_view lrc_file, std::int32_t music_length,
                           std::int32_t speed) {
  TSongRecord record;
  record.Id = id;
  record.FileName = file_name;
  record.MusicName = music_name;
  record.FilePath = file_path;
  record.MusicType = music_type;
  record.Singers = singers;
  record.Disc = disc;
  record.Pop = pop;
  record.LrcFile = lrc_file;
  record.MusicLength = music_length;
  record.Speed = speed;
  return record;
}

void ApplySongTags(TSongRecord& record, const TSongTags& tags) noexcept {
  record.MusicName = tags.MusicName;
  record.Singers = tags.Singers;
  record.Disc = tags.Disc;
  record.Pop = tags.Pop;
}

bool IsUrlPath(std::string_view path) noexcept {
  return StartsWithIgnoreCase(TrimBlanks(path), "HTTP");
}

}  // namespace miravon
