/*
 * Builds the mini bar's controls, places them from the skin, and keeps them in step with the
 * player session. Most buttons forward to FaceActions. Stop and the full-face button go through
 * the bar's own slots, and stop also changes its look at once. Session notices drive the
 * play/pause pair, the stop button, the title and the lyric box. resizeEvent lays out everything
 * that depends on the width or the skin, and Dress calls it after loading new images, so sizes and
 * places always match the current skin.
 */
#include "ui/normal/frm_mini.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <algorithm>

#include "core/faces/face_geometry.h"
#include "core/playback/player_session.h"
#include "core/skin/skin_loader.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/plain_text.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/lyrics/img_lrc_read.h"
#include "ui/main/click_label.h"
#include "ui/main/main_app_filter.h"
#include "ui/main/skin_part.h"
#include "ui/main/window_drag.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// The places of the design, kept where the skin gives no value greater than 0.
constexpr FacePoint kPreAt{90, 10};
constexpr FacePoint kPlayAt{110, 10};
constexpr FacePoint kNextAt{124, 10};
constexpr FacePoint kStopAt{145, 10};
constexpr FacePoint kLrcBkAt{169, 4};

}  // namespace

// A frameless tool window that stays on top and never takes the keyboard focus.
TFrmMini::TFrmMini(PlayerSession& session, FaceActions actions, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      session_(session),
      actions_(std::move(actions)),
      background_(kWidth, kHeight) {
  setWindowTitle(QStringLiteral("Miravon"));
  setFont(SongFont(12));
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Shown without taking the focus from the window the user works in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAcceptDrops(true);
  BuildControls();
  ConnectControls();
  resize(kWidth, kHeight);
  // Dress runs before TakeSessionState because its layout gives lbMusic the width that ShowTitle
  // needs to elide.
  Dress();
  TakeSessionState();
  // Observing starts only after the current state is shown, so the first notice finds every
  // control built and dressed.
  session_.AddObserver(this);
  // On a skin change, the background's top part is reloaded, the controls are dressed again and
  // the bar is repainted.
  FollowSkin(this, [this] {
    background_.ReloadTop();
    Dress();
    update();
  });
}

TFrmMini::~TFrmMini() {
  session_.RemoveObserver(this);
}

void TFrmMini::BuildControls() {
  Image1 = NewButton(this);
  lbMusic = NewLabel(this, "歌曲");
  ImgPre = NewButton(this, "前一首");
  ImgPause = NewButton(this, "暂停");
  ImgPlay = NewButton(this, "播放");
  ImgNext = NewButton(this, "下一首");
  ImgStop = NewButton(this, "停止");
  // Pause starts hidden; ShowPlayOrPause chooses between the two from then on.
  ImgPause->hide();
  ImgPre->move(kPreAt.x, kPreAt.y);
  ImgPlay->move(kPlayAt.x, kPlayAt.y);
  ImgNext->move(kNextAt.x, kNextAt.y);
  ImgStop->move(kStopAt.x, kStopAt.y);
  ImgLrcBk = NewButton(this);
  ImgLrcBk->move(kLrcBkAt.x, kLrcBkAt.y);
  LrcBox = new FaceLyricBox(this);
  LrcBox->resize(kLrcBoxWidth, kLrcBoxHeight);
  // The text of the row (5 pixels below its top) centred in the box.
  const int text = QFontMetrics(TImgLrcRead::LyricFont()).height();
  // For example, a font 20 pixels high gives (16 - 20) / 2 - 5 = -7, so the bitmap is drawn 7
  // pixels higher.
  LrcBox->SetBitmapTop((kLrcBoxHeight - text) / 2 - 5);
  // Hidden until the session reports the lyric boxes visible.
  LrcBox->hide();
  Label3 = NewLabel(this, "添加歌词");
  SetTextColor(Label3, Qt::white);
  Label3->setCursor(Qt::PointingHandCursor);
  Label3->hide();
  ImgMin = NewButton(this, "最小化");
  ImgMax = NewButton(this, "完整界面");
  ImgClose = NewButton(this, "关闭");
}

void TFrmMini::ConnectControls() {
  drag_ = new WindowDrag(*this);
  // The bar is dragged by its logo and song label.
  drag_->AddHandle(Image1);
  drag_->AddHandle(lbMusic);
  ForwardClicks(ImgPre, actions_, &FaceActions::previous);
  ForwardClicks(ImgPlay, actions_, &FaceActions::play);
  ForwardClicks(ImgPause, actions_, &FaceActions::pause);
  ForwardClicks(ImgNext, actions_, &FaceActions::next);
  ForwardClicks(ImgClose, actions_, &FaceActions::close);
  ForwardClicks(ImgMin, actions_, &FaceActions::minimise);
  // Stop and full face go through the bar's own slots; stop also sets its look at once.
  connect(ImgStop, &TVxImage::clicked, this, &TFrmMini::ImgStopClick);
  connect(ImgMax, &TVxImage::clicked, this, &TFrmMini::ImgMaxClick);
  ForwardClicks(Label3, actions_, &FaceActions::add_lyrics);
}

void TFrmMini::Dress() {
  const SkinValues& s = CurrentSkin();
  SetTextColor(this, ToQColor(s.Colors.LabelColor));
  SetTextColor(lbMusic, ToQColor(s.Colors.LabelColor));
  // The caption has one image for all three button states, and so does the lyric frame.
  Image1->loadTriple(s.MiniFrmImgCaption.ImgCaption, s.MiniFrmImgCaption.ImgCaption,
                     s.MiniFrmImgCaption.ImgCaption);
  Image1->move(s.MiniFrmImgCaption.Left, s.MiniFrmImgCaption.Top);
  ImgPre->loadTriple(s.MiniFrmPreBtn.bt1, s.MiniFrmPreBtn.bt2, s.MiniFrmPreBtn.bt3);
  ImgPlay->loadTriple(s.MiniFrmPlayBtn.bt1, s.MiniFrmPlayBtn.bt2, s.MiniFrmPlayBtn.bt3);
  ImgPause->loadTriple(s.MiniFrmPlayPause.bt1, s.MiniFrmPlayPause.bt2, s.MiniFrmPlayPause.bt3);
  ImgNext->loadTriple(s.MiniFrmNextBtn.bt1, s.MiniFrmNextBtn.bt2, s.MiniFrmNextBtn.bt3);
  ImgStop->loadTriple(s.MiniFrmPlayStop.bt1, s.MiniFrmPlayStop.bt2, s.MiniFrmPlayStop.bt3);
  ImgMin->loadTriple(s.ImgMinBt.ImgMinBt1, s.ImgMinBt.ImgMinBt2, s.ImgMinBt.ImgMinBt3);
  ImgMax->loadTriple(s.ImgMaxBt.ImgMaxBt1, s.ImgMaxBt.ImgMaxBt2, s.ImgMaxBt.ImgMaxBt3);
  ImgClose->loadTriple(s.ImgCloseBt.ImgCloseBt1, s.ImgCloseBt.ImgCloseBt2,
                       s.ImgCloseBt.ImgCloseBt3);
  ImgLrcBk->loadTriple(s.MiniFrmLrcBk.ImgLrcBk, s.MiniFrmLrcBk.ImgLrcBk, s.MiniFrmLrcBk.ImgLrcBk);

  // Each skin value counts only when it is greater than 0.
  const auto place = [](TVxImage* button, const SkinBt3At& at) {
    // The fallback is the button's present place: the design place after BuildControls, or the
    // previous skin's place after an earlier Dress.
    const FacePoint p = MiniButtonPlace(at.Left, at.Top, {button->x(), button->y()});
    button->move(p.x, p.y);
  };
  place(ImgPre, s.MiniFrmPreBtn);
  place(ImgPlay, s.MiniFrmPlayBtn);
  place(ImgNext, s.MiniFrmNextBtn);
  place(ImgStop, s.MiniFrmPlayStop);
  // Pause takes play's exact place, since only one of them shows at a time.
  ImgPause->move(ImgPlay->pos());
  {
    const FacePoint p =
        MiniButtonPlace(s.MiniFrmLrcBk.Left, s.MiniFrmLrcBk.Top, {ImgLrcBk->x(), ImgLrcBk->y()});
    ImgLrcBk->move(p.x, p.y);
  }
  LrcBox->SetBackground(ToQColor(s.mp.PanelColor));
  // A null event lays out again with the new image sizes without calling QWidget's handler.
  resizeEvent(nullptr);
}

void TFrmMini::resizeEvent(QResizeEvent* event) {
  if (event)
    QWidget::resizeEvent(event);
  const SkinValues& s = CurrentSkin();
  const int w = width();
  // The window buttons at the caption places of the skin, counted from the right edge.
  ImgMin->move(CaptionButtonLeft(s.ImgMinBt.Left, w), (height() - ImgMin->height()) / 2);
  ImgMax->move(CaptionButtonLeft(s.ImgMaxBt.Left, w), (height() - ImgMax->height()) / 2);
  ImgClose->move(CaptionButtonLeft(s.ImgCloseBt.Left, w), (height() - ImgClose->height()) / 2);
  // The song 2 pixels right of the logo, up to the first transport button.
  const int first_button = std::min({ImgPre->x(), ImgPlay->x(), ImgNext->x(), ImgStop->x()});
  // For example, a logo at x 0 that is 80 wide, with the first button at 90, gives a label from 82
  // that is 4 wide, ending 4 pixels short of the button. The width is clamped at 0.
  lbMusic->setGeometry(Image1->x() + Image1->width() + 2, 0,
                       std::max(0, first_button - Image1->x() - Image1->width() - 6), height());
  // The title is elided again for the new label width.
  ShowTitle();
  // The lyric line inside its frame.
  const QSize frame =
      ImgLrcBk->size().isEmpty() ? QSize(kLrcBoxWidth + 6, kLrcBoxHeight + 6) : ImgLrcBk->size();
  LrcBox->move(ImgLrcBk->x() + (frame.width() - kLrcBoxWidth) / 2,
               ImgLrcBk->y() + (frame.height() - kLrcBoxHeight) / 2);
  Label3->move(LrcBox->x() + (kLrcBoxWidth - Label3->width()) / 2,
               LrcBox->y() + (kLrcBoxHeight - Label3->height()) / 2);
  // Stacking goes frame, then lyric box, then the "添加歌词" label on top.
  LrcBox->raise();
  Label3->raise();
}

void TFrmMini::paintEvent(QPaintEvent*) {
  PaintSkinBackground(this, background_);
}

void TFrmMini::SetLyricBitmap(const QImage* bitmap) {
  LrcBox->SetBitmap(bitmap);
}

QSize TFrmMini::LyricBitmapSize() {
  // The display draws a line 5 pixels below the row's top; 5 more below it keep one row.
  const int text = QFontMetrics(TImgLrcRead::LyricFont()).height();
  // For example, a font height of 20 gives max(16, 30) = 30 rows of bitmap, and a height of 5
  // keeps 16.
  return {kLrcBoxWidth, std::max(kLrcBoxHeight, text + 10)};
}

void TFrmMini::RepaintLyrics() {
  LrcBox->update();
}

void TFrmMini::TakeSessionState() {
  OnTransportLook(session_.state() == PlayState::kPlaying);
  SetStopLook(session_.state() == PlayState::kStopped);
  // A stopped session shows an empty title.
  OnTitleText(session_.state() == PlayState::kStopped ? std::string() : session_.title());
}

void TFrmMini::SetStopLook(bool stopped) {
  // Style 1 and disabled while stopped, so stop cannot be clicked again.
  ImgStop->setImageStyle(stopped ? 1 : 0);
  ImgStop->setEnabled(!stopped);
}

void TFrmMini::ImgStopClick() {
  if (actions_.stop)
    actions_.stop();
  // The look is set without waiting for the session to report the stop.
  SetStopLook(true);
}

void TFrmMini::ImgMaxClick() {
  if (actions_.to_full)
    actions_.to_full();
}

void TFrmMini::DropFiles(const std::vector<std::string>& files) {
  // An empty drop or an unset drop action does nothing.
  if (!files.empty() && actions_.drop)
    actions_.drop(files);
}

void TFrmMini::keyPressEvent(QKeyEvent* event) {
  // Keys other than an unrepeated Space go on to QWidget.
  if (!FaceSpaceKey(event, actions_))
    QWidget::keyPressEvent(event);
}

void TFrmMini::closeEvent(QCloseEvent* event) {
  // Closing from the desktop never closes the bar; the main window's close decides.
  FaceCloseEvent(event, actions_);
}

void TFrmMini::dragEnterEvent(QDragEnterEvent* event) {
  AcceptLocalFilesDrag(event);
}

void TFrmMini::dropEvent(QDropEvent* event) {
  // Only local files are taken; a drop of none is ignored.
  const std::vector<std::string> files = TakeLocalFilesDrop(event);
  if (!files.empty())
    DropFiles(files);
}

// ---- What the session tells -----------------------------------------------------------------

void TFrmMini::OnTitleText(const std::string& title) {
  // The label shows at most kSongColumns columns, while the tooltip keeps the whole title.
  title_ = QString::fromStdString(CutToColumns(title, kSongColumns));
  lbMusic->setToolTip(PlainToolTip(QString::fromStdString(title)));
  ShowTitle();
}

void TFrmMini::ShowTitle() {
  // Ten columns of a wide face can be wider than the skin leaves: the end is elided rather
  // than cut through a character.
  const int room = lbMusic->width();
  // Before layout, or when the label's width was clamped to 0, the column-cut title is set without
  // eliding.
  lbMusic->setText(room > 0 ? lbMusic->fontMetrics().elidedText(title_, Qt::ElideRight, room)
                            : title_);
}

void TFrmMini::OnTransportLook(bool playing) {
  ShowPlayOrPause(ImgPlay, ImgPause, playing);
}

void TFrmMini::OnStopButton(bool stopped) {
  // Same look as set at construction and after a stop click.
  SetStopLook(stopped);
}

void TFrmMini::OnAddLyricsLabel(bool visible) {
  ShowAddLyricsLabel(Label3, visible);
}

void TFrmMini::OnLyricBoxesVisible(bool visible) {
  // The "添加歌词" label is raised again if it was not hidden.
  ShowLyricBox(LrcBox, Label3, visible);
}

void TFrmMini::OnRepaintLyrics() {
  LrcBox->update();
}

}  // namespace miravon
