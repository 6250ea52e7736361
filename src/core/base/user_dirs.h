// The desktop's well-known user folders, as `xdg-user-dir` names them: read from
// "user-dirs.dirs" in the configuration folder.
#pragma once

#include <string>
#include <string_view>

namespace miravon {

// The folder the file names with key (XDG_<key>_DIR, e.g. "MUSIC") for a user with this home
// and configuration folder. When the file does not name one or the named folder does not
// exist: the usual folder of that kind in the home (standard_name, e.g. "Music") when it
// exists, else the home itself. Ends in "/".
std::string UserFolder(std::string_view key, std::string_view standard_name,
                       const std::string& home, const std::string& config_home);

// The music folder (XDG_MUSIC_DIR, ~/Music) of a user with this home and configuration folder.
std::string UserMusicFolder(const std::string& home, const std::string& config_home);

// The same for the user running the program ($HOME, $XDG_CONFIG_HOME or ~/.config).
std::string UserMusicFolder();
// The pictures folder (XDG_PICTURES_DIR, ~/Pictures) of the user running the program.
std::string UserPicturesFolder();

}  // namespace miravon
