#include "platform/process_launch.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

extern char** environ;

namespace miravon {
namespace {

// True once the child has been reaped (or is no child of ours any more).
bool Reaped(pid_t pid) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno == EINTR)
      continue;
    return done == pid || done < 0;
  }
}

}  // namespace

bool StartDetached(BackgroundRunner& reaper, const std::string& program,
                   const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    return false;
  }
  // Reap the child whenever it ends, so it never lingers as a zombie. The pauses grow from
  // 10 ms to a second: a short program is reaped at once, a long one costs a look a second.
  reaper.Post([pid](std::stop_token stop) {
    using namespace std::chrono_literals;
    std::chrono::milliseconds pause = 10ms;
    while (!Reaped(pid)) {
      if (!WaitUnlessStopped(stop, pause))
        return;
      pause = std::min<std::chrono::milliseconds>(pause * 2, 1s);
    }
  });
  return true;
}

}  // namespace miravon
