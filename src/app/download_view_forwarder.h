// Passes the download queue's notices to the view attached now, if any. The view is the
// download window, made on first use: a notice it has to show (a task added, a download done)
// makes it first; the rows and counts need no window, which reads them from the queue when it
// attaches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/download/download_queue.h"

namespace miravon {

struct DownloadViewForwarder final : DownloadView {
  // The view attached now; not owned.
  DownloadView* target = nullptr;
  // Makes the view and attaches it (sets target) when a notice comes while none is attached.
  std::function<void()> make_target;
  // Told every new count of "下载歌曲", whether a view is attached or not (the playlist
  // window's caption follows it).
  std::function<void(std::int32_t)> downloaded_songs;

  void TaskAdded(const TDownTask& t) override {
    if (target)
      target->TaskAdded(t);
  }
  void TaskChanged(const TDownTask& t) override {
    if (target)
      target->TaskChanged(t);
  }
  void TaskRemoved(const TDownTask& t) override {
    if (target)
      target->TaskRemoved(t);
  }
  void FinishedAdded(const TDownTask& t) override {
    if (target)
      target->FinishedAdded(t);
  }
  void FinishedRemoved(const TDownTask& t) override {
    if (target)
      target->FinishedRemoved(t);
  }
  void CountsChanged(std::size_t unfinished, std::size_t finished) override {
    if (target)
      target->CountsChanged(unfinished, finished);
  }
  void AddedNotice(const std::string& name) override {
    if (!target && make_target)
      make_target();
    if (target)
      target->AddedNotice(name);
  }
  void DoneNotice(const std::string& name) override {
    if (!target && make_target)
      make_target();
    if (target)
      target->DoneNotice(name);
  }
  void DownloadedSongsChanged(std::int32_t count) override {
    if (downloaded_songs)
      downloaded_songs(count);
    if (target)
      target->DownloadedSongsChanged(count);
  }
};

}  // namespace miravon
