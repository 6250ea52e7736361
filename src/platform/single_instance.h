// The one-copy-per-user guard: an exclusive lock on a file named after the guard, in
// $XDG_RUNTIME_DIR (or the temporary folder). The lock goes with the process, or earlier with
// Release (a copy that is closing lets the next start be the running copy).
#pragma once

#include <optional>
#include <string>

namespace miravon {

class SingleInstanceLock {
 public:
  // nullopt when another process holds the guard of that name.
  static std::optional<SingleInstanceLock> Acquire(const std::string& name);
  static std::string LockPathFor(const std::string& name);

  SingleInstanceLock(SingleInstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  SingleInstanceLock& operator=(SingleInstanceLock&&) = delete;
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  ~SingleInstanceLock();

  // Gives the guard up now: another start can take it. Safe to call more than once.
  void Release();
  bool held() const noexcept { return fd_ >= 0; }

 private:
  explicit SingleInstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace miravon
