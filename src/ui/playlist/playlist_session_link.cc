#include "ui/playlist/playlist_session_link.h"

#include "core/playback/player_session.h"
#include "ui/playlist/music_lst.h"

namespace miravon {

PlaylistSessionLink::PlaylistSessionLink(TFrmMusicLst& window, PlayerSession& session)
    : window_(window), session_(session) {
  session_.AddObserver(this);
  // The queue's entries can be freed by the window: the session drops its reference to the
  // playing one before it is ever read again.
  connect(&window_, &TFrmMusicLst::nowPlayingChanged, this,
          [this] { session_.NowPlayingChanged(); });
  // The entry the window marked at start-up (the command-line song) is the session's too.
  session_.SetPlayingRecord(window_.PlayingRecord());
}

PlaylistSessionLink::~PlaylistSessionLink() {
  session_.RemoveObserver(this);
}

void PlaylistSessionLink::OnAddLyricsLabel(bool visible) {
  window_.SetAddLyricsVisible(visible);
}

void PlaylistSessionLink::OnLyricBoxesVisible(bool visible) {
  window_.SetLyricBoxVisible(visible);
}

void PlaylistSessionLink::OnRepaintLyrics() {
  window_.RepaintLyricBox();
}

void PlaylistSessionLink::OnRepaintLists() {
  if (window_.isVisible())
    window_.RepaintRows();
}

void PlaylistSessionLink::OnPlayingEntryChanged(TSongRecord* record) {
  window_.SetPlayingRecord(record);
}

}  // namespace miravon
