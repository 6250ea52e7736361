#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace miravon {

std::string SingleInstanceLock::LockPathFor(const std::string& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? runtime : "/tmp";
  if (folder.back() != '/')
    folder += '/';
  if (!runtime || !*runtime)
    folder += "miravon-" + std::to_string(::getuid()) + "-";
  return folder + name + ".lock";
}

std::optional<SingleInstanceLock> SingleInstanceLock::Acquire(const std::string& name) {
  const std::string path = LockPathFor(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without a lock file there is no way to tell; running is better than refusing to start.
  if (fd < 0)
    return SingleInstanceLock(-1);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return SingleInstanceLock(fd);
}

SingleInstanceLock::~SingleInstanceLock() {
  Release();
}

void SingleInstanceLock::Release() {
  // Closing the only descriptor of the open file ends its lock.
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
}

}  // namespace miravon
