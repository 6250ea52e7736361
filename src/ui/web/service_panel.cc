/*
 * Gives each panel at most one page object, found again through Qt's child lookup by object name.
 * The first successful ShowOnce makes the panel's web view, places it in the panel and loads one
 * address. Every later call returns false without navigating.
 */
#include "ui/web/service_panel.h"

#include <QVBoxLayout>
#include <QWidget>

#include "ui/web/service_pages.h"

namespace miravon {

ServicePanelPage::ServicePanelPage(QWidget* panel) : QObject(panel), panel_(panel) {
  setObjectName(QStringLiteral("ServicePanelPage"));
}

// The page is a direct child with a fixed object name, so a second call for the same panel finds
// it. A new page is owned by the panel through QObject parenting.
ServicePanelPage& ServicePanelPage::For(QWidget* panel) {
  if (auto* page = panel->findChild<ServicePanelPage*>(QStringLiteral("ServicePanelPage"),
                                                       Qt::FindDirectChildrenOnly))
    return *page;
  return *new ServicePanelPage(panel);
}

bool ServicePanelPage::ShowOnce(const QUrl& page) {
  if (loaded_)
    return false;
  if (!view_) {
    view_ = ServicePages::Instance().CreateView(panel_);
    // If no view could be made, loaded_ stays false, so a later call tries to make one again.
    if (!view_)
      return false;
    auto* layout = qobject_cast<QVBoxLayout*>(panel_->layout());
    // A panel without a layout gets a zero-margin vertical one. A panel with a layout of another
    // kind keeps it, and the view is instead sized to the panel's rectangle.
    if (!layout && !panel_->layout()) {
      layout = new QVBoxLayout(panel_);
      layout->setContentsMargins(0, 0, 0, 0);
    }
    if (layout)
      layout->addWidget(view_->widget());
    else
      view_->widget()->setGeometry(panel_->rect());
    view_->widget()->show();
  }
  view_->Navigate(page);
  loaded_ = true;
  return true;
}

}  // namespace miravon
