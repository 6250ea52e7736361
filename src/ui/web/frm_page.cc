/*
 * Builds the borderless window a service page opens in. The constructor makes a title label that
 * drags the window, a close image, a content widget whose stacked layout shows every view at once,
 * and a corner size grip. PlaceParts lays these out again on every resize, and DressFromSkin
 * recolours them. When the skin changes, the background is reloaded before the window is dressed
 * again. The title bar text follows windowTitle() through changeEvent.
 */
#include "ui/web/frm_page.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSizeGrip>
#include <QStackedLayout>
#include <algorithm>

#include "core/skin/skin_loader.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/plain_text.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/main/window_drag.h"
#include "ui/skin/skin.h"

namespace miravon {

TFrmPage::TFrmPage(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("TFrmPage"));
  // Closing deletes the window, and with it the views living in content_.
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(SongFont(12));
  setWindowTitle(QStringLiteral("Miravon"));
  setMinimumSize(320, 200);
  resize(kWidth, kHeight);

  // The page's title is the service's text: shown as plain text.
  title_ = NewPlainLabel(QStringLiteral(" Miravon"), this);
  title_->setTextFormat(Qt::PlainText);
  (new WindowDrag(*this))->AddHandle(title_);

  close_ = new TVxImage(this);
  close_->setToolTip(QStringLiteral("关闭"));
  close_->setCursor(Qt::PointingHandCursor);
  close_->setAutoSize(true);
  connect(close_, &TVxImage::clicked, this, &QWidget::close);

  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("PageContent"));
  // Every view fills it; the newest is in front.
  auto* layout = new QStackedLayout(content_);
  layout->setStackingMode(QStackedLayout::StackAll);
  layout->setContentsMargins(0, 0, 0, 0);

  grip_ = new QSizeGrip(this);
  // The grip is 12 by 12 pixels, three borders wide.
  grip_->resize(kBorder * 3, kBorder * 3);

  DressFromSkin();
  PlaceParts();
  connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, this, [this] {
    background_.ReloadTop();
    DressFromSkin();
  });
}

TFrmPage* TFrmPage::Open() {
  auto* window = new TFrmPage();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    // Each side is capped at the screen's free area before centring. On an 800 x 600 area the
    // window becomes 800 x 600, so rect().center() already uses the new size.
    window->resize(std::min(kWidth, room.width()), std::min(kHeight, room.height()));
    window->move(room.center() - window->rect().center());
  }
  return window;
}

void TFrmPage::DressFromSkin() {
  const SkinValues& skin = CurrentSkin();
  const DialogColours colours = DialogColoursOf(skin);
  DressWindowLabels(this, colours);
  PlaceCloseImage(close_, skin, width(), kTitleHeight, 6);
  update();
}

void TFrmPage::PlaceParts() {
  // The title leaves 30 pixels on the right for the close image.
  title_->setGeometry(0, 0, width() - 30, kTitleHeight);
  PlaceCloseImage(close_, CurrentSkin(), width(), kTitleHeight, 6);
  // At 1000 x 700 the content sits at (4, 24) and is 992 x 672: inset by the border on three sides
  // and below the 24-pixel title.
  content_->setGeometry(kBorder, kTitleHeight, width() - 2 * kBorder,
                        height() - kTitleHeight - kBorder);
  grip_->move(width() - grip_->width(), height() - grip_->height());
  grip_->raise();
}

void TFrmPage::paintEvent(QPaintEvent*) {
  PaintSkinBackground(this, background_);
}

void TFrmPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceParts();
}

void TFrmPage::changeEvent(QEvent* event) {
  // The view names the window after its page; the title bar says the same.
  if (event->type() == QEvent::WindowTitleChange && title_)
    title_->setText(QLatin1Char(' ') + windowTitle());
  QWidget::changeEvent(event);
}

}  // namespace miravon
