// Starting another program without a shell and without waiting for it.
#pragma once

#include <string>
#include <vector>

namespace miravon {

// Starts program with args (fire and forget; the child is reaped in the background). False when
// it could not be started; callers that ignore failure may drop the result.
bool StartDetached(const std::string& program, const std::vector<std::string>& args);

}  // namespace miravon
