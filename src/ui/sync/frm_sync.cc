/*
 * Runs the song sync window, with two TSyncSide panels: the computer and the device. One side
 * sends and the other receives; direction_ 0 means computer to device, and 1 means device to
 * computer. Choosing a combo entry lists a folder or a stored list on a background task, tagged
 * with a generation number from its side, and a result that arrives after a newer listing has
 * started is dropped. The sync button starts the SyncRunner on the source side's entries, and the
 * runner reports back through hooks: row status, file line, progress, stored songs and the end.
 * While a sync runs, the combos are disabled, direction changes and choices are ignored, drive
 * refills wait for the end, and the button cancels.
 */
#include "ui/sync/frm_sync.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/settings.h"
#include "core/library/database.h"
#include "core/ports/prompter.h"
#include "core/skin/skin_loader.h"
#include "core/sync/background_tasks.h"
#include "core/sync/copy_file.h"
#include "core/sync/sync_runner.h"
#include "core/text/strings.h"
#include "ui/common/dialog_layer.h"
#include "ui/common/folder_dialog.h"
#include "ui/common/plain_text.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/skin_controls.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/window_drag.h"
#include "ui/skin/skin.h"
#include "ui/sync/sync_progress.h"
#include "ui/sync/sync_side.h"
#include "ui/sync/vx_alpha_bmp.h"

namespace miravon {

namespace {

constexpr char kChooseFolder[] = "选择路径";
constexpr char kHintCaption[] = "提示信息";
constexpr int kCaptionHeight = 32;
constexpr int kDirectionHeight = 88;
// Heights of the caption, the direction strip and the bottom strip. The side panels fill the space
// between the last two.
constexpr int kBottomHeight = 64;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

void Warn(const std::string& text) {
  CurrentPrompter().Ask({kHintCaption, text, PromptIcon::kWarning, PromptButtons::kOk});
}

// When the skin picture is missing or cannot be decoded, the image keeps what it had.
void SetPicture(TVxImage* image, const std::string& path) {
  QPixmap pixmap;
  if (LoadSkinPicture(path, pixmap))
    image->setVxPicture(pixmap);
}

// What a side's listing brings back from the background.
struct Listed {
  std::vector<SyncEntry> entries;
  std::int64_t free = -1;
};

}  // namespace

// links may omit the main-thread queue and the file system; they then fall back to the Qt
// main-thread queue and the real copy file system. A missing background runner throws
// std::invalid_argument.
TFrmSync::TFrmSync(SyncWindowLinks links, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      links_(std::move(links)) {
  setObjectName(QStringLiteral("FrmSync"));
  questions_ = std::make_unique<DialogOwnerClaim>(this);
  setWindowTitle(QStringLiteral("歌曲同步"));
  resize(760, 540);
  MainThreadQueue& main = links_.main ? *links_.main : QtMainThreadQueue::Instance();
  CopyFileSystem& fs = links_.fs ? *links_.fs : CopyFileSystem::Real();
  if (!links_.runner)
    throw std::invalid_argument("the sync window needs a background runner");

  caption_ = new QWidget(this);
  caption_picture_ = new TVxImage(caption_);
  caption_picture_->setAutoSize(true);
  close_button_ = new TClickLabel(caption_);
  close_button_->setText(QStringLiteral("×"));
  close_button_->setAlignment(Qt::AlignCenter);
  close_button_->setCursor(Qt::PointingHandCursor);
  connect(close_button_, &TClickLabel::clicked, this, &TFrmSync::ImgCloseClick);
  drag_ = new WindowDrag(*this);
  drag_->AddHandle(caption_);
  drag_->AddHandle(caption_picture_);

  computer_button_ = new TVxImage(this);
  computer_button_->setAutoSize(true);
  computer_button_->setCursor(Qt::PointingHandCursor);
  connect(computer_button_, &TVxImage::clicked, this, &TFrmSync::ImgPcClick);
  direction_arrow_ = new TVxImage(this);
  direction_arrow_->setAutoSize(true);
  device_button_ = new TVxImage(this);
  device_button_->setAutoSize(true);
  device_button_->setCursor(Qt::PointingHandCursor);
  connect(device_button_, &TVxImage::clicked, this, &TFrmSync::ImgMp3Click);

  computer_ = new TSyncSide(true, this);
  device_ = new TSyncSide(false, this);
  computer_->set_sending(true);
  // activated fires only for a user's pick, so setting the current index in code starts no listing
  // by itself.
  connect(computer_->combo(), &QComboBox::activated, this, &TFrmSync::sListBoxCloseUp);
  connect(device_->combo(), &QComboBox::activated, this, &TFrmSync::tListBoxCloseUp);
  for (TSyncSide* side : {computer_, device_}) {
    const bool pc = side->computer();
    // pc is captured by value, so each side's header sorts that same side.
    connect(side, &TSyncSide::headerClicked, this,
            [this, pc](int column) { SortClick(pc, column); });
    connect(side, &TSyncSide::rowPressed, this, &TFrmSync::ToggleRow);
  }
  splitter_ = new TVxImage(this);
  check_all_ = new TVxImage(this);
  check_all_->setCursor(Qt::PointingHandCursor);
  connect(check_all_, &TVxImage::clicked, this, &TFrmSync::ImgChkAllClick);

  file_line_ = NewPlainLabel(this);
  file_line_->setObjectName(QStringLiteral("FileLine"));
  progress_ = new TSyncProgress(this);
  sync_button_ = new TVxImage(this);
  sync_button_->setAutoSize(true);
  sync_button_->setCursor(Qt::PointingHandCursor);
  connect(sync_button_, &TVxImage::clicked, this, &TFrmSync::ImgSyncBtClick);

  tasks_ = std::make_unique<BackgroundTasks>(main, *links_.runner);
  SyncRunHooks hooks;
  // These hooks capture this and touch its widgets, which is why the destructor destroys runner_
  // first.
  hooks.status = [this](int id, const std::string& status) { SyncStatus(id, status); };
  hooks.file_line = [this](const std::string& text) { file_line_->setText(Q(text)); };
  hooks.progress = [this](int position, const std::string& text) {
    progress_->Show(position, text);
  };
  hooks.store_song = [this](const TSongRecord& song) {
    // A song stored into list list_id_, set by RunSync, triggers list_filled only when
    // AddListEntry returns a positive value and the callback is set.
    if (links_.dm != nullptr && links_.dm->AddListEntry(list_id_, song) > 0 && links_.list_filled)
      links_.list_filled(list_id_);
  };
  hooks.finished = [this](int checked, int done) { SyncFinished(checked, done); };
  runner_ = std::make_unique<SyncRunner>(main, *links_.runner, std::move(hooks), fs);

  // This comes after runner_ is built: ButtonLook asks whether it runs, and FillDeviceDrives calls
  // it without a null check.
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

QComboBox* TFrmSync::pcCombo() const {
  return computer_->combo();
}
QComboBox* TFrmSync::deviceCombo() const {
  return device_->combo();
}
QTreeWidget* TFrmSync::pcList() const {
  return computer_->list();
}
QTreeWidget* TFrmSync::deviceList() const {
  return device_->list();
}
QLabel* TFrmSync::pcInfo() const {
  return computer_->info();
}
QLabel* TFrmSync::deviceInfo() const {
  return device_->info();
}
QLabel* TFrmSync::percentLabel() const {
  return progress_->percent();
}
QProgressBar* TFrmSync::progressBar() const {
  return progress_->bar();
}
QWidget* TFrmSync::progressPanel() const {
  return progress_;
}
TVxAlphaBmp* TFrmSync::pulse() const {
  return progress_->pulse();
}
const std::vector<SyncEntry>& TFrmSync::pcEntries() const {
  return computer_->entries();
}
const std::vector<SyncEntry>& TFrmSync::deviceEntries() const {
  return device_->entries();
}

TClickLabel* TFrmSync::header(bool pc, int column) const {
  return (pc ? computer_ : device_)->header(column);
}

bool TFrmSync::running() const {
  return runner_->running();
}

bool TFrmSync::listing() const {
  return computer_->listing() || device_->listing();
}

void TFrmSync::ShowOver(QWidget* owner) {
  // The window is centred on the owner only while hidden; a window that is already open keeps its
  // place.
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
  // The pulse: the program's own picture when there is one, else the device logo.
  QImage picture(Q(Paths().AppDir + "1.bmp"));
  if (picture.isNull())
    picture = SkinImage(s.SyncFrm.UsbLogo);
  progress_->Dress(palette, picture);
  for (TSyncSide* side : {computer_, device_})
    side->Dress(palette);
  close_button_->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(title.name()));
  file_line_->setStyleSheet(QStringLiteral("color: %1;").arg(title.name()));

  SetPicture(caption_picture_, s.SyncFrm.ImgCaption);
  SetPicture(splitter_, s.SyncFrm.Spilder);
  // check_all_ has no auto size, so it takes its picture's size by hand.
  check_all_->setVxPicture(SyncCheckPicture(all_checked_));
  check_all_->resize(check_all_->vxPicture().size());
  computer_button_->loadTriple(s.SyncFrm.Pc1, s.SyncFrm.Pc2, s.SyncFrm.Pc1);
  device_button_->loadTriple(s.SyncFrm.Mp31, s.SyncFrm.Mp32, s.SyncFrm.Mp31);
  // Style 1 marks the sending side's button: the computer when direction_ is 0, the device when it
  // is 1.
  computer_button_->setImageStyle(direction_ == 0 ? 1 : 0);
  device_button_->setImageStyle(direction_ == 1 ? 1 : 0);
  SetPicture(direction_arrow_, direction_ == 0 ? s.SyncFrm.PcToMp3 : s.SyncFrm.Mp3ToPc);
  ButtonLook();

  // The rows are shown again so they take the new palette.
  for (TSyncSide* side : {computer_, device_})
    side->ShowEntries();
  LayoutSides();
  update();
}

void TFrmSync::ButtonLook() {
  const SkinValues& s = CurrentSkin();
  // While a sync runs, the button shows the cancel pictures, because a click then cancels. runner_
  // is also tested for null.
  if (runner_ && runner_->running())
    sync_button_->loadTriple(s.SyncFrm.CancelBt1, s.SyncFrm.CancelBt1, s.SyncFrm.CancelBt2);
  else
    sync_button_->loadTriple(s.SyncFrm.SyncBt1, s.SyncFrm.SyncBt2, s.SyncFrm.SyncBt3);
}

void TFrmSync::resizeEvent(QResizeEvent*) {
  LayoutSides();
}

void TFrmSync::LayoutSides() {
  const int w = width();
  const int h = height();
  caption_->setGeometry(0, 0, w, kCaptionHeight);
  caption_picture_->move(8, (kCaptionHeight - caption_picture_->height()) / 2);
  close_button_->setGeometry(w - 32, 2, 28, kCaptionHeight - 4);

  const int dir_top = kCaptionHeight + 4;
  const int center = w / 2;
  direction_arrow_->move(center - direction_arrow_->width() / 2,
                         dir_top + (kDirectionHeight - direction_arrow_->height()) / 2);
  // The buttons keep their places (the arrow between them shows the direction); the side
  // panels swap, so the sending side is always on the left.
  TVxImage* left = computer_button_;
  TVxImage* right = device_button_;
  // The buttons sit 24 px either side of the centre. With width 760, the computer button ends at x
  // 356 and the device button starts at x 404.
  left->move(center - 24 - left->width(), dir_top + (kDirectionHeight - left->height()) / 2);
  right->move(center + 24, dir_top + (kDirectionHeight - right->height()) / 2);

  const int top = dir_top + kDirectionHeight + 4;
  const int bottom = h - kBottomHeight;
  const int gap = 14;
  // With width 760: side_w = (760 - 20 - 14) / 2 = 363, so the source spans x 10 to 373 and the
  // target x 387 to 750. The 6 px splitter at x 377 is centred in the 14 px gap. The panels run
  // from y 128 (32 + 4 + 88 + 4) to h - 64.
  const int side_w = (w - 20 - gap) / 2;
  Source().setGeometry(10, top, side_w, bottom - top);
  Target().setGeometry(10 + side_w + gap, top, side_w, bottom - top);
  splitter_->setGeometry(10 + side_w + (gap - 6) / 2, top + (bottom - top) / 2 - 40, 6, 80);
  for (TSyncSide* side : {computer_, device_})
    side->Layout();
  // The check-all box sits on the source side's header.
  check_all_->setParent(&Source());
  // setParent hides a widget, so show() is needed every time. Reparenting on each layout carries
  // the box to whichever side sends after a direction change.
  check_all_->move(4, 43);
  check_all_->show();

  const int bottom_mid = bottom + kBottomHeight / 2;
  sync_button_->move(w - 12 - sync_button_->width(), bottom_mid - sync_button_->height() / 2);
  // The progress panel and the file line leave room for the sync button and 36 px of margins.
  progress_->setGeometry(10, bottom + 4, w - 36 - sync_button_->width(), 26);
  progress_->Layout();
  file_line_->setGeometry(12, bottom + 32, w - 36 - sync_button_->width(), 22);
}

void TFrmSync::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const SkinValues& s = CurrentSkin();
  p.fillRect(rect(), ToQColor(s.SyncFrm.bkColor));
  p.setPen(ToQColor(s.SyncFrm.BorderColor));
  p.drawLine(0, kCaptionHeight, width(), kCaptionHeight);
  for (TSyncSide* side : {computer_, device_})
    p.drawRect(side->geometry().adjusted(-1, -1, 0, 0));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- Showing and the combos ---

void TFrmSync::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (runner_->running())
    return;  // a window shown again during its sync keeps its rows
  for (TSyncSide* side : {computer_, device_})
    ClearSide(*side);
  // The computer combo is refilled on every show, so it picks up changes to the stored lists. The
  // device drives are not refilled here.
  FillPcCombo();
  for (TSyncSide* side : {computer_, device_}) {
    // Only a combo with more than one item gets its first entry selected and listed.
    if (side->combo()->count() > 1) {
      side->combo()->setCurrentIndex(0);
      ListCurrent(*side);
    }
  }
}

void TFrmSync::ClearSide(TSyncSide& side) {
  side.Clear();
  side.ShowEntries();
}

void TFrmSync::FillPcCombo() {
  std::vector<std::int32_t>& ids = computer_->list_ids();
  ids.clear();
  std::vector<std::string> names;
  // Without a data module, only folder entries appear in the combo.
  if (links_.dm != nullptr) {
    // A failure was reported by the data module ("无法读取数据文件！"); the folders remain.
    for (const TMusicListRow& row : links_.dm->LoadUserLists().rows) {
      ids.push_back(row.Id);
      names.push_back(row.ListText);
    }
  }
  computer_->FillCombo(names);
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
  device_->ForgetFoldersIn(drives);
  device_->FillCombo(drives);
  if (device_->combo()->count() > 1) {
    device_->combo()->setCurrentIndex(0);
    ListCurrent(*device_);
  } else {
    // With no entries, the device side's rows and its free-space text are cleared.
    ClearSide(*device_);
    device_->info()->clear();
  }
}

bool TFrmSync::BrowseFolder(const std::string& start, std::string& folder) {
  folder = start;
  // When links_.browse_folder is set, it replaces the folder dialog and receives start. The
  // default dialog gets an empty start.
  const bool chosen = links_.browse_folder ? links_.browse_folder(kChooseFolder, start, folder)
                                           : BrowseForFolder(kChooseFolder, "", folder);
  if (chosen)
    folder = WithTrailingSlash(folder);
  // folder begins as start. The result is true only for a chosen, non-empty folder, which then
  // ends in a slash.
  return chosen && !folder.empty();
}

void TFrmSync::sListBoxCloseUp(int index) {
  ChooseEntry(*computer_, index);
}
void TFrmSync::tListBoxCloseUp(int index) {
  ChooseEntry(*device_, index);
}

void TFrmSync::ChooseEntry(TSyncSide& side, int index) {
  // Choices are ignored while a sync runs, and index -1 is ignored too.
  if (runner_->running() || index < 0)
    return;
  side.combo()->setCurrentIndex(index);
  if (side.IsBrowseEntry(index)) {  // "浏览..."
    std::string folder;
    const std::string start =
        side.computer() ? std::string() : (links_.sync_device ? links_.sync_device() : "");
    if (!BrowseFolder(start, folder)) {
      // A cancelled browse restores the side's previous choice.
      side.combo()->setCurrentIndex(side.last_index());
      return;
    }
    // The chosen folder's entry is selected, and then listed below like any other entry.
    side.combo()->setCurrentIndex(side.AddChosenFolder(folder));
  }
  // A new choice on the source side clears the check-all state (the computer side's combo in
  // the direction device to computer is the target and leaves it).
  if (side.sending()) {
    all_checked_ = false;
    check_all_->setVxPicture(SyncCheckPicture(false));
  }
  ListCurrent(side);
}

void TFrmSync::ListCurrent(TSyncSide& side) {
  const int index = side.combo()->currentIndex();
  // last_index never goes below 0, so after a cancelled browse the restore selects the first entry
  // at worst.
  side.set_last_index(std::max(index, 0));
  const std::string folder = side.FolderAt(index);
  if (!folder.empty()) {
    ListFolder(side, folder);
  } else if (side.computer()) {
    // A stored list, or no list at all (whose target is the sync folder all the same).
    const std::vector<std::int32_t>& ids = side.list_ids();
    // Example: with three stored lists and index 1, ids[1] is listed. An index past the lists,
    // such as a folder-less extra entry, lists id -1, which loads no songs.
    const bool stored = index >= 0 && index < static_cast<int>(ids.size());
    ListStored(side, stored ? ids[static_cast<std::size_t>(index)] : -1);
  } else {
    ClearSide(side);
    UpdateSelectionSummary();
  }
}

void TFrmSync::ListFolder(TSyncSide& side, const std::string& folder) {
  // Starting a listing gives this side a new generation; a result carrying an older one is
  // dropped.
  const int generation = side.StartListing();
  TSyncSide* target = &side;
  tasks_->Run<Listed>(
      [folder] {
        Listed listed;
        listed.entries = ListScannedFiles(ScanSyncFolder(folder));
        SizesAndStatus(listed.entries, true);
        listed.free = FreeSpaceOf(folder);
        return listed;
      },
      [this, target, generation](Listed listed) {
        if (target->IsCurrentListing(generation))
          ShowListed(*target, std::move(listed.entries), listed.free);
      });
}

void TFrmSync::ListStored(TSyncSide& side, std::int32_t list_id) {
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
  const int generation = side.StartListing();
  TSyncSide* target = &side;
  tasks_->Run<Listed>(
      [entries = std::move(entries), folder]() mutable {
        Listed listed;
        listed.entries = std::move(entries);
        SizesAndStatus(listed.entries, true);
        listed.free = FreeSpaceOf(folder);
        return listed;
      },
      [this, target, generation](Listed listed) {
        if (target->IsCurrentListing(generation))
          ShowListed(*target, std::move(listed.entries), listed.free);
      });
}

void TFrmSync::ShowListed(TSyncSide& side, std::vector<SyncEntry> entries, std::int64_t free) {
  side.TakeListing(std::move(entries), next_id_);
  side.ShowEntries();
  // Free space is shown only on the receiving side. The sending side's info line holds the
  // selection summary instead.
  if (!side.sending())
    side.ShowFreeSpace(free);
  UpdateSelectionSummary();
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
  computer_->set_sending(direction_ == 0);
  device_->set_sending(direction_ == 1);
  // The check-all state resets because the source changes. Dress then draws its unchecked picture.
  all_checked_ = false;
  for (TSyncSide* side : {computer_, device_})
    side->info()->clear();
  Dress();  // the buttons, the arrow, the sides' places and the check boxes
  for (TSyncSide* side : {computer_, device_})
    ListCurrent(*side);
  UpdateSelectionSummary();
}

void TFrmSync::ToggleRow(int row) {
  TSyncSide& source = Source();
  // Rows outside the source's entries are ignored.
  if (row < 0 || row >= static_cast<int>(source.entries().size()))
    return;
  source.SetChecked(row, !source.entries()[static_cast<std::size_t>(row)].checked);
  UpdateSelectionSummary();
}

void TFrmSync::ImgChkAllClick() {
  all_checked_ = !all_checked_;
  check_all_->setVxPicture(SyncCheckPicture(all_checked_));
  // Only the sending side's rows change; the target's checks are left alone.
  Source().SetAllChecked(all_checked_);
  UpdateSelectionSummary();
}

void TFrmSync::UpdateSelectionSummary() {
  TSyncSide& source = Source();
  source.info()->setText(Q(SelectionSummaryText(Summarize(source.entries()))));
}

void TFrmSync::SortClick(bool pc, int column) {
  (pc ? computer_ : device_)->SortBy(column);
}

// --- Syncing ---

void TFrmSync::ImgSyncBtClick() {
  if (runner_->running()) {
    runner_->Cancel();
    return;
  }
  if (direction_ == 0) {
    // Computer to device: the target must be a device folder or drive.
    const std::string target = device_->FolderAt(device_->combo()->currentIndex());
    if (target.empty()) {
      Warn("请选择目标磁盘或目录！");
      return;
    }
    RunSync(target, false, 0);
    return;
  }
  // Device to computer: the computer side is the target, and blank combo text means nothing is
  // chosen.
  if (TrimBlanks(computer_->combo()->currentText().toStdString()).empty()) {
    Warn("请选择目标列表、磁盘或目录！");
    return;
  }
  const int index = computer_->combo()->currentIndex();
  const std::string folder = computer_->FolderAt(index);
  if (!folder.empty()) {
    RunSync(folder, false, 0);
    return;
  }
  // A stored list (or no list at all): the songs go to the sync folder and into the list.
  const std::vector<std::int32_t>& ids = computer_->list_ids();
  const std::int32_t list_id =
      index >= 0 && index < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(index)] : 0;
  std::string sync_folder = AppSettings().SyncFolder;
  // The first sync into a list with no sync folder asks for one, and a cancel ends it. The chosen
  // folder is kept both in the settings and in the ini file under SyncPath.
  if (sync_folder.empty()) {
    if (!BrowseFolder("", sync_folder))
      return;
    AppSettings().SyncFolder = sync_folder;
    SaveSetting(Paths().AppDir + kSystemIni, "SyncPath", "SyncPath", sync_folder);
  }
  RunSync(sync_folder, true, list_id);
}

void TFrmSync::RunSync(const std::string& folder, bool fill_list, std::int32_t list_id) {
  TSyncSide& source = Source();
  // Nothing checked on the source side: the user gets a warning and no sync starts.
  if (Summarize(source.entries()).count == 0) {
    Warn("请选择要同步的文件！");
    return;
  }
  if (CurrentPrompter().Ask({"确认信息", "确定要将选中的文件同步吗？", PromptIcon::kQuestion,
                             PromptButtons::kYesNo}) != kAnswerYes) {
    return;
  }
  // list_id_ is set before Start, because the store_song hook reads it while the sync runs.
  list_id_ = list_id;
  computer_->combo()->setEnabled(false);
  device_->combo()->setEnabled(false);
  progress_->Start();
  runner_->Start(source.entries(), folder, fill_list);
  // This comes after Start, so running() is true and the button shows the cancel pictures.
  ButtonLook();
}

void TFrmSync::SyncStatus(int id, const std::string& status) {
  for (TSyncSide* side : {computer_, device_})
    side->SetStatus(id, status);
}

void TFrmSync::SyncFinished(int checked, int done) {
  progress_->Stop();
  file_line_->setText(Q(EndOfSyncText(checked, done)));
  computer_->combo()->setEnabled(true);
  device_->combo()->setEnabled(true);
  ButtonLook();
  if (refill_drives_after_sync_) {
    refill_drives_after_sync_ = false;
    FillDeviceDrives();
  }
  // The target is listed again, so the copied files and the new free space show.
  ListCurrent(Target());
}

void TFrmSync::closeEvent(QCloseEvent* event) {
  // Closing the window cancels any running sync.
  runner_->Cancel();
  QWidget::closeEvent(event);
}

void TFrmSync::ImgCloseClick() {
  runner_->Cancel();
  // The window is only hidden, not destroyed, so its rows remain for the next show.
  hide();
}

}  // namespace miravon
