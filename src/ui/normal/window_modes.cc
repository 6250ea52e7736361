/*
 * Switches the player between the full main window (mode 0), the normal window (1) and the mini
 * bar (2). Each reduced face is built on its first show and afterwards only hidden and shown.
 * Every switch sets the main window's mode first, then points the shared lyric display at the
 * lyric box of the face in use and repaints at once. The faces get FaceActions that forward their
 * buttons to the main window's transport bar and session. An event filter on the main window
 * follows minimise and restore for the mini bar, and closing the main window hides both faces and
 * quits when a reduced face was in use.
 */
#include "ui/normal/window_modes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "core/faces/face_geometry.h"
#include "core/playback/player_session.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/lyrics/lyric_display_provider.h"
#include "ui/main/account_plate.h"
#include "ui/main/click_label.h"
#include "ui/main/main_window.h"
#include "ui/main/transport_bar.h"
#include "ui/normal/face_parts.h"
#include "ui/normal/frm_mini.h"
#include "ui/normal/frm_normal.h"

namespace miravon {

// The conditional throws before main_ could bind to a null pointer; lyrics is checked right after,
// because every lyric-box switch goes through it.
WindowModes::WindowModes(WindowModesParts parts)
    : parts_(std::move(parts)),
      main_(parts_.main ? *parts_.main
                        : throw std::invalid_argument("the window modes need the main window")) {
  if (!parts_.lyrics)
    throw std::invalid_argument("the window modes need the lyric displays");
  main_.installEventFilter(this);
  // Starting from the current state lets the first WindowStateChange compare against a true
  // previous value.
  main_minimised_ = main_.isMinimized();
  connect(&main_, &TFrmMain::closing, this, &WindowModes::OnMainClosing);
}

WindowModes::~WindowModes() {
  main_.removeEventFilter(this);
  // The lyric display goes back to the playlist window's box before the faces go.
  if (main_.window_mode() != 0) {
    // Switching back to mode 0 here leaves the main window's mode matching the box the display now
    // uses.
    parts_.lyrics->UseBox(parts_.playlist_lyric_box, nullptr);
    main_.set_window_mode(0);
  }
}

// The lambdas hold references to the bar and the session, so they are valid only while the main
// window lives. to_full is left empty for the caller to set per face.
FaceActions WindowModes::Actions() {
  TTransportBar& bar = main_.transport_bar();
  PlayerSession& session = main_.session();
  FaceActions a;
  a.play = [&bar] { bar.ImgPlayClick(); };
  a.pause = [&bar] { bar.ImgPauseClick(); };
  a.stop = [&bar] { bar.ImgPlayStopClick(); };
  a.next = [&bar] { bar.ImgNextClick(); };
  a.previous = [&bar] { bar.ImgPreClick(); };
  a.play_type = [&bar] { bar.ImgPlayTypeClick(); };
  a.voice = [&bar] { bar.ImgVoiceClick(); };
  // The sliders copy their position into the main window's and run its handler.
  a.volume = [&bar](int position) {
    bar.VolBar->setPosition(position);
    bar.VolBarChange();
  };
  a.seek = [&bar](int position) {
    bar.ProBar->setPosition(position);
    bar.ProBarChange();
  };
  // Space goes straight to the session's play/pause, not through a bar button.
  a.space = [&session] { session.PlayPause(); };
  a.close = [this] { main_.ImgCloseClick(); };
  a.minimise = [this] { MinimiseApplication(); };
  a.add_lyrics = parts_.add_lyrics;
  a.star = parts_.open_star_page;
  a.drop = [this](const std::vector<std::string>& files) { main_.DropFiles(files); };
  return a;
}

QRect WindowModes::ScreenArea() const {
  // An injected area wins; without one the primary screen's free area is used, and with no screen
  // at all a fixed 1024 x 768 area.
  if (parts_.screen_area)
    return parts_.screen_area();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// ---- The lyric box in use -------------------------------------------------------------------

void WindowModes::UseNormalLyricBox() {
  TFrmNormal* normal = normal_.get();
  // The size is read from LrcBox each time the display asks, so later size changes are followed;
  // normal_ must already exist when this runs.
  parts_.lyrics->UseBox([normal] { return normal->LrcBox->size(); }, &normal->lyric_background());
  RepaintLyricsNow();
}

void WindowModes::UseMiniLyricBox() {
  parts_.lyrics->UseBox([] { return TFrmMini::LyricBitmapSize(); }, nullptr);
  RepaintLyricsNow();
}

void WindowModes::UsePlaylistLyricBox() {
  parts_.lyrics->UseBox(parts_.playlist_lyric_box, nullptr);
  RepaintLyricsNow();
}

void WindowModes::RepaintLyricsNow() {
  // A paused song shows its lines at once, not at the next position update.
  PlayerSession& session = main_.session();
  ImgLyricDisplay* display = parts_.lyrics->live_display();
  // A stopped session has no position to show, so the display is left as it is.
  if (display && session.state() != PlayState::kStopped)
    display->SetPosition(session.PositionMs());
  if (normal_)
    normal_->RepaintLyrics();
  if (mini_)
    mini_->RepaintLyrics();
}

bool WindowModes::LyricsShown() const {
  // The lyric box is visible only when a live display exists and playback is not stopped.
  return parts_.lyrics->live_display() && main_.session().state() != PlayState::kStopped;
}

bool WindowModes::AddLyricsShown() const {
  return parts_.add_lyrics_shown && parts_.add_lyrics_shown();
}

// ---- Switching ------------------------------------------------------------------------------

void WindowModes::KeepFullPlace() {
  // A minimised or maximised window's position would put the full window back in the wrong place,
  // so only a visible, normal-state position is kept.
  if (main_.isVisible() && !main_.isMinimized() && !main_.isMaximized())
    full_place_ = main_.pos();
}

void WindowModes::ShowNormal() {
  KeepFullPlace();
  if (!normal_) {
    FaceActions actions = Actions();
    actions.to_full = [this] { NormalToFull(); };
    normal_ = std::make_unique<TFrmNormal>(main_.session(), std::move(actions), *parts_.runner);
    normal_->SetLyricBitmap(&parts_.lyrics->bitmap());
    // A new back picture re-binds the lyric box only while the normal window is the face in use;
    // in other modes the next ShowNormal binds it.
    normal_->back_picture_changed = [this] {
      if (main_.window_mode() == 1)
        UseNormalLyricBox();
    };
    if (on_normal_created)
      on_normal_created(*normal_);
  }
  TFrmNormal& normal = *normal_;
  // Leaving the mini bar for good: a restore no longer brings it back.
  main_.set_mini_on_restore(false);
  if (mini_)
    mini_->hide();
  main_.set_window_mode(1);
  UseNormalLyricBox();
  const TAccountPlate& plate = main_.account_plate();
  TFrmNormal::ShowInfo info;
  info.volume = main_.session().volume();
  // Stars 1 to 6 each get a hint; a missing label gives an empty string, so later hints keep their
  // positions.
  for (int k = 1; k <= 6; ++k)
    info.star_hints << (plate.VxImgLabel[k] ? plate.VxImgLabel[k]->toolTip() : QString());
  if (plate.face)
    info.user_picture = plate.face->picture();
  normal.TakeShowInfo(info);
  normal.LrcBox->setVisible(LyricsShown());
  normal.Label2->setVisible(AddLyricsShown());
  normal.Label2->raise();
  // The normal window is centred only on its first show; later shows leave it where the user moved
  // it.
  if (!normal_placed_) {
    const QRect screen = ScreenArea();
    const FacePoint at = NormalWindowPlace(
        {screen.x(), screen.y(), screen.width(), screen.height()}, normal.width(), normal.height());
    normal.move(at.x, at.y);
    normal_placed_ = true;
  }
  // showNormal also undoes a minimise done by MinimiseApplication.
  normal.showNormal();
  normal.raise();
  normal.activateWindow();
}

void WindowModes::ShowMini() {
  KeepFullPlace();
  if (!mini_) {
    FaceActions actions = Actions();
    actions.to_full = [this] { MiniToFull(); };
    mini_ = std::make_unique<TFrmMini>(main_.session(), std::move(actions));
    mini_->SetLyricBitmap(&parts_.lyrics->bitmap());
  }
  TFrmMini& mini = *mini_;
  if (normal_)
    normal_->hide();
  main_.set_window_mode(2);
  UseMiniLyricBox();
  mini.TakeSessionState();
  mini.LrcBox->setVisible(LyricsShown());
  mini.Label3->setVisible(AddLyricsShown());
  mini.Label3->raise();
  // Unlike the normal window, the mini bar is placed again on every show.
  const QRect screen = ScreenArea();
  const FacePoint at =
      MiniWindowPlace({screen.x(), screen.y(), screen.width(), screen.height()}, mini.width());
  mini.move(at.x, at.y);
  mini.show();
  mini.raise();
}

void WindowModes::NormalToFull() {
  main_.set_window_mode(0);
  UsePlaylistLyricBox();
  if (main_.isMaximized() || main_.isMinimized())
    main_.showNormal();
  // The full window comes back at its design size and, when one was kept, at its old place; the
  // normal window is hidden only after the main window is active.
  main_.resize(TFrmMain::kDesignWidth, TFrmMain::kDesignHeight);
  if (full_place_)
    main_.move(*full_place_);
  main_.show();
  main_.raise();
  main_.activateWindow();
  if (normal_)
    normal_->hide();
}

void WindowModes::MiniToFull() {
  main_.set_window_mode(0);
  // Clearing the flag stops a later restore from bringing the bar back. A maximised main window
  // keeps its state and is not moved.
  main_.set_mini_on_restore(false);
  UsePlaylistLyricBox();
  if (main_.isMinimized())
    main_.showNormal();
  if (full_place_ && !main_.isMaximized())
    main_.move(*full_place_);
  main_.show();
  main_.raise();
  main_.activateWindow();
  if (mini_)
    mini_->hide();
}

void WindowModes::MinimiseApplication() {
  switch (main_.window_mode()) {
    case 1:
      // In mode 1 only the normal window is minimised; the main window stays hidden.
      if (normal_)
        normal_->showMinimized();
      break;
    case 2:
      // The bar has no task-bar button: the main window stands minimised for the application,
      // and restoring it brings the bar back.
      if (mini_)
        mini_->hide();
      main_.showMinimized();
      break;
    default:
      main_.showMinimized();
      break;
  }
}

void WindowModes::OnCloseRefused() {
  if (normal_ && normal_->isVisible()) {
    normal_->show();
    normal_->raise();
    normal_->activateWindow();
  }
}

void WindowModes::OnMainClosing() {
  // The mode is read before the faces are hidden, because the quit decision depends on it.
  const bool faces_in_use = main_.window_mode() != 0;
  if (normal_)
    normal_->hide();
  if (mini_)
    mini_->hide();
  // The main window was hidden behind a reduced face: closing it ends the program all the same.
  if (faces_in_use)
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool WindowModes::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &main_ && event->type() == QEvent::WindowStateChange)
    OnMainStateChanged(main_.isMinimized());
  // The event is always passed on; the filter only watches.
  return QObject::eventFilter(watched, event);
}

void WindowModes::OnMainStateChanged(bool minimised) {
  const bool was_minimised = main_minimised_;
  main_minimised_ = minimised;
  if (minimised) {
    if (mini_)
      mini_->hide();
    return;
  }
  // The bar returns only on a real change from minimised to restored, and only when the main
  // window asks for it and the bar exists.
  if (!was_minimised || !main_.mini_on_restore() || !mini_)
    return;
  // Restored while the mini bar is the face in use: the bar comes back instead of the full
  // window (after the state change has been handled).
  QTimer::singleShot(0, this, [this] {
    // The mode is checked again because it can change before the queued call runs.
    if (main_.window_mode() != 2 || !mini_)
      return;
    main_.hide();
    mini_->show();
    mini_->raise();
  });
}

}  // namespace miravon
