// The song rows of the playlist window: a table model over song records that belong to a play
// queue, and the report-style view with its drag handling (reordering within the list, dragging
// songs out onto the list tree).
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "core/library/playlist_rules.h"
#include "core/library/song_record.h"
#include "ui/playlist/song_row_look.h"

namespace miravon {

// The MIME type of songs dragged from the song list. It carries nothing: the drop reads the
// selected rows, as the window itself is the only source.
inline constexpr char kSongDragMime[] = "application/x-miravon-song-rows";

inline constexpr int kSongColumnCount = 7;

class SongListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using Look = SongRowLook;

  explicit SongListModel(QObject* parent = nullptr);

  // The rows carry records owned by a queue; whoever frees a record removes its row first.
  void SetRows(std::vector<TSongRecord*> rows, ViewKind view);
  void Clear();
  // The rows become rows: when the rows shown are the beginning of it, only the rest is
  // inserted (the selection and the scroll position stay), else every row is set anew.
  void AppendRows(const std::vector<TSongRecord*>& rows);
  void RemoveRecord(const TSongRecord* record);
  void SwapRows(int a, int b);
  // Every row repaints (the playing row or the look changed).
  void RefreshAll();

  TSongRecord* RecordAt(int row) const;
  int RowOf(const TSongRecord* record) const;
  int RowOfPath(const std::string& path) const;
  const std::vector<TSongRecord*>& rows() const { return rows_; }
  ViewKind view() const { return view_; }

  void SetLook(const Look& look);
  void SetPlayingPath(std::function<std::string()> playing_path) {
    playing_path_ = std::move(playing_path);
  }
  void SetSiteHost(std::function<std::string()> site_host) { site_host_ = std::move(site_host); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;

 private:
  bool IsPlaying(const TSongRecord& song) const;

  std::vector<TSongRecord*> rows_;
  ViewKind view_ = ViewKind::kNowPlaying;
  SongRowStyle style_;
  std::function<std::string()> playing_path_;
  std::function<std::string()> site_host_;
};

// The song list LstView: multi-select, whole rows, read-only, its own header hidden.
class TLstView : public QTreeView {
  Q_OBJECT

 public:
  // The column widths except the last, which takes what is left less 20 pixels.
  static constexpr int kColumnWidths[kSongColumnCount - 1] = {40, 150, 86, 100, 48, 40};

  explicit TLstView(QWidget* parent = nullptr);

  SongListModel& songs() { return model_; }
  std::vector<int> SelectedRows() const;
  // The row of the focused selected song, or the first selected one; -1 when none.
  int FocusedSelectedRow() const;
  void SelectRow(int row);
  void LayoutColumns();

  // The drag rules, also used by the drop events.
  bool CanDropAt(int row) const;

 signals:
  void deletePressed();
  void rowsSwapped(int from, int to);
  void menuRequested(QPoint global_pos);

 protected:
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool IsOwnDrag(const QDropEvent* event) const;

  SongListModel model_;
};

}  // namespace miravon
