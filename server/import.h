// Adding a folder tree of MP3 files to the catalogue ("admin import"): each song with the texts
// of its tags (the player's own tag reader, so GBK texts read as the player reads them), its
// lyric from a .lrc file of the same name beside it, and its album, one album per album name in
// each folder, with the folder's picture (cover/folder/front, else the first .jpg/.png).
//
// A run can be repeated: each file is known by its path below the folder, so an unchanged file
// is skipped, a changed one updates its song in place (id, price and purchases stay), and a song
// the administrator removed is not brought back. A song whose file left the folder stays in the
// catalogue (players may have bought it) and is reported.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "store.h"

namespace miravon::service {

struct ImportOptions {
  std::int64_t song_price = 0;   // the price of each song the run adds
  std::int64_t album_price = 0;  // the price of each album the run adds
};

struct ImportCounts {
  int added = 0;
  int updated = 0;
  int unchanged = 0;
  int removed_before = 0;  // known, removed by the administrator: left out
  int failed = 0;          // unreadable files, reported
  int missing = 0;         // imported before, no longer in the folder
  int albums_added = 0;
};

// Imports folder into the store; song files and pictures are copied below data_dir. One line a
// song added, updated or failed goes to out, then a summary. Throws StoreError when folder is
// not a folder.
ImportCounts ImportFolder(ServiceStore& store, const std::string& data_dir,
                          const std::string& folder, const ImportOptions& options,
                          std::ostream& out);

}  // namespace miravon::service
