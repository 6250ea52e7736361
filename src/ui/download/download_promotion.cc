/*
 * Builds the two promotion tabs, each a picture plus a centred label, and an empty page area as
 * children of the given window. Clicking either the picture or the label calls ShowTab. ShowTab
 * records the tab and restyles both tabs through TabLook. While the network state is 1 (or
 * unknown), it creates the page view once and navigates it to the tab's service page. Dress should
 * run before Place, because Place lays the tabs out from their sizes.
 */
#include "ui/download/download_promotion.h"

#include <QUrl>

#include "core/base/settings.h"
#include "core/skin/skin_loader.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/skin/skin.h"
#include "ui/web/service_pages.h"

namespace miravon {

// Parenting to the window deletes this object together with the tabs it created.
TDownloadPromotion::TDownloadPromotion(QWidget& window, Links links)
    : QObject(&window), links_(std::move(links)) {
  first_tab_ = new TVxImage(&window);
  second_tab_ = new TVxImage(&window);
  first_label_ = new TClickLabel(&window);
  first_label_->setText(QStringLiteral("推荐"));
  second_label_ = new TClickLabel(&window);
  second_label_->setText(QStringLiteral("专辑"));
  for (TVxImage* tab : {first_tab_, second_tab_}) {
    tab->resize(60, 22);
    tab->setCursor(Qt::PointingHandCursor);
  }
  for (TClickLabel* label : {first_label_, second_label_}) {
    label->adjustSize();
    label->setCursor(Qt::PointingHandCursor);
  }
  connect(first_tab_, &TVxImage::clicked, this, [this] { ShowTab(0); });
  connect(first_label_, &TClickLabel::clicked, this, [this] { ShowTab(0); });
  connect(second_tab_, &TVxImage::clicked, this, [this] { ShowTab(1); });
  connect(second_label_, &TClickLabel::clicked, this, [this] { ShowTab(1); });
  page_area_ = new QWidget(&window);
  page_area_->setObjectName(QStringLiteral("WebBrowser1"));
}

// The chosen tab gets SelColor text and state 1, so it shows its second-state picture (the skin's
// s2); the other tab gets LabelColor and state 0.
void TDownloadPromotion::TabLook() {
  const int tab = current_tab_;
  const SkinValues& s = CurrentSkin();
  first_label_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;")
          .arg(ToQColor(tab == 0 ? s.Colors.SelColor : s.Colors.LabelColor).name()));
  second_label_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;")
          .arg(ToQColor(tab == 1 ? s.Colors.SelColor : s.Colors.LabelColor).name()));
  first_tab_->setImageStyle(tab == 0 ? 1 : 0);
  second_tab_->setImageStyle(tab == 1 ? 1 : 0);
}

void TDownloadPromotion::ShowTab(int tab) {
  current_tab_ = tab;
  TabLook();
  // Offline, only the look changes and no view is made, so a later click while online still
  // creates the view.
  if (links_.net_state && links_.net_state() != 1)
    return;
  // The flag is set before the attempt, so a failed creation is never retried and ShowTab returns
  // at the null check from then on.
  if (view_ == nullptr && !view_tried_) {
    view_tried_ = true;
    view_ = links_.make_view ? links_.make_view(page_area_)
                             : ServicePages::Instance().CreateView(page_area_);
    if (view_ != nullptr) {
      // The view fills the page area when it is created; Place keeps it in step later.
      view_->widget()->setGeometry(page_area_->rect());
      view_->widget()->show();
    }
  }
  if (view_ == nullptr)
    return;
  const QString page =
      tab == 0 ? QStringLiteral("/promotion/pelo100.jsp") : QStringLiteral("/promotion/album.jsp");
  view_->Navigate(
      QUrl(QStringLiteral("http://") + QString::fromStdString(AppSettings().ServiceHost) + page));
}

void TDownloadPromotion::Dress() {
  const SkinValues& s = CurrentSkin();
  // The two tabs share the promotion area's 160 pixels: wider pictures are scaled to half.
  auto fit = [](const QPixmap& picture) {
    return picture.width() > 80 ? picture.scaledToWidth(80, Qt::SmoothTransformation) : picture;
  };
  QPixmap s1, s2;
  // Both tabs take the same normal picture and are resized to it explicitly. If the file fails to
  // load, they keep their 60 by 22 size.
  if (LoadSkinPicture(s.DownFrm.s1, s1)) {
    s1 = fit(s1);
    first_tab_->setVxPicture(s1);
    second_tab_->setVxPicture(s1);
    first_tab_->resize(s1.size());
    second_tab_->resize(s1.size());
  }
  if (LoadSkinPicture(s.DownFrm.s2, s2)) {
    first_tab_->setVxPicture1(fit(s2));
    second_tab_->setVxPicture1(fit(s2));
  }
  TabLook();
}

// The tabs' bottom edges sit on line_top, with the second tab right of the first. For 80 by 24
// tabs, left 10 and line_top 100, they land at (10, 76) and (90, 76). A 30 by 14 label lands at
// (35, 81).
void TDownloadPromotion::Place(int left, int line_top, const QRect& area) {
  first_tab_->move(left, line_top - first_tab_->height());
  second_tab_->move(first_tab_->x() + first_tab_->width(), first_tab_->y());
  first_label_->move(first_tab_->x() + (first_tab_->width() - first_label_->width()) / 2,
                     first_tab_->y() + (first_tab_->height() - first_label_->height()) / 2);
  second_label_->move(second_tab_->x() + (second_tab_->width() - second_label_->width()) / 2,
                      second_tab_->y() + (second_tab_->height() - second_label_->height()) / 2);
  page_area_->setGeometry(area);
  if (view_ != nullptr)
    view_->widget()->setGeometry(page_area_->rect());
  // Raising keeps the labels above the tab pictures and the page area in the sibling stacking
  // order.
  first_label_->raise();
  second_label_->raise();
}

}  // namespace miravon
