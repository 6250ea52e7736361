// A named block of shared memory (POSIX shm) that other processes may look for. Created and
// mapped in two steps, as start-up does; unmapped and removed on destruction.
#pragma once

#include <cstddef>
#include <string>

namespace miravon {

class SharedMemoryBlock {
 public:
  SharedMemoryBlock() = default;
  ~SharedMemoryBlock();
  SharedMemoryBlock(const SharedMemoryBlock&) = delete;
  SharedMemoryBlock& operator=(const SharedMemoryBlock&) = delete;

  // Creates (or opens) the zero-filled block; false on failure.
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
