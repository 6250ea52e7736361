/*
 * Opens the playlist window's file dialogs through MakeFileDialog, each one started in the user's
 * music folder: several song files, one lyric file, and the save dialog of a list export. Each
 * gives the chosen paths as std::string, and an empty result when the dialog is not accepted.
 */
#include "ui/playlist/playlist_dialogs.h"

#include <QFileDialog>

#include "core/base/files.h"
#include "core/base/song_formats.h"
#include "core/base/user_dirs.h"
#include "ui/common/folder_dialog.h"

namespace miravon {
namespace {

// Qt's own dialog (the desktop's cannot take the skin's colours), opened in the music folder.
QStringList ChooseFiles(QWidget* parent, const QString& title, const QString& filter,
                        QFileDialog::FileMode mode) {
  // The unique_ptr owns the dialog, so it is destroyed when the function returns, whether or not
  // it was accepted.
  const std::unique_ptr<QFileDialog> dialog =
      MakeFileDialog(parent, title, UserMusicFolder(), filter, mode);
  if (dialog->exec() != QDialog::Accepted)
    return {};
  return dialog->selectedFiles();
}

}  // namespace

std::vector<std::string> ChooseSongFilesDialog(QWidget* parent) {
  std::vector<std::string> files;
  // %1 takes SongFilePatterns(), so the first filter offers every song format plus cue sheets, and
  // the later filters narrow the choice.
  const QStringList chosen = ChooseFiles(
      parent, QStringLiteral("添加"),
      QStringLiteral(
          "音乐文件 (%1 *.cue *.CUE);;播放列表 (*.m3u *.M3U *.m3u8 *.M3U8 *.pls "
          "*.PLS);;CUE文件 (*.cue *.CUE);;MP3文件 (*.mp3 *.MP3 *.Mp3);;WMA文件 (*.wma *.WMA *.Wma)")
          .arg(QString::fromStdString(SongFilePatterns())),
      QFileDialog::ExistingFiles);
  for (const QString& file : chosen)
    files.push_back(file.toStdString());
  return files;
}

std::string ChooseLyricFileDialog(QWidget* parent) {
  const QStringList chosen =
      ChooseFiles(parent, QStringLiteral("添加歌词文件"),
                  QStringLiteral("歌词文件(*.lrc) (*.lrc *.Lrc *.LRC)"), QFileDialog::ExistingFile);
  // Only the first path is kept, and a cancel gives an empty string.
  return chosen.isEmpty() ? std::string() : chosen.first().toStdString();
}

std::string ChooseExportFileDialog(QWidget* parent, const std::string& suggested) {
  const std::unique_ptr<QFileDialog> dialog =
      MakeFileDialog(parent, QStringLiteral("导出为播放列表"), UserMusicFolder(),
                     QStringLiteral("播放列表 (*.m3u8)"), QFileDialog::AnyFile);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // With AcceptSave and this default suffix, a name typed without an extension gets ".m3u8".
  // selectFile fills in the suggested name beforehand.
  dialog->setDefaultSuffix(QStringLiteral("m3u8"));
  dialog->selectFile(QString::fromStdString(suggested));
  // An accepted dialog with no selected file also gives an empty result.
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
    return {};
  return dialog->selectedFiles().first().toStdString();
}

}  // namespace miravon
