// Compiled into every test program (see miravon_add_test). CTest runs the cases side by side,
// each in its own process: what the program would otherwise share machine-wide is given a name
// of this process's own here, before main, so that no two cases meet. Today that is the shared
// block (its object "/<name>.<uid>"); the data, runtime and cache folders are each test's
// temporary folders, and the session bus is each test program's private one.
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

// A name already given from outside (a developer running one case by hand) is kept.
[[maybe_unused]] const bool kIsolated = [] {
  if (::getenv("MIRAVON_SHARE_BLOCK_NAME") == nullptr) {
    const std::string name = "Pelomap-test-" + std::to_string(::getpid());
    ::setenv("MIRAVON_SHARE_BLOCK_NAME", name.c_str(), 0);
  }
  return true;
}();

}  // namespace
