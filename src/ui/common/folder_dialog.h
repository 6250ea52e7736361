// The folder-choice dialog.
#pragma once

#include <string>

namespace miravon {

// Shows the folder dialog with title, rooted at root when it is not empty and starting at
// folder when that names an existing folder (otherwise folder is cleared first). On OK, folder
// becomes the chosen path (ending in "/") and the result is true; Cancel gives false.
bool BrowseForFolder(const std::string& title, const std::string& root, std::string& folder);

}  // namespace miravon
