/*
 * Tests how install places are found relative to the program's folder. PlaceFrom joins a folder
 * and a relative path and resolves "." and ".." lexically. ProgramFolder and BesideProgram apply
 * the same joining to the folder of the running test binary.
 */
#include "core/base/install_places.h"

#include <gtest/gtest.h>

#include <string>

namespace miravon {
namespace {

TEST(PlaceFrom, ResolvesAPlaceRelativeToTheProgramsFolder) {
  struct Case {
    const char* folder;
    const char* relative;
    const char* expected;
  };
  // The result never ends in "/". ".." above "/" stays at "/". An absolute second argument is
  // returned as it is. An empty folder gives an empty result rather than a relative path.
  const Case cases[] = {
      {"/usr/bin", "../lib/miravon", "/usr/lib/miravon"},
      {"/usr/bin/", "../share/miravon/", "/usr/share/miravon"},
      {"/tmp/root/usr/bin", "../lib/x86_64-linux-gnu/miravon",
       "/tmp/root/usr/lib/x86_64-linux-gnu/miravon"},
      {"/opt/m/bin", "./../lib/./miravon", "/opt/m/lib/miravon"},
      {"/usr/bin", ".", "/usr/bin"},
      {"/", "../lib", "/lib"},
      {"/usr/bin", "/etc/absolute", "/etc/absolute"},
      {"", "../lib/miravon", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PlaceFrom(c.folder, c.relative), c.expected) << c.folder << " + " << c.relative;
}

TEST(ProgramFolder, IsTheFolderOfThisTestProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_NE(folder.back(), '/');
  // BesideProgram resolves against ProgramFolder, so "." and "sub/.." both collapse back to the
  // folder itself.
  EXPECT_EQ(BesideProgram("."), folder);
  EXPECT_EQ(BesideProgram("sub/.."), folder);
}

}  // namespace
}  // namespace miravon
