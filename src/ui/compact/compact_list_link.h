// The compact playlist wired to the player session and the playlist window: its rows come from
// the session's now-playing queue, its playing row is the playlist window's PlayingRecord, a
// click selects the playlist window's row of the song and a double click plays the song through
// the session. While it is shown its rows repaint whenever the session repaints its lists (a new
// song started, the playing entry changed).
//
// Threads: main thread only.
#pragma once

#include <QObject>
#include <QRect>
#include <functional>
#include <memory>

#include "core/playback/player_observer.h"
#include "ui/compact/nm_music_list.h"

namespace miravon {

class PlayerSession;
class TFrmMusicLst;

// The host of a compact playlist over session and playlist; both must outlive the window.
NmMusicListHost SessionCompactListHost(PlayerSession& session, TFrmMusicLst& playlist);

class CompactListSessionLink final : public QObject, private PlayerObserver {
  Q_OBJECT

 public:
  // Observes session for window until destroyed (the window owns the link as its child).
  CompactListSessionLink(TFrmNmMusicList& window, PlayerSession& session);
  ~CompactListSessionLink() override;

 private:
  void OnPlayingEntryChanged(TSongRecord* record) override;
  void OnRepaintLists() override;

  TFrmNmMusicList& window_;
  PlayerSession& session_;
};

// Makes the compact playlist with its host and its link to the session: what the normal window
// creates on first use.
std::unique_ptr<TFrmNmMusicList> MakeCompactList(PlayerSession& session, TFrmMusicLst& playlist,
                                                 QWidget* parent = nullptr);

// The compact playlist as the normal window uses it: made on the first opening, then only slid
// out and in, hidden and taken along when the normal window moves.
class CompactListSlot {
 public:
  using Factory = std::function<std::unique_ptr<TFrmNmMusicList>()>;

  explicit CompactListSlot(Factory make);
  ~CompactListSlot();
  CompactListSlot(const CompactListSlot&) = delete;
  CompactListSlot& operator=(const CompactListSlot&) = delete;

  // The fold-out bar was set open (slide out beside the normal window's frame, the list made
  // when missing) or closed (slide in).
  void Toggle(bool open, const QRect& normal_frame);
  // The switch to the full window: the list hides at once.
  void Hide();
  // The normal window moved.
  void Follow(const QRect& normal_frame);

  // Runs when the list's close button asks to close it, before the list slides in (the normal
  // window shows its bar closed again).
  std::function<void()> on_close;

  // The list, once made.
  TFrmNmMusicList* list() const { return list_.get(); }

 private:
  Factory make_;
  std::unique_ptr<TFrmNmMusicList> list_;
};

}  // namespace miravon
