// The main window's four views, picked with the media column's buttons (their tags are the
// values below): the playlist window, the video window, the picture viewer and the download
// window, each shown in the content panel.
#pragma once

namespace miravon {

enum class MainView { kMusic = 0, kVideo = 1, kPicture = 2, kDownload = 3 };

}  // namespace miravon
