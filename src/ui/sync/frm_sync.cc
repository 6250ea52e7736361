#include "ui/sync/frm_sync.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/settings.h"
#include "core/library/database.h"
#include "core/ports/prompter.h"
#include "core/skin/skin_loader.h"
#include "core/sync/background_tasks.h"
#include "core/sync/copy_file.h"
#include "core/sync/sync_runner.h"
#include "core/text/encoding.h"
#include "core/text/strings.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/dialog_layer.h"
#include "ui/common/folder_dialog.h"
#include "ui/common/plain_text.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/skin_controls.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/window_drag.h"
#include "ui/skin/skin.h"
#include "ui/sync/vx_alpha_bmp.h"

namespace miravon {

namespace {

constexpr char kBrowse[] = "浏览...";
constexpr char kChooseFolder[] = "选择路径";
constexpr char kHintCaption[] = "提示信息";
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kFolderRole = Qt::UserRole + 2;
constexpr int kCaptionHeight = 32;
constexpr int kDirectionHeight = 88;
constexpr int kBottomHeight = 64;
const char* const kHeaderTexts[3] = {"文件名称", "状态", "大小"};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

void Warn(const std::string& text) {
  CurrentPrompter().Ask({kHintCaption, text, PromptIcon::kWarning, PromptButtons::kOk});
}

void SetPicture(TVxImage* image, const std::string& path) {
  QPixmap pixmap;
  if (LoadSkinPicture(path, pixmap))
    image->setVxPicture(pixmap);
}

// A check-box picture, drawn when the skin has none.
QPixmap CheckPicture(bool checked) {
  const SkinValues& s = CurrentSkin();
  QPixmap pixmap;
  if (LoadSkinPicture(checked ? s.SyncFrm.ImgChked : s.SyncFrm.ImgUnChk, pixmap))
    return pixmap;
  pixmap = QPixmap(14, 14);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(QColor(0x80, 0x80, 0x80));
  p.drawRect(0, 0, 13, 13);
  if (checked) {
    p.setPen(QPen(QColor(0x20, 0x60, 0xC0), 2));
    p.drawPolyline(QPolygon({QPoint(3, 7), QPoint(6, 10), QPoint(11, 3)}));
  }
  return pixmap;
}

}  // namespace

TFrmSync::TFrmSync(SyncWindowLinks links, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      links_(std::move(links)) {
  setObjectName(QStringLiteral("FrmSync"));
  questions_ = std::make_unique<DialogOwnerClaim>(this);
  setWindowTitle(QStringLiteral("歌曲同步"));
  resize(760, 540);
  MainThreadQueue& main = links_.main ? *links_.main : QtMainThreadQueue::Instance();
  CopyFileSystem& fs = links_.fs ? *links_.fs : CopyFileSystem::Real();

  caption_ = new QWidget(this);
  caption_img_ = new TVxImage(caption_);
  caption_img_->setAutoSize(true);
  close_ = new TClickLabel(caption_);
  close_->setText(QStringLiteral("×"));
  close_->setAlignment(Qt::AlignCenter);
  close_->setCursor(Qt::PointingHandCursor);
  connect(close_, &TClickLabel::clicked, this, &TFrmSync::ImgCloseClick);
  drag_ = new WindowDrag(*this);
  drag_->AddHandle(caption_);
  drag_->AddHandle(caption_img_);

  img_pc_ = new TVxImage(this);
  img_pc_->setAutoSize(true);
  img_pc_->setCursor(Qt::PointingHandCursor);
  connect(img_pc_, &TVxImage::clicked, this, &TFrmSync::ImgPcClick);
  arrow_ = new TVxImage(this);
  arrow_->setAutoSize(true);
  img_mp3_ = new TVxImage(this);
  img_mp3_->setAutoSize(true);
  img_mp3_->setCursor(Qt::PointingHandCursor);
  connect(img_mp3_, &TVxImage::clicked, this, &TFrmSync::ImgMp3Click);

  pc_.pc = true;
  BuildSide(pc_);
  BuildSide(dev_);
  connect(pc_.combo, &QComboBox::activated, this, &TFrmSync::sListBoxCloseUp);
  connect(dev_.combo, &QComboBox::activated, this, &TFrmSync::tListBoxCloseUp);
  splitter_ = new TVxImage(this);
  check_all_ = new TVxImage(this);
  check_all_->setCursor(Qt::PointingHandCursor);
  connect(check_all_, &TVxImage::clicked, this, &TFrmSync::ImgChkAllClick);

  file_line_ = NewPlainLabel(this);
  file_line_->setObjectName(QStringLiteral("FileLine"));
  progress_panel_ = new QWidget(this);
  progress_panel_->setAutoFillBackground(true);
  bar_ = new QProgressBar(progress_panel_);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  percent_ = NewPlainLabel(progress_panel_);
  pulse_ = new TVxAlphaBmp(progress_panel_);
  progress_panel_->hide();
  sync_bt_ = new TVxImage(this);
  sync_bt_->setAutoSize(true);
  sync_bt_->setCursor(Qt::PointingHandCursor);
  connect(sync_bt_, &TVxImage::clicked, this, &TFrmSync::ImgSyncBtClick);

  tasks_ = std::make_unique<BackgroundTasks>(main);
  SyncRunHooks hooks;
  hooks.status = [this](int id, const std::string& status) { SyncStatus(id, status); };
  hooks.file_line = [this](const std::string& text) { file_line_->setText(Q(text)); };
  hooks.progress = [this](int position, const std::string& text) {
    bar_->setValue(position);
    percent_->setText(Q(text));
  };
  hooks.store_song = [this](const TSongRecord& song) {
    if (links_.dm != nullptr && links_.dm->AddListEntry(list_id_, song) > 0 && links_.list_filled)
      links_.list_filled(list_id_);
  };
  hooks.finished = [this](int checked, int done) { SyncFinished(checked, done); };
  runner_ = std::make_unique<SyncRunner>(main, std::move(hooks), fs);

  Dress();
  connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, this, &TFrmSync::Dress);
  FillDeviceDrives();
}

TFrmSync::~TFrmSync() {
  // The copies and listings stop before the rows they would write go.
  runner_.reset();
  tasks_.reset();
  questions_.reset();
}

void TFrmSync::BuildSide(Side& side) {
  side.panel = new QWidget(this);
  side.logo = new TVxImage(side.panel);
  side.logo->setAutoSize(true);
  side.combo = new QComboBox(side.panel);
  side.combo->setObjectName(side.pc ? QStringLiteral("sListBox") : QStringLiteral("tListBox"));
  for (int column = 0; column < 3; ++column) {
    auto* label = new TClickLabel(side.panel);
    label->setText(QString::fromUtf8(kHeaderTexts[column]));
    label->setCursor(Qt::PointingHandCursor);
    label->setProperty("Tag", column);
    const bool pc = side.pc;
    connect(label, &TClickLabel::clicked, this, [this, pc, column] { SortClick(pc, column); });
    side.headers[static_cast<std::size_t>(column)] = label;
  }
  side.list = new QTreeWidget(side.panel);
  side.list->setObjectName(side.pc ? QStringLiteral("sLstV") : QStringLiteral("tLstV"));
  side.list->setColumnCount(3);
  side.list->setHeaderHidden(true);
  side.list->setRootIsDecorated(false);
  side.list->setIndentation(0);
  side.list->setUniformRowHeights(true);
  side.list->setFrameShape(QFrame::NoFrame);
  side.list->setSelectionMode(QAbstractItemView::NoSelection);
  side.list->setFocusPolicy(Qt::NoFocus);
  side.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  side.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  side.list->viewport()->installEventFilter(this);
  side.info = NewPlainLabel(side.panel);
}

TClickLabel* TFrmSync::header(bool pc, int column) const {
  return (pc ? pc_ : dev_).headers[static_cast<std::size_t>(column)];
}

bool TFrmSync::running() const {
  return runner_->running();
}

bool TFrmSync::listing() const {
  return pc_.pending || dev_.pending;
}

void TFrmSync::ShowOver(QWidget* owner) {
  if (owner != nullptr && !isVisible()) {
    const QRect area = owner->frameGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  activateWindow();
}

// --- Dress and layout ---

void TFrmSync::Dress() {
  const SkinValues& s = CurrentSkin();
  const QColor back = ToQColor(s.SyncFrm.bkColor);
  const QColor title = ToQColor(s.SyncFrm.ListTitleColor);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, back);
  palette.setColor(QPalette::WindowText, title);
  palette.setColor(QPalette::Base, ToQColor(s.SyncFrm.ListviewLine1));
  palette.setColor(QPalette::AlternateBase, ToQColor(s.SyncFrm.ListviewLine2));
  palette.setColor(QPalette::Text, title);
  palette.setColor(QPalette::Button, back);
  palette.setColor(QPalette::ButtonText, title);
  setPalette(palette);
  setAutoFillBackground(true);
  progress_panel_->setPalette(palette);
  for (Side* side : {&pc_, &dev_}) {
    side->list->setPalette(palette);
    side->combo->setPalette(palette);
    DressComboBox(*side->combo, DialogColours{title, ToQColor(s.SyncFrm.ListviewLine1),
                                              ToQColor(s.SyncFrm.BorderColor),
                                              ToQColor(s.Colors.SelColor), back, back});
    for (TClickLabel* label : side->headers)
      label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(title.name()));
    side->info->setStyleSheet(QStringLiteral("color: %1;").arg(title.name()));
  }
  close_->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(title.name()));
  file_line_->setStyleSheet(QStringLiteral("color: %1;").arg(title.name()));
  percent_->setStyleSheet(QStringLiteral("color: %1;").arg(title.name()));
  bar_->setStyleSheet(
      QStringLiteral("QProgressBar { border: 1px solid %1; border-radius: 3px; background: %2; }"
                     "QProgressBar::chunk { background: %3; border-radius: 2px; }")
          .arg(ToQColor(s.SyncFrm.BorderColor).name(), ToQColor(s.SyncFrm.ListviewLine1).name(),
               ToQColor(s.Colors.SelColor).name()));

  SetPicture(caption_img_, s.SyncFrm.ImgCaption);
  SetPicture(pc_.logo, s.SyncFrm.PcLogo);
  SetPicture(dev_.logo, s.SyncFrm.UsbLogo);
  SetPicture(splitter_, s.SyncFrm.Spilder);
  check_all_->setVxPicture(CheckPicture(all_checked_));
  check_all_->resize(check_all_->vxPicture().size());
  img_pc_->loadTriple(s.SyncFrm.Pc1, s.SyncFrm.Pc2, s.SyncFrm.Pc1);
  img_mp3_->loadTriple(s.SyncFrm.Mp31, s.SyncFrm.Mp32, s.SyncFrm.Mp31);
  img_pc_->setImageStyle(direction_ == 0 ? 1 : 0);
  img_mp3_->setImageStyle(direction_ == 1 ? 1 : 0);
  SetPicture(arrow_, direction_ == 0 ? s.SyncFrm.PcToMp3 : s.SyncFrm.Mp3ToPc);
  ButtonLook();

  // The pulse: the program's own picture when there is one, else the device logo.
  QImage picture(Q(Paths().AppDir + "1.bmp"));
  if (picture.isNull())
    picture = SkinImage(s.SyncFrm.UsbLogo);
  pulse_->SetPicture(picture, back);

  for (Side* side : {&pc_, &dev_})
    ShowEntries(*side);
  LayoutSides();
  update();
}

void TFrmSync::ButtonLook() {
  const SkinValues& s = CurrentSkin();
  if (runner_ && runner_->running())
    sync_bt_->loadTriple(s.SyncFrm.CancelBt1, s.SyncFrm.CancelBt1, s.SyncFrm.CancelBt2);
  else
    sync_bt_->loadTriple(s.SyncFrm.SyncBt1, s.SyncFrm.SyncBt2, s.SyncFrm.SyncBt3);
}

void TFrmSync::resizeEvent(QResizeEvent*) {
  LayoutSides();
}

void TFrmSync::LayoutSides() {
  const int w = width();
  const int h = height();
  caption_->setGeometry(0, 0, w, kCaptionHeight);
  caption_img_->move(8, (kCaptionHeight - caption_img_->height()) / 2);
  close_->setGeometry(w - 32, 2, 28, kCaptionHeight - 4);

  const int dir_top = kCaptionHeight + 4;
  const int center = w / 2;
  arrow_->move(center - arrow_->width() / 2, dir_top + (kDirectionHeight - arrow_->height()) / 2);
  // The buttons keep their places (the arrow between them shows the direction); the side
  // panels swap, so the sending side is always on the left.
  TVxImage* left = img_pc_;
  TVxImage* right = img_mp3_;
  left->move(center - 24 - left->width(), dir_top + (kDirectionHeight - left->height()) / 2);
  right->move(center + 24, dir_top + (kDirectionHeight - right->height()) / 2);

  const int top = dir_top + kDirectionHeight + 4;
  const int bottom = h - kBottomHeight;
  const int gap = 14;
  const int side_w = (w - 20 - gap) / 2;
  Side& l = direction_ == 0 ? pc_ : dev_;
  Side& r = direction_ == 0 ? dev_ : pc_;
  l.panel->setGeometry(10, top, side_w, bottom - top);
  r.panel->setGeometry(10 + side_w + gap, top, side_w, bottom - top);
  splitter_->setGeometry(10 + side_w + (gap - 6) / 2, top + (bottom - top) / 2 - 40, 6, 80);
  for (Side* side : {&pc_, &dev_}) {
    const int sw = side->panel->width();
    const int sh = side->panel->height();
    side->logo->move(0, 0);
    const int logo_w = std::max(side->logo->width(), 32);
    side->combo->setGeometry(logo_w + 6, 4, sw - logo_w - 6, 24);
    const int header_top = 40;
    const int status_w = 96;
    const int size_w = 72;
    side->headers[0]->setGeometry(22, header_top, sw - 22 - status_w - size_w, 20);
    side->headers[1]->setGeometry(sw - status_w - size_w, header_top, status_w, 20);
    side->headers[2]->setGeometry(sw - size_w, header_top, size_w, 20);
    side->list->setGeometry(0, header_top + 22, sw, sh - header_top - 22 - 24);
    // Room is kept for the scroll bar, so the size column is never cut.
    const int scroll_w = side->list->verticalScrollBar()->sizeHint().width();
    side->list->setColumnWidth(0, sw - status_w - size_w - scroll_w - 2);
    side->list->setColumnWidth(1, status_w);
    side->list->setColumnWidth(2, size_w);
    side->info->setGeometry(0, sh - 22, sw, 20);
  }
  // The check-all box sits on the source side's header.
  Side& source = Source();
  check_all_->setParent(source.panel);
  check_all_->move(4, 43);
  check_all_->show();

  const int bottom_mid = bottom + kBottomHeight / 2;
  sync_bt_->move(w - 12 - sync_bt_->width(), bottom_mid - sync_bt_->height() / 2);
  progress_panel_->setGeometry(10, bottom + 4, w - 36 - sync_bt_->width(), 26);
  pulse_->setGeometry(0, 0, 34, 26);
  bar_->setGeometry(40, 7, progress_panel_->width() - 150, 12);
  percent_->setGeometry(progress_panel_->width() - 104, 3, 104, 20);
  file_line_->setGeometry(12, bottom + 32, w - 36 - sync_bt_->width(), 22);
}

void TFrmSync::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const SkinValues& s = CurrentSkin();
  p.fillRect(rect(), ToQColor(s.SyncFrm.bkColor));
  p.setPen(ToQColor(s.SyncFrm.BorderColor));
  p.drawLine(0, kCaptionHeight, width(), kCaptionHeight);
  for (Side* side : {&pc_, &dev_})
    p.drawRect(side->panel->geometry().adjusted(-1, -1, 0, 0));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- Showing and the combos ---

void TFrmSync::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (runner_->running())
    return;  // a window shown again during its sync keeps its rows
  for (Side* side : {&pc_, &dev_}) {
    side->entries.clear();
    ++side->generation;
    side->pending = false;
    ShowEntries(*side);
  }
  FillPcCombo();
  for (Side* side : {&pc_, &dev_}) {
    if (side->combo->count() > 1) {
      side->combo->setCurrentIndex(0);
      ListCurrent(*side);
    }
  }
}

void TFrmSync::FillPcCombo() {
  pc_.list_ids.clear();
  std::vector<std::string> names;
  if (links_.dm != nullptr) {
    // A failure was reported by the data module ("无法读取数据文件！"); the folders remain.
    for (const TMusicListRow& row : links_.dm->LoadUserLists().rows) {
      pc_.list_ids.push_back(row.Id);
      names.push_back(row.ListText);
    }
  }
  FillCombo(pc_, names, static_cast<int>(names.size()));
}

void TFrmSync::FillCombo(Side& side, const std::vector<std::string>& first, int first_count) {
  QComboBox* combo = side.combo;
  combo->clear();
  for (int i = 0; i < first_count; ++i) {
    const std::string& text = first[static_cast<std::size_t>(i)];
    combo->addItem(Q(LocalBytesToUtf8(text)));
    if (!side.pc)
      combo->setItemData(i, QByteArray::fromStdString(text), kFolderRole);
  }
  for (const std::string& folder : side.folders) {
    combo->addItem(Q(LocalBytesToUtf8(folder)));
    combo->setItemData(combo->count() - 1, QByteArray::fromStdString(folder), kFolderRole);
  }
  combo->addItem(QString::fromUtf8(kBrowse));
}

void TFrmSync::FillDeviceDrives() {
  if (runner_->running()) {
    // The target of a running sync was fixed when it started; the combo follows at its end.
    refill_drives_after_sync_ = true;
    return;
  }
  std::vector<std::string> drives;
  if (links_.known_drives) {
    for (const std::string& drive : links_.known_drives())
      drives.push_back(WithTrailingSlash(drive));
  }
  // A chosen folder that is also a drive is listed once.
  std::erase_if(dev_.folders, [&](const std::string& folder) {
    return std::find(drives.begin(), drives.end(), folder) != drives.end();
  });
  FillCombo(dev_, drives, static_cast<int>(drives.size()));
  if (!drives.empty()) {
    dev_.combo->setCurrentIndex(0);
    ListCurrent(dev_);
  } else if (dev_.combo->count() > 1) {
    dev_.combo->setCurrentIndex(0);
    ListCurrent(dev_);
  } else {
    dev_.entries.clear();
    ++dev_.generation;
    dev_.pending = false;
    ShowEntries(dev_);
    dev_.info->clear();
  }
}

std::string TFrmSync::FolderAt(const Side& side, int index) const {
  if (index < 0 || index >= side.combo->count())
    return {};
  return side.combo->itemData(index, kFolderRole).toByteArray().toStdString();
}

bool TFrmSync::BrowseFolder(const std::string& start, std::string& folder) {
  folder = start;
  const bool chosen = links_.browse_folder ? links_.browse_folder(kChooseFolder, start, folder)
                                           : BrowseForFolder(kChooseFolder, "", folder);
  if (chosen)
    folder = WithTrailingSlash(folder);
  return chosen && !folder.empty();
}

void TFrmSync::sListBoxCloseUp(int index) {
  ChooseEntry(pc_, index);
}
void TFrmSync::tListBoxCloseUp(int index) {
  ChooseEntry(dev_, index);
}

void TFrmSync::ChooseEntry(Side& side, int index) {
  if (runner_->running() || index < 0)
    return;
  side.combo->setCurrentIndex(index);
  if (index == side.combo->count() - 1) {  // "浏览..."
    std::string folder;
    const std::string start =
        side.pc ? std::string() : (links_.sync_device ? links_.sync_device() : "");
    if (!BrowseFolder(start, folder)) {
      side.combo->setCurrentIndex(side.last_index);
      return;
    }
    int at = side.combo->findData(QByteArray::fromStdString(folder), kFolderRole);
    if (at < 0) {
      side.folders.push_back(folder);
      at = side.combo->count() - 1;
      side.combo->insertItem(at, Q(LocalBytesToUtf8(folder)));
      side.combo->setItemData(at, QByteArray::fromStdString(folder), kFolderRole);
    }
    side.combo->setCurrentIndex(at);
  }
  // A new choice on the source side clears the check-all state (the computer side's combo in
  // the direction device to computer is the target and leaves it).
  if (IsSource(side)) {
    all_checked_ = false;
    check_all_->setVxPicture(CheckPicture(false));
  }
  ListCurrent(side);
}

void TFrmSync::ListCurrent(Side& side) {
  const int index = side.combo->currentIndex();
  side.last_index = std::max(index, 0);
  const std::string folder = FolderAt(side, index);
  if (!folder.empty()) {
    ListFolder(side, folder);
  } else if (side.pc) {
    // A stored list, or no list at all (whose target is the sync folder all the same).
    const bool stored = index >= 0 && index < static_cast<int>(side.list_ids.size());
    ListStored(side, stored ? side.list_ids[static_cast<std::size_t>(index)] : -1);
  } else {
    side.entries.clear();
    ++side.generation;
    side.pending = false;
    ShowEntries(side);
    UpdateSelectionSummary();
  }
}

void TFrmSync::ListFolder(Side& side, const std::string& folder) {
  const int generation = ++side.generation;
  side.pending = true;
  Side* target = &side;
  tasks_->Run<Listed>(
      [folder] {
        Listed listed;
        listed.entries = ListScannedFiles(ScanSyncFolder(folder));
        SizesAndStatus(listed.entries, true);
        listed.free = FreeSpaceOf(folder);
        return listed;
      },
      [this, target, generation](Listed listed) {
        if (generation == target->generation)
          ShowListed(*target, std::move(listed));
      });
}

void TFrmSync::ListStored(Side& side, std::int32_t list_id) {
  std::vector<SyncEntry> entries;
  if (links_.dm != nullptr && list_id >= 0) {
    // A failure was reported by the data module ("无法读取数据！"); the side then stays empty.
    TRows<TSongRecord> songs = links_.dm->LoadSyncListSongs(list_id);
    if (songs.ok)
      entries = ListSongs(songs.rows);
  }
  // The songs of a list go to the sync folder (or the data folder) when they are the target.
  const std::string folder =
      AppSettings().SyncFolder.empty() ? Paths().AppDir : AppSettings().SyncFolder;
  const int generation = ++side.generation;
  side.pending = true;
  Side* target = &side;
  tasks_->Run<Listed>(
      [entries = std::move(entries), folder]() mutable {
        Listed listed;
        listed.entries = std::move(entries);
        SizesAndStatus(listed.entries, true);
        listed.free = FreeSpaceOf(folder);
        return listed;
      },
      [this, target, generation](Listed listed) {
        if (generation == target->generation)
          ShowListed(*target, std::move(listed));
      });
}

void TFrmSync::ShowListed(Side& side, Listed listed) {
  side.pending = false;
  side.entries = std::move(listed.entries);
  for (SyncEntry& e : side.entries)
    e.id = next_id_++;
  if (side.sort.column() >= 0)
    SortEntries(side.entries, side.sort.column(), true);
  ShowEntries(side);
  if (!IsSource(side))
    ShowFreeSpace(side, listed.free);
  UpdateSelectionSummary();
}

void TFrmSync::ShowFreeSpace(Side& side, std::int64_t free) {
  side.info->setText(Q(FreeSpaceText(free)));
}

void TFrmSync::ShowEntries(Side& side) {
  QTreeWidget* list = side.list;
  list->setUpdatesEnabled(false);
  list->clear();
  side.rows.clear();
  side.index.clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(side.entries.size()));
  for (std::size_t i = 0; i < side.entries.size(); ++i) {
    auto* item = new QTreeWidgetItem;
    WriteRow(side, item, side.entries[i], static_cast<int>(i));
    side.rows.insert(side.entries[i].id, item);
    side.index.insert(side.entries[i].id, i);
    items.push_back(item);
  }
  list->addTopLevelItems(items);
  list->setUpdatesEnabled(true);
}

void TFrmSync::WriteRow(Side& side, QTreeWidgetItem* item, const SyncEntry& e, int index) {
  const SkinValues& s = CurrentSkin();
  const bool source = IsSource(side);
  item->setData(0, kIdRole, e.id);
  item->setText(0, Q(e.name));
  item->setToolTip(0, PlainToolTip(Q(LocalBytesToUtf8(e.path))));
  item->setIcon(0, source ? QIcon(CheckPicture(e.checked)) : QIcon());
  item->setText(1, source ? Q(e.status) : QString());
  item->setText(2, Q(SyncSizeText(e.size)));
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  item->setSizeHint(0, QSize(0, 20));
  const QColor line = ToQColor(index % 2 == 0 ? s.SyncFrm.ListviewLine1 : s.SyncFrm.ListviewLine2);
  for (int column = 0; column < 3; ++column) {
    item->setBackground(column, line);
    item->setForeground(column, ToQColor(s.SyncFrm.ListTitleColor));
  }
}

// --- Direction, checking and sorting ---

void TFrmSync::ImgPcClick() {
  SetDirection(0);
}
void TFrmSync::ImgMp3Click() {
  SetDirection(1);
}

void TFrmSync::SetDirection(int direction) {
  // While a sync runs its source and target stay as they were when it started.
  if (direction == direction_ || runner_->running())
    return;
  direction_ = direction;
  all_checked_ = false;
  for (Side* side : {&pc_, &dev_})
    side->info->clear();
  Dress();  // the buttons, the arrow, the sides' places and the check boxes
  for (Side* side : {&pc_, &dev_})
    ListCurrent(*side);
  UpdateSelectionSummary();
}

bool TFrmSync::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    Side& source = Source();
    if (watched == source.list->viewport()) {
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() == Qt::LeftButton) {
        QTreeWidgetItem* item = source.list->itemAt(press->position().toPoint());
        if (item != nullptr)
          ToggleRow(source.list->indexOfTopLevelItem(item));
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFrmSync::ToggleRow(int row) {
  Side& source = Source();
  if (row < 0 || row >= static_cast<int>(source.entries.size()))
    return;
  SyncEntry& e = source.entries[static_cast<std::size_t>(row)];
  e.checked = !e.checked;
  source.list->topLevelItem(row)->setIcon(0, QIcon(CheckPicture(e.checked)));
  UpdateSelectionSummary();
}

void TFrmSync::ImgChkAllClick() {
  all_checked_ = !all_checked_;
  check_all_->setVxPicture(CheckPicture(all_checked_));
  Side& source = Source();
  const QIcon icon(CheckPicture(all_checked_));
  for (std::size_t i = 0; i < source.entries.size(); ++i) {
    source.entries[i].checked = all_checked_;
    source.list->topLevelItem(static_cast<int>(i))->setIcon(0, icon);
  }
  UpdateSelectionSummary();
}

void TFrmSync::UpdateSelectionSummary() {
  Side& source = Source();
  source.info->setText(Q(SelectionSummaryText(Summarize(source.entries))));
}

void TFrmSync::SortClick(bool pc, int column) {
  Side& side = pc ? pc_ : dev_;
  if (column < 0 || column > 2 || side.pending)
    return;
  const bool ascending = side.sort.Click(column);
  SortEntries(side.entries, column, ascending);
  ShowEntries(side);
}

// --- Syncing ---

void TFrmSync::ImgSyncBtClick() {
  if (runner_->running()) {
    runner_->Cancel();
    return;
  }
  if (direction_ == 0) {
    const std::string target = FolderAt(dev_, dev_.combo->currentIndex());
    if (target.empty()) {
      Warn("请选择目标磁盘或目录！");
      return;
    }
    RunSync(target, false, 0);
    return;
  }
  if (TrimBlanks(pc_.combo->currentText().toStdString()).empty()) {
    Warn("请选择目标列表、磁盘或目录！");
    return;
  }
  const int index = pc_.combo->currentIndex();
  const std::string folder = FolderAt(pc_, index);
  if (!folder.empty()) {
    RunSync(folder, false, 0);
    return;
  }
  // A stored list (or no list at all): the songs go to the sync folder and into the list.
  const std::int32_t list_id = index >= 0 && index < static_cast<int>(pc_.list_ids.size())
                                   ? pc_.list_ids[static_cast<std::size_t>(index)]
                                   : 0;
  std::string sync_folder = AppSettings().SyncFolder;
  if (sync_folder.empty()) {
    if (!BrowseFolder("", sync_folder))
      return;
    AppSettings().SyncFolder = sync_folder;
    SaveSetting(Paths().AppDir + kSystemIni, "SyncPath", "SyncPath", sync_folder);
  }
  RunSync(sync_folder, true, list_id);
}

void TFrmSync::RunSync(const std::string& folder, bool fill_list, std::int32_t list_id) {
  Side& source = Source();
  if (Summarize(source.entries).count == 0) {
    Warn("请选择要同步的文件！");
    return;
  }
  if (CurrentPrompter().Ask({"确认信息", "确定要将选中的文件同步吗？", PromptIcon::kQuestion,
                             PromptButtons::kYesNo}) != kAnswerYes) {
    return;
  }
  list_id_ = list_id;
  bar_->setValue(0);
  percent_->clear();
  pc_.combo->setEnabled(false);
  dev_.combo->setEnabled(false);
  progress_panel_->show();
  pulse_->Start(20);
  runner_->Start(source.entries, folder, fill_list);
  ButtonLook();
}

void TFrmSync::SyncStatus(int id, const std::string& status) {
  for (Side* side : {&pc_, &dev_}) {
    auto row = side->rows.find(id);
    if (row == side->rows.end())
      continue;
    side->entries[side->index.value(id)].status = status;
    if (IsSource(*side))
      (*row)->setText(1, Q(status));
    if (status == kSyncRunning)
      side->list->scrollToItem(*row);
  }
}

void TFrmSync::SyncFinished(int checked, int done) {
  pulse_->Stop();
  progress_panel_->hide();
  bar_->setValue(0);
  percent_->clear();
  file_line_->setText(Q(EndOfSyncText(checked, done)));
  pc_.combo->setEnabled(true);
  dev_.combo->setEnabled(true);
  ButtonLook();
  if (refill_drives_after_sync_) {
    refill_drives_after_sync_ = false;
    FillDeviceDrives();
  }
  ListCurrent(Target());
}

void TFrmSync::closeEvent(QCloseEvent* event) {
  runner_->Cancel();
  QWidget::closeEvent(event);
}

void TFrmSync::ImgCloseClick() {
  runner_->Cancel();
  hide();
}

}  // namespace miravon
