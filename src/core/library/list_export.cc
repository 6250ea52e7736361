/*
 * Turns stored song records into the entries WriteM3u8 writes, and picks the file name an exported
 * list is saved under. ExportedEntries gives the content, while ExportFileName and
 * SuggestedExportName only shape names and touch no files.
 */
#include "core/library/list_export.h"

#include "core/base/utilities.h"
#include "core/library/song_record.h"
#include "core/text/strings.h"

namespace miravon {

std::vector<ListFileEntry> ExportedEntries(const std::vector<const TSongRecord*>& songs) {
  std::vector<ListFileEntry> entries;
  entries.reserve(songs.size());
  for (const TSongRecord* song : songs) {
    // Null records and songs with an empty path are skipped, so the result can be shorter than
    // songs.
    if (song == nullptr || song->FilePath.str().empty())
      continue;
    ListFileEntry entry;
    entry.path = song->FilePath.str();
    entry.title = std::string(TrimBlanks(song->MusicName.view()));
    // A title that is empty or all blanks falls back to the title taken from the file name.
    if (entry.title.empty())
      entry.title = FileTitle(song->FileName.str());
    // A length of zero or less means unknown and becomes -1, which WriteM3u8 writes as is.
    entry.length_s = song->MusicLength > 0 ? song->MusicLength : -1;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string ExportFileName(const std::string& chosen) {
  const std::string lower = ToLowerAscii(chosen);
  // The check runs on a lowered copy, but the chosen spelling is returned: "LIST.M3U" stays as it
  // is, and "list" becomes "list.m3u8".
  if (lower.ends_with(".m3u8") || lower.ends_with(".m3u"))
    return chosen;
  return chosen + ".m3u8";
}

std::string SuggestedExportName(const std::string& list_name) {
  std::string name(TrimBlanks(list_name));
  // Only '/' and NUL are replaced, so "Rock/Pop" suggests "Rock_Pop.m3u8".
  for (char& c : name) {
    if (c == '/' || c == '\0')
      c = '_';
  }
  // "." and ".." would name folders, so they get the default name as well.
  if (name.empty() || name == "." || name == "..")
    name = "歌单";
  return name + ".m3u8";
}

}  // namespace miravon
