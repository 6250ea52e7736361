// Lets a long loop of the core give the window system a turn, as the program's windows expect,
// without the core knowing about any event loop.
#pragma once

#include <functional>

namespace miravon {

// Runs the installed pump (the program runs pending window events); does nothing when none is
// installed, as in tests of the core.
void ProcessPendingEvents();
void InstallEventPump(std::function<void()> pump);

}  // namespace miravon
