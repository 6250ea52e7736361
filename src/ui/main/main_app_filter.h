// The main window's application-wide filter: it sees every event of the program before its
// receiver does, for Space anywhere in the window outside its text fields, files dropped on
// any control inside the window, and right clicks on the banner, which shows no menu of its
// own. It lives on the main thread with the window.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QWidget;

namespace miravon {

// The local files a drag carries.
std::vector<std::string> LocalFiles(const QMimeData* mime);
// A window's own drag and drop of local files: the drag is accepted when it carries any, and a
// drop gives them, accepted (none: the drop is left alone).
void AcceptLocalFilesDrag(QDragEnterEvent* event);
std::vector<std::string> TakeLocalFilesDrop(QDropEvent* event);

class MainAppFilter : public QObject {
  Q_OBJECT

 public:
  struct Actions {
    // Space was pressed (not held) inside the window.
    std::function<void()> space;
    // Local files were dropped inside the window.
    std::function<void(const std::vector<std::string>&)> drop;
    // Right clicks on this widget are swallowed.
    std::function<bool(const QWidget*)> swallows_right_clicks;
  };

  // Installs itself on the application; goes off it when destroyed.
  MainAppFilter(QWidget& window, Actions actions);
  ~MainAppFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool InsideWindow(QObject* object) const;

  QWidget& window_;
  Actions actions_;
};

}  // namespace miravon
