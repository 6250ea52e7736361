// The normal window TFrmNormal: a small skinned player (383 x 187) with the transport buttons,
// the progress and volume bars, the song and time, the lyrics drawn over a back picture the user
// can choose ("NmBackPic.bmp" in the data folder, else the skin's), six star buttons that open
// the service pages, and the fold-out bar of the compact playlist. It plays nothing itself: it
// shows what the player session tells and forwards every button to the main window's handler.
//
// Threads: main thread only.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/playback/player_observer.h"
#include "ui/controls/bg_bmp.h"
#include "ui/normal/face_parts.h"

namespace miravon {

class BackgroundRunner;
class PlayerSession;
class TBKPanel;
class TClickLabel;
class TVxDragBar;
class TVxImage;
class WindowDrag;

class TFrmNormal : public QWidget, private PlayerObserver {
  Q_OBJECT

 public:
  static constexpr int kWidth = 383;
  static constexpr int kHeight = 187;
  static constexpr int kLrcBoxWidth = 254;
  static constexpr int kLrcBoxHeight = 107;
  // The back picture the user chose, in the data folder.
  static constexpr char kBackPictureFile[] = "NmBackPic.bmp";

  // Observes the session until destroyed; the session outlives the window. runner decodes the
  // back picture chosen in its dialog, and outlives the window too.
  TFrmNormal(PlayerSession& session, FaceActions actions, BackgroundRunner& runner,
             QWidget* parent = nullptr);
  ~TFrmNormal() override;

  // What the main window gives the window each time it is shown.
  struct ShowInfo {
    int volume = 70;
    QStringList star_hints;  // the hints of the main window's six service labels
    QPixmap user_picture;    // null: ImgUser keeps its picture
  };
  void TakeShowInfo(const ShowInfo& info);

  // The skin's pictures, places and colours, and the back picture (run at creation and on every
  // skin switch).
  void Dress();
  // Loads the back picture again ("NmBackPic.bmp", else the skin's) and the lyric background.
  void ReloadBackPicture();
  // The part of the back picture under LrcBox, which the lyric display draws on in picture mode.
  const QImage& lyric_background() const { return lyric_background_; }
  // The lyric bitmap LrcBox paints (not owned).
  void SetLyricBitmap(const QImage* bitmap);
  void RepaintLyrics();

  // The compact playlist's fold-out bar shows the list open (Bar2) or closed (Bar1).
  void SetSlitBarOpen(bool open);
  bool slit_bar_open() const { return slit_open_; }

  // Hooks for the compact playlist, which lives beside the window: the bar was clicked, the
  // window goes back to the full window, the window moved (its frame on the screen).
  std::function<void()> toggle_compact_list;
  std::function<void()> hide_compact_list;
  std::function<void(const QRect& frame)> compact_list_follow;
  // "更换背景": runs the back-picture dialog; true when a new picture was saved. By default the
  // dialog TFrmSetBackPic.
  std::function<bool(QWidget* parent)> change_back_picture;
  // After a new back picture was taken (the lyric display takes the new lyric background).
  std::function<void()> back_picture_changed;

  // Handlers, named after their controls; public so that tests drive them.
  void ImgMaxClick();
  void ImgSlitBarClick();
  void btnChangeClick();
  void StarClick(int tag);

  // Controls, under the names of the window's design.
  QWidget* Label1 = nullptr;  // the top strip
  TVxImage* Image1 = nullptr;
  TVxImage* ImgStar = nullptr;  // the star mark beside the logo
  FacePictureBox* NmFrmBkImg = nullptr;
  FaceLyricBox* LrcBox = nullptr;
  TVxImage* ImgUser = nullptr;
  TClickLabel* LbMusic = nullptr;
  TClickLabel* lbTime = nullptr;
  TVxDragBar* ProBar = nullptr;
  TClickLabel* Label2 = nullptr;  // "添加歌词"
  TClickLabel* btnChange = nullptr;
  TVxImage* ImgMin = nullptr;
  TVxImage* ImgMax = nullptr;
  TVxImage* ImgClose = nullptr;
  TVxImage* ImgXCh = nullptr;
  TBKPanel* Bkp1 = nullptr;
  TBKPanel* Bkp2 = nullptr;
  TBKPanel* Bkp3 = nullptr;
  TVxImage* ImgPre = nullptr;
  TVxImage* ImgPlay = nullptr;
  TVxImage* ImgPause = nullptr;
  TVxImage* ImgNext = nullptr;
  TVxImage* ImgStop = nullptr;
  TVxImage* ImgPlayType = nullptr;
  TVxImage* ImgVoice = nullptr;
  TVxDragBar* VolBar = nullptr;
  TVxImage* ImgStar1_6[6] = {};  // ImgStar1 ... ImgStar6, tags 1 ... 6
  TVxImage* ImgSlitBar = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  // The compact playlist beside it goes with it (to the mini bar, the full window, minimised).
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void ConnectControls();
  void PlaceBars();
  void SetPlayTypeLook(int mode);
  void SetVoiceLook(bool muted);
  void SetStopLook(bool stopped);
  void CopyLyricBackground();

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
  void OnAddLyricsLabel(bool visible) override;
  void OnLyricBoxesVisible(bool visible) override;
  void OnRepaintLyrics() override;

  PlayerSession& session_;
  FaceActions actions_;
  TBGBmp background_;
  WindowDrag* drag_ = nullptr;
  QImage lyric_background_;
  bool slit_open_ = false;
  bool closing_from_button_ = false;
};

}  // namespace miravon
