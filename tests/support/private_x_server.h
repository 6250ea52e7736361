// An X server of the test's own (Xvfb on a display it picks itself with -displayfd, so tests
// started side by side never meet), with an optional window manager (openbox) on it. Both end
// with the object, and with the thread that started them should the test program die first.
//
// Threads: the test's thread owns the object; start and stop it from one thread, the one whose
// end should end the servers (the main thread of the test program).
#pragma once

#include <sys/types.h>

#include <string>

namespace miravon::test {

class PrivateXServer {
 public:
  // Starts Xvfb with one screen of the given geometry ("WIDTHxHEIGHTxDEPTH") and waits (up to
  // 30 s) until it names its display; display() stays empty when it did not start.
  explicit PrivateXServer(const std::string& screen = "1280x800x24");
  ~PrivateXServer();
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

  // Starts openbox on this display and waits (up to 10 s) until it has taken the screen; false
  // when there is no server, openbox or xprop is not installed, or it did not take the screen.
  bool StartWindowManager();
  // Ends the window manager, if one runs; the X server goes on.
  void StopWindowManager();

 private:
  pid_t server_pid_ = -1;
  pid_t manager_pid_ = -1;
  std::string display_;
};

}  // namespace miravon::test
