#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace miravon {
namespace {

TEST(SharedMemory, CreateMapAndRemove) {
  const std::string name = "MiravonTest" + std::to_string(::getpid());
  const std::string dev = "/dev/shm/" + name;
  {
    SharedMemoryBlock block;
    EXPECT_FALSE(block.Map());  // nothing created yet
    ASSERT_TRUE(block.Create(name, 1024));
    EXPECT_EQ(::access(dev.c_str(), F_OK), 0);
    ASSERT_TRUE(block.Map());
    const char zeros[1024] = {};
    EXPECT_EQ(std::memcmp(block.data(), zeros, sizeof zeros), 0);  // zero-filled
  }
  EXPECT_NE(::access(dev.c_str(), F_OK), 0) << "the block is removed with its holder";
}

}  // namespace
}  // namespace miravon
