/*
 * Starts a dbus-daemon child once per test program, reads the bus address it prints on stdout
 * through a pipe, and exports it as DBUS_SESSION_BUS_ADDRESS. daemon_pid is the shared state: a
 * later call returns the exported address instead of starting a second daemon, and an atexit hook
 * sends the daemon SIGTERM and reaps it.
 */
#include "support/session_bus.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace miravon::test {
namespace {
pid_t daemon_pid = -1;
void StopDaemon() {
  if (daemon_pid > 0) {
    ::kill(daemon_pid, SIGTERM);
    ::waitpid(daemon_pid, nullptr, 0);
  }
}
}  // namespace

std::string StartPrivateSessionBus() {
  if (daemon_pid > 0)
    return ::getenv("DBUS_SESSION_BUS_ADDRESS");
  int out[2];
  if (::pipe(out) != 0)
    return {};
  daemon_pid = ::fork();
  if (daemon_pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  char buffer[512] = {};
  std::size_t got = 0;
  // Reads until a newline arrives, the daemon closes its end, or 511 bytes are in; the last byte
  // of buffer is kept free.
  while (got < sizeof buffer - 1) {
    const ssize_t n = ::read(out[0], buffer + got, sizeof buffer - 1 - got);
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
    if (std::memchr(buffer, '\n', got))
      break;
  }
  ::close(out[0]);
  std::string address(buffer, got);
  while (!address.empty() && (address.back() == '\n' || address.back() == '\r'))
    address.pop_back();
  if (address.empty())
    return {};
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // Registered only on success, so StopDaemon runs for a daemon that gave an address.
  std::atexit(StopDaemon);
  return address;
}

}  // namespace miravon::test
