// A named block of shared memory (POSIX shm) that other processes may look for. Created and
// mapped in two steps, as start-up does; unmapped and removed on destruction.
//
// The object is per user: the name given is made into "/<name>.<uid>" (see ObjectName), created
// readable and writable by its owner only. A machine-wide name would let the first user's block
// (mode 0600) refuse every other user's copy of the program. An object of that name owned by
// someone else is refused, never used. Every failure is reported as false, never thrown.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace miravon {

class SharedMemoryBlock {
 public:
  SharedMemoryBlock() = default;
  ~SharedMemoryBlock();
  SharedMemoryBlock(const SharedMemoryBlock&) = delete;
  SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

  // The shm object name the block `name` has for the user `uid`: "/<name>.<uid>".
  static std::string ObjectName(const std::string& name, uid_t uid);

  // Creates (or opens this user's) zero-filled block; false on failure.
  bool Create(const std::string& name, std::size_t size);
  // Maps the whole block read-write; on failure the block is closed.
  bool Map();
  void Close() noexcept;

  bool is_open() const noexcept { return fd_ >= 0; }
  void* data() const noexcept { return view_; }

 private:
  std::string name_;
  std::size_t size_ = 0;
  int fd_ = -1;
  void* view_ = nullptr;
};

}  // namespace miravon
