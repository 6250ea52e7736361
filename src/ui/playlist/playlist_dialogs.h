// The playlist window's open-file dialogs: OpenDialog1 (several song files) and Od (one lyric
// file). Each opens in the user's music folder and gives what was chosen, empty when cancelled.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace miravon {

std::vector<std::string> ChooseSongFilesDialog(QWidget* parent);
std::string ChooseLyricFileDialog(QWidget* parent);

}  // namespace miravon
