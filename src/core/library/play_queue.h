// The play queue: an ordered list of song records with a cursor, which tells the song that comes
// next or before under one of four play modes. It owns its records; rows of list views and the
// "playing" references only point at them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/library/song_record.h"

namespace miravon {

class TMusicFileList {
 public:
  // The play modes, in the order the main window's mode button steps through them.
  static constexpr std::int16_t kSequential = 0;  // "顺序播放": in order, stop after the last
  static constexpr std::int16_t kLoop = 1;        // "循环播放": in order, wrap to the first
  static constexpr std::int16_t kRandom = 2;      // "随机播放": every entry once per cycle
  static constexpr std::int16_t kRepeatOne = 3;   // "单曲循环播放": the current entry again

  // Gives a position in [0, bound) for a bound of at least 2. Tests inject a scripted one.
  using RandomSource = std::function<std::size_t(std::size_t bound)>;

  // Uses a generator seeded once, from the random device and the clock.
  TMusicFileList();
  explicit TMusicFileList(RandomSource random);
  ~TMusicFileList();
  TMusicFileList(const TMusicFileList&) = delete;
  TMusicFileList& operator=(const TMusicFileList&) = delete;

  // Appends a new record unless an entry's FilePath, trimmed, equals the given one, trimmed
  // (exact, case-sensitive); then the result is nullptr and nothing changes.
  TSongRecord* Add(std::int32_t Id, std::string_view FileName, std::string_view MusicName,
                   std::string_view FilePath, std::string_view MusicType, std::string_view Singers,
                   std::string_view Disc, std::string_view Pop, std::string_view LrcFile,
                   std::int32_t MusicLength, std::int32_t Speed);
  // The same with the values of a record (its ListItem is not taken over).
  TSongRecord* Add(const TSongRecord& values);

  // Takes an entry out and frees it. A record that is not an entry of this queue is left alone.
  void Remove(TSongRecord* record);

  TSongRecord* Next();
  TSongRecord* Previous();
  // The entry Next would make current, without moving: the player prepares it to follow the
  // current song without a gap. nullptr at the end of a sequential queue; in random play the
  // entry drawn ahead by DrawNext, or nullptr while none is.
  TSongRecord* PeekNext() const noexcept;
  // In random play, draws the next entry ahead by Next's rules (once; later calls give the same
  // entry): Next then gives that entry, so the song prepared to follow is the one that follows.
  // A change of the entries, of the current entry or of the mode drops the draw, and the next
  // one is made under the new state. In the other modes the same as PeekNext.
  TSongRecord* DrawNext();
  // The song that follows began to play: the queue moves on to record as Next would have, when
  // Next could have given it (in random play: the entry drawn ahead, or any entry the draw could
  // have chosen), and returns it; nullptr, and nothing changes, when it could not.
  TSongRecord* AdvanceTo(TSongRecord* record);

  // Makes an entry current and moves the cursor to it; nullptr, or a record that is not an entry
  // of this queue, changes nothing.
  void Select(TSongRecord* record);
  // Sets the cursor position only; it is not checked here, and Next and Previous cope with any.
  void SetIndex(std::int32_t position) noexcept { index_ = position; }
  // Rewrites the play order; the sequence must hold exactly the entries of this queue (false and
  // no change otherwise). The pending entries, the current entry and the cursor stay.
  bool SetOrder(const std::vector<TSongRecord*>& order);

  // Refreshes a record: it keeps its Id, every other field (ListItem too) is cleared and set
  // from the values. nullptr does nothing.
  void Fill(TSongRecord* record, std::string_view FileName, std::string_view MusicName,
            std::string_view FilePath, std::string_view MusicType, std::string_view Singers,
            std::string_view Disc, std::string_view Pop, std::string_view LrcFile,
            std::int32_t MusicLength, std::int32_t Speed);
  void Fill(TSongRecord* record, const TSongRecord& values);

  void Clear();

  // The first entry whose FilePath equals path exactly, or ignoring letter case.
  TSongRecord* Find(std::string_view path) const noexcept;
  TSongRecord* FindByPath(std::string_view path) const noexcept;

  std::int32_t Index() const noexcept { return index_; }
  TSongRecord* Current() const noexcept { return current_; }
  std::int16_t Mode() const noexcept { return mode_; }
  // Values outside 0 to 3 are ignored.
  void SetMode(std::int16_t mode) noexcept;

  std::size_t Count() const noexcept { return entries_.size(); }
  TSongRecord* At(std::size_t position) const noexcept;
  // The position of an entry, or -1.
  std::int32_t PositionOf(const TSongRecord* record) const noexcept;
  std::size_t PendingCount() const noexcept { return pending_.size(); }
  bool IsPending(const TSongRecord* record) const noexcept;

 private:
  // In sequential and loop order, the position after the cursor: in a loop the first after the
  // last, in a sequence -1 after the last. The queue is not empty.
  std::int32_t OrderedNextPosition() const noexcept;
  TSongRecord* NextRandom();
  // A draw among the entries random play may go to next; nullptr for an empty queue.
  TSongRecord* DrawRandom();
  // Whether a random draw could choose record now.
  bool RandomCandidate(const TSongRecord* record) const noexcept;
  // Makes a drawn entry current and takes it out of the cycle (starting a new cycle first when
  // every entry has been played).
  TSongRecord* CommitRandom(TSongRecord* record);
  bool AheadValid() const noexcept;
  TSongRecord* MakeCurrentAt(std::int32_t position) noexcept;
  void IndexPath(const TSongRecord& record);
  void UnindexPath(const TSongRecord& record);

  RandomSource random_;
  std::int32_t index_ = -1;
  std::vector<TSongRecord*> pending_;  // not owning
  std::vector<std::unique_ptr<TSongRecord>> entries_;
  std::int16_t mode_ = kSequential;
  TSongRecord* current_ = nullptr;
  // The entry drawn ahead in random play, and the current entry it was drawn after: it stands
  // while the mode, the entries and the current entry stay as they were.
  TSongRecord* ahead_ = nullptr;
  TSongRecord* ahead_after_ = nullptr;
  // How many entries have each trimmed path, so that Add stays fast on long lists. A count,
  // because Fill may give two entries the same path.
  std::unordered_map<std::string, int> paths_;
};

}  // namespace miravon
