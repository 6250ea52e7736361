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
#include "ui/common/plain_text.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/download/frm_add_task.h"
#include "ui/main/click_label.h"
#include "ui/main/skin_part.h"
#include "ui/notice/frm_hint.h"
#include "ui/notice/msn_popup.h"
#include "ui/skin/skin.h"
#include "ui/web/service_pages.h"

namespace miravon {

namespace {

constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kStatusColumn = 4;

// The window's picture list: 1 and 2 the tree's nodes, 3 to 11 the task states.
QPixmap Picture(int number) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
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
  QPixmap pixmap(9, 6);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  QPainterPath path;
  if (down) {
    path.moveTo(0, 0);
    path.lineTo(9, 0);
    path.lineTo(4.5, 6);
  } else {
    path.moveTo(0, 6);
    path.lineTo(9, 6);
    path.lineTo(4.5, 0);
  }
  path.closeSubpath();
  p.drawPath(path);
  return pixmap;
}

const char* const kHeaders[kDownloadColumns] = {"文件名称", "速度", "进度",
                                                "剩余时间", "状态", "已下载/总共"};
// The widths of the first five columns; the last takes the rest. The header labels start where
// their columns start. The speed column holds five-digit speeds ("10240.0KB/S") and the state
// column its picture with "已完成" in the lists' font, and "100.0%" fits: the time-left column,
// whose "00:00" needs little, and the name column give up the room for them.
const int kColumnWidths[kDownloadColumns - 1] = {167, 85, 55, 68, 75};

}  // namespace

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
  connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    TVClick(item == node_unfinished_ ? 1 : item == node_finished_ ? 2 : 0);
  });

  unfinished_ = NewList();
  unfinished_->setObjectName(QStringLiteral("LstView"));
  finished_ = NewList();
  finished_->setObjectName(QStringLiteral("ListView1"));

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

  tab1_ = new TVxImage(this);
  tab2_ = new TVxImage(this);
  tab_label1_ = new TClickLabel(this);
  tab_label1_->setText(QStringLiteral("推荐"));
  tab_label2_ = new TClickLabel(this);
  tab_label2_->setText(QStringLiteral("专辑"));
  for (TVxImage* tab : {tab1_, tab2_}) {
    tab->resize(60, 22);
    tab->setCursor(Qt::PointingHandCursor);
  }
  for (TClickLabel* label : {tab_label1_, tab_label2_}) {
    label->adjustSize();
    label->setCursor(Qt::PointingHandCursor);
  }
  connect(tab1_, &TVxImage::clicked, this, [this] { PromotionTab(0); });
  connect(tab_label1_, &TClickLabel::clicked, this, [this] { PromotionTab(0); });
  connect(tab2_, &TVxImage::clicked, this, [this] { PromotionTab(1); });
  connect(tab_label2_, &TClickLabel::clicked, this, [this] { PromotionTab(1); });
  web_area_ = new QWidget(this);
  web_area_->setObjectName(QStringLiteral("WebBrowser1"));

  menu_ = new QMenu(this);
  n2_ = menu_->addAction(QStringLiteral("下载"), this, &TFrmDownload::N2Click);
  n3_ = menu_->addAction(QStringLiteral("暂停"), this, &TFrmDownload::N3Click);
  menu_->addSeparator();
  n1_ = menu_->addAction(QStringLiteral("删除"), this, &TFrmDownload::N1Click);
  menu_->addSeparator();
  property_ = menu_->addAction(QStringLiteral("属性"), this, &TFrmDownload::pmPropertyClick);
  connect(menu_, &QMenu::aboutToShow, this, &TFrmDownload::PopupMenu1Popup);

  popup_ = std::make_unique<TMSNPopUp>();
  popup_->GradientColor2 = Qt::white;
  popup_->ScrollSpeed = 9;
  popup_->CascadePopups = true;
  popup_->AllowScroll = true;
  popup_->TextAlignment = Qt::AlignHCenter;
  popup_->PopupMarge = 2;
  popup_->PopupStartX = 16;
  popup_->PopupStartY = 2;

  unfinished_->raise();
  FollowSkin(this, [this] { Dress(); });
  Dress();
  FormResize();
}

TFrmDownload::~TFrmDownload() = default;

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
          [this, list](const QPoint& at) { menu_->popup(list->viewport()->mapToGlobal(at)); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] {
    if (list == unfinished_)
      DoubleClickRow();
  });
  return list;
}

void TFrmDownload::Attach(TDownloadQueue* queue) {
  queue_ = queue;
  ShowItem(true);
  ShowItem(false);
  if (queue_ != nullptr)
    CountsChanged(queue_->InProgress.Count(), queue_->Finished.Count());
}

// ---------------------------------------------------------------- rows

QTreeWidgetItem* TFrmDownload::RowOf(QTreeWidget* list, std::int32_t id) const {
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->data(0, kIdRole).toInt() == id)
      return item;
  }
  return nullptr;
}

void TFrmDownload::WriteRow(QTreeWidgetItem* item, const TDownTask& task, bool unfinished) {
  const QStringList texts = RowTexts(task, unfinished);
  for (int column = 0; column < kDownloadColumns; ++column)
    item->setText(column, texts[column]);
  item->setData(0, kIdRole, task.Id);
  item->setIcon(kStatusColumn, Picture(unfinished ? LookOf(task.State).picture : 11));
  item->setToolTip(0, PlainToolTip(QString::fromStdString(task.FileSave)));
}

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
    SetCount(unfinished ? 1 : 2, tasks.size());
    SortList(view);
  } catch (const std::exception& e) {
    try {
      WriteLog(std::string("ShowItem Error: ") + e.what());
    } catch (...) {
    }
  }
}

void TFrmDownload::RefreshRow(const TDownTask& task) {
  std::lock_guard lock(display_lock_);
  if (QTreeWidgetItem* item = RowOf(unfinished_, task.Id))
    WriteRow(item, task, true);
}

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

void TFrmDownload::ColumnClick(int column) {
  if (column < 0 || column >= kDownloadColumns)
    return;
  sort_.Click(column);
  SortList(unfinished_);
  SortList(finished_);
}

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
    if (TDownTask* again = queue_->InProgress.FindById(id))
      RefreshRow(*again);
  }
  unfinished_->viewport()->update();
}

void TFrmDownload::PopupMenu1Popup() {
  for (QAction* action : {n2_, n3_, n1_, property_})
    action->setEnabled(false);
  const std::vector<TDownTask*> tasks = SelectedTasks(false);
  if (tasks.empty())
    return;
  n1_->setEnabled(true);
  property_->setEnabled(true);
  if (showing_unfinished_) {
    // The row the menu is about: the current one when selected, else the last selected.
    TDownTask* task = tasks.front();
    if (QTreeWidgetItem* current = unfinished_->currentItem(); current && current->isSelected()) {
      if (TDownTask* t = queue_->InProgress.FindById(current->data(0, kIdRole).toInt()))
        task = t;
    }
    const bool running = task->State == kTaskWaiting || task->State == kTaskDownloading;
    n2_->setEnabled(!running);
    n3_->setEnabled(running);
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
  std::vector<std::int32_t> ids;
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
  const std::string folder = task.FileSave.substr(0, task.FileSave.rfind('/') + 1);
  if (links_.show_properties)
    links_.show_properties(folder, task.FileName);
  else
    ShowTaskProperties(folder, task.FileName, this);
}

// ---------------------------------------------------------------- promotion pages

void TFrmDownload::PromotionTabLook() {
  const int tab = current_tab_;
  const SkinValues& s = CurrentSkin();
  tab_label1_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;")
          .arg(ToQColor(tab == 0 ? s.Colors.SelColor : s.Colors.LabelColor).name()));
  tab_label2_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;")
          .arg(ToQColor(tab == 1 ? s.Colors.SelColor : s.Colors.LabelColor).name()));
  tab1_->setImageStyle(tab == 0 ? 1 : 0);
  tab2_->setImageStyle(tab == 1 ? 1 : 0);
}

void TFrmDownload::PromotionTab(int tab) {
  current_tab_ = tab;
  PromotionTabLook();
  if (links_.net_state && links_.net_state() != 1)
    return;
  if (web_view_ == nullptr && !web_tried_) {
    web_tried_ = true;
    web_view_ = links_.make_web_view ? links_.make_web_view(web_area_)
                                     : ServicePages::Instance().CreateView(web_area_);
    if (web_view_ != nullptr) {
      web_view_->widget()->setGeometry(web_area_->rect());
      web_view_->widget()->show();
    }
  }
  if (web_view_ == nullptr)
    return;
  const QString page =
      tab == 0 ? QStringLiteral("/promotion/pelo100.jsp") : QStringLiteral("/promotion/album.jsp");
  web_view_->Navigate(
      QUrl(QStringLiteral("http://") + QString::fromStdString(AppSettings().ServiceHost) + page));
}

// ---------------------------------------------------------------- notices

void TFrmDownload::ShowSmallNotice(const QString& text) {
  if (links_.hint_parent == nullptr)
    return;
  const QPoint at = links_.hint_position ? links_.hint_position() : QPoint(0, 0);
  ShowHintWindow(links_.hint_parent, at, QStringLiteral("Miravon提示"), text, 500);
}

void TFrmDownload::ShowSlidingNotice(const std::string& file_name_part) {
  const SkinValues& s = CurrentSkin();
  popup_->Title = QStringLiteral("         Miravon提示");
  popup_->Text =
      QStringLiteral("\r\n") + QString::fromStdString(file_name_part) + QStringLiteral(" 下载完成");
  popup_->GradientColor1 = ToQColor(s.Colors.SelColor);
  popup_->GradientColor2 = Qt::white;
  popup_->BackgroundImage = QPixmap();
  if (!s.FrmHint.ImgHint.empty()) {
    QPixmap picture;
    if (LoadSkinPicture(Paths().AppDir + s.FrmHint.ImgHint, picture))
      popup_->BackgroundImage = picture;
  }
  popup_->ShowNotice();
}

bool TFrmDownload::ShowingDownloads() const {
  return links_.showing_downloads ? links_.showing_downloads() : isVisible();
}

void TFrmDownload::AddedNotice(const std::string& file_name_part) {
  if (ShowingDownloads())
    return;
  ShowSmallNotice(QString::fromStdString(file_name_part) + QStringLiteral(" 添加到下载列表"));
}

void TFrmDownload::DoneNotice(const std::string& file_name_part) {
  const bool active = links_.main_window_active ? links_.main_window_active()
                                                : QApplication::activeWindow() != nullptr;
  if (active && links_.hint_parent != nullptr) {
    if (!ShowingDownloads())
      ShowSmallNotice(QString::fromStdString(file_name_part) + QStringLiteral(" 下载完成"));
    return;
  }
  ShowSlidingNotice(file_name_part);
}

// ---------------------------------------------------------------- layout and skin

void TFrmDownload::FormResize() {
  const int w = width(), h = height();
  left_line_->setGeometry(152, 8, 2, std::max(0, h - 18));
  top_line1_->setGeometry(4, 34, 144, 2);
  top_line2_->setGeometry(160, 34, std::max(0, w - 340), 2);
  right_line_->setGeometry(w - 176, 8, 2, std::max(0, h - 18));
  top_line3_->setGeometry(w - 168, 34, 160, 2);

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
    list->setColumnWidth(kDownloadColumns - 1, std::max(40, rest));
  }

  tab1_->move(top_line3_->x(), top_line3_->y() - tab1_->height());
  tab2_->move(tab1_->x() + tab1_->width(), tab1_->y());
  tab_label1_->move(tab1_->x() + (tab1_->width() - tab_label1_->width()) / 2,
                    tab1_->y() + (tab1_->height() - tab_label1_->height()) / 2);
  tab_label2_->move(tab2_->x() + (tab2_->width() - tab_label2_->width()) / 2,
                    tab2_->y() + (tab2_->height() - tab_label2_->height()) / 2);
  web_area_->setGeometry(top_line3_->x(), lists.y(), top_line3_->width(), lists.height());
  if (web_view_ != nullptr)
    web_view_->widget()->setGeometry(web_area_->rect());
  tab_label1_->raise();
  tab_label2_->raise();
}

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
    mark->setVxPicture(Mark(false, label));
    mark->setVxPicture1(Mark(true, label));
  }
  area_label_->setStyleSheet(
      QStringLiteral("color: %1; background: transparent;").arg(label.name()));
  // The two tabs share the promotion area's 160 pixels: wider pictures are scaled to half.
  auto fit = [](const QPixmap& picture) {
    return picture.width() > 80 ? picture.scaledToWidth(80, Qt::SmoothTransformation) : picture;
  };
  QPixmap s1, s2;
  if (LoadSkinPicture(s.DownFrm.s1, s1)) {
    s1 = fit(s1);
    tab1_->setVxPicture(s1);
    tab2_->setVxPicture(s1);
    tab1_->resize(s1.size());
    tab2_->resize(s1.size());
  }
  if (LoadSkinPicture(s.DownFrm.s2, s2)) {
    tab1_->setVxPicture1(fit(s2));
    tab2_->setVxPicture1(fit(s2));
  }
  DressMenu(menu_, s);
  PromotionTabLook();
  FormResize();
  update();
}

void TFrmDownload::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TFrmDownload::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  TVClick(1);
  root_->setExpanded(true);
  Dress();
  ResumeTimer(true);  // the scheduler runs
  if (!web_tried_)
    PromotionTab(current_tab_);
}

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
