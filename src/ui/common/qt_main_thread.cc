#include "ui/common/qt_main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

namespace miravon {

void QtMainThreadQueue::Post(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
    return;  // no loop left to run it: the process is ending
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

QtMainThreadQueue& QtMainThreadQueue::Instance() {
  static QtMainThreadQueue queue;
  return queue;
}

}  // namespace miravon
