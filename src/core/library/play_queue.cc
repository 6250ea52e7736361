/*
 * Keeps a play queue of owned song records in play order, with a cursor (index_), the current
 * entry and, for random play, the entries still pending in the cycle. Next, Previous and PeekNext
 * choose the following entry by mode. In random play, DrawNext fixes a draw in ahead_, tied to the
 * current entry through ahead_after_, and Next or AdvanceTo then commits it and strikes it off
 * pending_. Add, Remove, Fill and Clear keep the trimmed-path counts in paths_ matched to the
 * entries, and Add and Remove drop any draw ahead.
 */
#include "core/library/play_queue.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_set>
#include <utility>

#include "core/text/strings.h"

namespace miravon {
namespace {

// The engine is shared by every copy of the returned function, so all copies advance one sequence.
// bound - 1 is the top of an inclusive range, so a bound of 0 would wrap; DrawRandom only calls it
// with a count above 1.
TMusicFileList::RandomSource DefaultRandomSource() {
  // Seeded once: seeding from the clock on every draw repeats values when calls come quickly.
  std::random_device device;
  const auto ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  // seed_seq takes 32-bit words, so the 64-bit tick count goes in as its low half and then its
  // high half.
  std::seed_seq seed{device(), device(), static_cast<std::uint32_t>(ticks),
                     static_cast<std::uint32_t>(ticks >> 32)};
  auto engine = std::make_shared<std::mt19937_64>(seed);
  return [engine](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(*engine);
  };
}

// The path as a stored record would hold it, trimmed: the key of the duplicate test.
std::string PathKey(std::string_view path) {
  // The path is cut to the FilePath field's capacity before it is trimmed, so two paths that
  // differ only past the stored length give one key, as their stored records would. A path with
  // blanks around it gives the same key as the bare path.
  return std::string(TrimBlanks(CutUtf8(path, decltype(TSongRecord::FilePath)::kCapacity)));
}

}  // namespace

TMusicFileList::TMusicFileList() : TMusicFileList(DefaultRandomSource()) {}

TMusicFileList::TMusicFileList(RandomSource random) : random_(std::move(random)) {}

TMusicFileList::~TMusicFileList() = default;

TSongRecord* TMusicFileList::Add(std::int32_t Id, std::string_view FileName,
                                 std::string_view MusicName, std::string_view FilePath,
                                 std::string_view MusicType, std::string_view Singers,
                                 std::string_view Disc, std::string_view Pop,
                                 std::string_view LrcFile, std::int32_t MusicLength,
                                 std::int32_t Speed) {
  // The test looks the key up in paths_ rather than scanning the entries. A refused duplicate
  // leaves pending_, the draw ahead and the cursor untouched.
  if (paths_.count(PathKey(FilePath)) != 0)
    return nullptr;
  auto record = std::make_unique<TSongRecord>(MakeSongRecord(Id, FileName, MusicName, FilePath,
                                                             MusicType, Singers, Disc, Pop, LrcFile,
                                                             MusicLength, Speed));
  TSongRecord* added = record.get();
  entries_.push_back(std::move(record));
  // The new entry joins pending_, so random play reaches it within the current cycle.
  pending_.push_back(added);
  IndexPath(*added);
  // The new entry is a candidate of the cycle: a draw made without it is made again.
  ahead_ = nullptr;
  return added;
}

TSongRecord* TMusicFileList::Add(const TSongRecord& values) {
  return Add(values.Id, values.FileName, values.MusicName, values.FilePath, values.MusicType,
             values.Singers, values.Disc, values.Pop, values.LrcFile, values.MusicLength,
             values.Speed);
}

void TMusicFileList::Remove(TSongRecord* record) {
  const std::int32_t position = PositionOf(record);
  if (position < 0)
    return;
  // Removing the current entry leaves no current entry and puts the cursor before the first, so
  // ordered Next starts again at position 0. Removing an earlier entry shifts the cursor down:
  // with the cursor at 3, removing position 1 gives 2, which is still the same song.
  if (record == current_) {
    current_ = nullptr;
    index_ = -1;
  } else if (position <= index_) {
    // Keeps the cursor on the same song: without this, Next would skip one and Previous could
    // step past the end of the list.
    --index_;
  }
  // pending_ holds raw pointers, so this one is dropped before the erase below frees the record.
  pending_.erase(std::remove(pending_.begin(), pending_.end(), record), pending_.end());
  UnindexPath(*record);
  ahead_ = nullptr;
  // Erasing the unique_ptr frees the record, so this comes after every use of it above.
  entries_.erase(entries_.begin() + position);
}

// There is no bounds check here: the caller gives a position inside entries_.
TSongRecord* TMusicFileList::MakeCurrentAt(std::int32_t position) noexcept {
  index_ = position;
  current_ = entries_[static_cast<std::size_t>(position)].get();
  return current_;
}

// With 4 entries, last is 3. A cursor at 1 gives 2. A cursor at 3 gives 0 in loop mode and -1 in
// sequential mode. A cursor set to -5 counts as -1 and gives 0.
std::int32_t TMusicFileList::OrderedNextPosition() const noexcept {
  const auto last = static_cast<std::int32_t>(entries_.size()) - 1;
  // A cursor set below -1 counts as "before the first entry".
  const std::int32_t from = std::max(index_, -1);
  if (from < last)
    return from + 1;
  return mode_ == kLoop ? 0 : -1;
}

TSongRecord* TMusicFileList::Next() {
  if (entries_.empty())
    return nullptr;
  switch (mode_) {
    case kSequential:
    case kLoop: {
      const std::int32_t position = OrderedNextPosition();
      return position < 0 ? nullptr : MakeCurrentAt(position);
    }
    // The draw ahead, if it still stands, is taken, so the song the player prepared is the one
    // made current.
    case kRandom:
      return NextRandom();
    // Repeat-one stays on the current entry. With no current entry yet, it starts at the first.
    case kRepeatOne:
    default:
      if (current_ != nullptr)
        return current_;
      return MakeCurrentAt(0);
  }
}

TSongRecord* TMusicFileList::PeekNext() const noexcept {
  if (entries_.empty())
    return nullptr;
  switch (mode_) {
    case kSequential:
    case kLoop: {
      const std::int32_t position = OrderedNextPosition();
      return position < 0 ? nullptr : entries_[static_cast<std::size_t>(position)].get();
    }
    case kRandom:
      // PeekNext is const and never draws: with no valid DrawNext before it, the result is
      // nullptr.
      return AheadValid() ? ahead_ : nullptr;
    case kRepeatOne:
    default:
      return current_ != nullptr ? current_ : entries_.front().get();
  }
}

TSongRecord* TMusicFileList::DrawNext() {
  if (mode_ != kRandom)
    return PeekNext();
  if (!AheadValid()) {
    ahead_ = DrawRandom();
    // Storing the current entry ties the draw to it. Once current_ moves, AheadValid fails and the
    // next call draws again.
    ahead_after_ = current_;
  }
  return ahead_;
}

TSongRecord* TMusicFileList::AdvanceTo(TSongRecord* record) {
  if (PositionOf(record) < 0)
    return nullptr;
  // In the ordered modes, only the exact entry Next would give is accepted, and Next then moves
  // the cursor onto it.
  if (mode_ != kRandom)
    return record == PeekNext() ? Next() : nullptr;
  // A record other than the draw ahead is still accepted when a fresh draw could have chosen it,
  // for example any pending entry that is not the current one.
  if (!(AheadValid() && record == ahead_) && !RandomCandidate(record))
    return nullptr;
  return CommitRandom(record);
}

bool TMusicFileList::AheadValid() const noexcept {
  return mode_ == kRandom && ahead_ != nullptr && ahead_after_ == current_;
}

TSongRecord* TMusicFileList::NextRandom() {
  // The entry drawn ahead (and perhaps already playing on from the song before) is the one.
  TSongRecord* record = AheadValid() ? ahead_ : DrawRandom();
  return record != nullptr ? CommitRandom(record) : nullptr;
}

TSongRecord* TMusicFileList::DrawRandom() {
  if (entries_.empty())
    return nullptr;
  // The pending entries; once the cycle is over, every entry (the new cycle's).
  std::vector<TSongRecord*> candidates = pending_;
  if (candidates.empty()) {
    for (const auto& entry : entries_)
      candidates.push_back(entry.get());
  }
  std::size_t chosen = 0;
  // A single candidate is returned without asking the source, even when it is the current entry.
  if (candidates.size() > 1) {
    // Draws among the candidates other than the current one. This is the distribution of
    // drawing again while the current one comes up, without a loop that a poor source could
    // keep going.
    const auto current = std::find(candidates.begin(), candidates.end(), current_);
    const bool skip = current != candidates.end();
    const std::size_t skipped = static_cast<std::size_t>(current - candidates.begin());
    const std::size_t count = candidates.size() - (skip ? 1 : 0);
    // Take candidates {A, B, C} with B current, so skipped is 1 and count is 2. The source gives 0
    // or 1. 0 stays 0 and picks A; 1 is at least skipped, becomes 2 and picks C. B is never
    // chosen. The modulo keeps any answer from the source inside the range.
    chosen = count > 1 ? random_(count) % count : 0;
    if (skip && chosen >= skipped)
      ++chosen;
  }
  return candidates[chosen];
}

bool TMusicFileList::RandomCandidate(const TSongRecord* record) const noexcept {
  // When no entry is pending, the next draw is over the whole list.
  const std::size_t count = pending_.empty() ? entries_.size() : pending_.size();
  if (!pending_.empty() && !IsPending(record))
    return false;
  // Only the last entry of a cycle (or of a one-entry list) may follow itself.
  return count == 1 || record != current_;
}

TSongRecord* TMusicFileList::CommitRandom(TSongRecord* record) {
  // Committing when nothing is pending starts a new cycle: every entry becomes pending, then this
  // one is struck off as the cycle's first.
  if (pending_.empty()) {
    for (const auto& entry : entries_)
      pending_.push_back(entry.get());
  }
  pending_.erase(std::remove(pending_.begin(), pending_.end(), record), pending_.end());
  ahead_ = nullptr;
  current_ = record;
  // The cursor follows the random pick, so Previous and a later switch to an ordered mode go on
  // from it.
  index_ = PositionOf(record);
  return record;
}

TSongRecord* TMusicFileList::Previous() {
  if (entries_.empty())
    return nullptr;
  // In repeat-one mode this returns the current entry, even when it is nullptr.
  if (mode_ == kRepeatOne)
    return current_;
  // At or before the first entry there is nothing earlier; Previous does not wrap, even in loop
  // mode.
  if (index_ <= 0)
    return nullptr;
  // A cursor set past the end steps back to the last entry.
  const auto last = static_cast<std::int32_t>(entries_.size()) - 1;
  // With 5 entries and the cursor set to 9, this gives min(8, 4), which is 4: the last entry.
  return MakeCurrentAt(std::min(index_ - 1, last));
}

void TMusicFileList::Select(TSongRecord* record) {
  const std::int32_t position = PositionOf(record);
  if (position < 0)
    return;
  // The draw ahead is not cleared here: it lapses in AheadValid because current_ no longer matches
  // ahead_after_, unless record was already current.
  current_ = record;
  index_ = position;
}

bool TMusicFileList::SetOrder(const std::vector<TSongRecord*>& order) {
  if (order.size() != entries_.size())
    return false;
  // Each record is mapped to its owning slot, so the unique_ptrs can be moved into the new order
  // without freeing any record.
  std::unordered_map<TSongRecord*, std::unique_ptr<TSongRecord>*> owners;
  for (auto& entry : entries_)
    owners.emplace(entry.get(), &entry);
  std::unordered_set<TSongRecord*> seen;
  for (TSongRecord* record : order) {
    // A record that is not an entry, or one given twice, is rejected before anything moves, so a
    // false result leaves entries_ whole.
    if (owners.count(record) == 0 || !seen.insert(record).second)
      return false;
  }
  std::vector<std::unique_ptr<TSongRecord>> reordered;
  reordered.reserve(order.size());
  for (TSongRecord* record : order)
    reordered.push_back(std::move(*owners[record]));
  // index_ keeps its number, which may now name another record. A caller that wants the cursor on
  // the same song sets it again afterwards.
  entries_ = std::move(reordered);
  return true;
}

void TMusicFileList::Fill(TSongRecord* record, std::string_view FileName,
                          std::string_view MusicName, std::string_view FilePath,
                          std::string_view MusicType, std::string_view Singers,
                          std::string_view Disc, std::string_view Pop, std::string_view LrcFile,
                          std::int32_t MusicLength, std::int32_t Speed) {
  if (record == nullptr)
    return;
  // The values may be views of the record's own fields: build the new record apart first.
  TSongRecord filled = MakeSongRecord(record->Id, FileName, MusicName, FilePath, MusicType, Singers,
                                      Disc, Pop, LrcFile, MusicLength, Speed);
  // Only an entry of this queue has its path counted in paths_. A foreign record is still
  // overwritten, but the counts stay as they were.
  const bool own = PositionOf(record) >= 0;
  if (own)
    UnindexPath(*record);
  *record = filled;
  if (own)
    IndexPath(*record);
}

void TMusicFileList::Fill(TSongRecord* record, const TSongRecord& values) {
  if (record == nullptr)
    return;
  Fill(record, values.FileName, values.MusicName, values.FilePath, values.MusicType, values.Singers,
       values.Disc, values.Pop, values.LrcFile, values.MusicLength, values.Speed);
}

void TMusicFileList::Clear() {
  current_ = nullptr;
  ahead_ = nullptr;
  index_ = -1;
  // pending_ holds pointers into entries_, so both are emptied together with the path counts.
  pending_.clear();
  entries_.clear();
  paths_.clear();
}

TSongRecord* TMusicFileList::Find(std::string_view path) const noexcept {
  // The stored path is compared as it is, not trimmed like Add's duplicate key.
  for (const auto& entry : entries_) {
    if (entry->FilePath == path)
      return entry.get();
  }
  return nullptr;
}

TSongRecord* TMusicFileList::FindByPath(std::string_view path) const noexcept {
  for (const auto& entry : entries_) {
    if (EqualsIgnoreCase(entry->FilePath, path))
      return entry.get();
  }
  return nullptr;
}

void TMusicFileList::SetMode(std::int16_t mode) noexcept {
  // Setting the mode the queue already has keeps the draw ahead. An actual change drops it.
  if (mode >= kSequential && mode <= kRepeatOne && mode != mode_) {
    mode_ = mode;
    ahead_ = nullptr;
  }
}

TSongRecord* TMusicFileList::At(std::size_t position) const noexcept {
  return position < entries_.size() ? entries_[position].get() : nullptr;
}

std::int32_t TMusicFileList::PositionOf(const TSongRecord* record) const noexcept {
  if (record == nullptr)
    return -1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].get() == record)
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool TMusicFileList::IsPending(const TSongRecord* record) const noexcept {
  return std::find(pending_.begin(), pending_.end(), record) != pending_.end();
}

void TMusicFileList::IndexPath(const TSongRecord& record) {
  ++paths_[PathKey(record.FilePath)];
}

void TMusicFileList::UnindexPath(const TSongRecord& record) {
  const auto found = paths_.find(PathKey(record.FilePath));
  // A count that reaches zero erases the key, so Add accepts the path again. A path that was never
  // counted is ignored.
  if (found != paths_.end() && --found->second <= 0)
    paths_.erase(found);
}

}  // namespace miravon
