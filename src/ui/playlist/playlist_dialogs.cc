#include "ui/playlist/playlist_dialogs.h"

#include <QFileDialog>

namespace miravon {

std::vector<std::string> ChooseSongFilesDialog(QWidget* parent) {
  std::vector<std::string> files;
  const QStringList chosen = QFileDialog::getOpenFileNames(
      parent, QStringLiteral("添加"), QString(),
      QStringLiteral("MP3文件 (*.mp3 *.MP3 *.Mp3);;WMA文件 (*.wma *.WMA *.Wma)"));
  for (const QString& file : chosen)
    files.push_back(file.toStdString());
  return files;
}

std::string ChooseLyricFileDialog(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QStringLiteral("添加歌词文件"), QString(),
                                      QStringLiteral("歌词文件(*.lrc) (*.lrc *.Lrc *.LRC)"))
      .toStdString();
}

}  // namespace miravon
