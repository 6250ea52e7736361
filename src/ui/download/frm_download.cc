/*
 * The download window: a tree on the left with two nodes chooses which of two overlapping lists,
 * unfinished or finished, is raised on top. Attach binds the queue, and ShowItem rebuilds a whole
 * list from it, while the Task and Finished callbacks patch single rows, which are found by the
 * task id stored in each row; all of these take display_lock_. The context menu commands act on
 * the selected rows, look each task up again by id and pause the queue's timer while they work.
 * The header labels act as sort buttons through the event filter, with one ColumnSort shared by
 * both lists. Layout and skin come from FormResize and Dress, and the promotion pane and notices
 * are handed to helper objects.
 */
#include "ui/download/frm_download.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

#include "core/base/app_paths.h"
#include "core/base/log.h"
#include "core/base/settings.h"
#include "core/base/utilities.h"
#include "core/library/database.h"
#include "core/ports/prompter.h"
#include "core/skin/skin_loader.h"
#include "ui/common/drawn_triangle.h"
#include "ui/common/plain_text.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/download/download_notices.h"
#include "ui/download/download_promotion.h"
#include "ui/download/frm_add_task.h"
#include "ui/main/click_label.h"
#include "ui/main/skin_part.h"
#include "ui/notice/msn_popup.h"
#include "ui/skin/skin.h"

namespace miravon {

namespace {

// Each row stores its task's id under this role on column 0; RowOf, SelectedTasks and the commands
// read it back.
constexpr int kIdRole = Qt::UserRole + 1;
// Matches the index of "状态" in kHeaders.
constexpr int kStatusColumn = 4;

// The window's picture list: 1 and 2 the tree's nodes, 3 to 11 the task states.
QPixmap Picture(int number) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Some numbers share a drawing in two colours: 1 and 3 both draw the arrow (blue for the tree
  // node, green for a downloading row), and 2 and 11 both draw the tick, with 11 the green one
  // used for every finished row.
  switch (number) {
    case 1:    // unfinished: an arrow into a tray
    case 3: {  // downloading
      p.setPen(Qt::NoPen);
      p.setBrush(number == 1 ? QColor(0x3A, 0x9A, 0xE8) : QColor(0x3C, 0xC0, 0x4A));
      p.drawRect(6, 2, 4, 6);
      QPainterPath head;
      head.moveTo(2, 8);
      head.lineTo(14, 8);
      head.lineTo(8, 14);
      head.closeSubpath();
      p.drawPath(head);
      break;
    }
    case 2:  // finished
    case 11: {
      p.setPen(QPen(number == 2 ? QColor(0x3A, 0x9A, 0xE8) : QColor(0x3C, 0xC0, 0x4A), 2.4));
      p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
      break;
    }
    case 4:  // paused
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xE8, 0xB0, 0x30));
      p.drawRect(4, 3, 3, 10);
      p.drawRect(9, 3, 3, 10);
      break;
    case 5:  // failed
      p.setPen(QPen(QColor(0xE0, 0x40, 0x40), 2.4));
      p.drawLine(4, 4, 12, 12);
      p.drawLine(12, 4, 4, 12);
      break;
    default:  // waiting (6) and the rest: a clock
      p.setPen(QPen(QColor(0x90, 0xA8, 0xC0), 1.5));
      p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
      p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
      p.drawLine(QPointF(8, 8), QPointF(10.5, 9.5));
      break;
  }
  return pixmap;
}

// The direction marks: an up triangle (ascending) and a down one.
QPixmap Mark(bool down, const QColor& color) {
  if (down)
    return TrianglePicture({9, 6}, {{{0, 0}, {9, 0}, {4.5, 6}}}, color);
  return TrianglePicture({9, 6}, {{{0, 6}, {9, 6}, {4.5, 0}}}, color);
}

// The index is the column and also the Tag that each header label carries.
const char* const kHeaders[kDownloadColumns] = {"文件名称", "速度", "进度",
                                                "剩余时间", "状态", "已下载/总共"};
// The widths of the first five columns; the last takes the rest. The header labels start where
// their columns start. The speed column holds five-digit speeds ("10240.0KB/S") and the state
// column its picture with "已完成" in the lists' font, and "100.0%" fits: the time-left column,
// whose "00:00" needs little, and the name column give up the room for them.
const int kColumnWidths[kDownloadColumns - 1] = {167, 85, 55, 68, 75};

}  // namespace

// Both lists get the same geometry in FormResize, so raising one is what shows it; the unfinished
// list is raised first.
TFrmDownload::TFrmDownload(QWidget* parent, DownloadWindowLinks links)
    : QWidget(parent), links_(std::move(links)) {
  setObjectName(QStringLiteral("FrmDownload"));
  setAttribute(Qt::WA_StyledBackground);
  setAutoFillBackground(true);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("TV"));
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(false);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setFrameShape(QFrame::NoFrame);
  tree_->setIndentation(14);
  tree_->setFocusPolicy(Qt::NoFocus);
  root_ = new QTreeWidgetItem(tree_, {QStringLiteral("下载管理")});
  node_unfinished_ = new QTreeWidgetItem(root_, {QStringLiteral("正在下载(0)")});
  node_finished_ = new QTreeWidgetItem(root_, {QStringLiteral("完成下载(0)")});
  node_unfinished_->setIcon(0, Picture(1));
  node_finished_->setIcon(0, Picture(2));
  root_->setExpanded(true);
  // A click on the root maps to 0, which TVClick ignores.
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    TVClick(item == node_unfinished_ ? 1 : item == node_finished_ ? 2 : 0);
  });

  unfinished_ = NewList();
  unfinished_->setObjectName(QStringLiteral("LstView"));
  finished_ = NewList();
  finished_->setObjectName(QStringLiteral("ListView1"));

  // The Tag property lets eventFilter tell which column's label was clicked; each label gets a
  // direction mark that Dress paints and FormResize places.
  for (int tag = 0; tag < kDownloadColumns; ++tag) {
    auto* label = NewPlainLabel(QString::fromUtf8(kHeaders[tag]), this);
    label->setProperty("Tag", tag);
    label->adjustSize();
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    headers_[static_cast<std::size_t>(tag)] = label;
    auto* mark = new TVxImage(this);
    mark->setAutoSize(true);
    marks_[static_cast<std::size_t>(tag)] = mark;
  }
  area_label_ = NewPlainLabel(QStringLiteral("下载区"), this);
  area_label_->move(12, 12);

  top_line1_ = NewShardeLine(this, ssHor);
  top_line2_ = NewShardeLine(this, ssHor);
  top_line3_ = NewShardeLine(this, ssHor);
  left_line_ = NewShardeLine(this, ssVor);
  right_line_ = NewShardeLine(this, ssVor);

  promotion_ = new TDownloadPromotion(*this, {links_.net_state, links_.make_web_view});

  row_menu_ = new QMenu(this);
  download_action_ = row_menu_->addAction(QStringLiteral("下载"), this, &TFrmDownload::N2Click);
  pause_action_ = row_menu_->addAction(QStringLiteral("暂停"), this, &TFrmDownload::N3Click);
  row_menu_->addSeparator();
  delete_action_ = row_menu_->addAction(QStringLiteral("删除"), this, &TFrmDownload::N1Click);
  row_menu_->addSeparator();
  properties_action_ =
      row_menu_->addAction(QStringLiteral("属性"), this, &TFrmDownload::pmPropertyClick);
  // The actions are enabled just before the menu shows, from the rows selected at that moment.
  connect(row_menu_, &QMenu::aboutToShow, this, &TFrmDownload::PopupMenu1Popup);

  DownloadNotices::Links notices;
  // The notices ask this window whether the downloads are in view, through ShowingDownloads.
  notices.showing_downloads = [this] { return ShowingDownloads(); };
  notices.main_window_active = links_.main_window_active;
  notices.hint_parent = links_.hint_parent;
  notices.hint_position = links_.hint_position;
  notices_ = std::make_unique<DownloadNotices>(std::move(notices));

  unfinished_->raise();
  FollowSkin(this, [this] { Dress(); });
  Dress();
  FormResize();
}

TFrmDownload::~TFrmDownload() = default;

// Both lists are built alike: whole rows, multiple selection, and the shared row menu popped up at
// the click, mapped from viewport to screen coordinates. A double-click acts only in the
// unfinished list.
QTreeWidget* TFrmDownload::NewList() {
  auto* list = new QTreeWidget(this);
  list->setColumnCount(kDownloadColumns);
  list->setHeaderHidden(true);
  list->setRootIsDecorated(false);
  list->setIndentation(0);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setAlternatingRowColors(true);
  list->setFrameShape(QFrame::NoFrame);
  list->setUniformRowHeights(true);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(list, &QWidget::customContextMenuRequested, this,
          [this, list](const QPoint& at) { row_menu_->popup(list->viewport()->mapToGlobal(at)); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] {
    if (list == unfinished_)
      DoubleClickRow();
  });
  return list;
}

// queue may be null: both lists are still cleared, but the node counts keep their old text.
void TFrmDownload::Attach(TDownloadQueue* queue) {
  queue_ = queue;
  ShowItem(true);
  ShowItem(false);
  if (queue_ != nullptr)
    CountsChanged(queue_->InProgress.Count(), queue_->Finished.Count());
}

// ---------------------------------------------------------------- rows

QTreeWidgetItem* TFrmDownload::RowOf(QTreeWidget* list, std::int32_t id) const {
  // A linear scan that returns the first row with the id, or nullptr when there is none.
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->data(0, kIdRole).toInt() == id)
      return item;
  }
  return nullptr;
}

// Finished rows always show picture 11; unfinished ones take the picture that LookOf gives for the
// task's state. The tooltip holds the full save path.
void TFrmDownload::WriteRow(QTreeWidgetItem* item, const TDownTask& task, bool unfinished) {
  const QStringList texts = RowTexts(task, unfinished);
  for (int column = 0; column < kDownloadColumns; ++column)
    item->setText(column, texts[column]);
  item->setData(0, kIdRole, task.Id);
  item->setIcon(kStatusColumn, Picture(unfinished ? LookOf(task.State).picture : 11));
  item->setToolTip(0, PlainToolTip(QString::fromStdString(task.FileSave)));
}

// The list is cleared and refilled from the queue's matching list, which stays locked while its
// tasks are read; tasks whose state does not fit the view are skipped.
void TFrmDownload::ShowItem(bool unfinished) {
  std::lock_guard lock(display_lock_);
  QTreeWidget* view = unfinished ? unfinished_ : finished_;
  try {
    view->clear();
    if (queue_ == nullptr)
      return;
    TDownFileList& list = unfinished ? queue_->InProgress : queue_->Finished;
    list.Lock();
    const std::vector<TDownTask*> tasks = list.Tasks();
    for (const TDownTask* task : tasks) {
      if (unfinished != (task->State != kTaskFinished))
        continue;
      auto* item = new QTreeWidgetItem(view);
      WriteRow(item, *task, unfinished);
    }
    list.Unlock();
    // The count is the size of the whole source list, including any task that the state filter
    // skipped.
    SetCount(unfinished ? 1 : 2, tasks.size());
    // The rebuilt rows take the current sort again.
    SortList(view);
  } catch (const std::exception& e) {
    try {
      WriteLog(std::string("ShowItem Error: ") + e.what());
    } catch (...) {
    }
  }
}

// Only the unfinished list is searched; a task with no row there changes nothing.
void TFrmDownload::RefreshRow(const TDownTask& task) {
  std::lock_guard lock(display_lock_);
  if (QTreeWidgetItem* item = RowOf(unfinished_, task.Id))
    WriteRow(item, task, true);
}

// An id already present is not added twice; a new row is appended at the end, outside the sort
// order.
void TFrmDownload::TaskAdded(const TDownTask& task) {
  std::lock_guard lock(display_lock_);
  if (RowOf(unfinished_, task.Id) == nullptr)
    WriteRow(new QTreeWidgetItem(unfinished_), task, true);
}

void TFrmDownload::TaskChanged(const TDownTask& task) {
  RefreshRow(task);
}

void TFrmDownload::TaskRemoved(const TDownTask& task) {
  std::lock_guard lock(display_lock_);
  // Deleting a QTreeWidgetItem takes it out of its tree, and deleting nullptr does nothing.
  delete RowOf(unfinished_, task.Id);
}

void TFrmDownload::FinishedAdded(const TDownTask& task) {
  std::lock_guard lock(display_lock_);
  if (RowOf(finished_, task.Id) == nullptr)
    WriteRow(new QTreeWidgetItem(finished_), task, false);
}

void TFrmDownload::FinishedRemoved(const TDownTask& task) {
  std::lock_guard lock(display_lock_);
  delete RowOf(finished_, task.Id);
}

void TFrmDownload::SetCount(int node, std::size_t count) {
  // The node is the first whose text holds its name.
  const QString name = node == 1 ? QStringLiteral("正在下载") : QStringLiteral("完成下载");
  for (QTreeWidgetItem* item : {node_unfinished_, node_finished_}) {
    if (item->text(0).contains(name)) {
      // For example, SetCount(1, 3) turns "正在下载(0)" into "正在下载(3)".
      item->setText(0, QStringLiteral("%1(%2)").arg(name).arg(count));
      return;
    }
  }
}

void TFrmDownload::CountsChanged(std::size_t unfinished, std::size_t finished) {
  SetCount(1, unfinished);
  SetCount(2, finished);
}

// ---------------------------------------------------------------- tree and sorting

void TFrmDownload::TVClick(int node) {
  if (node == 0)
    return;
  showing_unfinished_ = node == 1;
  tree_->setCurrentItem(showing_unfinished_ ? node_unfinished_ : node_finished_);
  ShownList()->raise();
  ShowItem(showing_unfinished_);
}

// Both lists are sorted, so switching between them shows the same order.
void TFrmDownload::ColumnClick(int column) {
  if (column < 0 || column >= kDownloadColumns)
    return;
  sort_.Click(column);
  SortList(unfinished_);
  SortList(finished_);
}

// Nothing happens until the first header click, since the column starts at -1. All rows are taken
// out, sorted with a stable sort so that ties keep their order, and put back; the row texts are
// rebuilt for each comparison.
void TFrmDownload::SortList(QTreeWidget* list) {
  if (sort_.column() < 0)
    return;
  std::vector<QTreeWidgetItem*> items;
  while (list->topLevelItemCount() > 0)
    items.push_back(list->takeTopLevelItem(0));
  auto texts = [](const QTreeWidgetItem* item) {
    QStringList out;
    for (int column = 0; column < kDownloadColumns; ++column)
      out << item->text(column);
    return out;
  };
  std::stable_sort(items.begin(), items.end(),
                   [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                     return RowBefore(texts(a), texts(b), sort_.column(), sort_.descending());
                   });
  for (QTreeWidgetItem* item : items)
    list->addTopLevelItem(item);
}

// ---------------------------------------------------------------- the user's commands

std::vector<TDownTask*> TFrmDownload::SelectedTasks(bool unfinished_only) const {
  std::vector<TDownTask*> tasks;
  if (queue_ == nullptr || (unfinished_only && !showing_unfinished_))
    return tasks;
  QTreeWidget* list = ShownList();
  TDownFileList& source = showing_unfinished_ ? queue_->InProgress : queue_->Finished;
  for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (!item->isSelected())
      continue;
    if (TDownTask* task = source.FindById(item->data(0, kIdRole).toInt()))
      tasks.push_back(task);
  }
  return tasks;
}

// Returns whether the timer was running, so that ResumeTimer turns it on again only in that case;
// with no queue or no timer, it returns false.
bool TFrmDownload::PauseTimer() {
  RepeatingTimer* timer = queue_ != nullptr ? queue_->Timer() : nullptr;
  if (timer == nullptr)
    return false;
  const bool was = timer->enabled();
  timer->SetEnabled(false);
  return was;
}

void TFrmDownload::ResumeTimer(bool was_enabled) {
  if (was_enabled && queue_ != nullptr && queue_->Timer() != nullptr)
    queue_->Timer()->SetEnabled(true);
}

// Acts only on a current row that is also selected. The login check runs only when a logged_in
// link is set.
void TFrmDownload::DoubleClickRow() {
  if (queue_ == nullptr || !showing_unfinished_)
    return;
  QTreeWidgetItem* item = unfinished_->currentItem();
  if (item == nullptr || !item->isSelected())
    return;
  if (links_.logged_in && !links_.logged_in()) {
    ShowInfo("请先登录！");
    return;
  }
  if (TDownTask* task = queue_->InProgress.FindById(item->data(0, kIdRole).toInt())) {
    const std::int32_t id = task->Id;
    queue_->DoubleClick(*task);
    // Found again by the copied id after the call, so a task that the call took out of InProgress
    // gets no refresh.
    if (TDownTask* again = queue_->InProgress.FindById(id))
      RefreshRow(*again);
  }
  unfinished_->viewport()->update();
}

// All four actions start disabled and stay so with no selection. Delete and properties need any
// selected row; download and pause are enabled only in the unfinished view, and only one of them:
// pause for a waiting or downloading task, download otherwise.
void TFrmDownload::PopupMenu1Popup() {
  for (QAction* action : {download_action_, pause_action_, delete_action_, properties_action_})
    action->setEnabled(false);
  const std::vector<TDownTask*> tasks = SelectedTasks(false);
  if (tasks.empty())
    return;
  delete_action_->setEnabled(true);
  properties_action_->setEnabled(true);
  if (showing_unfinished_) {
    // The row the menu is about: the current one when selected, else the last selected.
    TDownTask* task = tasks.front();
    if (QTreeWidgetItem* current = unfinished_->currentItem(); current && current->isSelected()) {
      if (TDownTask* t = queue_->InProgress.FindById(current->data(0, kIdRole).toInt()))
        task = t;
    }
    const bool running = task->State == kTaskWaiting || task->State == kTaskDownloading;
    download_action_->setEnabled(!running);
    pause_action_->setEnabled(running);
  }
}

void TFrmDownload::N2Click() {
  const std::vector<TDownTask*> tasks = SelectedTasks(true);
  if (tasks.empty())
    return;
  if (links_.logged_in && !links_.logged_in()) {
    ShowInfo("尚未登录成功！不能下载！");
    return;
  }
  // The timer stays off while the tasks start and goes back on afterwards only if it was running
  // before.
  const bool timer_was_on = PauseTimer();
  for (const TDownTask* selected : tasks) {
    // Looked up again: a change may have re-entered the queue.
    if (TDownTask* task = queue_->InProgress.FindById(selected->Id);
        task != nullptr && task->State != kTaskDownloading) {
      queue_->MenuStart(*task);
      RefreshRow(*task);
    }
  }
  ResumeTimer(timer_was_on);
}

void TFrmDownload::N3Click() {
  // Ids are collected first and each task is found again before it is paused.
  std::vector<std::int32_t> ids;
  for (const TDownTask* task : SelectedTasks(true))
    ids.push_back(task->Id);
  if (ids.empty())
    return;
  const bool timer_was_on = PauseTimer();
  for (std::int32_t id : ids) {
    if (TDownTask* task = queue_->InProgress.FindById(id)) {
      queue_->PauseTask(*task);
      RefreshRow(*task);
    }
  }
  ResumeTimer(timer_was_on);
}

// The question names the file when there is exactly one task. Any answer but yes leaves everything
// unchanged.
void TFrmDownload::N1Click() {
  const std::vector<TDownTask*> tasks = SelectedTasks(false);
  if (tasks.empty())
    return;
  std::string text;
  if (showing_unfinished_) {
    text = tasks.size() == 1 ? "确定要从正在下载列表中删除 " + tasks.front()->FileName + " 下载吗？"
                             : "确定要从正在下载列表中删除下载任务吗？";
  } else {
    text = tasks.size() == 1 ? "确定要从已下载列表中删除 " + tasks.front()->FileName + " 吗？"
                             : "确定要从已下载列表中删除下载任务吗？";
  }
  PromptRequest request;
  request.caption = "提示信息";
  request.text = text;
  request.icon = PromptIcon::kQuestion;
  request.buttons = PromptButtons::kYesNo;
  if (CurrentPrompter().Ask(request) != kAnswerYes)
    return;
  // Ids are copied and each task is looked up again, so a task removed by an earlier DeleteTask is
  // skipped rather than used.
  std::vector<std::int32_t> ids;
  ids.reserve(tasks.size());
  for (const TDownTask* task : tasks)
    ids.push_back(task->Id);
  TDownFileList& list = showing_unfinished_ ? queue_->InProgress : queue_->Finished;
  for (std::int32_t id : ids) {
    if (const TDownTask* task = list.FindById(id))
      queue_->DeleteTask(*task);  // keeps the task and its row when the table row stays
  }
  CountsChanged(queue_->InProgress.Count(), queue_->Finished.Count());
}

void TFrmDownload::pmPropertyClick() {
  const std::vector<TDownTask*> tasks = SelectedTasks(false);
  if (tasks.empty())
    return;
  const TDownTask& task = *tasks.back();  // the first selected row
  // Keeps the path up to and including the last '/': "D:/Music/a.mp3" gives "D:/Music/". A path
  // with no '/' gives npos + 1 = 0, so the folder is empty.
  const std::string folder = task.FileSave.substr(0, task.FileSave.rfind('/') + 1);
  // A show_properties link, when set, replaces the built-in dialog.
  if (links_.show_properties)
    links_.show_properties(folder, task.FileName);
  else
    ShowTaskProperties(folder, task.FileName, this);
}

// ---------------------------------------------------------------- promotion pages

void TFrmDownload::PromotionTab(int tab) {
  // The promotion methods below only pass calls on to promotion_.
  promotion_->ShowTab(tab);
}

TVxImage* TFrmDownload::promotionTab(int tab) const {
  return promotion_->tab(tab);
}

TClickLabel* TFrmDownload::promotionLabel(int tab) const {
  return promotion_->label(tab);
}

QWidget* TFrmDownload::webArea() const {
  return promotion_->page_area();
}

// ---------------------------------------------------------------- notices

TMSNPopUp* TFrmDownload::PopUpDownHint() const {
  return notices_->sliding();
}

bool TFrmDownload::ShowingDownloads() const {
  // Without a showing_downloads link, the window's own visibility decides.
  return links_.showing_downloads ? links_.showing_downloads() : isVisible();
}

void TFrmDownload::AddedNotice(const std::string& file_name_part) {
  notices_->Added(file_name_part);
}

void TFrmDownload::DoneNotice(const std::string& file_name_part) {
  notices_->Done(file_name_part);
}

// ---------------------------------------------------------------- layout and skin

void TFrmDownload::FormResize() {
  // Three bands: the tree at x 4 to 148, the lists from x 160 with width w - 340, and a 160-wide
  // promotion pane from w - 168. With w = 900, the lists are 560 wide and top_line3 starts at 732.
  // std::max keeps heights and widths from going negative in a very small window.
  const int w = width(), h = height();
  left_line_->setGeometry(152, 8, 2, std::max(0, h - 18));
  top_line1_->setGeometry(4, 34, 144, 2);
  top_line2_->setGeometry(160, 34, std::max(0, w - 340), 2);
  right_line_->setGeometry(w - 176, 8, 2, std::max(0, h - 18));
  top_line3_->setGeometry(w - 168, 34, 160, 2);

  // The header labels start 5 px inside the lists and step by the column widths: 165, then 332,
  // 417 and so on. Each mark sits 5 px right of its label and is centred on the label's height.
  int left = top_line2_->x() + 5;
  for (int tag = 0; tag < kDownloadColumns; ++tag) {
    if (tag > 0)
      left += kColumnWidths[tag - 1];
    QLabel* label = headers_[static_cast<std::size_t>(tag)];
    label->move(left, 14);
    TVxImage* mark = marks_[static_cast<std::size_t>(tag)];
    mark->move(left + label->width() + 5, 14 + (label->height() - mark->height()) / 2);
  }
  area_label_->move(12, 14);
  tree_->setGeometry(4, 40, 144, std::max(0, h - 50));

  const QRect lists(top_line2_->x(), 40, top_line2_->width(), std::max(0, h - 50));
  for (QTreeWidget* list : {unfinished_, finished_}) {
    list->setGeometry(lists);
    int rest = lists.width();
    for (int column = 0; column < kDownloadColumns - 1; ++column) {
      list->setColumnWidth(column, kColumnWidths[column]);
      rest -= kColumnWidths[column];
    }
    // The last column takes what the other five (450 px) leave: at w = 900 that is 560 - 450 =
    // 110, and at w = 700 it is 360 - 450, so the 40 px minimum is used.
    list->setColumnWidth(kDownloadColumns - 1, std::max(40, rest));
  }

  // The promotion pane's tabs start at top_line3's corner, and its page area matches the lists'
  // top and height.
  promotion_->Place(top_line3_->x(), top_line3_->y(),
                    QRect(top_line3_->x(), lists.y(), top_line3_->width(), lists.height()));
}

// The tree uses the window's back colour for both row shades, while the lists alternate Line1 and
// Line2; each palette is set on the viewport as well, where the rows are painted.
void TFrmDownload::Dress() {
  const SkinValues& s = CurrentSkin();
  const QColor back = ToQColor(s.FrmPicList.BackColor);
  const QColor text = ToQColor(s.mp.LabelColor);
  const QColor label = ToQColor(s.Colors.LabelColor);
  QPalette window = palette();
  window.setColor(QPalette::Window, back);
  window.setColor(QPalette::WindowText, label);
  setPalette(window);
  for (QTreeWidget* view : {tree_, unfinished_, finished_}) {
    QPalette p = view->palette();
    p.setColor(QPalette::Base, view == tree_ ? back : ToQColor(s.ListView.Line1));
    p.setColor(QPalette::AlternateBase, view == tree_ ? back : ToQColor(s.ListView.Line2));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Window, back);
    p.setColor(QPalette::Highlight, ToQColor(s.Colors.SelColor));
    p.setColor(QPalette::HighlightedText, Qt::white);
    view->setPalette(p);
    view->viewport()->setPalette(p);
  }
  DressShardeLines({top_line1_, top_line2_, top_line3_, left_line_, right_line_}, s);
  for (int tag = 0; tag < kDownloadColumns; ++tag) {
    headers_[static_cast<std::size_t>(tag)]->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(label.name()));
    TVxImage* mark = marks_[static_cast<std::size_t>(tag)];
    // The plain picture is the up mark and the second picture the down mark; eventFilter switches
    // between them through the image style.
    mark->setVxPicture(Mark(false, label));
    mark->setVxPicture1(Mark(true, label));
  }
  area_label_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(label.name()));
  promotion_->Dress();
  DressMenu(row_menu_, s);
  FormResize();
  update();
}

void TFrmDownload::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

// Every show switches to the unfinished list, dresses again, and turns the queue timer on whenever
// a queue and a timer exist. The promotion page loads on the first show, and again on later shows
// until a view has been tried.
void TFrmDownload::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  TVClick(1);
  root_->setExpanded(true);
  Dress();
  ResumeTimer(true);  // the scheduler runs
  if (!promotion_->view_tried())
    PromotionTab(promotion_->current_tab());
}

// Only the header labels carry Tag, so other watched objects pass through. A release flips its own
// column's mark between styles 0 and 1, sorts by that column and is consumed: a release on "速度"
// (Tag 1) sorts by speed.
bool TFrmDownload::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant tag = watched->property("Tag");
    if (tag.isValid()) {
      const int column = tag.toInt();
      TVxImage* mark = marks_[static_cast<std::size_t>(column)];
      mark->setImageStyle(mark->imageStyle() == 0 ? 1 : 0);
      ColumnClick(column);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace miravon
