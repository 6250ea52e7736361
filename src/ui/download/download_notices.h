// The download window's notices: "… 添加到下载列表" and "… 下载完成". While the program's
// window is active they are a small hint beside the main window's downloads button (unless the
// downloads are on the screen already); otherwise a finished download slides in at the screen's
// corner in the skin's colours.
//
// Threads: main thread only.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace miravon {

class TMSNPopUp;

class DownloadNotices {
 public:
  struct Links {
    std::function<bool()> showing_downloads;   // required
    std::function<bool()> main_window_active;  // none: some window of the program is active
    // The small notice's parent and its place in it; without a parent the sliding notice is
    // used for every notice.
    QWidget* hint_parent = nullptr;
    std::function<QPoint()> hint_position;
  };
  explicit DownloadNotices(Links links);
  ~DownloadNotices();
  DownloadNotices(const DownloadNotices&) = delete;
  DownloadNotices& operator=(const DownloadNotices&) = delete;

  void Added(const std::string& file_name_part);
  void Done(const std::string& file_name_part);
  // The design's PopUpDownHint: the sliding notices.
  TMSNPopUp* sliding() const { return popup_.get(); }

 private:
  void ShowSmall(const QString& text);
  void ShowSliding(const std::string& file_name_part);

  Links links_;
  std::unique_ptr<TMSNPopUp> popup_;
};

}  // namespace miravon
