/*
 * Makes the windows behind the main window's views and its sync button when they are first asked
 * for, from the parts handed in, and sets them in the main window. The video, download and sync
 * windows are held here and made only while missing. The picture viewer is handed to the main
 * window, which parents it. The compact playlist is only given its maker at construction.
 */
#include "app/view_windows.h"

#include <QApplication>
#include <stdexcept>
#include <utility>

#include "app/account_link.h"
#include "app/download_link.h"
#include "app/service_client.h"
#include "core/base/run_state.h"
#include "ui/compact/compact_list_link.h"
#include "ui/download/frm_download.h"
#include "ui/main/main_window.h"
#include "ui/pictures/frm_pic_view.h"
#include "ui/playlist/music_lst.h"
#include "ui/sync/frm_sync.h"
#include "ui/video/frm_video.h"
#include "ui/video/video_link.h"

namespace miravon {

// Throws std::invalid_argument unless the main window, session, playlist and service are all
// given. The other parts may stay null.
ViewWindows::ViewWindows(ViewWindowsParts parts) : parts_(std::move(parts)) {
  if (!parts_.main || !parts_.session || !parts_.music || !parts_.service)
    throw std::invalid_argument(
        "the view windows need the main window, session, playlist and service");
  PlayerSession* session = parts_.session;
  TFrmMusicLst* music = parts_.music;
  // The slot gets a maker that captures the session and playlist pointers. Both must stay alive as
  // long as the slot can call it.
  compact_list_ = std::make_unique<CompactListSlot>(
      [session, music] { return MakeCompactList(*session, *music); });
}

// The window is detached from the download link and the queue before the unique_ptr destroys it.
// Otherwise either could still call into a destroyed window.
ViewWindows::~ViewWindows() {
  if (download_window_) {
    if (DownloadLink* link = parts_.service->downloads())
      link->SetView(nullptr);
    download_window_->Attach(nullptr);
  }
}

void ViewWindows::MakeViewWindow(MainView view) {
  // MainView::kMusic needs nothing here. A value matching no case also makes nothing.
  switch (view) {
    case MainView::kMusic:
      return;
    case MainView::kVideo:
      MakeVideoWindow();
      return;
    case MainView::kPicture:
      MakePictureWindow();
      return;
    case MainView::kDownload:
      MakeDownloadWindow();
      return;
  }
}

void ViewWindows::MakePictureWindow() {
  TFrmMain& m = *parts_.main;
  PicViewHost host;
  // The lambdas hold the main window by reference. This is sound because the viewer is that
  // window's child and goes with it.
  host.second_tab_shown = [&m] { return m.tab_index() == 1; };
  host.show_first_tab = [&m] { m.LabelTab1Click(); };
  // The main window owns the viewer; its folder tree is built when it is first shown.
  auto* view = new TFrmPicView(std::move(host), &m);
  view->hide();
  m.SetPictureWindow(view, view->ServicePanel());
}

void ViewWindows::MakeVideoWindow() {
  if (video_window_)
    return;
  TFrmMain& m = *parts_.main;
  VideoWindowHost host;
  host.session = parts_.session;
  host.second_tab_shown = [&m] { return m.tab_index() == 1; };
  host.show_first_tab = [&m] { m.LabelTab1Click(); };
  host.runner = parts_.runner;
  video_window_ = std::make_unique<TFrmVideo>(std::move(host), parts_.command_line_file);
  LinkVideoWindow(m, *video_window_, *parts_.session);
}

void ViewWindows::MakeDownloadWindow() {
  if (download_window_)
    return;
  // With no download link nothing is made, so a later call tries again.
  DownloadLink* link = parts_.service->downloads();
  if (!link)
    return;
  TFrmMain& m = *parts_.main;
  ServiceClient* service = parts_.service;
  DownloadWindowLinks links;
  // The account is checked for null before its session is read.
  links.logged_in = [service] {
    return service->account() && service->account()->session().LoggedIn();
  };
  links.net_state = [] { return static_cast<int>(AppRunState().Net.load()); };
  links.showing_downloads = [&m] { return m.isVisible() && m.view() == MainView::kDownload; };
  links.main_window_active = [] { return QApplication::activeWindow() != nullptr; };
  links.hint_parent = &m;
  links.hint_position = [&m] { return m.DownloadHintPosition(); };
  download_window_ = std::make_unique<TFrmDownload>(nullptr, std::move(links));
  link->SetView(download_window_.get());
  download_window_->Attach(&link->queue());
  m.SetDownloadWindow(download_window_.get());
}

void ViewWindows::OpenSyncWindow() {
  if (!sync_window_) {
    SyncWindowLinks links;
    links.dm = parts_.dm;
    links.known_drives = parts_.known_drives;
    links.sync_device = parts_.sync_device;
    links.runner = parts_.runner;
    sync_window_ = std::make_unique<TFrmSync>(std::move(links));
  }
  sync_window_->ShowOver(parts_.main);
}

}  // namespace miravon
