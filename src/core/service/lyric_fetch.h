// Fetching a song's lyrics from the network and storing them as a local LRC file: by an address
// the song carries, or by the service's song id. The page loader and the HTTP client are given
// as functions, so the rules are tested without a network.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace miravon {

// The service page with a song's lyric text.
std::string LyricByIdUrl(std::string_view service_host, std::string_view song_id);

// File names: for the fetch by address "\" and "/" become "-", "?" and '"' a blank; for the
// fetch by id "/", "\", ":" and '"' are removed. Control characters are dropped by both.
std::string CleanLyricNameForAddress(std::string_view name);
std::string CleanLyricNameForId(std::string_view name);

// The file forms: UTF-16 little-endian with FF FE and CR LF line ends (fetch by address); the
// program's own text, UTF-8, with CR LF line ends (fetch by id).
std::string LyricFileUtf16(std::string_view text);
std::string LyricFileText(std::string_view text);

// Returns the body of a GET as bytes; throws std::runtime_error on a network or HTTP failure.
using HttpGetBytes = std::function<std::string(const std::string& url)>;
// Loads a page and returns its text reply (empty when it did not load or cannot be read).
using PageTextLoader = std::function<std::string(const std::string& url)>;

// The path of the saved lyric file, or empty on any failure (the song then plays without
// lyrics). The body must be UTF-8.
std::string FetchLyricsByAddress(const HttpGetBytes& get, const std::string& address,
                                 std::string_view display_name, const std::string& lyrics_folder);

// The cached file when it exists (no network), else the fetched and saved one; empty on failure.
std::string FetchLyricsById(const PageTextLoader& load, std::string_view service_host,
                            std::string_view song_id, std::string_view song_name,
                            const std::string& lyrics_folder);

}  // namespace miravon
