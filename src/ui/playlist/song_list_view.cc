/*
 * SongListModel shows a vector of song record pointers it does not own as a seven-column table. It
 * takes cell text from SongRowTexts, tooltips from SongTooltip, and font and colours from a
 * SongRowStyle. The playing row is found by comparing each record's path with the string returned
 * by the playing_path_ callback. TLstView shows the model with fixed column widths and gives the
 * last column whatever width is left. It accepts drags of its own selected rows only, and it turns
 * a drop, the Delete key and the context menu into signals instead of changing anything itself.
 */
#include "ui/playlist/song_list_view.h"
#include "ui/common/plain_text.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <algorithm>

namespace miravon {
namespace {

// Pixel height reported through SizeHintRole. Uniform row heights let the view use it for every
// row.
constexpr int kRowHeight = 22;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

SongListModel::SongListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SongListModel::SetRows(std::vector<TSongRecord*> rows, ViewKind view) {
  beginResetModel();
  rows_ = std::move(rows);
  view_ = view;
  endResetModel();
}

void SongListModel::Clear() {
  // Keeps the current view kind, so only the rows go.
  SetRows({}, view_);
}

void SongListModel::AppendRows(const std::vector<TSongRecord*>& rows) {
  // A full reset happens when the new list is shorter or its first rows_.size() pointers differ.
  // Shown [a,b] with new [a,b,c] inserts only row 2, while new [a,c] resets everything. The size
  // check comes first, so std::equal never reads past the end of rows.
  if (rows.size() < rows_.size() || !std::equal(rows_.begin(), rows_.end(), rows.begin())) {
    SetRows(rows, view_);
    return;
  }
  // Same rows in the same order, so there is nothing to signal.
  if (rows.size() == rows_.size())
    return;
  // The inserted range runs from the old size to the new size minus one, for example rows 2..4
  // when growing from 2 to 5.
  beginInsertRows(QModelIndex(), static_cast<int>(rows_.size()), static_cast<int>(rows.size()) - 1);
  rows_.insert(rows_.end(), rows.begin() + static_cast<std::ptrdiff_t>(rows_.size()), rows.end());
  endInsertRows();
}

void SongListModel::RemoveRecord(const TSongRecord* record) {
  const int row = RowOf(record);
  if (row < 0)
    return;
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  // The position numbers of the rows below changed.
  if (row < static_cast<int>(rows_.size())) {
    // Column 0 is text built from each row's position (row+1), so every row below the removed one
    // now shows a number one lower.
    emit dataChanged(index(row, 0), index(static_cast<int>(rows_.size()) - 1, 0));
  }
}

void SongListModel::SwapRows(int a, int b) {
  const int count = static_cast<int>(rows_.size());
  // Ignores out-of-range or equal rows without raising any signal.
  if (a < 0 || b < 0 || a >= count || b >= count || a == b)
    return;
  std::swap(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)]);
  // Every column of both rows changes, so each row's full span is reported.
  for (int row : {a, b})
    emit dataChanged(index(row, 0), index(row, kSongColumnCount - 1));
}

void SongListModel::RefreshAll() {
  // An empty model has no valid index to signal, so nothing is emitted.
  if (!rows_.empty())
    emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, kSongColumnCount - 1));
}

TSongRecord* SongListModel::RecordAt(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size()))
    return nullptr;
  return rows_[static_cast<std::size_t>(row)];
}

int SongListModel::RowOf(const TSongRecord* record) const {
  const auto it = std::find(rows_.begin(), rows_.end(), record);
  return it == rows_.end() ? -1 : static_cast<int>(it - rows_.begin());
}

int SongListModel::RowOfPath(const std::string& path) const {
  // An empty path matches no row, even a record whose own path is empty.
  if (path.empty())
    return -1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // A linear scan that returns the first row with that path, so duplicate files resolve to the
    // topmost row.
    if (rows_[i]->FilePath.view() == path)
      return static_cast<int>(i);
  }
  return -1;
}

void SongListModel::SetLook(const Look& look) {
  style_.Set(look);
  // Existing rows are repainted in the new colours and font straight away.
  RefreshAll();
}

bool SongListModel::IsPlaying(const TSongRecord& song) const {
  if (!playing_path_)
    return false;
  // The callback runs on every font and colour query. An empty answer means nothing is playing.
  const std::string path = playing_path_();
  return !path.empty() && song.FilePath.view() == path;
}

int SongListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: any valid parent has no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SongListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kSongColumnCount;
}

QVariant SongListModel::data(const QModelIndex& index, int role) const {
  const TSongRecord* song = RecordAt(index.row());
  if (song == nullptr || index.column() < 0 || index.column() >= kSongColumnCount)
    return {};
  switch (role) {
    case Qt::DisplayRole: {
      // The whole row's texts are built for each cell asked for. The position given is row+1, so
      // row 0 is numbered 1.
      const std::vector<std::string> texts =
          SongRowTexts(*song, static_cast<std::size_t>(index.row()) + 1, view_);
      return Q(texts[static_cast<std::size_t>(index.column())]);
    }
    case Qt::ToolTipRole:
      return PlainToolTip(
          Q(SongTooltip(song->FilePath, site_host_ ? site_host_() : std::string())));
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
      // Font and text colour depend on whether the song is playing, and the background alternates
      // by row index.
      return style_.Data(role, index.row(), IsPlaying(*song));
    case Qt::TextAlignmentRole:
      // Columns 0, 4 and 5 are centred; the rest are left-aligned and vertically centred.
      if (index.column() == 0 || index.column() == 4 || index.column() == 5)
        return static_cast<int>(Qt::AlignCenter);
      return static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::SizeHintRole:
      return QSize(-1, kRowHeight);
    default:
      return {};
  }
}

Qt::ItemFlags SongListModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  // No ItemIsDropEnabled flag: drops are handled entirely by TLstView's own drag events, not by
  // the model.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList SongListModel::mimeTypes() const {
  // The type startDrag puts on its otherwise empty payload.
  return {QString::fromLatin1(kSongDragMime)};
}

namespace {

// Rows keep the playing song's colour when selected, and show no focus frame.
class SongRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // Removes the focus state so no focus frame is drawn. For a bold cell (SongRowStyle bolds only
  // the playing row), the selected text takes the row's own foreground colour, so the playing song
  // stays coloured while selected.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
    const QVariant font = index.data(Qt::FontRole);
    if (font.isValid() && font.value<QFont>().bold()) {
      const QColor colour = index.data(Qt::ForegroundRole).value<QColor>();
      option->palette.setColor(QPalette::HighlightedText, colour);
    }
  }
};

}  // namespace

TLstView::TLstView(QWidget* parent) : QTreeView(parent) {
  setModel(&model_);
  // The delegate is a child of the view and is freed with it.
  setItemDelegate(new SongRowDelegate(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHeaderHidden(true);
  header()->setStretchLastSection(false);
  // Fixed sections, so widths change only through LayoutColumns.
  header()->setSectionResizeMode(QHeaderView::Fixed);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  // A drop targets a row rather than a gap between rows, so no insertion line is drawn.
  setDropIndicatorShown(false);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  LayoutColumns();
}

std::vector<int> TLstView::SelectedRows() const {
  std::vector<int> rows;
  if (selectionModel() == nullptr)
    return rows;
  for (const QModelIndex& index : selectionModel()->selectedRows())
    rows.push_back(index.row());
  // selectedRows follows selection order, not row order. After sorting, front() is the topmost
  // selected row.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int TLstView::FocusedSelectedRow() const {
  const QModelIndex current = currentIndex();
  // After a Ctrl-click the current row may be unselected, and then the topmost selected row is
  // used instead.
  if (current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()))
    return current.row();
  const std::vector<int> rows = SelectedRows();
  return rows.empty() ? -1 : rows.front();
}

void TLstView::SelectRow(int row) {
  // Any row outside the model, such as -1, just clears the selection.
  if (row < 0 || row >= model_.rowCount()) {
    clearSelection();
    return;
  }
  const QModelIndex index = model_.index(row, 0);
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void TLstView::LayoutColumns() {
  int used = 0;
  for (int i = 0; i < kSongColumnCount - 1; ++i) {
    setColumnWidth(i, kColumnWidths[i]);
    used += kColumnWidths[i];
  }
  // The fixed widths add up to 464, so a 600-pixel viewport gives the last column 600-464-20 =
  // 116. A 400-pixel viewport would give -84, which is raised to 20.
  setColumnWidth(kSongColumnCount - 1, std::max(20, viewport()->width() - used - 20));
}

bool TLstView::CanDropAt(int row) const {
  const std::vector<int> rows = SelectedRows();
  // row is -1 over empty space. CanReorder decides from the number of selected rows, the topmost
  // one and the target.
  return CanReorder(rows.size(), rows.empty() ? -1 : rows.front(), row);
}

void TLstView::startDrag(Qt::DropActions actions) {
  // With nothing selected, no drag starts.
  if (SelectedRows().empty())
    return;
  auto* mime = new QMimeData;
  // The payload is empty, because the drop reads the current selection instead.
  mime->setData(QString::fromLatin1(kSongDragMime), QByteArray());
  // No drag image: the cursor alone shows the drag.
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  // MoveAction is always added to the allowed actions and used as the default. exec blocks until
  // the drop ends or is cancelled.
  drag->exec(actions | Qt::MoveAction, Qt::MoveAction);
}

// A drag of this list's own rows (a posted event has no known source; it can still only mean
// the rows selected here).
bool TLstView::IsOwnDrag(const QDropEvent* event) const {
  return (event->source() == this || event->source() == nullptr) &&
         event->mimeData()->hasFormat(QString::fromLatin1(kSongDragMime));
}

void TLstView::dragEnterEvent(QDragEnterEvent* event) {
  if (IsOwnDrag(event))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TLstView::dragMoveEvent(QDragMoveEvent* event) {
  if (!IsOwnDrag(event)) {
    event->ignore();
    return;
  }
  // The base call handles auto-scroll, and its accept or ignore is then replaced by the decision
  // below.
  QTreeView::dragMoveEvent(event);  // scrolls near the edges
  // indexAt gives an invalid index over blank space, so row becomes -1 there.
  const int row = indexAt(event->position().toPoint()).row();
  if (CanDropAt(row))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TLstView::dropEvent(QDropEvent* event) {
  const int row = indexAt(event->position().toPoint()).row();
  if (!IsOwnDrag(event) || !CanDropAt(row)) {
    event->ignore();
    return;
  }
  // Only the topmost selected row and the target are reported, even when several rows are
  // selected.
  const int from = SelectedRows().front();
  event->acceptProposedAction();
  emit rowsSwapped(from, row);
}

void TLstView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Delete:
      event->accept();
      // The key removes nothing here; the owner of the signal decides what to delete.
      emit deletePressed();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
      // Left and Right are swallowed, so they neither move the current column nor reach the
      // parent.
      event->accept();
      return;
    default:
      QTreeView::keyPressEvent(event);
  }
}

void TLstView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  // The last column is resized to fit the new viewport width.
  LayoutColumns();
}

void TLstView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // Global screen position, so whoever receives the signal can pop a menu there.
  emit menuRequested(event->globalPos());
}

}  // namespace miravon
