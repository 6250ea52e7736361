// The mini bar TFrmMini: a stay-on-top tool window 456 x 30 at the top of the screen with the
// transport buttons, the song name, one line of lyrics and the window buttons. Files dropped on
// it go to the main window's drop handling. Like the normal window it plays nothing itself.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "core/playback/player_observer.h"
#include "ui/controls/bg_bmp.h"
#include "ui/normal/face_parts.h"

namespace miravon {

class PlayerSession;
class TClickLabel;
class TVxImage;
class WindowDrag;

class TFrmMini : public QWidget, private PlayerObserver {
  Q_OBJECT

 public:
  static constexpr int kWidth = 456;
  static constexpr int kHeight = 30;
  static constexpr int kLrcBoxWidth = 195;
  static constexpr int kLrcBoxHeight = 16;
  // The song name shows at most this many display columns.
  static constexpr int kSongColumns = 10;

  TFrmMini(PlayerSession& session, FaceActions actions, QWidget* parent = nullptr);
  ~TFrmMini() override;

  void Dress();
  // The lyric bitmap LrcBox paints (not owned).
  void SetLyricBitmap(const QImage* bitmap);
  // The size the lyric bitmap takes while the bar is in use: as wide as LrcBox and one lyric
  // row high, since a line of the lyric font is taller than the box. LrcBox shows the middle of
  // that row.
  static QSize LyricBitmapSize();
  void RepaintLyrics();
  // The transport buttons take the session's present state (done at every show).
  void TakeSessionState();
  // The local files of a drop, as dropped on the bar.
  void DropFiles(const std::vector<std::string>& files);

  void ImgMaxClick();
  void ImgStopClick();

  TVxImage* Image1 = nullptr;
  TClickLabel* lbMusic = nullptr;
  TVxImage* ImgPre = nullptr;
  TVxImage* ImgPlay = nullptr;
  TVxImage* ImgPause = nullptr;
  TVxImage* ImgNext = nullptr;
  TVxImage* ImgStop = nullptr;
  TVxImage* ImgLrcBk = nullptr;
  FaceLyricBox* LrcBox = nullptr;
  TClickLabel* Label3 = nullptr;  // "添加歌词"
  TVxImage* ImgMin = nullptr;
  TVxImage* ImgMax = nullptr;
  TVxImage* ImgClose = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildControls();
  void ConnectControls();
  void SetStopLook(bool stopped);
  // The song's title, cut to its columns and then to what the space before the buttons holds.
  void ShowTitle();

  // PlayerObserver
  void OnTitleText(const std::string& title) override;
  void OnTransportLook(bool playing) override;
  void OnStopButton(bool stopped) override;
  void OnAddLyricsLabel(bool visible) override;
  void OnLyricBoxesVisible(bool visible) override;
  void OnRepaintLyrics() override;

  PlayerSession& session_;
  FaceActions actions_;
  TBGBmp background_;
  WindowDrag* drag_ = nullptr;
  QString title_;
};

}  // namespace miravon
