/*
 * Builds one side of the sync window: a logo, a combo of places, three clickable headers, a
 * three-column list and the free-space line beneath. The combo holds the given first entries, then
 * the chosen folders, then the browse entry last. Folder paths ride along as item data in their
 * local byte form, while the text shows them as UTF-8. A listing is stamped by StartListing, taken
 * back by TakeListing and drawn by ShowEntries, which builds the id-to-row and id-to-index maps
 * that SetStatus uses. Rows show a check and a status only while the side is sending, and left
 * presses on them become rowPressed.
 */
#include "ui/sync/sync_side.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

#include "core/skin/skin_loader.h"
#include "core/text/encoding.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/plain_text.h"
#include "ui/common/skin_controls.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/skin/skin.h"

namespace miravon {

namespace {

constexpr char kBrowse[] = "浏览...";
// Two item-data roles past Qt::UserRole. The first holds a row's entry id; the second holds a
// combo entry's folder as raw bytes.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kFolderRole = Qt::UserRole + 2;
const char* const kHeaderTexts[3] = {"文件名称", "状态", "大小"};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Takes the skin's checked or unchecked picture. When that cannot be loaded, it draws a 14 by 14
// white box with a grey border, plus a blue tick when checked.
QPixmap SyncCheckPicture(bool checked) {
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

TSyncSide::TSyncSide(bool computer, QWidget* parent) : QWidget(parent), computer_(computer) {
  logo_ = new TVxImage(this);
  logo_->setAutoSize(true);
  combo_ = new QComboBox(this);
  combo_->setObjectName(computer_ ? QStringLiteral("sListBox") : QStringLiteral("tListBox"));
  for (int column = 0; column < 3; ++column) {
    auto* label = new TClickLabel(this);
    label->setText(QString::fromUtf8(kHeaderTexts[column]));
    label->setCursor(Qt::PointingHandCursor);
    label->setProperty("Tag", column);
    // Each header reports its own column index (0 name, 1 status, 2 size) through headerClicked.
    connect(label, &TClickLabel::clicked, this, [this, column] { emit headerClicked(column); });
    headers_[static_cast<std::size_t>(column)] = label;
  }
  list_ = new QTreeWidget(this);
  list_->setObjectName(computer_ ? QStringLiteral("sLstV") : QStringLiteral("tLstV"));
  list_->setColumnCount(3);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setIndentation(0);
  list_->setUniformRowHeights(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows cannot be selected, focused or edited, so checks change only through this filter, which
  // turns left presses into rowPressed.
  list_->viewport()->installEventFilter(this);
  info_ = NewPlainLabel(this);
}

// --- The places in the combo ---

void TSyncSide::FillCombo(const std::vector<std::string>& first) {
  combo_->clear();
  for (std::size_t i = 0; i < first.size(); ++i) {
    combo_->addItem(Q(LocalBytesToUtf8(first[i])));
    // Only on the device side do the first entries carry their path as folder data. On the
    // computer side they carry none, so FolderAt gives an empty string for them.
    if (!computer_)
      combo_->setItemData(static_cast<int>(i), QByteArray::fromStdString(first[i]), kFolderRole);
  }
  for (const std::string& folder : folders_) {
    combo_->addItem(Q(LocalBytesToUtf8(folder)));
    combo_->setItemData(combo_->count() - 1, QByteArray::fromStdString(folder), kFolderRole);
  }
  // The browse entry is kept last; IsBrowseEntry relies on this.
  combo_->addItem(QString::fromUtf8(kBrowse));
}

std::string TSyncSide::FolderAt(int index) const {
  if (index < 0 || index >= combo_->count())
    return {};
  return combo_->itemData(index, kFolderRole).toByteArray().toStdString();
}

bool TSyncSide::IsBrowseEntry(int index) const {
  return index == combo_->count() - 1;
}

int TSyncSide::AddChosenFolder(const std::string& folder) {
  // A folder already present, matched by its bytes, keeps its place. A new one is inserted just
  // before the browse entry and remembered in folders_, so the next FillCombo keeps it. With two
  // drives and the browse entry (count 3), the folder lands at index 2 and browse moves to 3.
  int at = combo_->findData(QByteArray::fromStdString(folder), kFolderRole);
  if (at < 0) {
    folders_.push_back(folder);
    at = combo_->count() - 1;
    combo_->insertItem(at, Q(LocalBytesToUtf8(folder)));
    combo_->setItemData(at, QByteArray::fromStdString(folder), kFolderRole);
  }
  return at;
}

void TSyncSide::ForgetFoldersIn(const std::vector<std::string>& drives) {
  // Drops the remembered folders that equal one of the given drives exactly; a folder lying below
  // a drive stays.
  std::erase_if(folders_, [&](const std::string& folder) {
    return std::find(drives.begin(), drives.end(), folder) != drives.end();
  });
}

// --- Listing ---

int TSyncSide::StartListing() {
  // Each start bumps the generation and returns it as the listing's stamp; Clear bumps it too.
  pending_ = true;
  return ++generation_;
}

void TSyncSide::TakeListing(std::vector<SyncEntry> entries, int& next_id) {
  pending_ = false;
  entries_ = std::move(entries);
  // Ids come from the window-wide counter, so no two entries on either side share one. With
  // next_id 5 and three entries, they get 5, 6 and 7, and next_id ends at 8.
  for (SyncEntry& e : entries_)
    e.id = next_id++;
  // A column chosen earlier is applied again, ascending.
  if (sort_.column() >= 0)
    SortEntries(entries_, sort_.column(), true);
}

void TSyncSide::Clear() {
  entries_.clear();
  ++generation_;
  pending_ = false;
}

// --- The rows ---

void TSyncSide::ShowEntries() {
  // Drawing is paused while every row is rebuilt and then added in one batch.
  list_->setUpdatesEnabled(false);
  list_->clear();
  rows_.clear();
  index_.clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(entries_.size()));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    auto* item = new QTreeWidgetItem;
    WriteRow(item, entries_[i], static_cast<int>(i));
    // rows_ and index_ map each entry id to its row item and to its place in entries_. They are
    // rebuilt only here, so any reordering of entries_ must be followed by ShowEntries before
    // SetStatus is used.
    rows_.insert(entries_[i].id, item);
    index_.insert(entries_[i].id, i);
    items.push_back(item);
  }
  list_->addTopLevelItems(items);
  list_->setUpdatesEnabled(true);
}

void TSyncSide::WriteRow(QTreeWidgetItem* item, const SyncEntry& e, int index) {
  const SkinValues& s = CurrentSkin();
  item->setData(0, kIdRole, e.id);
  item->setText(0, Q(e.name));
  item->setToolTip(0, PlainToolTip(Q(LocalBytesToUtf8(e.path))));
  // The check picture and the status column appear only on the sending side; the size shows on
  // both sides.
  item->setIcon(0, sending_ ? QIcon(SyncCheckPicture(e.checked)) : QIcon());
  item->setText(1, sending_ ? Q(e.status) : QString());
  item->setText(2, Q(SyncSizeText(e.size)));
  item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  item->setSizeHint(0, QSize(0, 20));
  // Rows alternate the skin's two line colours by position: even rows take ListviewLine1.
  const QColor line = ToQColor(index % 2 == 0 ? s.SyncFrm.ListviewLine1 : s.SyncFrm.ListviewLine2);
  for (int column = 0; column < 3; ++column) {
    item->setBackground(column, line);
    item->setForeground(column, ToQColor(s.SyncFrm.ListTitleColor));
  }
}

void TSyncSide::SetChecked(int row, bool checked) {
  // Rows outside entries_ are ignored. The row number is a list position, so it matches entries_
  // only while the list shows them in the same order.
  if (row < 0 || row >= static_cast<int>(entries_.size()))
    return;
  entries_[static_cast<std::size_t>(row)].checked = checked;
  if (QTreeWidgetItem* item = list_->topLevelItem(row))
    item->setIcon(0, QIcon(SyncCheckPicture(checked)));
}

void TSyncSide::SetAllChecked(bool checked) {
  const QIcon icon(SyncCheckPicture(checked));
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].checked = checked;
    if (QTreeWidgetItem* item = list_->topLevelItem(static_cast<int>(i)))
      item->setIcon(0, icon);
  }
}

void TSyncSide::SortBy(int column) {
  // Columns out of range are ignored, and so is sorting while a listing is pending. The order
  // comes from sort_.Click, and the rows are drawn again.
  if (column < 0 || column > 2 || pending_)
    return;
  const bool ascending = sort_.Click(column);
  SortEntries(entries_, column, ascending);
  ShowEntries();
}

void TSyncSide::SetStatus(int id, const std::string& status) {
  auto row = rows_.find(id);
  // Ids without a shown row are ignored.
  if (row == rows_.end())
    return;
  entries_[index_.value(id)].status = status;
  if (sending_)
    (*row)->setText(1, Q(status));
  // The row whose copy is running is scrolled into view.
  if (status == kSyncRunning)
    list_->scrollToItem(*row);
}

void TSyncSide::ShowFreeSpace(std::int64_t free) {
  info_->setText(Q(FreeSpaceText(free)));
}

// --- Dress and layout ---

void TSyncSide::Dress(const QPalette& palette) {
  const SkinValues& s = CurrentSkin();
  const QColor back = ToQColor(s.SyncFrm.bkColor);
  const QColor title = ToQColor(s.SyncFrm.ListTitleColor);
  list_->setPalette(palette);
  combo_->setPalette(palette);
  DressComboBox(*combo_, DialogColours{title, ToQColor(s.SyncFrm.ListviewLine1),
                                       ToQColor(s.SyncFrm.BorderColor), ToQColor(s.Colors.SelColor),
                                       back, back});
  for (TClickLabel* label : headers_)
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(title.name()));
  info_->setStyleSheet(QStringLiteral("color: %1;").arg(title.name()));
  QPixmap pixmap;
  if (LoadSkinPicture(computer_ ? s.SyncFrm.PcLogo : s.SyncFrm.UsbLogo, pixmap))
    logo_->setVxPicture(pixmap);
}

void TSyncSide::resizeEvent(QResizeEvent*) {
  Layout();
}

void TSyncSide::Layout() {
  const int sw = width();
  const int sh = height();
  logo_->move(0, 0);
  // The combo starts past the logo, allowing at least 32 pixels for it even when the logo has no
  // picture.
  const int logo_w = std::max(logo_->width(), 32);
  combo_->setGeometry(logo_w + 6, 4, sw - logo_w - 6, 24);
  const int header_top = 40;
  const int status_w = 96;
  const int size_w = 72;
  // The name header starts at 22, past the check picture, and takes what the status (96) and size
  // (72) columns leave: at width 400 it is 210 wide.
  headers_[0]->setGeometry(22, header_top, sw - 22 - status_w - size_w, 20);
  headers_[1]->setGeometry(sw - status_w - size_w, header_top, status_w, 20);
  headers_[2]->setGeometry(sw - size_w, header_top, size_w, 20);
  // The list runs from 62 down to 24 above the bottom, where the 20-high info line sits at height
  // minus 22.
  list_->setGeometry(0, header_top + 22, sw, sh - header_top - 22 - 24);
  // Room is kept for the scroll bar, so the size column is never cut.
  const int scroll_w = list_->verticalScrollBar()->sizeHint().width();
  // At width 400 with a 16-wide scroll bar, the name column gets 214.
  list_->setColumnWidth(0, sw - status_w - size_w - scroll_w - 2);
  list_->setColumnWidth(1, status_w);
  list_->setColumnWidth(2, size_w);
  info_->setGeometry(0, sh - 22, sw, 20);
}

bool TSyncSide::eventFilter(QObject* watched, QEvent* event) {
  // Only a sending side takes presses. A left press anywhere in the viewport is swallowed so the
  // view never acts on it, and only a press on a row emits rowPressed with that row's index.
  if (sending_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() == Qt::LeftButton) {
      if (QTreeWidgetItem* item = list_->itemAt(press->position().toPoint()))
        emit rowPressed(list_->indexOfTopLevelItem(item));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace miravon
