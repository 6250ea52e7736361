// The main window's bottom bar: the progress bar above four skinned panels holding the song
// title and time, the transport buttons, the stop and play-mode buttons, and the sound switch
// with the volume bar and the buttons to the normal and mini windows. It dresses itself from the
// skin, shows what the player session tells it and turns clicks and drags into the session's
// operations. Its controls are children of the window, which keeps them under their names.
// Design names: BKPanel1 = title_panel, BKPanel2 = play_panel, BKPanel3 = stop_mode_panel,
// BKPanel4 = sound_panel, VxImage1 = normal_window_button, VxImage2 = mini_window_button.
//
// Threads: main thread only.
#pragma once

#include <QObject>

#include "core/playback/player_observer.h"

class QWidget;

namespace miravon {

class EdgeAnchors;
class PlayerSession;
class TBKPanel;
class TClickLabel;
class TVxDragBar;
class TVxImage;

class TTransportBar final : public QObject, private PlayerObserver {
  Q_OBJECT

 public:
  // Builds the controls in window and observes session until destroyed.
  TTransportBar(QWidget& window, EdgeAnchors& anchors, PlayerSession& session);
  ~TTransportBar() override;

  // The panels at the window's bottom edge and everything on them from the current skin, in the
  // session's present state.
  void Dress();
  // The progress bar just above the panels, across the window.
  void PlaceProBar();

  // Handlers, named after their controls; public so that tests drive them.
  void ImgPlayClick();
  void ImgPauseClick();
  void ImgPlayStopClick();
  void ImgNextClick();
  void ImgPreClick();
  void ImgPlayTypeClick();
  void ImgVoiceClick();
  void VolBarChange();
  void ProBarChange();

  TVxDragBar* ProBar = nullptr;
  TBKPanel* title_panel = nullptr;
  TClickLabel* LbMusic = nullptr;
  TClickLabel* lbTime = nullptr;
  TBKPanel* play_panel = nullptr;
  TVxImage* ImgPre = nullptr;
  TVxImage* ImgPlay = nullptr;
  TVxImage* ImgPause = nullptr;
  TVxImage* ImgNext = nullptr;
  TBKPanel* stop_mode_panel = nullptr;
  TVxImage* ImgPlayStop = nullptr;
  TVxImage* ImgPlayType = nullptr;
  TBKPanel* sound_panel = nullptr;
  TVxImage* ImgVoice = nullptr;
  TVxDragBar* VolBar = nullptr;
  TVxImage* normal_window_button = nullptr;
  TVxImage* mini_window_button = nullptr;

 private:
  void SetPlayTypeImages(int mode);
  void SetMuteLook(bool muted);

  // PlayerObserver
  void OnTitleText(const std::string& title) override;
  void OnTimeText(const std::string& text) override;
  void OnProgress(int percent) override;
  void OnProgressEnabled(bool enabled) override;
  void OnTransportLook(bool playing) override;
  void OnStopButton(bool stopped) override;
  void OnPlayModeChanged(int mode) override;
  void OnMuteChanged(bool muted) override;
  void OnVolumeChanged(int position) override;

  QWidget& window_;
  EdgeAnchors& anchors_;
  PlayerSession& session_;
};

}  // namespace miravon
