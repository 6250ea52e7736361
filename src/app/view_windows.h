// The windows made on first use, each once: the video window, the picture viewer and the
// download window (the main window's views), the sync window (its sync button) and the compact
// playlist beside the normal window. The composition root makes this owner once the windows they
// reach exist; it makes nothing itself until a window is first asked for.
//
// Teardown is the reverse of the declaration order below: the compact playlist (before the normal
// window it follows, which the root keeps longer), then the sync window, the download window
// (detached from the download link and the queue first) and the video window, all before the main
// window whose content panel they sit in. The picture viewer is the main window's child.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/main/main_view.h"

namespace miravon {

class BackgroundRunner;
class CompactListSlot;
class PlayerSession;
class ServiceClient;
class TDm;
class TFrmDownload;
class TFrmMain;
class TFrmMusicLst;
class TFrmSync;
class TFrmVideo;

struct ViewWindowsParts {
  TFrmMain* main = nullptr;            // required
  PlayerSession* session = nullptr;    // required
  TFrmMusicLst* music = nullptr;       // required: the compact playlist shows its lists
  TDm* dm = nullptr;                   // the sync window's stored lists
  ServiceClient* service = nullptr;    // required: the download link and the account
  std::string command_line_file;       // a video given to play at start
  BackgroundRunner* runner = nullptr;  // required: folder scans, the sync window's listings
  // The removable drives and the drive the device's folder dialog starts at.
  std::function<std::vector<std::string>()> known_drives;
  std::function<std::string()> sync_device;
};

class ViewWindows {
 public:
  explicit ViewWindows(ViewWindowsParts parts);
  // The download window is detached from the download link and the queue before it goes.
  ~ViewWindows();
  ViewWindows(const ViewWindows&) = delete;
  ViewWindows& operator=(const ViewWindows&) = delete;

  // The window of a view, made (and set in the main window) when missing. The music view's
  // window is the playlist window, made at start: nothing to make.
  void MakeViewWindow(MainView view);
  // The sync window, made on the first press of the sync button and only hidden on close, so
  // that it keeps its folders and lists; shown over the main window.
  void OpenSyncWindow();

  // Null until made.
  TFrmVideo* video_window() const { return video_window_.get(); }
  TFrmSync* sync_window() const { return sync_window_.get(); }
  TFrmDownload* download_window() const { return download_window_.get(); }
  CompactListSlot& compact_list() { return *compact_list_; }

 private:
  void MakeVideoWindow();
  void MakePictureWindow();
  void MakeDownloadWindow();

  ViewWindowsParts parts_;
  std::unique_ptr<TFrmVideo> video_window_;
  std::unique_ptr<TFrmDownload> download_window_;
  std::unique_ptr<TFrmSync> sync_window_;
  std::unique_ptr<CompactListSlot> compact_list_;
};

}  // namespace miravon
