/*
 * Connects the compact playlist window to the player session and the playlist window. A host of
 * callbacks gives the window its queue, playing row, row selection and play action, and a link
 * object observes the session to repaint the rows while the window is shown. CompactListSlot makes
 * the window through a factory on the first opening, then only slides it, hides it or moves it.
 */
#include "ui/compact/compact_list_link.h"

#include <utility>

#include "core/library/compact_list.h"
#include "core/playback/player_session.h"
#include "ui/playlist/music_lst.h"

namespace miravon {

NmMusicListHost SessionCompactListHost(PlayerSession& session, TFrmMusicLst& playlist) {
  NmMusicListHost host;
  host.now_playing = &session.NowPlaying();
  // The lambdas capture playlist and session by reference, so both must outlive the window that
  // holds the host.
  host.playing_record = [&playlist]() -> const TSongRecord* { return playlist.PlayingRecord(); };
  host.select_in_playlist = [&playlist](const TSongRecord* entry) {
    playlist.SelectRecordRow(entry);
  };
  host.play = [&session](TSongRecord* entry) { PlayCompactEntry(session, entry); };
  return host;
}

CompactListSessionLink::CompactListSessionLink(TFrmNmMusicList& window, PlayerSession& session)
    : QObject(&window), window_(window), session_(session) {
  session_.AddObserver(this);
}

CompactListSessionLink::~CompactListSessionLink() {
  session_.RemoveObserver(this);
}

void CompactListSessionLink::OnPlayingEntryChanged(TSongRecord*) {
  if (window_.isVisible())
    window_.RepaintRows();
}

void CompactListSessionLink::OnRepaintLists() {
  if (window_.isVisible())
    window_.RepaintRows();
}

std::unique_ptr<TFrmNmMusicList> MakeCompactList(PlayerSession& session, TFrmMusicLst& playlist,
                                                 QWidget* parent) {
  auto window =
      std::make_unique<TFrmNmMusicList>(SessionCompactListHost(session, playlist), parent);
  // The window is the link's QObject parent, so the link is deleted with the window and its
  // destructor unregisters the observer.
  new CompactListSessionLink(*window, session);
  return window;
}

CompactListSlot::CompactListSlot(Factory make) : make_(std::move(make)) {}

CompactListSlot::~CompactListSlot() = default;

void CompactListSlot::Toggle(bool open, const QRect& normal_frame) {
  if (!open) {
    if (list_)
      list_->SlideIn();
    return;
  }
  // A factory that returns null leaves the slot empty, and the next opening tries again.
  if (!list_ && make_) {
    list_ = make_();
    if (list_) {
      // The list is the connection's context, so the connection ends with it; the slot owns the
      // list, so this stays valid while it can fire.
      QObject::connect(list_.get(), &TFrmNmMusicList::closeRequested, list_.get(), [this] {
        if (on_close)
          on_close();
        list_->SlideIn();
      });
    }
  }
  if (list_)
    list_->SlideOutBeside(normal_frame);
}

void CompactListSlot::Hide() {
  if (list_)
    list_->hide();
}

void CompactListSlot::Follow(const QRect& normal_frame) {
  if (list_)
    list_->FollowBeside(normal_frame);
}

}  // namespace miravon
