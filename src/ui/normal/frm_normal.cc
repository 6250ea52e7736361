/*
 * The compact skinned player window, which shows the session's state and passes its clicks on as
 * FaceActions callbacks. The constructor builds and wires the controls, sizes the window, dresses
 * it from the current skin, seeds the looks from the session, and only then registers as the
 * session's observer. Dress loads every skin picture, then PlaceBars lays the controls out from
 * those pictures' sizes, then ReloadBackPicture loads the back picture and cuts lyric_background_
 * from it. After that, PlayerObserver calls and skin switches keep the looks current. Moves, hides
 * and fold-out bar clicks reach the compact playlist through the optional std::function hooks.
 */
#include "ui/normal/frm_normal.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <string>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/faces/face_geometry.h"
#include "core/playback/player_session.h"
#include "core/skin/skin_loader.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/dialog_layer.h"
#include "ui/common/plain_text.h"
#include "ui/common/window_shape.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/skin_part.h"
#include "ui/main/window_drag.h"
#include "ui/normal/frm_set_back_pic.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// Layout the skin does not give.
constexpr int kCaptionHeight = 30;
// Used only when Bkp1 has no left border picture to take the height from.
constexpr int kBarHeight = 32;  // the bottom panels without their pictures
// Bkp2 and Bkp3 keep these widths, and Bkp1 takes the rest: at width 383, Bkp1 is 383 - 2 - 150 -
// 90 = 141.
constexpr int kBkp2Width = 150;
constexpr int kBkp3Width = 90;
constexpr int kVolBarWidth = 52;
// The star buttons sit 22 px apart from x 4, so they land at 4, 26, 48, 70, 92 and 114.
constexpr int kStarStep = 22;
// Side of ImgUser's square; TakeShowInfo also scales the user's picture into this square.
constexpr int kUserSide = 60;
// LbMusic and lbTime share this left edge and width, below ImgUser.
constexpr int kTextLeft = 8;
constexpr int kTextWidth = 106;

}  // namespace

// The order matters: the controls must exist before they are connected, and the window must have
// its size before Dress and PlaceBars read width() and height().
TFrmNormal::TFrmNormal(PlayerSession& session, FaceActions actions, BackgroundRunner& runner,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      session_(session),
      actions_(std::move(actions)),
      background_(kWidth, kHeight),
      lyric_background_(kLrcBoxWidth, kLrcBoxHeight, QImage::Format_RGB888) {
  setWindowTitle(QStringLiteral("Miravon"));
  KeepOwnLayer(*this);  // a face of the player, not a dialog to lift over the others
  setFont(SongFont(12));
  // Qt does not erase the widget before paintEvent, and paintEvent draws the whole skin background
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Key preview: the main window's keys work here too.
  setFocusPolicy(Qt::StrongFocus);
  // The default hook runs the modal dialog. It returns true only on Accepted, which the dialog
  // gives only after its picture was saved. runner is captured by reference, so it must outlive
  // the window.
  change_back_picture = [&runner](QWidget* owner) {
    TFrmSetBackPic dialog(runner, owner);
    return dialog.exec() == QDialog::Accepted;
  };
  BuildControls();
  ConnectControls();
  // Triggers resizeEvent, which rounds the corners and runs PlaceBars once before Dress places
  // everything again.
  resize(kWidth, kHeight);
  Dress();
  // The state the session is in now; later changes arrive as they happen.
  OnTransportLook(session_.state() == PlayState::kPlaying);
  SetStopLook(session_.state() == PlayState::kStopped);
  VolBar->setPosition(session_.volume());
  // Registered after the seeding above, so a later change overrides it; the destructor removes the
  // window again.
  session_.AddObserver(this);
  // Dress re-places the controls and reloads the back picture, which is also what refreshes
  // lyric_background_ before the hook tells its user.
  FollowSkin(this, [this] {
    background_.ReloadTop();
    Dress();
    update();
    // The lyric background was cut from the new skin's picture.
    if (back_picture_changed)
      back_picture_changed();
  });
}

TFrmNormal::~TFrmNormal() {
  // Without this, the session would keep calling into a destroyed window.
  session_.RemoveObserver(this);
}

void TFrmNormal::BuildControls() {
  // A bare strip that serves only as a drag handle. PlaceBars lowers it so the caption buttons
  // stay clickable above it.
  Label1 = new QWidget(this);
  NmFrmBkImg = new FacePictureBox(this);
  Image1 = NewButton(this);
  ImgStar = NewButton(this);
  LrcBox = new FaceLyricBox(this);
  // Sized once here; PlaceBars only moves it, and it stays hidden until OnLyricBoxesVisible shows
  // it.
  LrcBox->resize(kLrcBoxWidth, kLrcBoxHeight);
  LrcBox->hide();
  ImgUser = new TVxImage(this);
  LbMusic = new TClickLabel(this);
  lbTime = new TClickLabel(this);
  Label2 = NewLabel(this, "添加歌词");
  Label2->setCursor(Qt::PointingHandCursor);
  Label2->hide();
  btnChange = NewLabel(this, "更换背景");
  btnChange->setCursor(Qt::PointingHandCursor);
  // Hidden; Dress gives it pictures only when the skin has the file.
  ImgXCh = NewButton(this);
  ImgXCh->hide();
  ImgMin = NewButton(this, "最小化");
  ImgMax = NewButton(this, "完整界面");
  ImgClose = NewButton(this, "关闭");
  ImgSlitBar = NewButton(this);
  ImgSlitBar->setCursor(Qt::PointingHandCursor);
  ProBar = new TVxDragBar(this);
  ProBar->setToolTip(QStringLiteral("播放进度"));
  // Disabled until OnProgressEnabled(true), so no seek is sent before a song can be seeked.
  ProBar->setEnabled(false);

  Bkp1 = new TBKPanel(this);
  for (int i = 0; i < 6; ++i) {
    ImgStar1_6[i] = NewButton(Bkp1);
    // The Tag matches the value StarClick receives for this button.
    ImgStar1_6[i]->setProperty("Tag", i + 1);
    ImgStar1_6[i]->setCursor(Qt::PointingHandCursor);
  }
  Bkp2 = new TBKPanel(this);
  ImgPre = NewButton(Bkp2, "上一首");
  ImgPause = NewButton(Bkp2, "播放/停止");
  ImgPlay = NewButton(Bkp2, "播放/停止");
  ImgNext = NewButton(Bkp2, "下一首");
  ImgStop = NewButton(Bkp2, "停止");
  ImgPlayType = NewButton(Bkp2, "顺序播放");
  // ImgPlay and ImgPause share one place (PlaceBars moves ImgPause onto ImgPlay), and
  // ShowPlayOrPause chooses which of the two shows.
  ImgPause->hide();
  Bkp3 = new TBKPanel(this);
  ImgVoice = NewButton(Bkp3, "声音开关");
  VolBar = new TVxDragBar(Bkp3);
  VolBar->setToolTip(QStringLiteral("音量控制"));
  // A starting value only; the constructor replaces it with session_.volume().
  VolBar->setPosition(70);
  VolBar->setIsOnDragChanging(true);
  VolBar->setWheelStep(5);
}

void TFrmNormal::ConnectControls() {
  // Pressing the caption strip, the logo or the star mark drags the window.
  drag_ = new WindowDrag(*this);
  for (QWidget* handle : {Label1, static_cast<QWidget*>(Image1), static_cast<QWidget*>(ImgStar)})
    drag_->AddHandle(handle);
  ForwardClicks(ImgPlay, actions_, &FaceActions::play);
  ForwardClicks(ImgPause, actions_, &FaceActions::pause);
  ForwardClicks(ImgStop, actions_, &FaceActions::stop);
  ForwardClicks(ImgNext, actions_, &FaceActions::next);
  ForwardClicks(ImgPre, actions_, &FaceActions::previous);
  ForwardClicks(ImgPlayType, actions_, &FaceActions::play_type);
  ForwardClicks(ImgVoice, actions_, &FaceActions::voice);
  ForwardClicks(ImgClose, actions_, &FaceActions::close);
  ForwardClicks(ImgMin, actions_, &FaceActions::minimise);
  // Goes through ImgMaxClick so that an empty to_full callback is skipped.
  connect(ImgMax, &TVxImage::clicked, this, &TFrmNormal::ImgMaxClick);
  ForwardClicks(Label2, actions_, &FaceActions::add_lyrics);
  connect(btnChange, &TClickLabel::clicked, this, &TFrmNormal::btnChangeClick);
  connect(ImgSlitBar, &TVxImage::clicked, this, &TFrmNormal::ImgSlitBarClick);
  for (int i = 0; i < 6; ++i)
    connect(ImgStar1_6[i], &TVxImage::clicked, this, [this, i] { StarClick(i + 1); });
  connect(VolBar, &TVxDragBar::positionChanged, this, [this] {
    // FaceActions members may be empty, so each callback is tested before it is called.
    if (actions_.volume)
      actions_.volume(VolBar->position());
  });
  connect(ProBar, &TVxDragBar::positionChanged, this, [this] {
    if (actions_.seek)
      actions_.seek(ProBar->position());
  });
}

// ---- Dressing -------------------------------------------------------------------------------

void TFrmNormal::Dress() {
  const SkinValues& s = CurrentSkin();
  const int w = width();
  const QColor label = ToQColor(s.Colors.LabelColor);
  SetTextColor(this, label);
  for (QWidget* text : {static_cast<QWidget*>(LbMusic), static_cast<QWidget*>(lbTime),
                        static_cast<QWidget*>(Label2), static_cast<QWidget*>(btnChange)})
    SetTextColor(text, label);
  // Runs after the loop, so btnChange ends with SelColor rather than LabelColor.
  SetTextColor(btnChange, ToQColor(s.Colors.SelColor));

  // The caption strip: the logo, the star mark and the window buttons (a Left below 1 counts
  // from the right edge).
  Label1->setGeometry(0, 0, w, kCaptionHeight);
  // The same picture for all three states, so the logo does not change on hover or press.
  Image1->loadTriple(s.NmFrmImgCaption.ImgCaption, s.NmFrmImgCaption.ImgCaption,
                     s.NmFrmImgCaption.ImgCaption);
  Image1->move(s.NmFrmImgCaption.Left, s.NmFrmImgCaption.Top);
  ImgStar->loadTriple(s.NmFrmImgStar.Img, s.NmFrmImgStar.Img, s.NmFrmImgStar.Img);
  ImgStar->move(s.NmFrmImgStar.Left, s.NmFrmImgStar.Top);
  // A skin without this picture leaves ImgXCh with the pictures it had before.
  if (SkinImageExists(s.ImgXchBt.ImgXchBt))
    ImgXCh->loadTriple(s.ImgXchBt.ImgXchBt, s.ImgXchBt.ImgXchBt, s.ImgXchBt.ImgXchBt);
  ImgMin->loadTriple(s.ImgMinBt.ImgMinBt1, s.ImgMinBt.ImgMinBt2, s.ImgMinBt.ImgMinBt3);
  ImgMax->loadTriple(s.ImgMaxBt.ImgMaxBt1, s.ImgMaxBt.ImgMaxBt2, s.ImgMaxBt.ImgMaxBt3);
  ImgClose->loadTriple(s.ImgCloseBt.ImgCloseBt1, s.ImgCloseBt.ImgCloseBt2,
                       s.ImgCloseBt.ImgCloseBt3);

  // The bottom panels and what they hold.
  for (TBKPanel* p : {Bkp1, Bkp2, Bkp3})
    p->loadPieces(s.NmFrmBp.BorderLeft, s.NmFrmBp.BorderRight, s.NmFrmBp.BorderMiddle);
  ImgPre->loadTriple(s.NormalFrmPreBtn.bt1, s.NormalFrmPreBtn.bt2, s.NormalFrmPreBtn.bt3);
  ImgPlay->loadTriple(s.NormalFrmPlayBtn.bt1, s.NormalFrmPlayBtn.bt2, s.NormalFrmPlayBtn.bt3);
  ImgPause->loadTriple(s.NormalFrmPlayPause.bt1, s.NormalFrmPlayPause.bt2,
                       s.NormalFrmPlayPause.bt3);
  ImgNext->loadTriple(s.NormalFrmNextBtn.bt1, s.NormalFrmNextBtn.bt2, s.NormalFrmNextBtn.bt3);
  ImgStop->loadTriple(s.NormalFrmPlayStop.bt1, s.NormalFrmPlayStop.bt2, s.NormalFrmPlayStop.bt3);
  // A skin switch replaces the pictures, so the play type, voice and stop looks are loaded again
  // from the session's current state.
  SetPlayTypeLook(session_.play_mode());
  SetVoiceLook(session_.muted());
  SetStopLook(session_.state() == PlayState::kStopped);
  const std::string* stars[] = {&s.NmFrmStars.Star1, &s.NmFrmStars.Star2, &s.NmFrmStars.Star3,
                                &s.NmFrmStars.Star4, &s.NmFrmStars.Star5, &s.NmFrmStars.Star6};
  for (int i = 0; i < 6; ++i)
    ImgStar1_6[i]->loadTriple(*stars[i], *stars[i], *stars[i]);
  VolBar->loadPictures(s.NormalFrmVolBar.ImgMainVolBarBK, s.NormalFrmVolBar.ImgMainVolBarDrag,
                       s.NormalFrmVolBar.ImgMainVolBarFill);
  ProBar->loadPictures(s.NormalFrmProBar.ImgMainProBarBk, s.NormalFrmProBar.ImgMainProBarDrag,
                       s.NormalFrmProBar.ImgMainProBarFill);
  // slit_open_ is kept across skin switches, so the bar keeps showing open or closed; only its
  // first state picture is used.
  ImgSlitBar->loadTriple(slit_open_ ? s.NmFrmImgSlitBar.Bar2 : s.NmFrmImgSlitBar.Bar1,
                         std::string(), std::string());
  ImgSlitBar->move(s.NmFrmImgSlitBar.Left, s.NmFrmImgSlitBar.Top);
  LrcBox->SetBackground(ToQColor(s.mp.PanelColor));

  // Must follow the picture loads, because the layout reads the sizes of the panels' and bars'
  // pictures.
  PlaceBars();
  // Must follow PlaceBars, because CopyLyricBackground reads the final positions of NmFrmBkImg and
  // LrcBox.
  ReloadBackPicture();
  update();
}

// Runs from Dress and from every resizeEvent, so any position that depends on the size belongs
// here.
void TFrmNormal::PlaceBars() {
  const SkinValues& s = CurrentSkin();
  const int w = width();
  const int h = height();
  ImgXCh->move(CaptionButtonLeft(s.ImgXchBt.Left, w), s.ImgXchBt.Top);
  ImgMin->move(CaptionButtonLeft(s.ImgMinBt.Left, w), s.ImgMinBt.Top);
  ImgMax->move(CaptionButtonLeft(s.ImgMaxBt.Left, w), s.ImgMaxBt.Top);
  ImgClose->move(CaptionButtonLeft(s.ImgCloseBt.Left, w), s.ImgCloseBt.Top);
  // btnChange sits 10 px left of ImgMin, centred on ImgMin's height, with its top kept at 0 or
  // below.
  btnChange->move(ImgMin->x() - btnChange->width() - 10,
                  std::max(0, ImgMin->y() + (ImgMin->height() - btnChange->height()) / 2));
  Label1->setGeometry(0, 0, w, kCaptionHeight);
  // Keeps the full-width strip under the caption buttons it overlaps.
  Label1->lower();

  // Bkp1 at x 1; Bkp2 right after it and Bkp3 after that, both kept at the bottom-right.
  const int bar_h = Bkp1->leftBmp().isNull() ? kBarHeight : Bkp1->leftBmp().height();
  // With h 187 and bar_h 32, the panels start at y 154, leaving 1 px below them.
  const int top = h - bar_h - 1;
  const int bkp1_w = std::max(0, w - 2 - kBkp2Width - kBkp3Width);
  Bkp1->setGeometry(1, top, bkp1_w, bar_h);
  // QRect::right() is x + width - 1, so Bkp1 at 1 with width 141 ends at 141, Bkp2 spans 142 to
  // 291 and Bkp3 spans 292 to 381.
  Bkp2->setGeometry(Bkp1->geometry().right() + 1, top, kBkp2Width, bar_h);
  Bkp3->setGeometry(Bkp2->geometry().right() + 1, top, kBkp3Width, bar_h);
  for (int i = 0; i < 6; ++i) {
    TVxImage* star = ImgStar1_6[i];
    star->move(4 + i * kStarStep, Middle(bar_h, star->height()));
  }
  // A skin Top above 0 is used as it stands; 0 or less centres the button in the bar's height.
  const auto place = [bar_h](TVxImage* button, int left, int top_value) {
    button->move(left, top_value > 0 ? top_value : Middle(bar_h, button->height()));
  };
  place(ImgPre, s.NormalFrmPreBtn.Left, s.NormalFrmPreBtn.Top);
  place(ImgPlay, s.NormalFrmPlayBtn.Left, s.NormalFrmPlayBtn.Top);
  place(ImgNext, s.NormalFrmNextBtn.Left, s.NormalFrmNextBtn.Top);
  place(ImgStop, s.NormalFrmPlayStop.Left, s.NormalFrmPlayStop.Top);
  place(ImgPlayType, s.NormalFrmPlayType.Left, s.NormalFrmPlayType.Top);
  ImgPause->move(ImgPlay->pos());
  ImgVoice->move(6, Middle(bar_h, ImgVoice->height()));
  // Falls back to 14 px when the bar has no background picture.
  const int vol_h = VolBar->bgBmp().isNull() ? 14 : VolBar->bgBmp().height();
  VolBar->setGeometry(ImgVoice->x() + ImgVoice->width() + 6, Middle(bar_h, vol_h), kVolBarWidth,
                      vol_h);

  // The back picture above the panels, and the progress bar at x 3 just above Bkp1.
  const FaceRect back =
      NormalBackPictureRect(w, h, s.NmFrmBp.BkImgLeft, s.NmFrmBp.BkImgTop, Bkp1->height());
  NmFrmBkImg->setGeometry(back.x, back.y, back.width, back.height);
  const int pro_h = ProBar->bgBmp().isNull() ? 10 : ProBar->bgBmp().height();
  // With a 10 px picture and Bkp1 at y 154, ProBar spans y 143 to 152 and is w - 6 = 377 px wide.
  ProBar->setGeometry(3, Bkp1->y() - pro_h - 1, w - 6, pro_h);

  // Over the back picture: the user's picture with the song and time below it on the left, the
  // lyrics on the right up to the fold-out bar.
  ImgUser->setGeometry(12, back.y + 6, kUserSide, kUserSide);
  LbMusic->setGeometry(kTextLeft, ImgUser->geometry().bottom() + 6, kTextWidth, 16);
  lbTime->setGeometry(kTextLeft, LbMusic->geometry().bottom() + 2, kTextWidth, 16);
  // The lyric box ends 2 px left of the fold-out bar, or of the window edge if the bar lies beyond
  // it.
  const int lrc_right = std::min(ImgSlitBar->x(), w) - 2;
  // Centred vertically in the back picture. When the box is taller than the picture, the offset is
  // clamped to 0 so the box starts at the picture's top.
  LrcBox->move(lrc_right - kLrcBoxWidth, back.y + std::max(0, (back.height - kLrcBoxHeight) / 2));
  Label2->move(LrcBox->x() + (kLrcBoxWidth - Label2->width()) / 2,
               LrcBox->y() + (kLrcBoxHeight - Label2->height()) / 2);
  // Raised in this order so they paint over NmFrmBkImg; ProBar, raised last, ends up on top.
  for (QWidget* top_widget :
       {static_cast<QWidget*>(ImgUser), static_cast<QWidget*>(LbMusic),
        static_cast<QWidget*>(lbTime), static_cast<QWidget*>(LrcBox), static_cast<QWidget*>(Label2),
        static_cast<QWidget*>(ImgSlitBar), static_cast<QWidget*>(ProBar)})
    top_widget->raise();
}

void TFrmNormal::ReloadBackPicture() {
  const std::string chosen = Paths().AppDir + kBackPictureFile;
  QImage picture;
  if (FileExists(chosen))
    picture.load(QString::fromStdString(chosen));
  // A missing user file, or one that fails to decode, both fall back to the skin's picture.
  if (picture.isNull())
    picture = SkinImage(CurrentSkin().NmFrmBp.ImgNmFrmBk);
  NmFrmBkImg->SetPicture(picture);
  // The lyric background is cut from the picture just set, so it has to follow SetPicture.
  CopyLyricBackground();
}

void TFrmNormal::CopyLyricBackground() {
  // What lies under LrcBox: the back picture where it reaches, the panel colour elsewhere.
  lyric_background_ = QImage(kLrcBoxWidth, kLrcBoxHeight, QImage::Format_RGB888);
  lyric_background_.fill(ToQColor(CurrentSkin().mp.PanelColor));
  const QImage& picture = NmFrmBkImg->picture();
  if (!picture.isNull()) {
    QPainter p(&lyric_background_);
    // The back picture's place relative to LrcBox. With NmFrmBkImg at (1, 30) and LrcBox at (120,
    // 50), the offset is (-119, -20), so picture pixel (119, 20) lands at (0, 0).
    const QPoint offset = NmFrmBkImg->pos() - LrcBox->pos();
    // The clip keeps the drawing to NmFrmBkImg's box, even if the picture itself is larger than
    // that box.
    p.setClipRect(QRect(offset, NmFrmBkImg->size()));
    p.drawImage(offset, picture);
  }
}

// The caller keeps the bitmap alive for as long as LrcBox may paint it.
void TFrmNormal::SetLyricBitmap(const QImage* bitmap) {
  LrcBox->SetBitmap(bitmap);
}

void TFrmNormal::RepaintLyrics() {
  LrcBox->update();
}

void TFrmNormal::SetPlayTypeLook(int mode) {
  const auto& t = CurrentSkin().NormalFrmPlayType;
  struct Look {
    const char* hint;
    const std::string *a, *b, *c;
  };
  const Look looks[] = {
      {"顺序播放", &t.ImgNmFrmNormalPlay1, &t.ImgNmFrmNormalPlay2, &t.ImgNmFrmNormalPlay3},
      {"循环播放", &t.ImgNmFrmCyclePlay1, &t.ImgNmFrmCyclePlay2, &t.ImgNmFrmCyclePlay3},
      {"随机播放", &t.ImgNmFrmRanDomPlay1, &t.ImgNmFrmRanDomPlay2, &t.ImgNmFrmRanDomPlay3},
      {"单曲循环播放", &t.ImgNmFrmSingleCyPlay1, &t.ImgNmFrmSingleCyPlay2,
       &t.ImgNmFrmSingleCyPlay3},
  };
  // Modes 0 to 3 pick a look; any other value, such as 7 or -1, shows the first look.
  const Look& look = looks[(mode >= 0 && mode <= 3) ? mode : 0];
  ImgPlayType->setToolTip(QString::fromUtf8(look.hint));
  ImgPlayType->loadTriple(*look.a, *look.b, *look.c);
  ImgPlayType->setImageStyle(0);
}

void TFrmNormal::SetVoiceLook(bool muted) {
  const SkinVoice& v = CurrentSkin().NormalFrmVoice;
  // The Tag records the shown state: 1 for muted, 0 for sound on.
  ImgVoice->setProperty("Tag", muted ? 1 : 0);
  if (muted)
    ImgVoice->loadTriple(v.ImgSilence1, v.ImgSilence2, v.ImgSilence3);
  else
    ImgVoice->loadTriple(v.ImgVoice1, v.ImgVoice2, v.ImgVoice3);
  ImgVoice->setImageStyle(0);
}

void TFrmNormal::SetStopLook(bool stopped) {
  // Stopped: disabled, in its second state.
  ImgStop->setImageStyle(stopped ? 1 : 0);
  ImgStop->setEnabled(!stopped);
}

void TFrmNormal::SetSlitBarOpen(bool open) {
  // Stored before loading so that Dress shows the same state after a skin switch.
  slit_open_ = open;
  const auto& bar = CurrentSkin().NmFrmImgSlitBar;
  ImgSlitBar->loadTriple(open ? bar.Bar2 : bar.Bar1, std::string(), std::string());
}

void TFrmNormal::TakeShowInfo(const ShowInfo& info) {
  VolBar->setPosition(info.volume);
  for (int i = 0; i < 6; ++i)
    ImgStar1_6[i]->setToolTip(
        PlainToolTip(i < info.star_hints.size() ? info.star_hints[i] : QString()));
  if (!info.user_picture.isNull()) {
    // Fitted into the 60 x 60 square with its aspect kept, so a 120 x 80 picture becomes 60 x 40.
    ImgUser->setVxPicture(info.user_picture.scaled(kUserSide, kUserSide, Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation));
  }
}

// ---- Handlers -------------------------------------------------------------------------------

void TFrmNormal::ImgMaxClick() {
  // The compact playlist goes with this window as it hides (hideEvent).
  if (actions_.to_full)
    actions_.to_full();
}

void TFrmNormal::ImgSlitBarClick() {
  // The look changes first, and then the hook opens or closes the list itself.
  SetSlitBarOpen(!slit_open_);
  if (toggle_compact_list)
    toggle_compact_list();
}

void TFrmNormal::btnChangeClick() {
  // Nothing reloads when there is no hook, or when the dialog was cancelled or could not save.
  if (!change_back_picture || !change_back_picture(this))
    return;
  ReloadBackPicture();
  if (back_picture_changed)
    back_picture_changed();
}

void TFrmNormal::StarClick(int tag) {
  // Tags outside 1 to 6 are ignored, as is an empty star callback.
  if (tag >= 1 && tag <= 6 && actions_.star)
    actions_.star(tag);
}

// ---- Events ---------------------------------------------------------------------------------

void TFrmNormal::paintEvent(QPaintEvent*) {
  PaintSkinBackground(this, background_);
}

void TFrmNormal::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Runs after the base class has taken the new size, and before the controls are re-placed for
  // that size.
  RoundBottomCorners(this);
  PlaceBars();
}

void TFrmNormal::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // frameGeometry() includes the window frame, so the list can line up with the window's outer
  // edge.
  if (compact_list_follow)
    compact_list_follow(frameGeometry());
}

void TFrmNormal::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (hide_compact_list)
    hide_compact_list();
}

void TFrmNormal::keyPressEvent(QKeyEvent* event) {
  // FaceSpaceKey returns true when it has handled the key itself; otherwise the default handling
  // runs.
  if (!FaceSpaceKey(event, actions_))
    QWidget::keyPressEvent(event);
}

void TFrmNormal::closeEvent(QCloseEvent* event) {
  FaceCloseEvent(event, actions_);
}

// ---- What the session tells -----------------------------------------------------------------

void TFrmNormal::OnTitleText(const std::string& title) {
  const QString text = QString::fromStdString(title);
  LbMusic->setText(text);
  // The tooltip repeats the full title beside the label text.
  LbMusic->setToolTip(PlainToolTip(text));
}

void TFrmNormal::OnTimeText(const std::string& text) {
  lbTime->setText(QString::fromStdString(text));
}

void TFrmNormal::OnProgress(int percent) {
  ProBar->setPosition(percent);
}

void TFrmNormal::OnProgressEnabled(bool enabled) {
  // A disabled bar is also reset to 0, so it does not keep showing the last song's position.
  if (!enabled)
    ProBar->setPosition(0);
  ProBar->setEnabled(enabled);
}

void TFrmNormal::OnTransportLook(bool playing) {
  ShowPlayOrPause(ImgPlay, ImgPause, playing);
}

void TFrmNormal::OnStopButton(bool stopped) {
  SetStopLook(stopped);
  if (stopped) {
    // On stop, the time text is cleared and the lyric box is hidden.
    lbTime->clear();
    LrcBox->hide();
  }
}

void TFrmNormal::OnPlayModeChanged(int mode) {
  SetPlayTypeLook(mode);
}

void TFrmNormal::OnMuteChanged(bool muted) {
  SetVoiceLook(muted);
}

void TFrmNormal::OnVolumeChanged(int position) {
  VolBar->setPosition(position);
}

void TFrmNormal::OnAddLyricsLabel(bool visible) {
  ShowAddLyricsLabel(Label2, visible);
}

void TFrmNormal::OnLyricBoxesVisible(bool visible) {
  ShowLyricBox(LrcBox, Label2, visible);
}

void TFrmNormal::OnRepaintLyrics() {
  LrcBox->update();
}

}  // namespace miravon
