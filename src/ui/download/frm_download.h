// TFrmDownload: the download window, the content of the main window's download view. It shows
// the download queue's unfinished and finished tasks in two lists under a tree with their
// counts, lets the user start, pause, delete and inspect tasks, shows the service's promotion
// pages beside the lists, and shows the queue's notices.
//
// Wiring: make the window, make the queue with the window as its DownloadView, then Attach the
// queue. Everything runs on the main thread.
#pragma once

#include <QMenu>
#include <QPoint>
#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/download/download_queue.h"
#include "ui/download/download_rows.h"

class QLabel;
class QAction;

namespace miravon {

class TClickLabel;
class TMSNPopUp;
class TVxImage;
class TVxShardeLine;
class WebView;
class DownloadNotices;
class TDownloadPromotion;

// What the window needs from the program; every entry may be left empty.
struct DownloadWindowLinks {
  std::function<bool()> logged_in;           // none: logged in
  std::function<int()> net_state;            // none: 1 (online)
  std::function<bool()> showing_downloads;   // none: the window is visible
  std::function<bool()> main_window_active;  // none: some window of the program is active
  // The small notice's parent (the main window) and its place in it; without a parent the
  // sliding notice is used for every notice.
  QWidget* hint_parent = nullptr;
  std::function<QPoint()> hint_position;
  // The promotion pages' view; none: a service page view (the web engine loads then).
  std::function<WebView*(QWidget* parent)> make_web_view;
  // The properties box; none: the add-task dialog in properties mode.
  std::function<void(const std::string& folder, const std::string& name)> show_properties;
};

class TFrmDownload : public QWidget, public DownloadView {
  Q_OBJECT

 public:
  explicit TFrmDownload(QWidget* parent = nullptr, DownloadWindowLinks links = {});
  ~TFrmDownload() override;

  // Shows the queue's lists (the queue must outlive the window or be detached with nullptr).
  void Attach(TDownloadQueue* queue);

  // DownloadView.
  void TaskAdded(const TDownTask& task) override;
  void TaskChanged(const TDownTask& task) override;
  void TaskRemoved(const TDownTask& task) override;
  void FinishedAdded(const TDownTask& task) override;
  void FinishedRemoved(const TDownTask& task) override;
  void CountsChanged(std::size_t unfinished, std::size_t finished) override;
  void AddedNotice(const std::string& file_name_part) override;
  void DoneNotice(const std::string& file_name_part) override;

  // Rebuilds one list from the queue.
  void ShowItem(bool unfinished);
  // Rewrites the row of one unfinished task.
  void RefreshRow(const TDownTask& task);
  // A click on a tree node: 0 the root, 1 "正在下载", 2 "完成下载".
  void TVClick(int node);
  // A click on column (0 to 5): sorts both lists.
  void ColumnClick(int column);
  // A double click on the selected row of the unfinished list.
  void DoubleClickRow();
  // Decides which menu items are enabled.
  void PopupMenu1Popup();
  void N2Click();  // "下载"
  void N3Click();  // "暂停"
  void N1Click();  // "删除"
  void pmPropertyClick();
  // Loads promotion page 0 ("推荐") or 1 ("专辑").
  void PromotionTab(int tab);
  // Places the controls for the window's size.
  void FormResize();
  // Takes the skin's colours and pictures.
  void Dress();

  QTreeWidget* TV() const { return tree_; }
  QTreeWidget* LstView() const { return unfinished_; }
  QTreeWidget* ListView1() const { return finished_; }
  bool showingUnfinished() const { return showing_unfinished_; }
  QAction* N2() const { return download_action_; }
  QAction* N3() const { return pause_action_; }
  QAction* N1() const { return delete_action_; }
  QAction* pmProperty() const { return properties_action_; }
  QMenu* PopupMenu1() const { return row_menu_; }
  TMSNPopUp* PopUpDownHint() const;
  QLabel* header(int tag) const { return headers_[static_cast<std::size_t>(tag)]; }
  TVxImage* mark(int tag) const { return marks_[static_cast<std::size_t>(tag)]; }
  TVxImage* promotionTab(int tab) const;
  TClickLabel* promotionLabel(int tab) const;
  QWidget* webArea() const;
  const ColumnSort& sort() const { return sort_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTreeWidget* NewList();
  QTreeWidgetItem* RowOf(QTreeWidget* list, std::int32_t id) const;
  void WriteRow(QTreeWidgetItem* item, const TDownTask& task, bool unfinished);
  QTreeWidget* ShownList() const { return showing_unfinished_ ? unfinished_ : finished_; }
  // The selected rows' tasks of the shown list, last row first.
  std::vector<TDownTask*> SelectedTasks(bool unfinished_only) const;
  void SortList(QTreeWidget* list);
  void SetCount(int node, std::size_t count);
  // Stops the queue's timer, saying whether it ran; ResumeTimer starts it again if so.
  bool PauseTimer();
  void ResumeTimer(bool was_enabled);
  bool ShowingDownloads() const;

  DownloadWindowLinks links_;
  TDownloadQueue* queue_ = nullptr;
  std::recursive_mutex display_lock_;
  bool showing_unfinished_ = true;

  // TV: "下载管理" with its "正在下载" and "完成下载" nodes; LstView and ListView1 the lists.
  QTreeWidget* tree_;
  QTreeWidgetItem* root_;
  QTreeWidgetItem* node_unfinished_;
  QTreeWidgetItem* node_finished_;
  QTreeWidget* unfinished_;
  QTreeWidget* finished_;
  std::array<QLabel*, kDownloadColumns> headers_{};
  std::array<TVxImage*, kDownloadColumns> marks_{};
  QLabel* area_label_;
  TVxShardeLine* top_line1_;
  TVxShardeLine* top_line2_;
  TVxShardeLine* top_line3_;
  TVxShardeLine* left_line_;
  TVxShardeLine* right_line_;
  // The promotion pages (download_promotion.h), beside the lists.
  TDownloadPromotion* promotion_;
  // PopupMenu1 with N2 "下载", N3 "暂停", N1 "删除" and pmProperty "属性".
  QMenu* row_menu_;
  QAction* download_action_;
  QAction* pause_action_;
  QAction* delete_action_;
  QAction* properties_action_;
  ColumnSort sort_;
  std::unique_ptr<DownloadNotices> notices_;
};

}  // namespace miravon
