/*
 * Gives the main window first sight of every event in the program, through a filter installed on
 * the application, and extracts local file paths from drag data. Returning true from eventFilter
 * stops an event before it reaches its receiver. Returning false lets it through unchanged. Space
 * and drops are claimed only for widgets inside the window. Right-button events are claimed
 * whenever the swallows_right_clicks callback says so for their target.
 */
#include "ui/main/main_app_filter.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include "ui/common/text_entry.h"

namespace miravon {

// Non-local URLs are skipped, so a mixed drag yields only its local paths; a null or URL-less
// payload yields an empty list.
std::vector<std::string> LocalFiles(const QMimeData* mime) {
  std::vector<std::string> files;
  if (!mime || !mime->hasUrls())
    return files;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile())
      files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

void AcceptLocalFilesDrag(QDragEnterEvent* event) {
  if (!LocalFiles(event->mimeData()).empty())
    event->acceptProposedAction();
}

std::vector<std::string> TakeLocalFilesDrop(QDropEvent* event) {
  std::vector<std::string> files = LocalFiles(event->mimeData());
  if (!files.empty())
    event->acceptProposedAction();
  return files;
}

MainAppFilter::MainAppFilter(QWidget& window, Actions actions)
    : window_(window), actions_(std::move(actions)) {
  qApp->installEventFilter(this);
}

MainAppFilter::~MainAppFilter() {
  // qApp is null once the application object is gone, so the filter detaches only while there is
  // still one to detach from.
  if (qApp)
    qApp->removeEventFilter(this);
}

bool MainAppFilter::InsideWindow(QObject* object) const {
  auto* widget = qobject_cast<QWidget*>(object);
  // Qt's isAncestorOf stops at window boundaries, so separate top-level windows parented to this
  // one count as outside.
  return widget && (widget == &window_ || window_.isAncestorOf(widget));
}

bool MainAppFilter::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Space ||
          (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ||
          !InsideWindow(watched)) {
        return false;
      }
      // A blank typed in a text field (the search box, a list being named) is only a blank.
      if (IsTextEntry(qobject_cast<QWidget*>(watched)))
        return false;
      // Elsewhere the window sees Space before its controls and spends it. A held key does not
      // toggle again and again.
      if (!key->isAutoRepeat() && actions_.space)
        actions_.space();
      // Auto-repeated presses are swallowed too, so a held Space neither repeats the action nor
      // reaches a control.
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!InsideWindow(watched) || LocalFiles(drag->mimeData()).empty())
        return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!InsideWindow(watched))
        return false;
      std::vector<std::string> files = LocalFiles(drop->mimeData());
      if (files.empty())
        return false;
      drop->acceptProposedAction();
      if (actions_.drop)
        actions_.drop(files);
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Press, release and double click are swallowed together, so the widget never sees half of a
      // right click.
      return mouse->button() == Qt::RightButton && actions_.swallows_right_clicks &&
             actions_.swallows_right_clicks(qobject_cast<QWidget*>(watched));
    }
    default:
      return false;
  }
}

}  // namespace miravon
