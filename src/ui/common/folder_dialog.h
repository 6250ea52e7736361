// The folder-choice dialog and the program's file dialogs: Qt's own (the desktop's cannot take
// the skin's colours), dressed from the skin, over the window that opens them.
#pragma once

#include <QFileDialog>
#include <memory>
#include <string>

class QWidget;

namespace miravon {

// A file dialog made but not shown: parent is its window (DialogOwner when nullptr), it opens
// in start_folder, and is dressed in the skin's colours.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& title,
                                            const std::string& start_folder, const QString& filter,
                                            QFileDialog::FileMode mode);

// The folder dialog BrowseForFolder shows: at folder when that names an existing folder, else
// at root when given, else in the user's music folder.
std::unique_ptr<QFileDialog> MakeFolderDialog(const std::string& title, const std::string& root,
                                              const std::string& folder);

// Shows the folder dialog with title, rooted at root when it is not empty and starting at
// folder when that names an existing folder (otherwise folder is cleared first). On OK, folder
// becomes the chosen path (ending in "/") and the result is true; Cancel gives false.
bool BrowseForFolder(const std::string& title, const std::string& root, std::string& folder);

}  // namespace miravon
