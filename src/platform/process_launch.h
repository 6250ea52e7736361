// Starting another program without a shell and without waiting for it.
//
// Threads: StartDetached may be called from any thread. The child is reaped by a job on the
// background runner given, which owns nothing but the child's pid: it looks for the child's end
// with waitpid(WNOHANG), between pauses that end at once when the runner's stop is requested.
// A child still running when the runner stops is left to the system (it is reparented and
// reaped there once this process ends).
#pragma once

#include <string>
#include <vector>

#include "core/ports/background_runner.h"

namespace miravon {

// Starts program with args (fire and forget; reaper reaps the child when it ends). False when it
// could not be started; callers that ignore failure may drop the result.
bool StartDetached(BackgroundRunner& reaper, const std::string& program,
                   const std::vector<std::string>& args);

}  // namespace miravon
