#include "platform/shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

namespace miravon {
namespace {

// An ordinary account for the cases that need a second user ("nobody" on Debian).
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

std::string TestBlockName() {
  return "MiravonTest" + std::to_string(::getpid());
}

std::string DevPath(const std::string& name, uid_t uid) {
  return "/dev/shm" + SharedMemoryBlock::ObjectName(name, uid);
}

// Runs `body` in a child process as the user kOtherUid and returns its exit status (-1 when it
// did not exit normally). Only root can change users; callers skip otherwise.
int RunAsOtherUser(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(kOtherGid) != 0 || ::setuid(kOtherUid) != 0)
      ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

TEST(SharedMemory, CreateMapAndRemove) {
  const std::string name = TestBlockName();
  const std::string dev = DevPath(name, ::geteuid());
  {
    SharedMemoryBlock block;
    EXPECT_FALSE(block.Map());  // nothing created yet
    ASSERT_TRUE(block.Create(name, 1024));
    EXPECT_EQ(::access(dev.c_str(), F_OK), 0);
    struct stat info {};
    ASSERT_EQ(::stat(dev.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "only its owner may open the block";
    ASSERT_TRUE(block.Map());
    const char zeros[1024] = {};
    EXPECT_EQ(std::memcmp(block.data(), zeros, sizeof zeros), 0);  // zero-filled
  }
  EXPECT_NE(::access(dev.c_str(), F_OK), 0) << "the block is removed with its holder";
}

TEST(SharedMemory, ObjectNameCarriesTheUser) {
  EXPECT_EQ(SharedMemoryBlock::ObjectName("Pelomap", 1000), "/Pelomap.1000");
  EXPECT_EQ(SharedMemoryBlock::ObjectName("Pelomap", 0), "/Pelomap.0");
}

// Two users run the program at once: the first one's block must not stop the second's.
TEST(SharedMemory, ASecondUserGetsItsOwnBlock) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root to run a second user";
  const std::string name = TestBlockName();
  SharedMemoryBlock first;
  ASSERT_TRUE(first.Create(name, 1024));
  ASSERT_TRUE(first.Map());
  const int status = RunAsOtherUser([&] {
    SharedMemoryBlock second;
    if (!second.Create(name, 1024) || !second.Map())
      return 1;
    return ::access(DevPath(name, kOtherUid).c_str(), F_OK) == 0 ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "the second user's block failed (1) or was not its own (2)";
  EXPECT_TRUE(first.is_open());
  EXPECT_NE(::access(DevPath(name, kOtherUid).c_str(), F_OK), 0) << "removed by its holder";
}

// The user's name is already taken by an object the user cannot open (mode 0), or by an object
// another user made: Create answers false, nothing is mapped, and the object is left alone.
TEST(SharedMemory, ATakenNameFailsHarmlessly) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root: root opens a mode-0 object regardless, so a second user is used";
  const std::string name = TestBlockName();
  const std::string their_object = SharedMemoryBlock::ObjectName(name, kOtherUid);

  // Taken by the user itself with mode 0 (a stale or foreign-made object it cannot open).
  const int unreadable = RunAsOtherUser([&] {
    const int fd = ::shm_open(their_object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0);
    if (fd < 0)
      return 10;
    ::close(fd);
    int result = 0;
    {
      SharedMemoryBlock block;
      if (block.Create(name, 1024))
        result = 1;
      else if (block.is_open() || block.Map() || block.data() != nullptr)
        result = 2;
    }
    if (::access(("/dev/shm" + their_object).c_str(), F_OK) != 0)
      result = 3;  // someone else's object was removed
    ::shm_unlink(their_object.c_str());
    return result;
  });
  EXPECT_EQ(unreadable, 0) << "10: setup failed, 1: accepted, 2: left open, 3: removed it";

  // Taken by root, readable and writable by all: opening works but the block is not the user's.
  const int fd = ::shm_open(their_object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchmod(fd, 0666), 0);
  ::close(fd);
  const int squatted = RunAsOtherUser([&] {
    SharedMemoryBlock block;
    if (block.Create(name, 1024))
      return 1;
    return block.is_open() ? 2 : 0;
  });
  EXPECT_EQ(squatted, 0) << "1: another user's object was used, 2: left open";
  EXPECT_EQ(::access(("/dev/shm" + their_object).c_str(), F_OK), 0) << "not removed";
  ::shm_unlink(their_object.c_str());
}

}  // namespace
}  // namespace miravon
