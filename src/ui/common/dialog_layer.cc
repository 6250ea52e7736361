#include "ui/common/dialog_layer.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace miravon {
namespace {

constexpr char kOwnLayer[] = "miravonOwnLayer";

// Newest last. Claims are made and ended on the main thread only.
std::vector<QPointer<QWidget>>& Claims() {
  static std::vector<QPointer<QWidget>> claims;
  return claims;
}

bool Lifts(const QWidget& window) {
  if (!window.isWindow() || window.property(kOwnLayer).toBool())
    return false;
  const Qt::WindowType type = window.windowType();
  return type == Qt::Dialog || type == Qt::Window;
}

class DialogLayering final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    // The show event comes before the window is mapped: the window system learns the layer
    // with the window's first appearance, without hiding it again (a hidden dialog would end
    // its own exec).
    if (event->type() != QEvent::Show || !object->isWidgetType())
      return false;
    auto* widget = static_cast<QWidget*>(object);
    if (!Lifts(*widget) || widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
      return false;
    QWindow* handle = widget->windowHandle();
    if (!handle)
      return false;
    handle->setFlag(Qt::WindowStaysOnTopHint, StayOnTopWindowShown(widget));
    return false;
  }
};

}  // namespace

DialogOwnerClaim::DialogOwnerClaim(QWidget* window) : window_(window) {
  Claims().push_back(window_);
}

DialogOwnerClaim::~DialogOwnerClaim() {
  auto& claims = Claims();
  const auto it = std::find(claims.rbegin(), claims.rend(), window_);
  if (it != claims.rend())
    claims.erase(std::next(it).base());
  // Claims of windows that went meanwhile go too.
  std::erase_if(claims, [](const QPointer<QWidget>& w) { return w.isNull(); });
}

QWidget* DialogOwner() {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
    return modal;
  const auto& claims = Claims();
  for (auto it = claims.rbegin(); it != claims.rend(); ++it) {
    if (*it && (*it)->isVisible())
      return (*it)->window();
  }
  return QApplication::activeWindow();
}

bool StayOnTopWindowShown(const QWidget* except) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == except || !w->isVisible() || w->isMinimized())
      continue;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop)
      continue;
    // A passing notice that takes no focus is not a window a dialog could be hidden behind
    // for long.
    if (w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
      continue;
    if (KeptOnTop(*w))
      return true;
  }
  return false;
}

void KeepOwnLayer(QWidget& window) {
  window.setProperty(kOwnLayer, true);
}

void InstallDialogLayering(QApplication& app) {
  static DialogLayering* layering = nullptr;
  if (layering)
    return;
  layering = new DialogLayering(&app);
  app.installEventFilter(layering);
}

bool KeptOnTop(const QWidget& window) {
  if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    return true;
  const QWindow* handle = window.windowHandle();
  return handle && handle->flags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace miravon
