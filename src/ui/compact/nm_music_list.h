// TFrmNmMusicList: the compact playlist " 播放列表", a small borderless window kept above the
// others that slides out at the normal window's right edge and lists the now-playing queue as
// title and time. A click selects the song in the playlist window, a double click plays it.
//
// The rows hold copies of the queue's records, so a song taken out of the queue while the window
// is open never leaves a row pointing at a freed record; a click or double click looks the entry
// up again by its path, and a song no longer queued does nothing.
//
// Threads: main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/library/compact_list.h"
#include "core/library/song_record.h"
#include "core/ports/timer.h"
#include "ui/controls/bg_bmp.h"
#include "ui/playlist/song_row_look.h"

class QLabel;
class QTreeView;

namespace miravon {

class TMusicFileList;
class TVxImage;
class WindowDrag;

// What the compact playlist needs from the rest of the program. Every member may be empty.
struct NmMusicListHost {
  // The now-playing queue (not owned; it outlives the window).
  TMusicFileList* now_playing = nullptr;
  // The playlist window's PlayingRecord: its row is drawn bold in the highlight colour.
  std::function<const TSongRecord*()> playing_record;
  // Selects the playlist window's row that carries the entry.
  std::function<void(const TSongRecord*)> select_in_playlist;
  // Plays an entry of the queue (PlayCompactEntry).
  std::function<void(TSongRecord*)> play;
  // Makes the slide's timer; empty takes a QTimer.
  TimerFactory timers;
};

// The rows: copies of the queue's records with the two texts, alternating row colours and the
// playing row bold in the highlight colour.
class CompactRowsModel final : public QAbstractTableModel {
 public:
  using Look = SongRowLook;

  explicit CompactRowsModel(QObject* parent = nullptr);

  void SetRows(std::vector<TSongRecord> rows);
  const TSongRecord* RowAt(int row) const;
  void SetLook(const Look& look);
  void SetPlayingPath(std::function<std::string()> playing_path) {
    playing_path_ = std::move(playing_path);
  }
  void RefreshAll();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  bool IsPlaying(const TSongRecord& song) const;

  std::vector<TSongRecord> rows_;
  SongRowStyle style_;
  std::function<std::string()> playing_path_;
};

class TFrmNmMusicList : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTickMs = 25;
  static constexpr int kTimeColumnWidth = 46;
  // The window's height when the normal window gives none to match.
  static constexpr int kDefaultHeight = 187;
  static constexpr int kMinimumHeight = 120;

  explicit TFrmNmMusicList(NmMusicListHost host, QWidget* parent = nullptr);
  ~TFrmNmMusicList() override;

  // --- Used by the normal window ---
  // Places the window 2 pixels wide just right of the normal window's frame (its left edge one
  // pixel past the frame's right edge), as tall as the frame and vertically centred on it, fills
  // it from the queue, shows it and starts widening it to 314 pixels.
  void SlideOutBeside(const QRect& normal_frame);
  // Starts narrowing the window; it hides once 4 pixels wide or less. Nothing when hidden.
  void SlideIn();
  // Out, or on its way out.
  bool IsOut() const { return steps_.out(); }
  // Keeps the window beside the normal window when that one moves.
  void FollowBeside(const QRect& normal_frame);
  // Hiding the window from outside (hide(), as the switch to the full window does) ends any
  // slide: the window is then in, and the next SlideOutBeside starts afresh.

  // One step of the slide (the 25 ms timer's work; tests call it directly).
  void SlideTick();
  bool sliding() const;

  // Clears the rows and adds one per queue entry in queue order; when the window is visible and
  // a row is selected, the list takes the focus.
  void FillFromNowPlaying();
  // The playing row changed: every row repaints.
  void RepaintRows();
  // The skin's font, background, list colours and close button (at creation and on every skin
  // switch).
  void DressFromSkin();

  // --- Handlers, named after their controls; public so that tests drive them ---
  void LstViewClick(int row);
  void LstViewDblClick(int row);
  void ImgCloseClick();

  // --- The controls, for tests ---
  QTreeView* list_view() const { return lst_view_; }
  CompactRowsModel& rows() { return *model_; }
  TVxImage* close_button() const { return img_close_; }
  QLabel* title_label() const { return label1_; }
  // The height of the header picture above the list.
  int header_height() const;

 signals:
  // The close button: the normal window closes the list by sliding it in.
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void LayoutControls();
  QRect PlaceBeside(const QRect& normal_frame, int width) const;

  NmMusicListHost host_;
  SlideSteps steps_;
  std::unique_ptr<RepeatingTimer> timer_;
  TBGBmp background_;
  CompactRowsModel* model_ = nullptr;
  QTreeView* lst_view_ = nullptr;
  QLabel* label1_ = nullptr;
  TVxImage* img_close_ = nullptr;
  WindowDrag* drag_ = nullptr;
};

}  // namespace miravon
