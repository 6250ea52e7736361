// The compact playlist wired to the player session and the playlist window: its rows come from
// the session's now-playing queue, its playing row is the playlist window's PlayingRecord, a
// click selects the playlist window's row of the song and a double click plays the song through
// the session. While it is shown its rows repaint whenever the session repaints its lists (a new
// song started, the playing entry changed).
//
// Threads: main thread only.
#pragma once

#include <QObject>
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

}  // namespace miravon
