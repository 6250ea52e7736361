#include "ui/main/banner.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QTextDocument>
#include <QThreadPool>
#include <QUrl>
#include <exception>
#include <string>

#include "core/app/settings.h"
#include "core/lib/curl/curl_easy.h"
#include "core/service/command_link.h"
#include "core/service/command_runner.h"
#include "core/service/url_encode.h"
#include "ui/web/service_pages.h"

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/app/log.h"
#include "core/app/run_state.h"
#include "ui/main/edge_anchors.h"
#include "ui/main/skin_part.h"

namespace miravon {
namespace {

// Pages and pictures larger than this are not shown.
constexpr std::size_t kMaxFetchBytes = 4 * 1024 * 1024;

QUrl LocalPage() {
  return QUrl::fromLocalFile(QString::fromStdString(Paths().AdPage));
}

QUrl ServiceBannerPage() {
  return QUrl(QString::fromStdString(ServiceUrl(AppSettings().ServiceHost, "/guanggao.jsp")));
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  auto* body = static_cast<std::string*>(target);
  const std::size_t n = size * count;
  if (body->size() + n > kMaxFetchBytes)
    return 0;  // ends the transfer with an error
  body->append(data, n);
  return n;
}

// A plain GET on the calling (worker) thread; nullopt on any failure.
std::optional<std::string> HttpGet(const std::string& url) {
  try {
    std::string body;
    CurlEasy curl;
    curl.Set(CURLOPT_URL, url.c_str());
    curl.Set(CURLOPT_NOSIGNAL, 1L);
    curl.Set(CURLOPT_FOLLOWLOCATION, 1L);
    curl.Set(CURLOPT_MAXREDIRS, 5L);
    curl.Set(CURLOPT_PROTOCOLS_STR, "http,https");
    curl.Set(CURLOPT_FAILONERROR, 1L);
    curl.Set(CURLOPT_CONNECTTIMEOUT, 10L);
    curl.Set(CURLOPT_TIMEOUT, 30L);
    curl.Set(CURLOPT_WRITEFUNCTION, &Collect);
    curl.Set(CURLOPT_WRITEDATA, &body);
    curl.Perform();
    return body;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool IsHttp(const QUrl& url) {
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

}  // namespace

// ---- TBannerBrowser -------------------------------------------------------------------------

TBannerBrowser::TBannerBrowser(QWidget* parent) : QTextBrowser(parent) {}

TBannerBrowser::~TBannerBrowser() {
  *alive_ = false;
}

void TBannerBrowser::Fetch(const QUrl& url, std::function<void(std::optional<std::string>)> done) {
  ++pending_;
  const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
  std::shared_ptr<bool> alive = alive_;
  QThreadPool::globalInstance()->start([address, alive, done = std::move(done), this] {
    std::optional<std::string> body = HttpGet(address);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, done, this, body = std::move(body)]() mutable {
          if (!*alive)
            return;
          --pending_;
          done(std::move(body));
        },
        Qt::QueuedConnection);
  });
}

void TBannerBrowser::NavigateRemote(const QUrl& page) {
  address_ = page;
  const int generation = ++generation_;
  Fetch(page, [this, page, generation](std::optional<std::string> body) {
    if (generation != generation_)
      return;  // another page has been asked for since
    images_.clear();
    asked_.clear();
    document()->setBaseUrl(page);
    if (body) {
      setHtml(QString::fromUtf8(body->data(), static_cast<qsizetype>(body->size())));
    } else {
      clear();
    }
    emit remotePageShown(body.has_value());
  });
}

void TBannerBrowser::NavigateLocal(const QUrl& file) {
  ++generation_;  // a remote page still on its way is not shown
  address_ = file;
  images_.clear();
  asked_.clear();
  if (source() == file) {
    reload();
  } else {
    setSource(file);
  }
}

QVariant TBannerBrowser::loadResource(int type, const QUrl& name) {
  const QUrl url = document()->baseUrl().resolved(name);
  if (!IsHttp(url))
    return QTextBrowser::loadResource(type, name);
  if (type != QTextDocument::ImageResource)
    return {};  // style sheets and the like of a remote page are not fetched
  if (const auto found = images_.constFind(url); found != images_.constEnd())
    return *found;
  if (!asked_.contains(url)) {
    asked_.insert(url);
    const int generation = generation_;
    Fetch(url, [this, url, name, generation](std::optional<std::string> body) {
      if (generation != generation_ || !body)
        return;
      QImage image;
      if (!image.loadFromData(reinterpret_cast<const uchar*>(body->data()),
                              static_cast<int>(body->size())))
        return;
      images_.insert(url, image);
      document()->addResource(QTextDocument::ImageResource, name, image);
      document()->markContentsDirty(0, document()->characterCount());
      viewport()->update();
    });
  }
  return {};
}

// ---- TBanner --------------------------------------------------------------------------------

TBanner::TBanner(QWidget* parent) : QWidget(parent), anchors_(new EdgeAnchors(this)) {
  setContextMenuPolicy(Qt::CustomContextMenu);
  WebBrowser1 = new TBannerBrowser(this);
  WebBrowser1->setFrameShape(QFrame::NoFrame);
  WebBrowser1->setOpenLinks(false);
  WebBrowser1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  WebBrowser1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  WebBrowser1->setContextMenuPolicy(Qt::NoContextMenu);  // the panel's menu shows instead
  WebBrowser1->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
  WebBrowser1->setFocusPolicy(Qt::NoFocus);
  WebBrowser1->document()->setDocumentMargin(0);
  pmFlash = new QMenu(this);
  pmFlash->addAction(QStringLiteral("刷新"), this, [this] { Refresh(); });
  open_external = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmFlash->popup(mapToGlobal(at)); });
  connect(WebBrowser1, &QTextBrowser::anchorClicked, this, &TBanner::FollowLink);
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
        if (WebBrowser1->address() != LocalPage())
          ShowBannerPage();
        local_ = true;
      }
    } else {
      local_ = false;
      const QUrl current = WebBrowser1->address();
      const QString path = current.path();
      const QString last = path.mid(path.lastIndexOf('/') + 1);
      const std::string& ad = Paths().AdPage;
      const QString ad_name = QString::fromStdString(ad.substr(ad.rfind('/') + 1));
      if (current.isEmpty() || last == ad_name)
        ShowServicePage();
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
  WebBrowser1->NavigateLocal(LocalPage());
}

void TBanner::ShowServicePage() {
  WebBrowser1->NavigateRemote(ServiceBannerPage());
}

void TBanner::Refresh() {
  if (AppRunState().Net.load() == NetState::kReachable) {
    ShowServicePage();
  } else {
    ShowBannerPage();
  }
}

void TBanner::FollowLink(const QUrl& link) {
  const QUrl base = WebBrowser1->address();
  const QUrl url = base.isEmpty() ? link : base.resolved(link);
  const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
  // A command link also counts as one written with capitals at its start, which is run.
  ServicePages::Instance().runner().RunCommandLink(address);
  if (ShouldCancelNavigation(address) || IsCommandLinkAddress(address))
    return;
  if (IsHttp(url) && open_external)
    open_external(url);
}

bool TBanner::Holds(const QWidget* widget) const {
  return widget && (widget == WebBrowser1 || WebBrowser1->isAncestorOf(widget));
}

}  // namespace miravon
