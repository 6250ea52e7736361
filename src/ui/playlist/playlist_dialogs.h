// The playlist window's open-file dialogs: OpenDialog1 (several song files) and Od (one lyric
// file). Each opens in the user's music folder and gives what was chosen, empty when cancelled.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace miravon {

std::vector<std::string> ChooseSongFilesDialog(QWidget* parent);
std::string ChooseLyricFileDialog(QWidget* parent);
// The save dialog of a song list export, opened in the music folder with the suggested name;
// empty when cancelled.
std::string ChooseExportFileDialog(QWidget* parent, const std::string& suggested);

}  // namespace miravon
