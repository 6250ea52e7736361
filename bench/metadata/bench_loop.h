// The timing loop both song information readers share: every .mp3 file of a folder, one
// untimed pass to warm the cache, then timed passes; the median pass gives files per second.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace miravon::bench {

// What a reader found, summed over the files, so both readers can be compared and the work
// cannot be left out by the compiler.
struct Digest {
  std::uint64_t titled = 0;      // files with a non-empty title
  std::uint64_t text_bytes = 0;  // UTF-8 bytes of title, artist, album and genre
  std::uint64_t years = 0;       // sum of the years as numbers
  std::uint64_t tracks = 0;      // sum of the track numbers
  std::uint64_t duration_s = 0;  // sum of the lengths, in whole seconds
};

inline std::vector<std::string> ListSongs(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Runs read_one over every file, passes times after a warm-up pass; prints the result line.
inline int RunBench(const char* name, int argc, char** argv,
                    const std::function<void(const std::string&, Digest&)>& read_one) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [PASSES [EXTENSION]]\n", argv[0]);
    return 2;
  }
  const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  // The songs of one format: ".mp3" unless the third argument names another (".flac", ".ogg").
  const std::string extension = argc > 3 ? argv[3] : ".mp3";
  const std::vector<std::string> files = ListSongs(argv[1], extension);
  if (files.empty()) {
    std::fprintf(stderr, "%s: no %s files in %s\n", argv[0], extension.c_str(), argv[1]);
    return 1;
  }
  Digest digest;
  for (const std::string& f : files)
    read_one(f, digest);  // warm-up
  std::vector<double> rates;
  for (int p = 0; p < passes; ++p) {
    Digest pass_digest;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& f : files)
      read_one(f, pass_digest);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    rates.push_back(static_cast<double>(files.size()) / took.count());
    digest = pass_digest;
  }
  std::sort(rates.begin(), rates.end());
  std::printf(
      "%s: files=%zu passes=%d files_per_second=%.0f (min %.0f, max %.0f) titled=%llu "
      "text_bytes=%llu years=%llu tracks=%llu duration_s=%llu\n",
      name, files.size(), passes, rates[rates.size() / 2], rates.front(), rates.back(),
      static_cast<unsigned long long>(digest.titled),
      static_cast<unsigned long long>(digest.text_bytes),
      static_cast<unsigned long long>(digest.years), static_cast<unsigned long long>(digest.tracks),
      static_cast<unsigned long long>(digest.duration_s));
  return 0;
}

}  // namespace miravon::bench
