// One side of the sync window: the computer (a stored list or a folder) or the removable player
// (a drive or a folder). A logo, a combo of the places to list with "浏览..." last, three column
// headers that sort, the list of files and a line under it (the selection summary on the sending
// side, the free space on the other). It keeps the entries it shows and dresses itself from the
// skin's sync colours; the window decides which side sends and lists the places.
//
// Threads: main thread only; the listing that fills it runs on the window's background tasks.
#pragma once

#include <QHash>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/sync/sync_rules.h"

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace miravon {

class TClickLabel;
class TVxImage;

// The check-box picture of a row: the skin's, drawn when the skin has none.
QPixmap SyncCheckPicture(bool checked);

// The design's sListBox/sLstV (computer) and tListBox/tLstV (device) with their panel.
class TSyncSide : public QWidget {
  Q_OBJECT

 public:
  TSyncSide(bool computer, QWidget* parent);

  bool computer() const noexcept { return computer_; }
  QComboBox* combo() const { return combo_; }
  QTreeWidget* list() const { return list_; }
  QLabel* info() const { return info_; }
  TClickLabel* header(int column) const { return headers_[static_cast<std::size_t>(column)]; }
  TVxImage* logo() const { return logo_; }
  // The sending side shows check boxes and statuses, and a left press on a row toggles it.
  bool sending() const noexcept { return sending_; }
  void set_sending(bool sending) noexcept { sending_ = sending; }

  // --- The places in the combo ---
  // The combo holds first (the stored lists' names or the drives), the folders chosen so far,
  // then "浏览...". The device side's first entries are folders too.
  void FillCombo(const std::vector<std::string>& first);
  // The folder of a combo entry, or "" for a stored list or "浏览...".
  std::string FolderAt(int index) const;
  bool IsBrowseEntry(int index) const;
  // A folder chosen with "浏览...": added before it when new; returns its entry.
  int AddChosenFolder(const std::string& folder);
  // Chosen folders that are drives now are listed as drives only.
  void ForgetFoldersIn(const std::vector<std::string>& drives);
  // The stored lists' ids, in the combo's order (computer side).
  std::vector<std::int32_t>& list_ids() { return list_ids_; }
  // The entry before "浏览..." was opened, restored when the dialog is cancelled.
  int last_index() const noexcept { return last_index_; }
  void set_last_index(int index) noexcept { last_index_ = index; }

  // --- Listing ---
  // A listing starts: its answer is taken only when the generation is still the same.
  int StartListing();
  bool listing() const noexcept { return pending_; }
  bool IsCurrentListing(int generation) const noexcept { return generation == generation_; }
  // The listing came back: the entries (numbered from next_id on) sorted as the side is sorted.
  void TakeListing(std::vector<SyncEntry> entries, int& next_id);
  // Nothing listed: no rows and no listing under way.
  void Clear();

  // --- The rows ---
  const std::vector<SyncEntry>& entries() const noexcept { return entries_; }
  std::vector<SyncEntry>& entries() noexcept { return entries_; }
  // Writes every row again.
  void ShowEntries();
  void SetChecked(int row, bool checked);
  void SetAllChecked(bool checked);
  // A header was clicked: sorted by that column (0 name, 1 status, 2 size); ignored while
  // listing.
  void SortBy(int column);
  // A file's sync status; the row scrolls into view while it copies.
  void SetStatus(int id, const std::string& status);
  void ShowFreeSpace(std::int64_t free);

  // Takes the skin's colours (palette: the window's) and places its controls.
  void Dress(const QPalette& palette);
  void Layout();

 signals:
  void headerClicked(int column);
  // A left press on a row of the sending side's list (its index).
  void rowPressed(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WriteRow(QTreeWidgetItem* item, const SyncEntry& entry, int index);

  const bool computer_;
  TVxImage* logo_ = nullptr;
  QComboBox* combo_ = nullptr;
  std::array<TClickLabel*, 3> headers_{};
  QTreeWidget* list_ = nullptr;
  QLabel* info_ = nullptr;
  std::vector<SyncEntry> entries_;
  std::vector<std::string> folders_;    // folders chosen so far
  std::vector<std::int32_t> list_ids_;  // the stored lists (computer side)
  QHash<int, QTreeWidgetItem*> rows_;   // entry id → row
  QHash<int, std::size_t> index_;       // entry id → position in entries
  SortState sort_;
  int generation_ = 0;
  int last_index_ = 0;
  bool pending_ = false;
  bool sending_ = false;
};

}  // namespace miravon
