/*
 * Checks the natural comparison used to sort file names: numbers compare by value, letters compare
 * without regard to case, and the raw bytes settle ties. Both tests pin exact results, so any
 * change to the ordering rules shows up here.
 */
#include "core/text/natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace miravon {
namespace {

TEST(NaturalOrder, PairsCompareAsPeopleRead) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"2.mp3", "10.mp3", -1},
      {"track 9.mp3", "track 10.mp3", -1},
      {"a", "A", 1},       // equal to the eye: the bytes decide, so the order is fixed
      {"abc", "ABD", -1},  // letters without regard to case
      {"01.mp3", "1.mp3", -1},
      {"007", "7", -1},
      {"x", "x", 0},
      {"", "a", -1},
      {"song", "song2", -1},
      {"99999999999999999999999.mp3", "100000000000000000000000.mp3", -1},  // past 64 bits
      {"disc1 track12", "disc2 track1", -1},
      {"第2首.mp3", "第10首.mp3", -1},  // digits among multi-byte characters
      {"a-b", "a_b", -1},
  };
  // Each pair is also checked reversed, so swapping the arguments must negate the result, and
  // equal strings must give 0.
  for (const Case& c : cases) {
    EXPECT_EQ(NaturalCompare(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(NaturalCompare(c.b, c.a), -c.expected) << c.b << " / " << c.a;
  }
}

TEST(NaturalOrder, SortsAFolderOfSongs) {
  std::vector<std::string> names = {"10 Ten.mp3",    "2 Two.mp3",   "1 One.mp3",  "Bonus.wma",
                                    "20 Twenty.mp3", "3 Three.mp3", "bonus 2.wav"};
  // The comparator goes straight to std::sort. "bonus 2.wav" lands before "Bonus.wma" because the
  // letters tie without case and a space byte is below a dot.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  EXPECT_EQ(names, (std::vector<std::string>{"1 One.mp3", "2 Two.mp3", "3 Three.mp3", "10 Ten.mp3",
                                             "20 Twenty.mp3", "bonus 2.wav", "Bonus.wma"}));
}

}  // namespace
}  // namespace miravon
