// A copy file system that holds the first write until the test lets it go, so the test acts in
// the middle of a copy (a cancel, a close). The copy goes through the buffer, as it does to a
// removable device.
#pragma once

#include <atomic>
#include <cerrno>
#include <future>

#include "core/sync/copy_file.h"

namespace miravon::test {

class GatedFileSystem final : public CopyFileSystem {
 public:
  ssize_t CopyRange(int, int, std::size_t) override {
    errno = EXDEV;
    return -1;
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (!entered_.exchange(true)) {
      started.set_value();
      release.get_future().wait();
    }
    return CopyFileSystem::Write(fd, data, size);
  }
  // Set when the first write arrives.
  std::promise<void> started;
  // Set by the test to let the first write (and every later one) through.
  std::promise<void> release;

 private:
  std::atomic<bool> entered_{false};
};

}  // namespace miravon::test
