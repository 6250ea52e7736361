/*
 * Drives the progress strip through a sync. The constructor builds the bar (0 to 100, no text),
 * the percentage label and the pulse, and leaves the strip hidden. Start empties the strip, shows
 * it and sets the pulse going; Show moves the bar and sets the text; Stop undoes Start. Dress
 * colours the parts from the skin's sync values, and Layout places them by the strip's width on
 * each resize.
 */
#include "ui/sync/sync_progress.h"

#include <QLabel>
#include <QProgressBar>

#include "ui/common/plain_text.h"
#include "ui/common/skin_controls.h"
#include "ui/skin/skin.h"
#include "ui/sync/vx_alpha_bmp.h"

namespace miravon {

TSyncProgress::TSyncProgress(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  percent_ = NewPlainLabel(this);
  pulse_ = new TVxAlphaBmp(this);
  hide();
}

void TSyncProgress::Start() {
  bar_->setValue(0);
  percent_->clear();
  show();
  pulse_->Start(20);
}

void TSyncProgress::Show(int position, const std::string& text) {
  bar_->setValue(position);
  percent_->setText(QString::fromStdString(text));
}

void TSyncProgress::Stop() {
  pulse_->Stop();
  hide();
  bar_->setValue(0);
  percent_->clear();
}

void TSyncProgress::Dress(const QPalette& palette, const QImage& pulse_picture) {
  const SkinValues& s = CurrentSkin();
  const QColor title = ToQColor(s.SyncFrm.ListTitleColor);
  setPalette(palette);
  percent_->setStyleSheet(QStringLiteral("color: %1;").arg(title.name()));
  bar_->setStyleSheet(
      QStringLiteral("QProgressBar { border: 1px solid %1; border-radius: 3px; background: %2; }"
                     "QProgressBar::chunk { background: %3; border-radius: 2px; }")
          .arg(ToQColor(s.SyncFrm.BorderColor).name(), ToQColor(s.SyncFrm.ListviewLine1).name(),
               ToQColor(s.Colors.SelColor).name()));
  pulse_->SetPicture(pulse_picture, ToQColor(s.SyncFrm.bkColor));
}

void TSyncProgress::resizeEvent(QResizeEvent*) {
  Layout();
}

void TSyncProgress::Layout() {
  pulse_->setGeometry(0, 0, 34, 26);
  // The bar takes the width less 150: 40 on the left for the 34-wide pulse and 110 on the right
  // for the 104-wide percentage. At width 400 the bar spans 40 to 290 and the label 296 to 400.
  bar_->setGeometry(40, 7, width() - 150, 12);
  percent_->setGeometry(width() - 104, 3, 104, 20);
}

}  // namespace miravon
