#include "ui/common/folder_dialog.h"

#include <QApplication>
#include <QFileDialog>

#include "core/app/files.h"
#include "ui/skin/dialog_dress.h"

namespace miravon {

bool BrowseForFolder(const std::string& title, const std::string& root, std::string& folder) {
  if (!DirectoryExists(folder))
    folder.clear();
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(title));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  DressDialog(dialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setWindowModality(Qt::ApplicationModal);  // the other windows wait, as before
  if (!root.empty())
    dialog.setDirectory(QString::fromStdString(root));
  if (!folder.empty())
    dialog.setDirectory(QString::fromStdString(folder));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  folder = WithTrailingSlash(dialog.selectedFiles().first().toStdString());
  return true;
}

}  // namespace miravon
