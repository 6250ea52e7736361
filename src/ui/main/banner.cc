#include "ui/main/banner.h"

#include <QMenu>
#include <QPainterPath>
#include <QTextBrowser>
#include <QUrl>
#include <exception>
#include <string>

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/app/log.h"
#include "core/app/run_state.h"
#include "ui/main/edge_anchors.h"
#include "ui/main/skin_part.h"

namespace miravon {
namespace {

QUrl LocalPage() {
  return QUrl::fromLocalFile(QString::fromStdString(Paths().AdPage));
}

}  // namespace

TBanner::TBanner(QWidget* parent) : QWidget(parent), anchors_(new EdgeAnchors(this)) {
  setContextMenuPolicy(Qt::CustomContextMenu);
  WebBrowser1 = new QTextBrowser(this);
  WebBrowser1->setFrameShape(QFrame::NoFrame);
  WebBrowser1->setOpenLinks(false);
  WebBrowser1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  WebBrowser1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);  // the panel's menu shows instead
  WebBrowser1->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
  WebBrowser1->setFocusPolicy(Qt::NoFocus);
  WebBrowser1->document()->setDocumentMargin(0);
  pmFlash = new QMenu(this);
  pmFlash->addAction(QStringLiteral("刷新"), this, [this] {
    // "刷新": the banner page when the service is reachable, else the local page.
    if (AppRunState().Net.load() == NetState::kReachable) {
      // The service's banner page is loaded here once the service pages exist.
      return;
    }
    ShowBannerPage();
  });
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmFlash->popup(mapToGlobal(at)); });
  connect(WebBrowser1, &QTextBrowser::anchorClicked, this, [](const QUrl&) {
    // The banner's links go to the command-link handler here once the service pages exist.
  });
  timer2_.setInterval(1000);
  connect(&timer2_, &QTimer::timeout, this, &TBanner::Timer2Tick);
  FollowSkin(this, [this] { Dress(); });
}

void TBanner::Dress() {
  const SkinValues& s = CurrentSkin();
  const QRect design(s.FlashCtrl.Left, s.FlashCtrl.Top, s.FlashCtrl.Width, s.FlashCtrl.Height);
  QWidget* window = parentWidget();
  setGeometry(PlaceForWidth(design, window ? window->width() : kSkinDesignWidth));
  if (window) {
    anchors_->Anchor(
        this, FollowsRightEdge(design) ? Qt::TopEdge | Qt::RightEdge : Qt::TopEdge | Qt::LeftEdge);
  }
  WebBrowser1->setGeometry(rect());
  // Round corners, like the plate it lies on.
  QPainterPath round;
  round.addRoundedRect(QRectF(rect()), 6, 6);
  setMask(QRegion(round.toFillPolygon().toPolygon()));
  DressMenu(pmFlash, s);
  emit dressed();
}

void TBanner::Timer2Tick() {
  timer2_.stop();
  try {
    if (AppRunState().Net.load() != NetState::kReachable) {
      if (!local_) {
        if (WebBrowser1->source() != LocalPage())
          ShowBannerPage();
        local_ = true;
      }
    } else {
      local_ = false;
      // The service's banner page is loaded here once the service pages exist.
    }
  } catch (const std::exception& e) {
    WriteLogQuietly(std::string("t5 Error-- OpenFlashUrl: 错误信息：") + e.what());
  }
  timer2_.start();
}

void TBanner::ShowBannerPage() {
  if (!FileExists(Paths().AdPage)) {
    WebBrowser1->clear();
    return;
  }
  const QUrl page = LocalPage();
  if (WebBrowser1->source() == page) {
    WebBrowser1->reload();
  } else {
    WebBrowser1->setSource(page);
  }
}

bool TBanner::Holds(const QWidget* widget) const {
  return widget && (widget == WebBrowser1 || WebBrowser1->isAncestorOf(widget));
}

}  // namespace miravon
