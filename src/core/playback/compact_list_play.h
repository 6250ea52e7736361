// Playing a song double-clicked in the compact playlist: the entry becomes the one played and
// the queue's cursor, video mode ends and its file plays under the compact playlist's title.
#pragma once

namespace miravon {

class PlayerSession;
struct TSongRecord;

// Plays entry, an entry of the session's now-playing queue. A record that is not (or no longer)
// an entry plays nothing; the result tells whether it played.
bool PlayCompactEntry(PlayerSession& session, TSongRecord* entry);

}  // namespace miravon
