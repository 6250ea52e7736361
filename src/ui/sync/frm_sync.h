// TFrmSync, "歌曲同步": copies songs with their lyric files between the computer (a stored list
// or a folder) and a removable player (a drive or a folder), in either direction. The sending
// side's rows carry check boxes and a status; the other side shows what the target holds and
// its free space. One button starts and cancels; a bar, a percentage and a pulsing picture show
// the progress. A borderless, always-on-top tool window painted from the skin, dragged by its
// title strip, made on first use and hidden on close.
//
// Threads: the window lives on the main thread. Listing a side (folder scans, sizes, free
// space) runs on a background thread and the copies on the copy worker's; their results come
// back on the main thread.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/sync/sync_rules.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QTreeWidget;

namespace miravon {

class BackgroundRunner;
class BackgroundTasks;
class CopyFileSystem;
class MainThreadQueue;
class SyncRunner;
class DialogOwnerClaim;
class TClickLabel;
class TDm;
class TSyncProgress;
class TSyncSide;
class TVxAlphaBmp;
class TVxImage;
class WindowDrag;

struct SyncWindowLinks {
  TDm* dm = nullptr;  // the stored lists; none: the computer side offers folders only
  // The removable drives (KnownDrives) and the drive the device's folder dialog starts at.
  std::function<std::vector<std::string>()> known_drives;
  std::function<std::string()> sync_device;
  // The folder dialog; none: the desktop's folder dialog.
  std::function<bool(const std::string& title, const std::string& start, std::string& folder)>
      browse_folder;
  // Songs were stored in the list with this id.
  std::function<void(std::int32_t list_id)> list_filled;
  MainThreadQueue* main = nullptr;  // none: Qt's event loop
  CopyFileSystem* fs = nullptr;     // none: the real file system
  // Required: the listings and tag reads run on it; not owned, outlives the window.
  BackgroundRunner* runner = nullptr;
};

class TFrmSync : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmSync(SyncWindowLinks links, QWidget* parent = nullptr);
  ~TFrmSync() override;

  // Shows the window centred on owner (when given) and brings it to the front.
  void ShowOver(QWidget* owner);

  // The drives came or went: refills the device combo and lists its first drive.
  void FillDeviceDrives();
  void ImgPcClick();   // direction 0: computer to device
  void ImgMp3Click();  // direction 1: device to computer
  // A choice in the computer (pc) or device combo.
  void sListBoxCloseUp(int index);
  void tListBoxCloseUp(int index);
  // A left press on a source row toggles its check; the selection summary follows.
  void ToggleRow(int row);
  void ImgChkAllClick();
  void ImgSyncBtClick();
  void ImgCloseClick();
  // A click on a header of the computer side (pc true) or the device side: 0 name, 1 status,
  // 2 size.
  void SortClick(bool pc, int column);
  // Takes the skin's colours and pictures.
  void Dress();

  int direction() const noexcept { return direction_; }
  bool running() const;
  // True while a side's listing has not come back.
  bool listing() const;
  // The two sides and the progress strip are parts of their own (sync_side.h, sync_progress.h).
  TSyncSide& computer_side() const { return *computer_; }
  TSyncSide& device_side() const { return *device_; }
  TSyncProgress& progress() const { return *progress_; }
  QComboBox* pcCombo() const;
  QComboBox* deviceCombo() const;
  QTreeWidget* pcList() const;
  QTreeWidget* deviceList() const;
  QLabel* pcInfo() const;
  QLabel* deviceInfo() const;
  QLabel* fileLine() const { return file_line_; }
  QLabel* percentLabel() const;
  QProgressBar* progressBar() const;
  QWidget* progressPanel() const;
  TVxAlphaBmp* pulse() const;
  TVxImage* syncButton() const { return sync_button_; }
  TVxImage* checkAll() const { return check_all_; }
  TClickLabel* header(bool pc, int column) const;
  const std::vector<SyncEntry>& pcEntries() const;
  const std::vector<SyncEntry>& deviceEntries() const;

 protected:
  void showEvent(QShowEvent* event) override;
  // Closed by the desktop: as the close button (the sync stops, the window hides).
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TSyncSide& Source() { return direction_ == 0 ? *computer_ : *device_; }
  TSyncSide& Target() { return direction_ == 0 ? *device_ : *computer_; }
  void SetDirection(int direction);
  void FillPcCombo();
  void ChooseEntry(TSyncSide& side, int index);
  // Lists the side's current combo entry again.
  void ListCurrent(TSyncSide& side);
  void ListFolder(TSyncSide& side, const std::string& folder);
  // The songs of a stored list (none for -1) and the free space where they would go.
  void ListStored(TSyncSide& side, std::int32_t list_id);
  void ShowListed(TSyncSide& side, std::vector<SyncEntry> entries, std::int64_t free);
  // Nothing listed on the side.
  void ClearSide(TSyncSide& side);
  void UpdateSelectionSummary();
  bool BrowseFolder(const std::string& start, std::string& folder);
  void RunSync(const std::string& folder, bool fill_list, std::int32_t list_id);
  void SyncStatus(int id, const std::string& status);
  void SyncFinished(int checked, int done);
  void LayoutSides();
  void ButtonLook();

  SyncWindowLinks links_;
  int direction_ = 0;
  bool all_checked_ = false;
  int next_id_ = 1;
  std::int32_t list_id_ = 0;
  bool refill_drives_after_sync_ = false;

  // The design's title strip (ImgCaption) with its close button.
  QWidget* caption_ = nullptr;
  TVxImage* caption_picture_ = nullptr;
  TClickLabel* close_button_ = nullptr;
  // The direction: ImgPc, the arrow between, ImgMp3.
  TVxImage* computer_button_ = nullptr;
  TVxImage* device_button_ = nullptr;
  TVxImage* direction_arrow_ = nullptr;
  TSyncSide* computer_ = nullptr;
  TSyncSide* device_ = nullptr;
  TVxImage* splitter_ = nullptr;
  // ImgChkAll: sits on the sending side's header.
  TVxImage* check_all_ = nullptr;
  QLabel* file_line_ = nullptr;
  TSyncProgress* progress_ = nullptr;
  TVxImage* sync_button_ = nullptr;  // ImgSyncBt: sync, or cancel while one runs
  WindowDrag* drag_ = nullptr;
  // Last: they stop before the widgets their results would reach go.
  std::unique_ptr<BackgroundTasks> tasks_;
  std::unique_ptr<SyncRunner> runner_;
  // While the window is on the screen its questions (the overwrite question of a running sync
  // too) open over it, whichever window is active when they come.
  std::unique_ptr<DialogOwnerClaim> questions_;
};

}  // namespace miravon
