// The three faces of the player and the switches between them: the full main window (window
// mode 0), the normal window (1) and the mini bar (2). The reduced windows are made on first
// use and then only shown and hidden; while one is in use the lyric display draws into its
// lyric box (over the normal window's picture there). Minimising and restoring the application
// follow the face in use: the mini bar hides while the application is minimised and comes back
// when it is restored. The close question's Cancel brings the normal window back to the front.
//
// Threads: main thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>

namespace miravon {

class BackgroundRunner;
class LyricDisplayProvider;
class TFrmMain;
class TFrmMini;
class TFrmNormal;
struct FaceActions;

struct WindowModesParts {
  TFrmMain* main = nullptr;                     // required; outlives the modes
  LyricDisplayProvider* lyrics = nullptr;       // required; outlives the modes
  BackgroundRunner* runner = nullptr;           // required; outlives the modes
  std::function<QSize()> playlist_lyric_box;    // the playlist window's lyric box
  std::function<void()> add_lyrics;             // the playlist window's add-lyrics command
  std::function<bool()> add_lyrics_shown;       // the playlist window shows "添加歌词"
  std::function<void(int tag)> open_star_page;  // the normal window's star k
  // The free area of the screen the faces are placed on; by default the primary screen's.
  std::function<QRect()> screen_area;
};

class WindowModes : public QObject {
  Q_OBJECT

 public:
  explicit WindowModes(WindowModesParts parts);
  ~WindowModes() override;

  // VxImage1 "精简界面" (the main window has hidden itself): the normal window, made when
  // missing, centred on the screen the first time.
  void ShowNormal();
  // VxImage2 "迷你界面" (the main window hides itself after): the mini bar at the top of the
  // screen.
  void ShowMini();
  // "完整界面" of the normal window and of the mini bar.
  void NormalToFull();
  void MiniToFull();
  // The minimise buttons of the reduced faces: the application is minimised.
  void MinimiseApplication();
  // The close question was answered Cancel: the normal window, when it exists and is visible,
  // is shown again.
  void OnCloseRefused();

  // Told once the normal window exists (the compact playlist connects its hooks there).
  std::function<void(TFrmNormal&)> on_normal_created;

  TFrmNormal* normal() const { return normal_.get(); }
  TFrmMini* mini() const { return mini_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FaceActions Actions();
  QRect ScreenArea() const;
  // The lyric display follows the box in use and repaints at once.
  void UseNormalLyricBox();
  void UseMiniLyricBox();
  void UsePlaylistLyricBox();
  void RepaintLyricsNow();
  // A face shown later than the session told its looks takes the lyric box and the
  // "添加歌词" label as they are now.
  bool LyricsShown() const;
  // Keeps the main window's place before a face takes over.
  void KeepFullPlace();
  bool AddLyricsShown() const;
  // The main window was closed for good: the faces go with it.
  void OnMainClosing();
  void OnMainStateChanged(bool minimised);

  WindowModesParts parts_;
  TFrmMain& main_;
  std::unique_ptr<TFrmNormal> normal_;
  std::unique_ptr<TFrmMini> mini_;
  bool normal_placed_ = false;
  // Where the main window stood when a face took its place: it comes back there (a hidden
  // window's place is not kept by every window manager).
  std::optional<QPoint> full_place_;
  bool main_minimised_ = false;
};

}  // namespace miravon
