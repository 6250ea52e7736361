// Threads: none of its own; see private_x_server.h. The children are started with fork and
// exec: everything the child needs is made before fork, so between the two it calls only
// functions that are safe there.
#include "support/private_x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace miravon::test {

namespace {

// Starts args[0] (a full path) with args and environment, its output to /dev/null and close_fd
// closed in the child (the other descriptors it inherits stay open); -1 when it could not fork.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> environment,
            int close_fd = -1) {
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child ends with the thread that started it, however the test program ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    if (close_fd >= 0)
      ::close(close_fd);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

std::vector<std::string> Environment(const std::string& display) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind("DISPLAY=", 0) != 0)
      environment.push_back(text);
  }
  if (!display.empty())
    environment.push_back("DISPLAY=" + display);
  return environment;
}

void End(pid_t& pid) {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

}  // namespace

PrivateXServer::PrivateXServer(const std::string& screen) {
  if (::access("/usr/bin/Xvfb", X_OK) != 0)
    return;
  int fds[2];
  if (::pipe(fds) != 0)
    return;
  server_pid_ = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                       screen, "-nolisten", "tcp"},
                      Environment(""), fds[0]);
  ::close(fds[1]);
  // Xvfb writes the display's number and a newline once it serves; it closes the pipe (and we
  // read nothing) when it fails.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (server_pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0)
      continue;
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n')
      break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    End(server_pid_);
    return;
  }
  display_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
  StopWindowManager();
  End(server_pid_);
}

bool PrivateXServer::StartWindowManager() {
  if (display_.empty() || ::access("/usr/bin/openbox", X_OK) != 0 ||
      ::access("/usr/bin/xprop", X_OK) != 0)
    return false;
  StopWindowManager();
  manager_pid_ = Spawn({"/usr/bin/openbox", "--sm-disable"}, Environment(display_));
  if (manager_pid_ <= 0)
    return false;
  // A window manager says it has the screen with a property on the root window.
  const std::string check =
      "DISPLAY=" + display_ +
      " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'";
  for (int i = 0; i < 200; ++i) {
    if (std::system(check.c_str()) == 0)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  StopWindowManager();
  return false;
}

void PrivateXServer::StopWindowManager() {
  End(manager_pid_);
}

}  // namespace miravon::test
