/*
 * Shows the banner's page in a light text view and keeps it current. TBanner places itself from
 * the skin, and Timer2Tick chooses between the local ad file and the service's banner page by the
 * network state. TBannerBrowser fetches the remote page and its pictures as jobs on its worker
 * through Post. Each job's result comes back to the UI thread and is applied only if no newer
 * navigation has bumped generation_. While a remote page is shown, loadResource gives the document
 * only the pictures that have arrived in images_, and FollowLink runs command links or opens
 * http(s) addresses outside the program.
 */
#include "ui/main/banner.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QImageReader>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>
#include <QUrl>
#include <exception>
#include <string>

#include "core/base/settings.h"
#include "core/service/banner_page.h"
#include "core/service/command_link.h"
#include "core/service/command_runner.h"
#include "core/service/http_client.h"
#include "core/service/url_encode.h"
#include "ui/web/service_pages.h"

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/run_state.h"
#include "ui/main/edge_anchors.h"
#include "ui/main/skin_part.h"

namespace miravon {
namespace {

// The page and each picture: small, quick, never redirected to another host.
constexpr std::size_t kMaxPageBytes = 512u << 10;
// A picture may have 1 MiB of bytes and, once decoded, at most 2048 pixels a side.
constexpr std::size_t kMaxPictureBytes = 1u << 20;
constexpr int kMaxPictureSide = 2048;

// The page may follow up to three redirects and must arrive whole within 15 s and 512 KiB.
HttpLimits PageLimits() {
  HttpLimits limits;
  limits.connect_timeout_ms = 5'000;
  limits.total_timeout_ms = 15'000;
  limits.max_redirects = 3;
  limits.max_body_bytes = kMaxPageBytes;
  return limits;
}

HttpLimits PictureLimits() {
  HttpLimits limits;
  limits.connect_timeout_ms = 5'000;
  limits.total_timeout_ms = 10'000;
  limits.max_redirects = 0;  // a redirect could lead to any host
  limits.max_body_bytes = kMaxPictureBytes;
  return limits;
}

QUrl LocalPage() {
  return QUrl::fromLocalFile(QString::fromStdString(Paths().AdPage));
}

QUrl ServiceBannerPage() {
  return QUrl(QString::fromStdString(ServiceUrl(AppSettings().ServiceHost, "/guanggao.jsp")));
}

bool IsHttp(const QUrl& url) {
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// A picture's bytes as an image, refused when it would be larger than the view could want
// (a small file may announce an enormous picture).
QImage DecodePicture(const std::string& bytes) {
  QByteArray data = QByteArray::fromStdString(bytes);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // size() reads only the header, so the check comes before any pixel is decoded. A format that
  // cannot tell its size gives an invalid size and is refused too. A 4000 × 100 picture is refused
  // for its width.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
    return {};
  return reader.read();
}

}  // namespace

// ---- TBannerBrowser -------------------------------------------------------------------------

TBannerBrowser::TBannerBrowser(BackgroundRunner& runner, QWidget* parent)
    : QTextBrowser(parent), worker_(runner) {}

TBannerBrowser::~TBannerBrowser() = default;

// pending_ counts each posted job until its completion event arrives. The generation is captured
// now, so a result from before a later NavigateRemote or NavigateLocal is dropped, though it still
// lowers pending_. A job that returns an empty function has nothing to show.
void TBannerBrowser::Post(std::function<std::function<void()>(const AbortToken&)> job) {
  ++pending_;
  const int generation = generation_;
  worker_.Post([this, generation, job = std::move(job)](const AbortToken& abort) {
    std::function<void()> done = job(abort);
    // The view outlives every job (its end aborts and joins the worker), and an event for it that
    // is still queued when it goes is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, generation, done = std::move(done)] {
          --pending_;
          if (generation == generation_ && done)
            done();
        },
        Qt::QueuedConnection);
  });
}

void TBannerBrowser::NavigateRemote(const QUrl& page) {
  address_ = page;
  ++generation_;
  // Cleared jobs never send their completion event, so their count comes off pending_ here;
  // otherwise busy() would stay true.
  pending_ -= worker_.Clear();  // the last page's pictures are not wanted any more
  BannerPageRules rules;
  rules.base = page.toString(QUrl::FullyEncoded).toStdString();
  // The reduction gets the page address as the base for relative names and the hosts its pictures
  // may come from.
  rules.picture_hosts = {AppSettings().ServiceHost, AppSettings().SiteHost};
  rules.max_bytes = kMaxPageBytes;
  Post([this, rules = std::move(rules)](const AbortToken& abort) -> std::function<void()> {
    std::optional<std::string> html;
    std::vector<std::string> pictures;
    try {
      BannerPage reduced = ReduceBannerPage(HttpGet(rules.base, PageLimits(), &abort), rules);
      html = std::move(reduced.html);
      pictures = std::move(reduced.pictures);
    } catch (const std::exception& e) {
      WriteLogQuietly(std::string("banner page: ") + e.what());
    }
    return [this, html = std::move(html), pictures = std::move(pictures)]() mutable {
      ShowRemote(std::move(html), std::move(pictures));
    };
  });
}

void TBannerBrowser::ShowRemote(std::optional<std::string> html,
                                std::vector<std::string> pictures) {
  // images_ is emptied and remote_ is set before setHtml, so during layout loadResource already
  // takes the remote path and answers every picture with an empty image. The base URL makes
  // relative picture names resolve to the addresses keyed in images_.
  images_.clear();
  remote_ = true;
  document()->setBaseUrl(address_);
  if (html) {
    setHtml(QString::fromStdString(*html));
  } else {
    clear();
  }
  emit remotePageShown(html.has_value());
  // Each picture is one job, posted after the text is shown and tied to the current generation, so
  // a new page drops the ones not yet shown.
  for (std::string& address : pictures) {
    Post([this, address = std::move(address)](const AbortToken& abort) -> std::function<void()> {
      QImage image;
      try {
        image = DecodePicture(HttpGet(address, PictureLimits(), &abort));
      } catch (const std::exception& e) {
        WriteLogQuietly("banner picture " + address + ": " + e.what());
      }
      if (image.isNull())
        return {};
      return [this, address, image = std::move(image)] {
        const QUrl url(QString::fromStdString(address));
        images_.insert(url, image);
        document()->addResource(QTextDocument::ImageResource, url, image);
        // Marking the whole document dirty makes the layout ask loadResource again, and this time
        // it finds the picture.
        document()->markContentsDirty(0, document()->characterCount());
        viewport()->update();
      };
    });
  }
}

void TBannerBrowser::NavigateLocal(const QUrl& file) {
  ++generation_;  // a remote page still on its way is not shown
  pending_ -= worker_.Clear();
  address_ = file;
  remote_ = false;
  images_.clear();
  // An unchanged address goes through reload(), so Refresh and ShowBannerPage read the file again.
  if (source() == file) {
    reload();
  } else {
    setSource(file);
  }
}

QVariant TBannerBrowser::loadResource(int type, const QUrl& name) {
  if (!remote_)
    return QTextBrowser::loadResource(type, name);  // the local page and its own pictures
  // A remote page loads nothing itself: no file, no resource of the program, no style sheet;
  // only the pictures fetched for it. What is refused is answered with an empty value, never
  // with none: given none, the document would read a local address itself.
  if (type != QTextDocument::ImageResource)
    return QVariant(QByteArray());
  const auto found = images_.constFind(document()->baseUrl().resolved(name));
  return found != images_.constEnd() ? QVariant(*found) : QVariant(QImage());
}

// ---- TBanner --------------------------------------------------------------------------------

TBanner::TBanner(BackgroundRunner& runner, QWidget* parent)
    : QWidget(parent), anchors_(new EdgeAnchors(this)) {
  setContextMenuPolicy(Qt::CustomContextMenu);
  page_view = new TBannerBrowser(runner, this);
  page_view->setFrameShape(QFrame::NoFrame);
  // Links never navigate the view itself; each click goes only to FollowLink.
  page_view->setOpenLinks(false);
  page_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  page_view->setContextMenuPolicy(Qt::NoContextMenu);  // the panel's menu shows instead
  // The viewport receives the mouse, so it must defer its context menu as well.
  page_view->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
  page_view->setFocusPolicy(Qt::NoFocus);
  page_view->document()->setDocumentMargin(0);
  pmFlash = new QMenu(this);
  pmFlash->addAction(QStringLiteral("刷新"), this, [this] { Refresh(); });
  open_external = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmFlash->popup(mapToGlobal(at)); });
  connect(page_view, &QTextBrowser::anchorClicked, this, &TBanner::FollowLink);
  refresh_timer_.setInterval(1000);
  connect(&refresh_timer_, &QTimer::timeout, this, &TBanner::Timer2Tick);
  FollowSkin(this, [this] { Dress(); });
}

void TBanner::Dress() {
  const SkinValues& s = CurrentSkin();
  const QRect design(s.FlashCtrl.Left, s.FlashCtrl.Top, s.FlashCtrl.Width, s.FlashCtrl.Height);
  QWidget* window = parentWidget();
  // Without a parent window, the skin's design width is used. Only one horizontal edge is
  // anchored, so a window resize moves the banner without changing its size, and the mask set
  // below stays right.
  setGeometry(PlaceForWidth(design, window ? window->width() : kSkinDesignWidth));
  if (window) {
    anchors_->Anchor(
        this, FollowsRightEdge(design) ? Qt::TopEdge | Qt::RightEdge : Qt::TopEdge | Qt::LeftEdge);
  }
  page_view->setGeometry(rect());
  // Round corners, like the plate it lies on.
  QPainterPath round;
  round.addRoundedRect(QRectF(rect()), 6, 6);
  setMask(QRegion(round.toFillPolygon().toPolygon()));
  DressMenu(pmFlash, s);
  emit dressed();
}

void TBanner::Timer2Tick() {
  // Stopping during the work and starting again after it makes the next tick come a full interval
  // after this one ends.
  refresh_timer_.stop();
  try {
    if (AppRunState().Net.load() != NetState::kReachable) {
      // local_ makes the local page load once for each stretch of unreachability; it is reset only
      // when the service is reachable again.
      if (!local_) {
        if (page_view->address() != LocalPage())
          ShowBannerPage();
        local_ = true;
      }
    } else {
      local_ = false;
      const QUrl current = page_view->address();
      const QString path = current.path();
      const QString last = path.mid(path.lastIndexOf('/') + 1);
      const std::string& ad = Paths().AdPage;
      const QString ad_name = QString::fromStdString(ad.substr(ad.rfind('/') + 1));
      // Only an empty view, or one showing the local ad file, switches to the service page, so a
      // remote page already loaded stays. With AdPage ending in "/ad.htm" and a current path
      // ending in "/ad.htm", last equals ad_name and the service page is fetched. When rfind gives
      // npos, npos + 1 wraps to 0 and the whole path is taken.
      if (current.isEmpty() || last == ad_name)
        ShowServicePage();
    }
  } catch (const std::exception& e) {
    WriteLogQuietly(std::string("t5 Error-- OpenFlashUrl: 错误信息：") + e.what());
  }
  refresh_timer_.start();
}

void TBanner::ShowBannerPage() {
  // A missing file empties the view and leaves address_ unchanged.
  if (!FileExists(Paths().AdPage)) {
    page_view->clear();
    return;
  }
  page_view->NavigateLocal(LocalPage());
}

void TBanner::ShowServicePage() {
  page_view->NavigateRemote(ServiceBannerPage());
}

void TBanner::Refresh() {
  if (AppRunState().Net.load() == NetState::kReachable) {
    ShowServicePage();
  } else {
    ShowBannerPage();
  }
}

void TBanner::FollowLink(const QUrl& link) {
  const QUrl base = page_view->address();
  // Relative links resolve against the page's address; before any page, the link is used as it
  // stands.
  const QUrl url = base.isEmpty() ? link : base.resolved(link);
  const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
  // A command link also counts as one written with capitals at its start, which is run.
  ServicePages::Instance().runner().RunCommandLink(address);
  if (ShouldCancelNavigation(address) || IsCommandLinkAddress(address))
    return;
  // Only http and https leave the program; a file or any other scheme is dropped.
  if (IsHttp(url) && open_external)
    open_external(url);
}

bool TBanner::Holds(const QWidget* widget) const {
  return widget && (widget == page_view || page_view->isAncestorOf(widget));
}

}  // namespace miravon
