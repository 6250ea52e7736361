// The main window's hooks and its close question, given once for as long as this lives and taken
// back when it goes. The composition root declares it after everything the hooks reach (the
// playlist window, the view windows, the normal and mini windows, the download link), so that
// the window calls none of them once they start to go.
//
// Threads: main thread only.
#pragma once

#include <functional>
#include <utility>

#include "ui/main/main_window.h"

namespace miravon {

class MainWindowHookup {
 public:
  MainWindowHookup(TFrmMain& window, MainWindowHooks hooks, std::function<bool()> close_query)
      : window_(window) {
    window_.SetHooks(std::move(hooks));
    window_.SetCloseQuery(std::move(close_query));
  }
  ~MainWindowHookup() {
    window_.SetCloseQuery(nullptr);
    window_.SetHooks({});
  }
  MainWindowHookup(const MainWindowHookup&) = delete;
  MainWindowHookup& operator=(const MainWindowHookup&) = delete;

 private:
  TFrmMain& window_;
};

}  // namespace miravon
