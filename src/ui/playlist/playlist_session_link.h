// The playlist window as an observer of the player session: the "添加歌词" label, the lyric box
// and its repaint, the song rows' repaint and the entry marked as playing follow what the session
// tells; edits of the now-playing queue made by the window are told back to the session.
//
// Threads: main thread only.
#pragma once

#include <QObject>

#include "core/playback/player_observer.h"

namespace miravon {

class PlayerSession;
class TFrmMusicLst;

class PlaylistSessionLink final : public QObject, private PlayerObserver {
  Q_OBJECT

 public:
  // Observes session for window until destroyed; both outlive the link.
  PlaylistSessionLink(TFrmMusicLst& window, PlayerSession& session);
  ~PlaylistSessionLink() override;

 private:
  void OnAddLyricsLabel(bool visible) override;
  void OnLyricBoxesVisible(bool visible) override;
  void OnRepaintLyrics() override;
  void OnRepaintLists() override;
  void OnPlayingEntryChanged(TSongRecord* record) override;

  TFrmMusicLst& window_;
  PlayerSession& session_;
};

}  // namespace miravon
