/*
 * Builds the caption bar's controls and dresses them from the current skin, and dresses them again
 * on each skin change through FollowSkin. Dress loads the pictures, sets the bar's height from its
 * lowest control and then places the window buttons. The same placing runs on every resize and
 * counts the buttons' positions from the bar's width. Button clicks and a double click on the
 * strip are forwarded as signals, and the skin menu is rebuilt from the skin files and applies the
 * chosen one.
 */
#include "ui/main/caption_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <utility>

#include "core/base/app_paths.h"
#include "core/base/settings.h"
#include "core/skin/skin_loader.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/skin_part.h"

namespace miravon {
TCaptionBar::TCaptionBar(QWidget* parent) : QWidget(parent) {
  caption_strip = new TClickLabel(this);
  logo = NewButton(this);
  lbVersion = new TClickLabel(this);
  lbVersion->setText(QStringLiteral("版本："));
  lbVersion->adjustSize();
  ImgMenu = NewButton(this, "更换皮肤");
  ImgXCh = NewButton(this);
  // ImgXCh stays hidden, but Dress still gives it a picture and a place.
  ImgXCh->hide();
  ImgMin = NewButton(this, "最小化");
  ImgMax = NewButton(this, "最大化");
  ImgClose = NewButton(this, "关闭");
  pmSkin = new QMenu(this);
  skin_group_ = new QActionGroup(this);
  skin_group_->setExclusive(true);
  // Until the first Dress, the bar has the fixed height and the buttons take the current skin's
  // places for its width.
  resize(width(), kHeight);
  PlaceForWidth();

  connect(caption_strip, &TClickLabel::doubleClicked, this, &TCaptionBar::maximiseClicked);
  connect(ImgMin, &TVxImage::clicked, this, &TCaptionBar::minimiseClicked);
  connect(ImgMax, &TVxImage::clicked, this, &TCaptionBar::maximiseClicked);
  connect(ImgClose, &TVxImage::clicked, this, &TCaptionBar::closeClicked);
  connect(ImgMenu, &TVxImage::clicked, this, &TCaptionBar::OpenSkinMenu);
  FollowSkin(this, [this] { Dress(); });
}

void TCaptionBar::Dress() {
  const SkinValues& s = CurrentSkin();
  // The logo, and the version after it.
  if (SkinImageExists(s.ImgCation.ImgCation)) {
    logo->loadTriple(s.ImgCation.ImgCation, s.ImgCation.ImgCation, s.ImgCation.ImgCation);
    logo->move(s.ImgCation.Left, s.ImgCation.Top);
  }
  SetTextColor(lbVersion, ToQColor(s.Colors.LabelColor));
  lbVersion->setText(QStringLiteral("版本：") + QString::fromStdString(AppVersion()));
  lbVersion->adjustSize();
  // The version sits 10 pixels right of the logo and is centred on it: a logo at y 4 that is 26
  // high, with a label 14 high, puts the label at y 10.
  lbVersion->move(logo->x() + logo->width() + 10,
                  logo->y() + (logo->height() - lbVersion->height()) / 2);
  // The window buttons; the skin-menu button takes its picture the same way from [ImgMenuBt].
  if (SkinImageExists(s.ImgXchBt.ImgXchBt))
    ImgXCh->loadTriple(s.ImgXchBt.ImgXchBt, s.ImgXchBt.ImgXchBt, s.ImgXchBt.ImgXchBt);
  ImgMenu->loadTriple(s.ImgMenuBt.ImgMenuBt1, s.ImgMenuBt.ImgMenuBt2, s.ImgMenuBt.ImgMenuBt3);
  ImgMin->loadTriple(s.ImgMinBt.ImgMinBt1, s.ImgMinBt.ImgMinBt2, s.ImgMinBt.ImgMinBt3);
  ImgMax->loadTriple(s.ImgMaxBt.ImgMaxBt1, s.ImgMaxBt.ImgMaxBt2, s.ImgMaxBt.ImgMaxBt3);
  ImgClose->loadTriple(s.ImgCloseBt.ImgCloseBt1, s.ImgCloseBt.ImgCloseBt2,
                       s.ImgCloseBt.ImgCloseBt3);
  // As high as the caption strip, or as its lowest control when a skin puts one lower.
  int bottom = kHeight;
  for (QWidget* w : {static_cast<QWidget*>(logo), static_cast<QWidget*>(lbVersion)})
    bottom = std::max(bottom, w->geometry().bottom() + 1);
  const std::pair<TVxImage*, int> buttons[] = {{ImgXCh, s.ImgXchBt.Top},
                                               {ImgMenu, s.ImgMenuBt.Top},
                                               {ImgMin, s.ImgMinBt.Top},
                                               {ImgMax, s.ImgMaxBt.Top},
                                               {ImgClose, s.ImgCloseBt.Top}};
  for (const auto& [button, top] : buttons)
    bottom = std::max(bottom, top + button->height());
  resize(width(), bottom);
  // resize sends no resize event when the size is unchanged, yet the skin's places may have moved,
  // so the buttons are placed here as well.
  PlaceForWidth();
  DressMenu(pmSkin, s);
  emit dressed();
}

void TCaptionBar::PlaceForWidth() {
  const SkinValues& s = CurrentSkin();
  const int w = width();
  ImgXCh->move(CaptionButtonLeft(s.ImgXchBt.Left, w), s.ImgXchBt.Top);
  ImgMenu->move(CaptionButtonLeft(s.ImgMenuBt.Left, w), s.ImgMenuBt.Top);
  ImgMin->move(CaptionButtonLeft(s.ImgMinBt.Left, w), s.ImgMinBt.Top);
  ImgMax->move(CaptionButtonLeft(s.ImgMaxBt.Left, w), s.ImgMaxBt.Top);
  ImgClose->move(CaptionButtonLeft(s.ImgCloseBt.Left, w), s.ImgCloseBt.Top);
  caption_strip->setGeometry(rect());
  // The strip fills the bar, so it is lowered after each placing to take presses and double clicks
  // only where no other control lies.
  caption_strip->lower();
}

void TCaptionBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceForWidth();
}

void TCaptionBar::ShowMaximised(bool maximised) {
  ImgMax->setImageStyle(maximised ? 1 : 0);
}

void TCaptionBar::OpenSkinMenu() {
  const QPoint corner(ImgMenu->width(), ImgMenu->height());
  // The menu opens at the button's bottom-right corner.
  pmSkin->popup(ImgMenu->mapToGlobal(corner));
}

void TCaptionBar::RebuildSkinMenu() {
  pmSkin->clear();
  // The group is emptied so that the exclusive check spans only the new skin actions.
  for (QAction* a : skin_group_->actions())
    skin_group_->removeAction(a);
  for (const SkinMenuItem& item : BuildSkinMenu(Paths().AppDir, AppSettings().CurrSkinFile)) {
    QAction* action = pmSkin->addAction(QString::fromStdString(item.caption));
    action->setCheckable(true);
    action->setChecked(item.checked);
    action->setData(item.tag);
    skin_group_->addAction(action);
    const std::string file = item.file;
    connect(action, &QAction::triggered, this, [action, file] {
      ApplySkin(file);
      // Checking the action after ApplySkin marks the chosen skin, and the exclusive group
      // unchecks the one before.
      action->setChecked(true);
    });
  }
}

std::vector<QWidget*> TCaptionBar::DragHandles() const {
  return {caption_strip, logo, lbVersion};
}

}  // namespace miravon
