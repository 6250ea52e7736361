// The desktop's well-known user folders, as `xdg-user-dir` names them: read from
// "user-dirs.dirs" in the configuration folder.
#pragma once

#include <string>

namespace miravon {

// The music folder (XDG_MUSIC_DIR) of a user with this home and configuration folder; the home
// itself when the file does not name one or the named folder does not exist. Ends in "/".
std::string UserMusicFolder(const std::string& home, const std::string& config_home);

// The same for the user running the program ($HOME, $XDG_CONFIG_HOME or ~/.config).
std::string UserMusicFolder();

}  // namespace miravon
