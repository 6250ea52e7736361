#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace miravon {

SharedMemoryBlock::~SharedMemoryBlock() {
  Close();
}

std::string SharedMemoryBlock::ObjectName(const std::string& name, uid_t uid) {
  return "/" + name + "." + std::to_string(uid);
}

bool SharedMemoryBlock::Create(const std::string& name, std::size_t size) {
  Close();
  const uid_t uid = ::geteuid();
  const std::string object_name = ObjectName(name, uid);
  const int fd = ::shm_open(object_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  // An object someone else made under this user's name is not ours to use or to remove.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_uid != uid) {
    ::close(fd);
    return false;
  }
  name_ = object_name;
  size_ = size;
  fd_ = fd;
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
