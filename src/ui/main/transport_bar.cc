/*
 * Builds the bottom bar's controls once in the constructor, wires their clicks and drags to the
 * player session's operations, and registers as the session's observer so its callbacks update
 * labels, bars and button looks. Dress lays everything out from the current skin and the session's
 * present state; it needs the window's current size and must run again after a skin switch.
 * PlaceProBar depends on title_panel already being placed, since the progress bar sits just above
 * it. The window owns the controls as children and connects the normal and mini window buttons
 * itself.
 */
#include "ui/main/transport_bar.h"

#include <QWidget>
#include <algorithm>
#include <string>

#include "core/playback/player_session.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/edge_anchors.h"
#include "ui/main/skin_part.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// Bar height used when the skin's panel border picture is missing.
constexpr int kBottomPanelHeight = 50;
// The three right-hand panels have fixed widths; the title panel takes whatever is left.
constexpr int kPlayPanelWidth = 150;
constexpr int kStopModePanelWidth = 96;
constexpr int kSoundPanelWidth = 226;
constexpr int kVolBarWidth = 96;

}  // namespace

TTransportBar::TTransportBar(QWidget& window, EdgeAnchors& anchors, PlayerSession& session)
    : QObject(&window), window_(window), anchors_(anchors), session_(session) {
  // The progress bar is a child of the window, not of a panel, because it lies above the panels
  // across the whole width.
  ProBar = new TVxDragBar(&window);
  ProBar->setToolTip(QStringLiteral("播放进度"));
  title_panel = new TBKPanel(&window);
  LbMusic = new TClickLabel(title_panel);
  {
    QFont title = SongFont(14);
    title.setBold(true);
    LbMusic->setFont(title);
  }
  lbTime = new TClickLabel(title_panel);
  play_panel = new TBKPanel(&window);
  ImgPre = NewButton(play_panel, "上一首");
  ImgPause = NewButton(play_panel, "播放/暂停");
  ImgPlay = NewButton(play_panel, "播放/暂停");
  ImgNext = NewButton(play_panel, "下一首");
  // Pause starts hidden; OnTransportLook shows exactly one of play and pause.
  ImgPause->hide();
  stop_mode_panel = new TBKPanel(&window);
  ImgPlayStop = NewButton(stop_mode_panel, "停止");
  ImgPlayType = NewButton(stop_mode_panel, "顺序播放");
  sound_panel = new TBKPanel(&window);
  ImgVoice = NewButton(sound_panel, "声音开关");
  // Tag mirrors the mute state (0 not muted, 1 muted); SetMuteLook keeps it current.
  ImgVoice->setProperty("Tag", 0);
  VolBar = new TVxDragBar(sound_panel);
  VolBar->setToolTip(QStringLiteral("音量控制"));
  // Starts at the session's volume so the bar is right before any change is reported.
  VolBar->setPosition(session.volume());
  VolBar->setWheelStep(5);
  normal_window_button = NewButton(sound_panel, "精简界面");
  mini_window_button = NewButton(sound_panel, "迷你界面");

  connect(ImgPlay, &TVxImage::clicked, this, &TTransportBar::ImgPlayClick);
  connect(ImgPause, &TVxImage::clicked, this, &TTransportBar::ImgPauseClick);
  connect(ImgPlayStop, &TVxImage::clicked, this, &TTransportBar::ImgPlayStopClick);
  connect(ImgNext, &TVxImage::clicked, this, &TTransportBar::ImgNextClick);
  connect(ImgPre, &TVxImage::clicked, this, &TTransportBar::ImgPreClick);
  connect(ImgPlayType, &TVxImage::clicked, this, &TTransportBar::ImgPlayTypeClick);
  connect(ImgVoice, &TVxImage::clicked, this, &TTransportBar::ImgVoiceClick);
  connect(VolBar, &TVxDragBar::positionChanged, this, &TTransportBar::VolBarChange);
  connect(ProBar, &TVxDragBar::positionChanged, this, &TTransportBar::ProBarChange);
  // normal_window_button ("精简界面") and mini_window_button ("迷你界面") are the main window's to
  // connect: they switch to its normal and mini windows.
  session_.AddObserver(this);
}

TTransportBar::~TTransportBar() {
  // Pairs with the AddObserver in the constructor, so the session stops calling back into this
  // object before it is destroyed.
  session_.RemoveObserver(this);
}

void TTransportBar::Dress() {
  const SkinValues& s = CurrentSkin();
  const int w = window_.width();
  const int h = window_.height();

  // Four panels side by side, 3 pixels above the bottom edge.
  TBKPanel* panels[] = {title_panel, play_panel, stop_mode_panel, sound_panel};
  for (TBKPanel* p : panels)
    p->loadPieces(s.BP.BorderLeft, s.BP.BorderRight, s.BP.BorderMiddle);
  // The bar height follows the height of the panels' left border picture, so a skin with taller
  // borders gets taller panels.
  const int bar_h =
      title_panel->leftBmp().isNull() ? kBottomPanelHeight : title_panel->leftBmp().height();
  // For a 600-pixel-high window and a 50-pixel bar the panels' top is 547.
  const int top = h - bar_h - 3;
  const int fixed = kPlayPanelWidth + kStopModePanelWidth + kSoundPanelWidth;
  // Fixed widths total 150 + 96 + 226 = 472. In a 1024-wide window the title panel is 548 wide at
  // x 2; play then spans 550 to 699, stop-mode 700 to 795 and sound 796 to 1021, leaving 2 pixels
  // at the right. Below a width of 476 the title panel clamps to zero width.
  title_panel->setGeometry(2, top, std::max(0, w - 4 - fixed), bar_h);
  play_panel->setGeometry(title_panel->geometry().right() + 1, top, kPlayPanelWidth, bar_h);
  stop_mode_panel->setGeometry(play_panel->geometry().right() + 1, top, kStopModePanelWidth, bar_h);
  sound_panel->setGeometry(stop_mode_panel->geometry().right() + 1, top, kSoundPanelWidth, bar_h);
  // The title panel stretches with the window; the other three keep their distance to the right
  // and bottom edges.
  anchors_.Anchor(title_panel, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
  for (TBKPanel* p : {play_panel, stop_mode_panel, sound_panel})
    anchors_.Anchor(p, Qt::RightEdge | Qt::BottomEdge);

  // The song title and the time in the first panel.
  LbMusic->setGeometry(16, 6, title_panel->width() - 32, 22);
  // The label grows with the title panel, keeping 16 pixels on each side.
  anchors_.Anchor(LbMusic, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);
  // Only the time label gets the skin's label colour here.
  SetTextColor(lbTime, ToQColor(s.mp.LabelColor));
  lbTime->setGeometry(16, 28, title_panel->width() - 32, 16);
  anchors_.Anchor(lbTime, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

  // The progress bar.
  QPixmap pro_bg;
  LoadSkinPicture(s.MainProBar.ImgMainProBarBk, pro_bg);
  // The height is set from the background picture before PlaceProBar, which uses it to put the bar
  // 5 pixels above the panels; 16 is the fallback without a picture.
  ProBar->resize(ProBar->width(), pro_bg.isNull() ? 16 : pro_bg.height());
  PlaceProBar();

  // The transport buttons; pause lies under play, at its place.
  ImgPre->loadTriple(s.PreBtn.bt1, s.PreBtn.bt2, s.PreBtn.bt3);
  ImgPlay->loadTriple(s.PlayBtn.bt1, s.PlayBtn.bt2, s.PlayBtn.bt3);
  ImgNext->loadTriple(s.NextBtn.bt1, s.NextBtn.bt2, s.NextBtn.bt3);
  ImgPlayStop->loadTriple(s.PlayStop.bt1, s.PlayStop.bt2, s.PlayStop.bt3);
  // Style 1 is the stopped look, matching OnStopButton, so a skin switch while stopped keeps that
  // look.
  ImgPlayStop->setImageStyle(session_.state() == PlayState::kStopped ? 1 : 0);
  ImgPause->loadTriple(s.PlayPause.bt1, s.PlayPause.bt2, s.PlayPause.bt3);
  // Play sits 4 pixels right of the previous button, which starts 16 pixels into the panel; next
  // follows play with the same 4-pixel gap.
  const int play_x = 16 + ImgPre->width() + 4;
  ImgPre->move(16, Middle(bar_h, ImgPre->height()));
  ImgPlay->move(play_x, Middle(bar_h, ImgPlay->height()));
  ImgNext->move(play_x + ImgPlay->width() + 4, Middle(bar_h, ImgNext->height()));
  // Pause shares play's place so swapping their visibility looks like one button changing its
  // picture.
  ImgPause->move(ImgPlay->pos());
  // Raised so that play is on top whenever both are shown.
  ImgPlay->raise();

  // The sound switch by the mute state.
  SetMuteLook(session_.muted());

  // The play-mode button shows the mode in force (the first one at start-up).
  SetPlayTypeImages(session_.play_mode());
  // Stop keeps 12 pixels from the panel's left, and the play-mode button follows 8 pixels after
  // it.
  ImgPlayStop->move(12, Middle(bar_h, ImgPlayStop->height()));
  ImgPlayType->move(ImgPlayStop->x() + ImgPlayStop->width() + 8,
                    Middle(bar_h, ImgPlayType->height()));

  // The bars' background, handle and fill.
  VolBar->loadPictures(s.MainVolBar.ImgMainVolBarBK, s.MainVolBar.ImgMainVolBarDrag,
                       s.MainVolBar.ImgMainVolBarFill);
  // Its height was already taken from the same background picture above.
  ProBar->loadPictures(s.MainProBar.ImgMainProBarBk, s.MainProBar.ImgMainProBarDrag,
                       s.MainProBar.ImgMainProBarFill);
  ImgVoice->move(12, Middle(bar_h, ImgVoice->height()));
  // Same 16-pixel fallback as the progress bar when the volume background is missing.
  const int vol_h = VolBar->bgBmp().isNull() ? 16 : VolBar->bgBmp().height();
  // The volume bar starts 6 pixels right of the sound switch and is centred vertically in the
  // panel.
  VolBar->setGeometry(ImgVoice->x() + ImgVoice->width() + 6, Middle(bar_h, vol_h), kVolBarWidth,
                      vol_h);

  // The buttons to the normal and the mini window.
  normal_window_button->loadTriple(s.BP.ImgNormalBtn, std::string(), s.BP.ImgNormalBtn1);
  // These two buttons are placed at the skin's coordinates inside sound_panel rather than laid out
  // from their neighbours.
  normal_window_button->move(s.BP.ImgNormalBtnLeft, s.BP.ImgNormalBtnTop);
  mini_window_button->loadTriple(s.BP.ImgMiniBtn, std::string(), s.BP.ImgMiniBtn1);
  mini_window_button->move(s.BP.ImgMiniBtnLeft, s.BP.ImgMiniBtnTop);
}

void TTransportBar::PlaceProBar() {
  // With the panels' top at 547 and a 16-pixel bar, the bar sits at y 526, spanning from x 3 to 9
  // pixels short of the window's right edge.
  ProBar->setGeometry(3, title_panel->y() - ProBar->height() - 5, window_.width() - 12,
                      ProBar->height());
}

void TTransportBar::SetPlayTypeImages(int mode) {
  const auto& t = CurrentSkin().MainFrmPlayType;
  struct Look {
    const char* hint;
    const std::string *a, *b, *c;
  };
  const Look looks[] = {
      {"顺序播放", &t.ImgMainNormalPlay1, &t.ImgMainNormalPlay2, &t.ImgMainNormalPlay3},
      {"循环播放", &t.ImgMainCyclePlay1, &t.ImgMainCyclePlay2, &t.ImgMainCyclePlay3},
      {"随机播放", &t.ImgMainRanDomPlay1, &t.ImgMainRanDomPlay2, &t.ImgMainRanDomPlay3},
      {"单曲循环播放", &t.ImgMainSingleCyPlay1, &t.ImgMainSingleCyPlay2, &t.ImgMainSingleCyPlay3},
  };
  // Any mode outside 0 to 3 falls back to the first look, so the button always shows a valid
  // picture set.
  const Look& look = looks[(mode >= 0 && mode <= 3) ? mode : 0];
  ImgPlayType->setToolTip(QString::fromUtf8(look.hint));
  ImgPlayType->loadTriple(*look.a, *look.b, *look.c);
  // Reset to the first style so a previous style does not carry over to the new pictures.
  ImgPlayType->setImageStyle(0);
  // The normal window's mode button follows here once the normal window exists.
}

void TTransportBar::SetMuteLook(bool muted) {
  const SkinValues& s = CurrentSkin();
  // Updated before the pictures so Tag and look always agree.
  ImgVoice->setProperty("Tag", muted ? 1 : 0);
  if (muted) {
    ImgVoice->loadTriple(s.MainFrmVoice.ImgSilence1, s.MainFrmVoice.ImgSilence2,
                         s.MainFrmVoice.ImgSilence3);
  } else {
    ImgVoice->loadTriple(s.MainFrmVoice.ImgVoice1, s.MainFrmVoice.ImgVoice2,
                         s.MainFrmVoice.ImgVoice3);
  }
  // Back to the first style after swapping the picture set.
  ImgVoice->setImageStyle(0);
  // The normal window's switch follows here once the normal window exists.
}

// ---- Clicks and drags -----------------------------------------------------------------------

void TTransportBar::ImgPlayClick() {
  session_.PlayClick();
}

void TTransportBar::ImgPauseClick() {
  session_.Pause();
}

void TTransportBar::ImgPlayStopClick() {
  session_.Stop();
}

void TTransportBar::ImgNextClick() {
  session_.PlayNext();
}

void TTransportBar::ImgPreClick() {
  session_.PlayPrevious();
}

void TTransportBar::ImgPlayTypeClick() {
  session_.StepPlayMode();
}

void TTransportBar::ImgVoiceClick() {
  session_.ToggleMute();
}

void TTransportBar::VolBarChange() {
  // The bar's position goes to the session as the volume unchanged; OnVolumeChanged sends the
  // session's value back on the same scale.
  session_.SetVolume(VolBar->position());
}

void TTransportBar::ProBarChange() {
  // The bar's position is a percentage, the same scale OnProgress sets it with.
  session_.SeekToPercent(ProBar->position());
}

// ---- What the session tells -----------------------------------------------------------------

void TTransportBar::OnTitleText(const std::string& title) {
  LbMusic->setText(QString::fromStdString(title));
}

void TTransportBar::OnTimeText(const std::string& text) {
  lbTime->setText(QString::fromStdString(text));
}

void TTransportBar::OnProgress(int percent) {
  // Sets the bar's position from the playback percentage; ProBarChange sends the bar's position
  // back to the session on that same scale.
  ProBar->setPosition(percent);
}

void TTransportBar::OnProgressEnabled(bool enabled) {
  ProBar->setEnabled(enabled);
}

void TTransportBar::OnTransportLook(bool playing) {
  // Exactly one of play and pause is visible: pause while playing, play otherwise.
  ImgPlay->setVisible(!playing);
  ImgPause->setVisible(playing);
  if (!playing)
    ImgPlay->raise();
  // The mini and normal windows' buttons follow here once those windows exist.
}

void TTransportBar::OnStopButton(bool stopped) {
  // Same style mapping as in Dress: 1 when stopped, 0 otherwise.
  ImgPlayStop->setImageStyle(stopped ? 1 : 0);
}

void TTransportBar::OnPlayModeChanged(int mode) {
  // Uses the same helper as Dress, so a mode change from the session and a skin switch give the
  // same look.
  SetPlayTypeImages(mode);
}

void TTransportBar::OnMuteChanged(bool muted) {
  // Shared with Dress, so the picture and the Tag property follow the session either way.
  SetMuteLook(muted);
}

void TTransportBar::OnVolumeChanged(int position) {
  // A drag of the bar itself is not undone: the bar ignores positions while it is dragged.
  VolBar->setPosition(position);
}

}  // namespace miravon
