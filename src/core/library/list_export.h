// A song list saved as an ".m3u8" file other players open: the songs' paths (or addresses),
// titles and lengths, in list order.
#pragma once

#include <string>
#include <vector>

#include "core/library/list_file.h"

namespace miravon {

struct TSongRecord;

// The entries of the songs: the path as stored, the shown title (the file's title when the song
// has none), the length when known. Songs without a path are left out.
std::vector<ListFileEntry> ExportedEntries(const std::vector<const TSongRecord*>& songs);

// The name the list is written under: the chosen name, with ".m3u8" added when it does not end
// in ".m3u8" or ".m3u" (any case).
std::string ExportFileName(const std::string& chosen);

// A list name as a file name to suggest: "/" and NUL become "_", blank gives "歌单".
std::string SuggestedExportName(const std::string& list_name);

}  // namespace miravon
