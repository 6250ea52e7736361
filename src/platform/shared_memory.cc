#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace miravon {

SharedMemoryBlock::~SharedMemoryBlock() {
  Close();
}

bool SharedMemoryBlock::Create(const std::string& name, std::size_t size) {
  Close();
  name_ = "/" + name;
  size_ = size;
  fd_ = ::shm_open(name_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0)
    return false;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    Close();
    return false;
  }
  return true;
}

bool SharedMemoryBlock::Map() {
  if (fd_ < 0)
    return false;
  void* view = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (view == MAP_FAILED) {
    Close();
    return false;
  }
  view_ = view;
  return true;
}

void SharedMemoryBlock::Close() noexcept {
  if (view_)
    ::munmap(view_, size_);
  view_ = nullptr;
  if (fd_ >= 0) {
    ::close(fd_);
    // A named block lives as long as its last holder on the old platform; here it would outlive
    // the process, so the single holder removes it.
    ::shm_unlink(name_.c_str());
  }
  fd_ = -1;
}

}  // namespace miravon
