/*
 * Exercises TMusicFileList, a play queue of TSongRecord entries, through its public calls. Add and
 * Fill store records and refuse duplicate paths. Next, Previous and PeekNext move or report the
 * cursor under the four play modes, and DrawNext and AdvanceTo let a random pick be made ahead and
 * taken later. Random tests inject a ScriptedRandom source, so each draw's bound and answer are
 * known, while cycle tests use the default generator and check only invariants. Each test drives
 * the cursor, the pending set of a random cycle and any drawn-ahead pick through a sequence of
 * calls, then checks them.
 */
#include "core/library/play_queue.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace miravon {
namespace {

// Gives a distinct path for the nth song, so songs added by AddSongs never collide in the
// duplicate-path check.
std::string PathOf(int n) {
  return "/music/song" + std::to_string(n) + ".mp3";
}

// A random source that answers from a script and records the bounds it was asked for.
struct ScriptedRandom {
  // Answers are handed out front first; once they run out, every draw returns 0.
  std::deque<std::size_t> answers;
  // Records every bound asked for, in call order, so a test can check how many candidates each
  // draw saw.
  std::vector<std::size_t> bounds;
  // The lambda captures this, so the ScriptedRandom must outlive the queue that holds the source.
  TMusicFileList::RandomSource Source() {
    return [this](std::size_t bound) {
      bounds.push_back(bound);
      if (answers.empty())
        return std::size_t{0};
      const std::size_t answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }
};

// Adds songs with ids 1..count and paths PathOf(0..count-1). An ASSERT failure inside this void
// helper returns from the helper only, not from the calling test.
void AddSongs(TMusicFileList& queue, int count) {
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(queue.Add(i + 1, "song.mp3", "title", PathOf(i), "MP3", "", "", "", "", 0, 0),
              nullptr);
  }
}

// Entry numbers of the records a sequence of calls returned; -1 stands for none.
int Number(const TMusicFileList& queue, const TSongRecord* record) {
  return record == nullptr ? -1 : queue.PositionOf(record);
}

TEST(PlayQueueTest, NewListIsEmptyInSequentialMode) {
  TMusicFileList queue;
  EXPECT_EQ(queue.Index(), -1);
  EXPECT_EQ(queue.Current(), nullptr);
  EXPECT_EQ(queue.Mode(), TMusicFileList::kSequential);
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_EQ(queue.PendingCount(), 0u);
}

TEST(PlayQueueTest, EmptyListGivesNothingInEveryMode) {
  // Modes 0 to 3 are all the valid modes, and each one gets a fresh queue so that no mode inherits
  // state from another.
  for (std::int16_t mode = 0; mode <= 3; ++mode) {
    TMusicFileList queue;
    queue.SetMode(mode);
    EXPECT_EQ(queue.Next(), nullptr) << mode;
    EXPECT_EQ(queue.Previous(), nullptr) << mode;
    EXPECT_EQ(queue.Index(), -1) << mode;
  }
}

TEST(PlayQueueTest, AddKeepsOnePathOnceComparingTrimmedPathsExactly) {
  struct Case {
    const char* second;
    bool added;
  };
  // Paths are trimmed of surrounding whitespace before comparing, but case still matters. So "
  // /music/a.mp3" is a duplicate, while /MUSIC/A.MP3 is a new entry.
  const Case cases[] = {
      {"/music/a.mp3", false}, {"  /music/a.mp3", false}, {"/music/a.mp3 \t", false},
      {"/MUSIC/A.MP3", true},  {"/music/a.mp3x", true},   {"/music/b.mp3", true},
  };
  for (const auto& c : cases) {
    TMusicFileList queue;
    ASSERT_NE(queue.Add(1, "a.mp3", "a", "/music/a.mp3", "", "", "", "", "", 0, 0), nullptr);
    TSongRecord* second = queue.Add(2, "b.mp3", "b", c.second, "", "", "", "", "", 0, 0);
    EXPECT_EQ(second != nullptr, c.added) << c.second;
    EXPECT_EQ(queue.Count(), c.added ? 2u : 1u) << c.second;
    // Every accepted entry joins the pending set at once.
    EXPECT_EQ(queue.PendingCount(), queue.Count()) << c.second;
  }
}

TEST(PlayQueueTest, AddTakesEveryValueAndCutsLongOnes) {
  TMusicFileList queue;
  // A negative id is accepted and stored as given.
  TSongRecord* r = queue.Add(-4, "f.mp3", "Title", "/p/f.mp3", "MP3", "Singer", "Disc", "Pop",
                             "/p/f.lrc", 185, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Id, -4);
  EXPECT_EQ(r->FileName.view(), "f.mp3");
  EXPECT_EQ(r->MusicName.view(), "Title");
  EXPECT_EQ(r->FilePath.view(), "/p/f.mp3");
  EXPECT_EQ(r->MusicType.view(), "MP3");
  EXPECT_EQ(r->Singers.view(), "Singer");
  EXPECT_EQ(r->Disc.view(), "Disc");
  EXPECT_EQ(r->Pop.view(), "Pop");
  EXPECT_EQ(r->LrcFile.view(), "/p/f.lrc");
  EXPECT_EQ(r->MusicLength, 185);

  // Two paths alike in their first 256 bytes would be stored alike: the second is a duplicate.
  const std::string base = "/" + std::string(300, 'd');
  // The first long path is accepted, since the queue otherwise holds only /p/f.mp3.
  EXPECT_NE(queue.Add(1, "", "", base + "1", "", "", "", "", "", 0, 0), nullptr);
  EXPECT_EQ(queue.Add(2, "", "", base + "2", "", "", "", "", "", 0, 0), nullptr);
}

TEST(PlayQueueTest, SequentialPlaysInOrderAndStopsAfterTheLast) {
  TMusicFileList queue;
  AddSongs(queue, 3);
  EXPECT_EQ(Number(queue, queue.Next()), 0);
  EXPECT_EQ(Number(queue, queue.Next()), 1);
  EXPECT_EQ(Number(queue, queue.Next()), 2);
  // Running off the end returns null without moving the cursor, which stays on 2.
  EXPECT_EQ(queue.Next(), nullptr);
  EXPECT_EQ(queue.Index(), 2);
  EXPECT_EQ(Number(queue, queue.Current()), 2);
  EXPECT_EQ(Number(queue, queue.Previous()), 1);
  EXPECT_EQ(Number(queue, queue.Previous()), 0);
  // Stepping back past the first entry likewise returns null and leaves the cursor on 0.
  EXPECT_EQ(queue.Previous(), nullptr);
  EXPECT_EQ(queue.Index(), 0);
}

TEST(PlayQueueTest, LoopWrapsForwardButNotBackward) {
  TMusicFileList queue;
  AddSongs(queue, 3);
  queue.SetMode(TMusicFileList::kLoop);
  // From the last entry, Next wraps to 0, but Previous from 0 does not wrap to 2 and returns null.
  queue.SetIndex(2);
  EXPECT_EQ(Number(queue, queue.Next()), 0);
  EXPECT_EQ(queue.Previous(), nullptr);
  EXPECT_EQ(Number(queue, queue.Next()), 1);
  EXPECT_EQ(Number(queue, queue.Previous()), 0);
}

TEST(PlayQueueTest, RepeatOneRepeatsTheCurrentEntry) {
  TMusicFileList queue;
  AddSongs(queue, 3);
  queue.SetMode(TMusicFileList::kRepeatOne);
  EXPECT_EQ(Number(queue, queue.Next()), 0);  // nothing current yet: the first entry
  queue.Select(queue.At(2));
  EXPECT_EQ(Number(queue, queue.Next()), 2);
  EXPECT_EQ(Number(queue, queue.Next()), 2);
  EXPECT_EQ(Number(queue, queue.Previous()), 2);
  EXPECT_EQ(queue.Index(), 2);
  // With the current entry removed there is nothing to repeat, so Previous gives null and Next
  // starts again at the first entry.
  queue.Remove(queue.Current());
  EXPECT_EQ(queue.Previous(), nullptr);
  EXPECT_EQ(Number(queue, queue.Next()), 0);
}

// PeekNext names the entry Next would give, in every mode whose next entry is known, and
// moves nothing.
TEST(PlayQueueTest, PeekNextNamesWhatNextGivesWithoutMoving) {
  struct Case {
    std::int16_t mode;
    int current;   // entry made current first; -1 for none
    int expected;  // -1 for none
  };
  // In random mode, PeekNext reports null here because nothing has been drawn ahead yet.
  const Case cases[] = {
      {TMusicFileList::kSequential, -1, 0}, {TMusicFileList::kSequential, 1, 2},
      {TMusicFileList::kSequential, 2, -1}, {TMusicFileList::kLoop, 2, 0},
      {TMusicFileList::kLoop, 0, 1},        {TMusicFileList::kRepeatOne, 1, 1},
      {TMusicFileList::kRepeatOne, -1, 0},  {TMusicFileList::kRandom, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.current));
    TMusicFileList queue;
    AddSongs(queue, 3);
    queue.SetMode(c.mode);
    if (c.current >= 0)
      queue.Select(queue.At(static_cast<std::size_t>(c.current)));
    TSongRecord* const before = queue.Current();
    const std::int32_t index = queue.Index();
    TSongRecord* const peeked = queue.PeekNext();
    EXPECT_EQ(queue.Current(), before);
    EXPECT_EQ(queue.Index(), index);
    EXPECT_EQ(queue.PositionOf(peeked), c.expected);
    // Random is left out because Next would draw afresh instead of giving what was peeked.
    if (c.mode != TMusicFileList::kRandom) {
      EXPECT_EQ(queue.Next(), peeked);
    }
  }
}

TEST(PlayQueueTest, RandomFollowsTheSourceAmongPendingEntriesOtherThanTheCurrent) {
  ScriptedRandom random;
  TMusicFileList queue(random.Source());
  AddSongs(queue, 4);
  queue.SetMode(TMusicFileList::kRandom);
  // Each answer is an index into the candidates in entry order, and the bound is how many
  // candidates there are. The last pending entry is taken without asking the source, so four
  // entries record only three bounds.
  random.answers = {2, 0, 1};
  EXPECT_EQ(Number(queue, queue.Next()), 2);  // pending 0 1 2 3, nothing current
  EXPECT_EQ(queue.Index(), 2);
  EXPECT_EQ(Number(queue, queue.Next()), 0);  // pending 0 1 3
  EXPECT_EQ(Number(queue, queue.Next()), 3);  // pending 1 3: position 1
  EXPECT_EQ(Number(queue, queue.Next()), 1);  // the last pending one, no draw
  EXPECT_EQ((std::vector<std::size_t>{4, 3, 2}), random.bounds);
  EXPECT_EQ(queue.PendingCount(), 0u);

  // A new cycle: every entry is pending again, and the current one (1) cannot come first.
  random.bounds.clear();
  // With the cycle used up, all four entries are pending again and the current one is excluded, so
  // the bound is 3. After the pick, three remain pending.
  random.answers = {1};
  EXPECT_EQ(Number(queue, queue.Next()), 2);  // candidates 0 2 3: position 1
  EXPECT_EQ((std::vector<std::size_t>{3}), random.bounds);
  EXPECT_EQ(queue.PendingCount(), 3u);
}

TEST(PlayQueueTest, RandomTakesTheOnlyPendingEntryEvenWhenItIsCurrent) {
  ScriptedRandom random;
  TMusicFileList queue(random.Source());
  // With one entry, the only pending one is also the current one; it is still taken, and the
  // source is never asked.
  AddSongs(queue, 1);
  queue.SetMode(TMusicFileList::kRandom);
  EXPECT_EQ(Number(queue, queue.Next()), 0);
  EXPECT_EQ(Number(queue, queue.Next()), 0);
  EXPECT_TRUE(random.bounds.empty());
}

TEST(PlayQueueTest, RandomSeesEntriesAddedDuringTheCycle) {
  ScriptedRandom random;
  TMusicFileList queue(random.Source());
  AddSongs(queue, 2);
  queue.SetMode(TMusicFileList::kRandom);
  random.answers = {0};
  EXPECT_EQ(Number(queue, queue.Next()), 0);
  // An entry added mid-cycle joins the pending set, so the candidates are entry 1 and the new one.
  // Answer 1 picks the new entry, which sits at position 2.
  TSongRecord* added = queue.Add(9, "", "", "/music/new.mp3", "", "", "", "", "", 0, 0);
  ASSERT_TRUE(queue.IsPending(added));
  random.answers = {1};
  EXPECT_EQ(queue.Next(), added);
  EXPECT_EQ(queue.Index(), 2);
}

TEST(PlayQueueTest, RandomPlaysEveryEntryExactlyOncePerCycle) {
  for (int n : {1, 2, 3, 7, 25}) {
    TMusicFileList queue;  // the real generator
    AddSongs(queue, n);
    queue.SetMode(TMusicFileList::kRandom);
    const TSongRecord* last = nullptr;
    for (int cycle = 0; cycle < 4; ++cycle) {
      std::set<const TSongRecord*> seen;
      for (int i = 0; i < n; ++i) {
        const TSongRecord* r = queue.Next();
        ASSERT_NE(r, nullptr);
        // The first song of a cycle must differ from the last song of the previous cycle whenever
        // there is another to choose.
        if (i == 0 && n > 1) {
          EXPECT_NE(r, last) << "n=" << n << " cycle " << cycle;
        }
        EXPECT_TRUE(seen.insert(r).second) << "repeated within a cycle, n=" << n;
        // Index must point at the returned record, keeping the cursor and the record in step.
        EXPECT_EQ(queue.At(static_cast<std::size_t>(queue.Index())), r);
        last = r;
      }
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(n));
    }
  }
}

// Random play drawn ahead (so the next song can be prepared): the draw is one draw, and Next
// takes exactly that entry, without drawing again.
TEST(PlayQueueTest, RandomDrawnAheadIsWhatNextGives) {
  ScriptedRandom random;
  TMusicFileList queue(random.Source());
  AddSongs(queue, 4);
  queue.SetMode(TMusicFileList::kRandom);
  // The first Next draws from 4 and DrawNext from 3, with 2 excluded as current. Next then takes
  // the stored draw without a third call, so answer 1 waits for the later DrawNext.
  random.answers = {2, 0, 1};
  EXPECT_EQ(Number(queue, queue.Next()), 2);  // pending 0 1 2 3
  EXPECT_EQ(queue.PeekNext(), nullptr) << "nothing drawn ahead yet";
  TSongRecord* ahead = queue.DrawNext();  // pending 0 1 3, current 2: candidates 0 1 3
  EXPECT_EQ(Number(queue, ahead), 0);
  EXPECT_EQ(queue.DrawNext(), ahead) << "a second ask gives the same draw";
  EXPECT_EQ(queue.PeekNext(), ahead);
  EXPECT_EQ(Number(queue, queue.Current()), 2) << "drawing ahead moves nothing";
  // The drawn entry stays pending until Next takes it.
  EXPECT_EQ(queue.PendingCount(), 3u);
  EXPECT_EQ(queue.Next(), ahead);
  EXPECT_EQ(queue.Index(), 0);
  EXPECT_FALSE(queue.IsPending(ahead));
  EXPECT_EQ((std::vector<std::size_t>{4, 3}), random.bounds) << "Next took the draw";
  EXPECT_EQ(queue.PeekNext(), nullptr) << "the draw is used up";
  EXPECT_EQ(Number(queue, queue.DrawNext()), 3);  // candidates 1 3: position 1
  EXPECT_EQ(Number(queue, queue.Next()), 3);
}

// Drawn ahead every time, as the player does for every song, random play still plays every entry
// once per cycle and never starts a cycle with the song that ended the last one.
TEST(PlayQueueTest, RandomDrawnAheadPlaysEveryEntryOncePerCycle) {
  for (int n : {1, 2, 3, 7, 25}) {
    TMusicFileList queue;  // the real generator
    AddSongs(queue, n);
    queue.SetMode(TMusicFileList::kRandom);
    const TSongRecord* last = nullptr;
    for (int cycle = 0; cycle < 4; ++cycle) {
      std::set<const TSongRecord*> seen;
      for (int i = 0; i < n; ++i) {
        TSongRecord* drawn = queue.DrawNext();
        ASSERT_NE(drawn, nullptr);
        // Drawing at the end of a cycle starts nothing: the new cycle begins with Next.
        EXPECT_EQ(queue.PendingCount(), static_cast<std::size_t>(cycle == 0 || i > 0 ? n - i : 0));
        // Alternating Next and AdvanceTo checks that both take the stored draw.
        const TSongRecord* r = i % 2 == 0 ? queue.Next() : queue.AdvanceTo(drawn);
        ASSERT_EQ(r, drawn);
        if (i == 0 && n > 1) {
          EXPECT_NE(r, last) << "n=" << n << " cycle " << cycle;
        }
        EXPECT_TRUE(seen.insert(r).second) << "repeated within a cycle, n=" << n;
        last = r;
      }
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(n));
    }
  }
}

// A draw made ahead stands only while the state it was made in does: a change of the entries,
// of the current entry or of the mode makes the next draw under the new state.
TEST(PlayQueueTest, RandomDrawnAheadIsDroppedWhenTheQueueChanges) {
  struct Case {
    const char* change;
    std::function<void(TMusicFileList&, TSongRecord* ahead)> apply;
  };
  const Case cases[] = {
      {"an entry added",
       [](TMusicFileList& q, TSongRecord*) {
         q.Add(9, "", "", "/music/new.mp3", "", "", "", "", "", 0, 0);
       }},
      {"the drawn entry removed", [](TMusicFileList& q, TSongRecord* ahead) { q.Remove(ahead); }},
      {"another entry removed", [](TMusicFileList& q, TSongRecord*) { q.Remove(q.At(3)); }},
      {"another entry selected", [](TMusicFileList& q, TSongRecord*) { q.Select(q.At(1)); }},
      {"a step back", [](TMusicFileList& q, TSongRecord*) { q.Previous(); }},
      {"the mode changed and back",
       [](TMusicFileList& q, TSongRecord*) {
         q.SetMode(TMusicFileList::kLoop);
         q.SetMode(TMusicFileList::kRandom);
       }},
      {"cleared and filled again",
       [](TMusicFileList& q, TSongRecord*) {
         q.Clear();
         AddSongs(q, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ScriptedRandom random;
    TMusicFileList queue(random.Source());
    AddSongs(queue, 4);
    queue.SetMode(TMusicFileList::kRandom);
    // Next takes entry 2 and DrawNext takes entry 0. After the change, PeekNext must be null and
    // Next must ask the source once more.
    random.answers = {2, 0};
    queue.Next();                           // entry 2
    TSongRecord* ahead = queue.DrawNext();  // entry 0
    ASSERT_EQ(Number(queue, ahead), 0);
    c.apply(queue, ahead);
    EXPECT_EQ(queue.PeekNext(), nullptr);
    // Bounds are cleared so that only the draws made by the following Next are counted.
    random.bounds.clear();
    queue.Next();
    EXPECT_EQ(random.bounds.size(), 1u) << "Next drew afresh";
  }
  // Selecting the current entry again, or reordering the list, keeps the draw.
  ScriptedRandom random;
  TMusicFileList queue(random.Source());
  AddSongs(queue, 3);
  queue.SetMode(TMusicFileList::kRandom);
  random.answers = {1, 0};
  queue.Next();
  TSongRecord* ahead = queue.DrawNext();
  queue.Select(queue.Current());
  // Reversing moves positions but keeps the same records and the same current one, and the draw is
  // expected to survive it.
  ASSERT_TRUE(queue.SetOrder({queue.At(2), queue.At(1), queue.At(0)}));
  EXPECT_EQ(queue.PeekNext(), ahead);
  EXPECT_EQ(queue.Next(), ahead);
}

// The song that began after the current one is taken by the queue when Next could have given
// it: in random play the draw, or (the queue changed after it was handed over) any entry a draw
// could have chosen; never one played in this cycle, nor the current one; in the other modes
// only the entry Next gives.
TEST(PlayQueueTest, AdvanceToTakesOnlyAnEntryNextCouldHaveGiven) {
  ScriptedRandom random;
  TMusicFileList queue(random.Source());
  AddSongs(queue, 4);
  queue.SetMode(TMusicFileList::kRandom);
  // Answer 0 out of bound 4 gives entry 0. Answer 1 among candidates 1, 2 and 3 gives entry 2.
  random.answers = {0, 1};
  queue.Next();                                                      // entry 0; pending 1 2 3
  EXPECT_EQ(Number(queue, queue.DrawNext()), 2);                     // candidates 1 2 3
  queue.Add(9, "", "", "/music/new.mp3", "", "", "", "", "", 0, 0);  // the draw is dropped
  EXPECT_EQ(queue.AdvanceTo(queue.At(0)), nullptr) << "the current entry";
  EXPECT_EQ(queue.AdvanceTo(nullptr), nullptr);
  TSongRecord foreign;
  EXPECT_EQ(queue.AdvanceTo(&foreign), nullptr);
  // With no draw stored, AdvanceTo accepts a pending entry other than the current one.
  EXPECT_EQ(Number(queue, queue.AdvanceTo(queue.At(2))), 2) << "still pending: taken";
  EXPECT_EQ(queue.Index(), 2);
  EXPECT_FALSE(queue.IsPending(queue.At(2)));
  EXPECT_EQ(queue.AdvanceTo(queue.At(0)), nullptr) << "played in this cycle";
  // Entries 1 and 3 and the added one remain pending, three in all.
  EXPECT_EQ(queue.PendingCount(), 3u);

  // Outside random play, AdvanceTo accepts only what Next would give. From entry 2 that is entry
  // 3, so entry 1 is refused and the cursor stays put.
  queue.SetMode(TMusicFileList::kSequential);
  EXPECT_EQ(queue.AdvanceTo(queue.At(1)), nullptr);
  EXPECT_EQ(Number(queue, queue.AdvanceTo(queue.At(3))), 3);
  EXPECT_EQ(queue.Index(), 3);
}

TEST(PlayQueueTest, RandomIgnoresAnOutOfRangeAnswer) {
  // Every answer lies past its bound (16 for bound 3), yet three calls to Next must still give
  // three different entries.
  TMusicFileList queue([](std::size_t bound) { return bound * 5 + 1; });
  AddSongs(queue, 3);
  queue.SetMode(TMusicFileList::kRandom);
  std::set<const TSongRecord*> seen;
  for (int i = 0; i < 3; ++i)
    seen.insert(queue.Next());
  EXPECT_EQ(seen.size(), 3u);
}

TEST(PlayQueueTest, PreviousInRandomModeStepsBackByPosition) {
  ScriptedRandom random;
  TMusicFileList queue(random.Source());
  AddSongs(queue, 4);
  queue.SetMode(TMusicFileList::kRandom);
  random.answers = {3};
  // Previous in random mode goes by list position, not by play history: from entry 3 it gives
  // entry 2.
  EXPECT_EQ(Number(queue, queue.Next()), 3);
  EXPECT_EQ(Number(queue, queue.Previous()), 2);
}

TEST(PlayQueueTest, RemovingTheCurrentEntryRestartsAtTheFirst) {
  TMusicFileList queue;
  AddSongs(queue, 3);
  queue.Next();
  TSongRecord* current = queue.Next();
  // The current entry sits at position 1, and removing it clears the cursor to -1, so Next starts
  // again from the first entry.
  queue.Remove(current);
  EXPECT_EQ(queue.Current(), nullptr);
  EXPECT_EQ(queue.Index(), -1);
  EXPECT_EQ(queue.Count(), 2u);
  EXPECT_EQ(queue.Next()->FilePath.view(), PathOf(0));
}

TEST(PlayQueueTest, RemovingAnEarlierEntryKeepsTheCursorOnTheSameSong) {
  TMusicFileList queue;
  AddSongs(queue, 4);
  queue.Select(queue.At(2));
  // Removing an entry before the cursor lowers the index by one, so it still names song 2.
  queue.Remove(queue.At(0));
  EXPECT_EQ(queue.Index(), 1);
  EXPECT_EQ(queue.Current()->FilePath.view(), PathOf(2));
  EXPECT_EQ(queue.Next()->FilePath.view(), PathOf(3));

  // At the last entry, removing the two before it must not leave the cursor past the end.
  TMusicFileList other;
  AddSongs(other, 4);
  other.Select(other.At(3));
  other.Remove(other.At(0));
  other.Remove(other.At(0));
  // The index goes from 3 to 2 to 1 and stays on song 3, so Previous gives song 2.
  EXPECT_EQ(other.Index(), 1);
  EXPECT_EQ(other.Previous()->FilePath.view(), PathOf(2));
}

TEST(PlayQueueTest, RemoveTakesTheEntryOutOfPendingAndIgnoresForeignRecords) {
  TMusicFileList queue;
  TMusicFileList other;
  AddSongs(queue, 2);
  AddSongs(other, 1);
  TSongRecord* foreign = other.At(0);
  // A record owned by another queue is left untouched and stays valid in its own queue.
  queue.Remove(foreign);
  EXPECT_EQ(queue.Count(), 2u);
  EXPECT_EQ(other.At(0), foreign);
  EXPECT_EQ(foreign->FilePath.view(), PathOf(0));  // still alive
  queue.Remove(nullptr);
  EXPECT_EQ(queue.Count(), 2u);

  TSongRecord* first = queue.At(0);
  queue.Remove(first);
  EXPECT_EQ(queue.PendingCount(), 1u);
  EXPECT_FALSE(queue.IsPending(first));
  // The path is free again.
  EXPECT_NE(queue.Add(7, "", "", PathOf(0), "", "", "", "", "", 0, 0), nullptr);
}

TEST(PlayQueueTest, SelectMovesTheCursorToAnEntryOnly) {
  TMusicFileList queue;
  TMusicFileList other;
  AddSongs(queue, 3);
  AddSongs(other, 1);
  queue.Select(queue.At(1));
  EXPECT_EQ(queue.Index(), 1);
  EXPECT_EQ(queue.Current(), queue.At(1));
  // Null and foreign records are ignored, and the cursor stays on entry 1.
  queue.Select(nullptr);
  queue.Select(other.At(0));
  EXPECT_EQ(queue.Index(), 1);
  EXPECT_EQ(queue.Current(), queue.At(1));
  EXPECT_EQ(Number(queue, queue.Next()), 2);
}

TEST(PlayQueueTest, CursorSetOutOfRangeIsSafe) {
  TMusicFileList queue;
  AddSongs(queue, 3);
  // An index below zero acts as no current entry, so Next gives the first. Past the end in
  // sequential mode, Next gives null and Previous steps to the last entry.
  queue.SetIndex(-7);
  EXPECT_EQ(Number(queue, queue.Next()), 0);
  queue.SetIndex(10);
  EXPECT_EQ(queue.Next(), nullptr);
  EXPECT_EQ(Number(queue, queue.Previous()), 2);
  queue.SetMode(TMusicFileList::kLoop);
  // In loop mode, an index past the end wraps Next round to the first entry.
  queue.SetIndex(10);
  EXPECT_EQ(Number(queue, queue.Next()), 0);
  queue.SetIndex(-7);
  EXPECT_EQ(Number(queue, queue.Next()), 0);
}

TEST(PlayQueueTest, SetOrderChangesThePlayOrder) {
  TMusicFileList queue;
  AddSongs(queue, 3);
  TSongRecord* a = queue.At(0);
  TSongRecord* b = queue.At(1);
  TSongRecord* c = queue.At(2);
  queue.Select(b);
  // b stays current after the reorder. With the index set from b's new position, 1, Next gives a.
  ASSERT_TRUE(queue.SetOrder({c, b, a}));
  EXPECT_EQ(queue.Current(), b);
  EXPECT_EQ(queue.At(0), c);
  queue.SetIndex(queue.PositionOf(b));
  EXPECT_EQ(queue.Next(), a);
  // An index of -1 means nothing is current, so Next starts at the new first entry, c.
  queue.SetIndex(-1);
  EXPECT_EQ(queue.Next(), c);
}

TEST(PlayQueueTest, SetOrderRefusesAnythingButAPermutation) {
  TMusicFileList queue;
  TMusicFileList other;
  AddSongs(queue, 3);
  AddSongs(other, 1);
  TSongRecord* a = queue.At(0);
  TSongRecord* b = queue.At(1);
  TSongRecord* c = queue.At(2);
  // The bad orders are too short, too long, repeating, holding a foreign record, or holding null.
  // Each refusal must leave the order untouched.
  const std::vector<std::vector<TSongRecord*>> bad = {
      {a, b}, {a, b, c, a}, {a, a, b}, {a, b, other.At(0)}, {a, b, nullptr}};
  for (const auto& order : bad) {
    EXPECT_FALSE(queue.SetOrder(order));
    EXPECT_EQ(queue.At(0), a);
    EXPECT_EQ(queue.At(1), b);
    EXPECT_EQ(queue.At(2), c);
  }
}

TEST(PlayQueueTest, FillKeepsTheIdAndDropsTheListRow) {
  TMusicFileList queue;
  AddSongs(queue, 2);
  TSongRecord* r = queue.At(0);
  int row = 0;
  r->ListItem = &row;
  r->Speed = 9;
  // Fill overwrites every field it is given, including Speed with the 0 passed here, and clears
  // ListItem. Id is kept as 1.
  queue.Fill(r, "new.mp3", "New", "/music/new.mp3", "", "Singer", "", "", "/l/new.lrc", 61, 0);
  EXPECT_EQ(r->Id, 1);
  EXPECT_EQ(r->ListItem, nullptr);
  EXPECT_EQ(r->MusicName.view(), "New");
  EXPECT_EQ(r->Singers.view(), "Singer");
  EXPECT_TRUE(r->MusicType.empty());
  EXPECT_EQ(r->LrcFile.view(), "/l/new.lrc");
  EXPECT_EQ(r->MusicLength, 61);
  EXPECT_EQ(r->Speed, 0);
  // The duplicate test follows the new path.
  EXPECT_NE(queue.Add(5, "", "", PathOf(0), "", "", "", "", "", 0, 0), nullptr);
  EXPECT_EQ(queue.Add(6, "", "", "/music/new.mp3", "", "", "", "", "", 0, 0), nullptr);
  // A null record is ignored.
  queue.Fill(nullptr, "x", "x", "x", "", "", "", "", "", 0, 0);

  // Refreshing a record from its own fields with one change, as the lyric attachment does.
  TSongRecord* s = queue.At(1);
  // The arguments refer to the record's own fields while Fill writes them, and the path is
  // expected to come through intact.
  queue.Fill(s, s->FileName, s->MusicName, s->FilePath, s->MusicType, s->Singers, s->Disc, s->Pop,
             "/l/attached.lrc", s->MusicLength, s->Speed);
  EXPECT_EQ(s->FilePath.view(), PathOf(1));
  EXPECT_EQ(s->LrcFile.view(), "/l/attached.lrc");
}

TEST(PlayQueueTest, ClearEmptiesEverything) {
  TMusicFileList queue;
  AddSongs(queue, 3);
  queue.Next();
  queue.Clear();
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_EQ(queue.PendingCount(), 0u);
  EXPECT_EQ(queue.Current(), nullptr);
  EXPECT_EQ(queue.Index(), -1);
  // Clear also frees every path, so Add takes the old ones again.
  EXPECT_NE(queue.Add(1, "", "", PathOf(0), "", "", "", "", "", 0, 0), nullptr);
}

TEST(PlayQueueTest, ModeOutsideTheFourIsIgnored) {
  TMusicFileList queue;
  queue.SetMode(TMusicFileList::kRepeatOne);
  // 4 and -1 lie outside 0 to 3, so they leave the mode as it was.
  queue.SetMode(4);
  queue.SetMode(-1);
  EXPECT_EQ(queue.Mode(), TMusicFileList::kRepeatOne);
}

TEST(PlayQueueTest, FindComparesPathsExactlyOrIgnoringCase) {
  TMusicFileList queue;
  AddSongs(queue, 2);
  EXPECT_EQ(queue.Find(PathOf(1)), queue.At(1));
  // Find compares paths exactly, so a case change misses, while FindByPath ignores case.
  EXPECT_EQ(queue.Find("/MUSIC/SONG1.MP3"), nullptr);
  EXPECT_EQ(queue.FindByPath("/MUSIC/SONG1.MP3"), queue.At(1));
  EXPECT_EQ(queue.FindByPath("/music/none.mp3"), nullptr);
}

}  // namespace
}  // namespace miravon
