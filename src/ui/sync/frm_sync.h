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

#include <QHash>
#include <QWidget>
#include <array>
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
class QTreeWidgetItem;

namespace miravon {

class BackgroundTasks;
class CopyFileSystem;
class MainThreadQueue;
class SyncRunner;
class DialogOwnerClaim;
class TClickLabel;
class TDm;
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
  QComboBox* pcCombo() const { return pc_.combo; }
  QComboBox* deviceCombo() const { return dev_.combo; }
  QTreeWidget* pcList() const { return pc_.list; }
  QTreeWidget* deviceList() const { return dev_.list; }
  QLabel* pcInfo() const { return pc_.info; }
  QLabel* deviceInfo() const { return dev_.info; }
  QLabel* fileLine() const { return file_line_; }
  QLabel* percentLabel() const { return percent_; }
  QProgressBar* progressBar() const { return bar_; }
  QWidget* progressPanel() const { return progress_panel_; }
  TVxAlphaBmp* pulse() const { return pulse_; }
  TVxImage* syncButton() const { return sync_bt_; }
  TVxImage* checkAll() const { return check_all_; }
  TClickLabel* header(bool pc, int column) const;
  const std::vector<SyncEntry>& pcEntries() const { return pc_.entries; }
  const std::vector<SyncEntry>& deviceEntries() const { return dev_.entries; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Closed by the desktop: as the close button (the sync stops, the window hides).
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Side {
    bool pc = false;
    QWidget* panel = nullptr;
    TVxImage* logo = nullptr;
    QComboBox* combo = nullptr;
    std::array<TClickLabel*, 3> headers{};
    QTreeWidget* list = nullptr;
    QLabel* info = nullptr;
    std::vector<SyncEntry> entries;
    std::vector<std::string> folders;    // folders chosen so far
    std::vector<std::int32_t> list_ids;  // the stored lists (computer side)
    QHash<int, QTreeWidgetItem*> rows;   // entry id → row
    QHash<int, std::size_t> index;       // entry id → position in entries
    SortState sort;
    int generation = 0;
    int last_index = 0;  // the choice before "浏览..." was opened
    bool pending = false;
  };
  struct Listed {
    std::vector<SyncEntry> entries;
    std::int64_t free = -1;
  };

  void BuildSide(Side& side);
  Side& Source() { return direction_ == 0 ? pc_ : dev_; }
  Side& Target() { return direction_ == 0 ? dev_ : pc_; }
  bool IsSource(const Side& side) const { return side.pc == (direction_ == 0); }
  void SetDirection(int direction);
  void FillPcCombo();
  void FillCombo(Side& side, const std::vector<std::string>& first, int first_count);
  void ChooseEntry(Side& side, int index);
  // Lists the side's current combo entry again.
  void ListCurrent(Side& side);
  void ListFolder(Side& side, const std::string& folder);
  // The songs of a stored list (none for -1) and the free space where they would go.
  void ListStored(Side& side, std::int32_t list_id);
  void ShowListed(Side& side, Listed listed);
  void ShowEntries(Side& side);
  void WriteRow(Side& side, QTreeWidgetItem* item, const SyncEntry& entry, int index);
  void UpdateSelectionSummary();
  void ShowFreeSpace(Side& side, std::int64_t free);
  // The folder of a combo entry, or "" for a list or "浏览...".
  std::string FolderAt(const Side& side, int index) const;
  bool BrowseFolder(const std::string& start, std::string& folder);
  void RunSync(const std::string& folder, bool fill_list, std::int32_t list_id);
  void SyncStatus(int id, const std::string& status);
  void SyncFinished(int checked, int done);
  void LayoutSides();
  void ButtonLook();

  SyncWindowLinks links_;
  int direction_ = 0;
  Side pc_;
  Side dev_;
  bool all_checked_ = false;
  int next_id_ = 1;
  std::int32_t list_id_ = 0;
  bool refill_drives_after_sync_ = false;

  QWidget* caption_ = nullptr;
  TVxImage* caption_img_ = nullptr;
  TClickLabel* close_ = nullptr;
  TVxImage* img_pc_ = nullptr;
  TVxImage* img_mp3_ = nullptr;
  TVxImage* arrow_ = nullptr;
  TVxImage* splitter_ = nullptr;
  TVxImage* check_all_ = nullptr;
  QLabel* file_line_ = nullptr;
  QWidget* progress_panel_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* percent_ = nullptr;
  TVxAlphaBmp* pulse_ = nullptr;
  TVxImage* sync_bt_ = nullptr;
  WindowDrag* drag_ = nullptr;
  // Last: they stop before the widgets their results would reach go.
  std::unique_ptr<BackgroundTasks> tasks_;
  std::unique_ptr<SyncRunner> runner_;
  // While the window is on the screen its questions (the overwrite question of a running sync
  // too) open over it, whichever window is active when they come.
  std::unique_ptr<DialogOwnerClaim> questions_;
};

}  // namespace miravon
