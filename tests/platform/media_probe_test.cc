#include "platform/media_probe.h"

#include <gtest/gtest.h>

namespace miravon {
namespace {

TEST(MediaProbe, FlashPlayerVersions) {
  // The GStreamer elements are installed with the program.
  EXPECT_TRUE(HasFlashPlayer(9));
  EXPECT_TRUE(HasFlashPlayer(8));
  EXPECT_FALSE(HasFlashPlayer(10));  // newer than the movie object provides
  EXPECT_FALSE(HasFlashPlayer(0));
}

}  // namespace
}  // namespace miravon
