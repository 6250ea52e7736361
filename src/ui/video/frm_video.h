// TFrmVideo: the video face of the main window. A folder tree on the left, the video area in the
// middle, the list of the chosen folder's videos on the right, and a hidden service panel for
// the second tab. A double click on a row plays it through the player session in video mode,
// into the video area; next and previous step through the list; the video area's menu stops,
// pauses and resumes, changes the volume and switches full screen (also by a double click on
// the picture, and back by Esc).
//
// Threads: the window lives on the main thread. A folder is read by a job on the background
// runner (host.runner), which holds only the folder, a generation number and a weak token of
// the window's (life_); its videos arrive on the main thread through the main-thread queue,
// where a window that is gone is found so by the token, and a folder chosen meanwhile wins over
// an earlier one by its generation.
#pragma once

#include <QListWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/playback/player_observer.h"
#include "core/playback/video_list.h"
#include "core/ports/background_runner.h"

class QAction;
class QLabel;
class QMenu;

namespace miravon {

class PlayerSession;
class TFolderTree;
class TVideoPanel;
class TVxShardeLine;

struct VideoWindowHost {
  PlayerSession* session = nullptr;  // required; outlives the window
  // The main window's tabs: whether the second is shown, and a switch back to the first.
  std::function<bool()> second_tab_shown;
  std::function<void()> show_first_tab;
  // Runs the folder scans off the main thread; required, outlives the window.
  BackgroundRunner* runner = nullptr;
};

class TFrmVideo : public QWidget, private PlayerObserver {
  Q_OBJECT

 public:
  // command_line_file: the program's first argument; a video name becomes the only row.
  explicit TFrmVideo(VideoWindowHost host, const std::string& command_line_file = {},
                     QWidget* parent = nullptr);
  ~TFrmVideo() override;

  // --- For the main window and the composition root ---
  // Panel2, the panel of the service page (the second tab).
  QWidget* ServicePanel() const { return panel2_; }
  // The folder tree again after a device change (the device watcher's drive list changed).
  void RefreshFolderTree();
  // The native window video goes to, and the size of the picture.
  std::uintptr_t VideoOwner();
  int VideoWidth() const;
  int VideoHeight() const;
  // The next and previous video of the list (empty at an end); the current index follows.
  std::string NextVideo() { return list_.NextVideo(); }
  std::string PreviousVideo() { return list_.PreviousVideo(); }
  // After next or previous started a video: its row is selected, and focused when the window
  // is visible.
  void SelectCurrentRow();
  // Replaces the rows by paths; the first row is selected and its caption becomes the title
  // shown.
  void FillList(const std::vector<std::string>& paths);
  // Dropped videos (or the command-line video): they become the list and the first one plays.
  void AddAndPlay(const std::vector<std::string>& paths);

  // --- Handlers, named after their controls; public so that tests drive them ---
  // A folder chosen in STView: its videos replace the rows (once read).
  void ShowFolder(const std::string& folder);
  // A double click on the list: plays the selected row.
  void LstViewDblClick();
  void ToggleFullScreen();
  void EscapePressed();
  void PauseItemClick();       // "暂停" / "续播"
  void StopItemClick();        // "停止"
  void VolumeStep(int delta);  // "音量+" +5, "音量-" -5
  void SkinColors();
  // Places the controls for the window's size.
  void FormResize();

  // --- State, for tests ---
  const TVideoList& list() const { return list_; }
  int current_index() const { return list_.current_index(); }
  bool full_screen() const;
  bool scanning() const { return scan_pending_; }
  QListWidget* LstView() const { return lst_view_; }
  TFolderTree* STView() const { return st_view_; }
  TVideoPanel* Panel1() const { return panel1_; }
  QLabel* lbVideoName() const { return lb_video_name_; }
  QMenu* PopupMenu1() const { return menu_; }
  QAction* FullScreenItem() const { return full_item_; }
  QAction* PauseItem() const { return pause_item_; }

 signals:
  // A folder's videos are listed (tests wait for it).
  void folderListed();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Right-button presses and releases aimed at the service page in Panel2 are swallowed: the
  // page shows no context menu.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // PlayerObserver.
  void OnStateChanged(PlayState state) override;
  void OnTrackChanged(const TrackInfo& track) override;
  void OnRepaintLists() override;

  void RebuildRows();
  void MarkRows();
  void PlayRow(int index);
  void FolderScanned(std::uint64_t generation, const std::vector<std::string>& videos);
  void PlacePicture();
  void SetFullScreen(bool on);
  void WatchServicePage(QObject* object);

  VideoWindowHost host_;
  PlayerSession& session_;
  TVideoList list_;
  std::uint64_t scan_generation_ = 0;
  bool scan_pending_ = false;
  // The folder tree reads the mounts and the home folder when the window is first shown, not
  // at start-up, where the window is made hidden.
  bool tree_filled_ = false;
  // Expires with the window: a scan finished later finds it gone.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);

  QLabel* lb_music_list_;
  QLabel* lb_file_view_;
  QLabel* lb_file_list_;
  QLabel* lb_video_name_;
  TFolderTree* st_view_;
  TVideoPanel* panel1_;
  QListWidget* lst_view_;
  QWidget* panel2_;
  TVxShardeLine* top_line1_;
  TVxShardeLine* top_line2_;
  TVxShardeLine* top_line3_;
  TVxShardeLine* left_line_;
  TVxShardeLine* right_line_;
  QMenu* menu_;
  QAction* full_item_;
  QAction* stop_item_;
  QAction* pause_item_;
  QAction* volume_up_item_;
  QAction* volume_down_item_;
  QColor row_color1_, row_color2_, row_text_, playing_text_;
};

}  // namespace miravon
