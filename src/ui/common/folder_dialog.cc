/*
 * Builds Qt's non-native file dialogs, parented to the given window or to DialogOwner and dressed
 * from the skin; MakeFolderDialog narrows one to folders and picks where it starts, and
 * BrowseForFolder runs that one modally and writes the choice back.
 */
#include "ui/common/folder_dialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QIcon>

#include "core/base/files.h"
#include "core/base/user_dirs.h"
#include "ui/common/dialog_layer.h"
#include "ui/skin/dialog_dress.h"

namespace miravon {

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& title,
                                            const std::string& start_folder, const QString& filter,
                                            QFileDialog::FileMode mode) {
  auto dialog = std::make_unique<QFileDialog>(parent ? parent : DialogOwner(), title,
                                              QString::fromStdString(start_folder), filter);
  // Kept non-native so that DressDialog's colours take effect and the button boxes below exist as
  // child widgets whose icons can be cleared.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setFileMode(mode);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  DressDialog(*dialog);
  // Plain buttons, as in the program's other dialogs: no pictures of the desktop's icon theme.
  for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
    for (QAbstractButton* button : box->buttons())
      button->setIcon(QIcon());
  }
  return dialog;
}

std::unique_ptr<QFileDialog> MakeFolderDialog(const std::string& title, const std::string& root,
                                              const std::string& folder) {
  // Later choices win: an existing folder beats root, and root beats the music folder; e.g. root
  // "/a" with a folder that does not exist starts at "/a".
  std::string start = UserMusicFolder();
  if (!root.empty())
    start = root;
  if (!folder.empty() && DirectoryExists(folder))
    start = folder;
  auto dialog = MakeFileDialog(nullptr, QString::fromStdString(title), start, QString(),
                               QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  dialog->setWindowModality(Qt::ApplicationModal);  // the other windows wait, as before
  return dialog;
}

bool BrowseForFolder(const std::string& title, const std::string& root, std::string& folder) {
  // A folder that does not exist is cleared first, so on Cancel the caller is left with an empty
  // string rather than the old path.
  if (!DirectoryExists(folder))
    folder.clear();
  const std::unique_ptr<QFileDialog> dialog = MakeFolderDialog(title, root, folder);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
    return false;
  folder = WithTrailingSlash(dialog->selectedFiles().first().toStdString());
  return true;
}

}  // namespace miravon
