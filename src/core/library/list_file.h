// Song list files made by other players: ".m3u", ".m3u8" and ".pls" read into paths, and a
// song list written as ".m3u8". Pure functions over bytes; the caller reads and writes files.
//
// Reading: relative paths are resolved from the list's folder ("\" taken as "/", as lists made
// on Windows write them), "file://" addresses become paths, "http://" and "https://" addresses
// stay as they are, and anything else (other schemes, Windows drive paths) is left out. Text is
// decoded by the project's rules: a byte-order mark, else UTF-8 when valid, else GB18030 (GBK
// ".m3u" lists from Chinese systems).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/song_formats.h"

namespace miravon {

// A list file larger than this is not read.
constexpr std::size_t kMaxListFileBytes = 4 * 1024 * 1024;

struct ListFileEntry {
  std::string path;            // absolute path, or an http(s) address
  std::string title;           // from #EXTINF or TitleN, else empty
  std::int64_t length_s = -1;  // from #EXTINF or LengthN; -1 unknown
};

// The entries of the list file at list_path holding bytes, in list order. A ".pls" name (or
// bytes starting "[playlist]") is read as PLS, anything else as M3U.
std::vector<ListFileEntry> ParseListFile(std::string_view bytes, std::string_view list_path);

// An extended M3U in UTF-8: "#EXTM3U", then "#EXTINF:length,title" and the path of each entry.
// Line breaks inside a title become spaces; an entry whose path holds a line break cannot be
// written and is left out.
std::string WriteM3u8(const std::vector<ListFileEntry>& entries);

}  // namespace miravon
