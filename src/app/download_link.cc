#include "app/download_link.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "app/account_link.h"
#include "app/service_link.h"
#include "app/service_play_link.h"
#include "app/web_link.h"
#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/ports/prompter.h"
#include "core/service/fetch_worker.h"
#include "core/service/http_client.h"
#include "core/service/paid_download.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/qt_timer.h"
#include "ui/download/frm_add_task.h"

namespace miravon {
namespace {

// The album picture's download into path on the worker; a failure (an address that is not
// http(s) among them) leaves no file and is otherwise only logged.
void SavePicture(FetchWorker& worker, const std::string& url, const std::string& path) {
  if (!IsHttpAddress(url)) {
    WriteLogQuietly("album picture: refused the address " + url.substr(0, 200));
    return;
  }
  worker.Post([url, path](const AbortToken& abort) {
    try {
      DownloadUrlToFile(url, path, LimitsFor(FetchKind::kPicture), &abort);
    } catch (const std::exception& e) {
      WriteLogQuietly("album picture " + url.substr(0, 200) + ": " + e.what());
    }
  });
}

}  // namespace

DownloadLink::DownloadLink(DownloadLinkParts parts) : parts_(std::move(parts)) {
  AccountLink* account = parts_.account;
  AccountSession& session = account->session();
  PaidDownloadParts paid;
  paid.channel = &parts_.service->channel();
  paid.logged_in = [&session] { return session.LoggedIn(); };
  // The login window is modal: it opens once the handler that asked for it has ended, so the
  // channel is idle again and the login it sends can go at once.
  paid.show_login = [account] {
    QTimer::singleShot(0, account, [account] { account->ShowLogin(); });
  };
  paid.set_refresh_enabled = [&session](bool on) { session.SetRefreshEnabled(on); };
  paid.refresh_now = [&session] { session.Timer5Timer(); };
  paid.service_host = [] { return AppSettings().ServiceHost; };
  paid.download_folder = [] { return AppSettings().DownloadFolder; };
  paid.lyrics_folder = [] { return Paths().LrcDir; };
  paid.show_add_task_hint = [] { return AppSettings().ShowAddTaskHint; };
  paid.add_task_dialog = [](const std::string& name,
                            const std::string& folder) -> std::optional<AddTaskChoice> {
    std::string chosen = name;
    if (!AskAddTask(chosen))
      return std::nullopt;
    return AddTaskChoice{chosen, folder};
  };
  paid.add_album_dialog = [](const std::string& album,
                             const std::string& folder) -> std::optional<std::string> {
    std::string chosen = folder;
    if (!AskAddAlbum(album, chosen))
      return std::nullopt;
    return chosen;
  };
  if (!parts_.runner)
    throw std::invalid_argument("the download link needs a background runner");
  picture_fetches_ = std::make_unique<FetchWorker>(*parts_.runner);
  paid.save_picture = [worker = picture_fetches_.get()](const std::string& url,
                                                        const std::string& path) {
    SavePicture(*worker, url, path);
  };
  paid.add_task = [this](const std::string& url, const std::string& file_save,
                         const std::string& file_id, const std::string& lrc_file,
                         const std::string& file_name) {
    return queue().AddTask(url, file_save, file_id, lrc_file, file_name);
  };
  paid_ = std::make_unique<PaidDownloads>(std::move(paid));

  if (parts_.web) {
    PaidDownloads* p = paid_.get();
    parts_.web->SetRequestSongDownload(
        [p](const std::string& sid) { p->RequestSongDownload(sid); });
    parts_.web->SetRequestAlbumDownload(
        [p](const std::string& id) { p->RequestAlbumDownload(id); });
  }
}

DownloadLink::~DownloadLink() {
  if (parts_.web) {
    parts_.web->SetRequestSongDownload(nullptr);
    parts_.web->SetRequestAlbumDownload(nullptr);
  }
  // The queue's shut-down writes the unfinished tasks while the data module is still there.
  queue_.reset();
  paid_.reset();
  picture_fetches_.reset();
}

TDownloadQueue& DownloadLink::queue() {
  if (queue_)
    return *queue_;
  DownloadQueueSetup setup;
  setup.dm = parts_.dm;
  setup.make_engine =
      parts_.make_engine ? parts_.make_engine : []() -> std::unique_ptr<DownloadEngine> {
    return std::make_unique<TDownLoad>(QtMainThreadQueue::Instance());
  };
  setup.make_timer = QtTimerFactory();
  AccountSession& session = parts_.account->session();
  setup.logged_in = [&session] { return session.LoggedIn(); };
  PaidDownloads* paid = paid_.get();
  setup.fetch_song_url = [paid](std::int32_t file_id) { return paid->FetchSongUrl(file_id); };
  // 0 turns the automatic retries off.
  setup.retry_times = std::max(0, AppSettings().RetryTimes);
  setup.view = &forward_;
  queue_ = std::make_unique<TDownloadQueue>(std::move(setup));
  return *queue_;
}

bool DownloadLink::AllowClose() {
  if (!queue_ || !queue_->HasUnfinished())
    return true;
  // A signal or a log-out ends the program without asking: nothing is lost, since every
  // unfinished task is in the table and resumes from its partial file.
  if (parts_.shutting_down && parts_.shutting_down())
    return true;
  const int answer = CurrentPrompter().Ask(
      {"提示", kUnfinishedQuestion, PromptIcon::kQuestion, PromptButtons::kOkCancel});
  if (answer != kAnswerOk)
    return false;
  if (RepeatingTimer* timer = queue_->Timer())
    timer->SetEnabled(false);
  return true;
}

}  // namespace miravon
