/*
 * Shows download notices in one of two forms. A small hint window appears beside a parent widget,
 * or an owned sliding popup is used, configured once in the constructor and restyled from the
 * current skin each time it is shown. Added only ever uses the small hint and skips it while the
 * downloads are on screen. Done uses the small hint while the main window is active and a hint
 * parent exists, and otherwise the sliding popup.
 */
#include "ui/download/download_notices.h"

#include <QApplication>

#include "core/base/app_paths.h"
#include "core/skin/skin_loader.h"
#include "ui/notice/frm_hint.h"
#include "ui/notice/msn_popup.h"
#include "ui/skin/skin.h"

namespace miravon {

DownloadNotices::DownloadNotices(Links links)
    : links_(std::move(links)), popup_(std::make_unique<TMSNPopUp>()) {
  popup_->GradientColor2 = Qt::white;
  popup_->ScrollSpeed = 9;
  popup_->CascadePopups = true;
  popup_->AllowScroll = true;
  popup_->TextAlignment = Qt::AlignHCenter;
  popup_->PopupMarge = 2;
  popup_->PopupStartX = 16;
  popup_->PopupStartY = 2;
}

DownloadNotices::~DownloadNotices() = default;

void DownloadNotices::ShowSmall(const QString& text) {
  if (links_.hint_parent == nullptr)
    return;
  // Without a position callback the hint appears at the parent's top-left corner.
  const QPoint at = links_.hint_position ? links_.hint_position() : QPoint(0, 0);
  ShowHintWindow(links_.hint_parent, at, QStringLiteral("Miravon提示"), text, 500);
}

void DownloadNotices::ShowSliding(const std::string& file_name_part) {
  const SkinValues& s = CurrentSkin();
  popup_->Title = QStringLiteral("         Miravon提示");
  popup_->Text =
      QStringLiteral("\r\n") + QString::fromStdString(file_name_part) + QStringLiteral(" 下载完成");
  popup_->GradientColor1 = ToQColor(s.Colors.SelColor);
  popup_->GradientColor2 = Qt::white;
  // The background is cleared first, so a skin with no hint image, or one that fails to load, does
  // not reuse the previous picture.
  popup_->BackgroundImage = QPixmap();
  if (!s.FrmHint.ImgHint.empty()) {
    QPixmap picture;
    if (LoadSkinPicture(Paths().AppDir + s.FrmHint.ImgHint, picture))
      popup_->BackgroundImage = picture;
  }
  popup_->ShowNotice();
}

void DownloadNotices::Added(const std::string& file_name_part) {
  // showing_downloads is called without a check, so it must be set.
  if (links_.showing_downloads())
    return;
  ShowSmall(QString::fromStdString(file_name_part) + QStringLiteral(" 添加到下载列表"));
}

void DownloadNotices::Done(const std::string& file_name_part) {
  const bool active = links_.main_window_active ? links_.main_window_active()
                                                : QApplication::activeWindow() != nullptr;
  // When the window is active and the downloads are already on screen, no notice is shown at all,
  // not even the sliding one.
  if (active && links_.hint_parent != nullptr) {
    if (!links_.showing_downloads())
      ShowSmall(QString::fromStdString(file_name_part) + QStringLiteral(" 下载完成"));
    return;
  }
  ShowSliding(file_name_part);
}

}  // namespace miravon
