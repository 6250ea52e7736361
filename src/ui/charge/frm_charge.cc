/*
 * TFrmCharge lays out its labels and buttons from fixed constants. It dresses them from the skin
 * at construction and on every skin switch. Each ShowCharge reloads the device and points texts
 * from hooks_ through FormShow before showing the window. OK runs hooks_.charge with both buttons
 * disabled and then accepts, while Cancel and the close picture reject. Dragging by the title
 * label is handled in eventFilter through dragging_ and drag_offset_.
 */
#include "ui/charge/frm_charge.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <utility>

#include "ui/common/dialog_dress.h"
#include "ui/common/plain_text.h"
#include "ui/common/window_shape.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr int kTitleHeight = 24;
constexpr int kLeft = 24;
constexpr int kRowHeight = 20;
constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 22;
// The buttons start at 24 + 4 * 20 + 14 = 118 and, at 22 px high, end at 140, inside the 150 px
// window.
constexpr int kButtonTop = kTitleHeight + 4 * kRowHeight + 14;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TFrmCharge::TFrmCharge(ChargeWindowHooks hooks, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      hooks_(std::move(hooks)) {
  setWindowTitle(QStringLiteral("优惠信息"));
  setFixedSize(kWidth, kHeight);
  setFont(SongFont(12));
  setModal(false);
  setAttribute(Qt::WA_OpaquePaintEvent);

  Label1 = NewPlainLabel(QStringLiteral(" 优惠信息"), this);
  Label1->setGeometry(0, 0, kWidth - 28, kTitleHeight);
  Label1->installEventFilter(this);

  ImgClose = new TVxImage(this);
  ImgClose->setToolTip(QStringLiteral("关闭"));
  ImgClose->setCursor(Qt::PointingHandCursor);
  ImgClose->setAutoSize(true);
  connect(ImgClose, &TVxImage::clicked, this, &QDialog::reject);

  // The text width is 300 - 2 * 24 = 252 px.
  const int inner = kWidth - 2 * kLeft;
  Label2 = NewPlainLabel(this);
  Label2->setGeometry(kLeft, kTitleHeight + 8, inner, kRowHeight);
  Label3 = NewPlainLabel(QStringLiteral("Miravon星球星点："), this);
  Label3->setGeometry(kLeft, kTitleHeight + 8 + kRowHeight, 130, kRowHeight);
  Label4 = NewPlainLabel(this);
  // The points label begins where the 130 px caption before it ends and takes the remaining 122
  // px.
  Label4->setGeometry(kLeft + 130, kTitleHeight + 8 + kRowHeight, inner - 130, kRowHeight);
  Label5 = NewPlainLabel(QStringLiteral("马上充值到当前用户帐号？"), this);
  Label5->setGeometry(kLeft, kTitleHeight + 8 + 2 * kRowHeight + 4, inner, kRowHeight);
  // A long device name is cut at the window's edge rather than pushed out of it.
  Label2->setTextFormat(Qt::PlainText);
  Label4->setTextFormat(Qt::PlainText);

  SpeedButton1 = new QPushButton(QStringLiteral("确定"), this);
  SpeedButton2 = new QPushButton(QStringLiteral("取消"), this);
  // OK starts at 150 - 66 - 8 = 76 and Cancel at 158, leaving a 16 px gap centred on the window.
  SpeedButton1->setGeometry(kWidth / 2 - kButtonWidth - 8, kButtonTop, kButtonWidth, kButtonHeight);
  SpeedButton2->setGeometry(kWidth / 2 + 8, kButtonTop, kButtonWidth, kButtonHeight);
  for (QPushButton* button : {SpeedButton1, SpeedButton2}) {
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
  }
  connect(SpeedButton1, &QPushButton::clicked, this, &TFrmCharge::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);

  DressFromSkin();
  RoundBottomCorners(this);
  connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, this, [this] {
    background_.ReloadTop();
    DressFromSkin();
  });
}

void TFrmCharge::ShowCharge(QWidget* main_window) {
  // The texts are refreshed before the window appears, so it never shows stale points.
  FormShow();
  QPoint centre;
  if (main_window && main_window->isVisible()) {
    centre = main_window->frameGeometry().center();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    centre = screen->availableGeometry().center();
  }
  move(centre - QPoint(kWidth / 2, kHeight / 2));
  show();
  raise();
  activateWindow();
}

void TFrmCharge::FormShow() {
  DressFromSkin();
  // A missing hook leaves its label empty.
  Label2->setText(Q(hooks_.device_text ? hooks_.device_text() : std::string()));
  Label4->setText(Q(hooks_.points_text ? hooks_.points_text() : std::string()));
}

void TFrmCharge::SpeedButton1Click() {
  // The charge lets events run while it waits: a second click must not charge twice.
  if (charging_)
    return;
  // charging_ is set before the hook runs. A click that re-enters here while the charge waits
  // returns at the check above.
  charging_ = true;
  SpeedButton1->setEnabled(false);
  SpeedButton2->setEnabled(false);
  if (hooks_.charge)
    hooks_.charge();
  SpeedButton1->setEnabled(true);
  SpeedButton2->setEnabled(true);
  charging_ = false;
  // The window closes once the charge hook returns. The hook reports nothing back to this method.
  accept();
}

void TFrmCharge::DressFromSkin() {
  const SkinValues& skin = CurrentSkin();
  const DialogColours colours = DialogColoursOf(skin);
  // The points stand out in the selection colour.
  QPalette points = DressWindowLabels(this, colours);
  // Only the points label takes the selection colour; the other labels keep the text colour set by
  // DressWindowLabels.
  points.setColor(QPalette::WindowText, colours.sel);
  Label4->setPalette(points);

  const QString buttons = DialogButtonStyle(colours, /*with_disabled=*/true);
  SpeedButton1->setStyleSheet(buttons);
  SpeedButton2->setStyleSheet(buttons);

  PlaceCloseImage(ImgClose, skin, kWidth, kTitleHeight, 6);
  update();
}

void TFrmCharge::paintEvent(QPaintEvent*) {
  PaintSkinBackground(this, background_);
}

bool TFrmCharge::eventFilter(QObject* watched, QEvent* event) {
  // A left press stores the cursor's offset from the frame's top-left corner, and each move then
  // keeps that offset. For example, a press at (500, 300) with the frame at (400, 250) stores
  // (100, 50), and a later cursor at (520, 310) moves the frame to (420, 260).
  if (watched == Label1) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
          dragging_ = true;
          drag_offset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
          // The press is consumed, so the label itself never handles it.
          return true;
        }
        break;
      }
      case QEvent::MouseMove:
        if (dragging_) {
          move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - drag_offset_);
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        // The release ends the drag but is not consumed.
        dragging_ = false;
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace miravon
