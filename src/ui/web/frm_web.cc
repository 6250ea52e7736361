/*
 * TFrmWeb starts as a hidden, frameless top-level window. PlaceIn turns it into a child that fills
 * a panel. Navigate makes its view on first use, and resizeEvent keeps that view filling the
 * window.
 */
#include "ui/web/frm_web.h"

#include <QResizeEvent>

#include "ui/web/service_pages.h"

namespace miravon {

TFrmWeb::TFrmWeb(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TFrmWeb"));
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  hide();
}

void TFrmWeb::PlaceIn(QWidget* panel) {
  if (parentWidget() != panel) {
    setParent(panel);
    // setParent hides the widget, which is why show() follows.
    setWindowFlags(Qt::Widget);
  }
  setGeometry(panel->rect());
  show();
  raise();
}

void TFrmWeb::Navigate(const QUrl& url) {
  last_url_ = url;
  if (!wb_search_) {
    wb_search_ = ServicePages::Instance().CreateView(this, /*swallow_right_mouse=*/true);
    // With no engine the address is still recorded, and the next call tries to make the view
    // again.
    if (!wb_search_)
      return;
    wb_search_->widget()->setGeometry(rect());
    wb_search_->widget()->show();
  }
  wb_search_->Navigate(url);
}

void TFrmWeb::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (wb_search_)
    wb_search_->widget()->setGeometry(rect());
}

}  // namespace miravon
