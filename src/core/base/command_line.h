// The file named on the command line, checked before the windows try to play it: a name that
// is missing, a folder or not a song gives one message that says which, instead of the
// player's and the playlist's own failures.
#pragma once

#include <string>

namespace miravon {

// The message for an argument the program cannot play, empty when it can try (an existing
// song or video file, an address such as http://..., or no argument).
std::string CommandLineFileProblem(const std::string& argument);

}  // namespace miravon
