/*
 * Implements the compact playlist. CompactRowsModel holds copies of the queue's records as caption
 * and length columns and styles the playing row, while TFrmNmMusicList shows them in a tree view
 * under a skinned title strip with a close button. A repeating timer drives SlideSteps, resizing
 * the window on each tick until the slide ends. Clicks look the copied row up again in the queue
 * by path before calling the host. A skin switch reaches DressFromSkin, which restyles, rebuilds
 * the background and lays the controls out again.
 */
#include "ui/compact/nm_music_list.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <string>
#include <utility>

#include "core/library/play_queue.h"
#include "core/skin/skin_loader.h"
#include "ui/common/plain_text.h"
#include "ui/common/qt_timer.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/main/window_drag.h"
#include "ui/playlist/playlist_frame.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr int kRowHeight = 18;
constexpr int kTitleLeft = 6;
constexpr int kBottomGap = 5;  // the list stops this far above the bottom edge

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// --- The rows ---

CompactRowsModel::CompactRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

void CompactRowsModel::SetRows(std::vector<TSongRecord> rows) {
  // A full reset rather than row insert or remove signals, because the whole vector is replaced.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

const TSongRecord* CompactRowsModel::RowAt(int row) const {
  // Out-of-range rows, including -1 from an invalid index, give null, and callers check for it.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
    return nullptr;
  return &rows_[static_cast<std::size_t>(row)];
}

void CompactRowsModel::SetLook(const Look& look) {
  style_.Set(look);
  RefreshAll();
}

void CompactRowsModel::RefreshAll() {
  // An empty model emits nothing, because index(0, 0) would be invalid; otherwise every cell of
  // both columns is marked changed, so its style is queried again.
  if (!rows_.empty())
    emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 1));
}

int CompactRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CompactRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

bool CompactRowsModel::IsPlaying(const TSongRecord& song) const {
  // With no callback or an empty playing path, no row counts as playing. Rows match on the full
  // file path, so two queue entries of one file both show as playing.
  if (!playing_path_)
    return false;
  const std::string playing = playing_path_();
  return !playing.empty() && song.FilePath == playing;
}

QVariant CompactRowsModel::data(const QModelIndex& index, int role) const {
  const TSongRecord* song = RowAt(index.row());
  // An invalid index gives row -1, hence a null song and an empty variant.
  if (song == nullptr || index.column() < 0 || index.column() > 1)
    return {};
  switch (role) {
    case Qt::DisplayRole: {
      const CompactRowTexts texts = CompactRow(*song);
      return Q(index.column() == 0 ? texts.caption : texts.length);
    }
    case Qt::ToolTipRole:
      return index.column() == 0 ? QVariant(PlainToolTip(Q(CompactRow(*song).caption)))
                                 : QVariant();
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
      // Font and colours come from the row style, chosen by row index (for alternating colours)
      // and by whether the row's song is playing.
      return style_.Data(role, index.row(), IsPlaying(*song));
    case Qt::TextAlignmentRole:
      return static_cast<int>(index.column() == 1 ? Qt::AlignCenter
                                                  : (Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::SizeHintRole:
      return QSize(-1, kRowHeight);
    default:
      return {};
  }
}

// --- The window ---

TFrmNmMusicList::TFrmNmMusicList(NmMusicListHost host, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      host_(std::move(host)),
      background_(SlideSteps::kFullWidth, kDefaultHeight) {
  setWindowTitle(QStringLiteral(" 播放列表"));
  // Sliding out must not take the keyboard from the normal window.
  setAttribute(Qt::WA_ShowWithoutActivating);
  resize(SlideSteps::kFullWidth, kDefaultHeight);

  label1_ = NewPlainLabel(windowTitle(), this);
  drag_ = new WindowDrag(*this);
  drag_->AddHandle(label1_);

  img_close_ = new TVxImage(this);
  img_close_->setAutoSize(true);
  img_close_->setToolTip(QStringLiteral("关闭"));
  connect(img_close_, &TVxImage::clicked, this, &TFrmNmMusicList::ImgCloseClick);

  model_ = new CompactRowsModel(this);
  // The model asks for the path on every style query, so a new playing record shows at the next
  // repaint without the rows being refilled.
  model_->SetPlayingPath([this] {
    const TSongRecord* playing = host_.playing_record ? host_.playing_record() : nullptr;
    return playing ? playing->FilePath.str() : std::string();
  });
  lst_view_ = new QTreeView(this);
  lst_view_->setModel(model_);
  lst_view_->setRootIsDecorated(false);
  lst_view_->setItemsExpandable(false);
  lst_view_->setUniformRowHeights(true);
  lst_view_->setHeaderHidden(true);
  lst_view_->setSelectionMode(QAbstractItemView::SingleSelection);
  lst_view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lst_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lst_view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lst_view_->setFrameShape(QFrame::NoFrame);
  lst_view_->setAllColumnsShowFocus(true);
  QHeaderView* header = lst_view_->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setSectionResizeMode(1, QHeaderView::Fixed);
  header->resizeSection(1, kTimeColumnWidth);
  connect(lst_view_, &QTreeView::clicked, this,
          [this](const QModelIndex& index) { LstViewClick(index.row()); });
  connect(lst_view_, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& index) { LstViewDblClick(index.row()); });

  const TimerFactory make_timer = host_.timers ? host_.timers : QtTimerFactory();
  timer_ = make_timer(std::chrono::milliseconds(kTickMs), [this] { SlideTick(); });

  DressFromSkin();
  connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied, this,
          &TFrmNmMusicList::DressFromSkin);
}

TFrmNmMusicList::~TFrmNmMusicList() {
  // The timer's work reaches this window: it goes first.
  timer_.reset();
}

// --- Sliding ---

QRect TFrmNmMusicList::PlaceBeside(const QRect& normal_frame, int width) const {
  // Example: a frame at (100, 50) sized 300 x 100 gives h 120 (the minimum), x 401 and y 50 + (100
  // - 120) / 2 = 40, so the list overhangs the frame by 10 pixels above and below.
  const int h = std::max(normal_frame.height(), kMinimumHeight);
  const int x = normal_frame.x() + normal_frame.width() + 1;
  const int y = normal_frame.y() + (normal_frame.height() - h) / 2;
  return {x, y, width, h};
}

void TFrmNmMusicList::SlideOutBeside(const QRect& normal_frame) {
  steps_.Open();
  setGeometry(PlaceBeside(normal_frame, steps_.width()));
  FillFromNowPlaying();
  show();
  raise();
  timer_->SetEnabled(true);
}

void TFrmNmMusicList::SlideIn() {
  steps_.Close();
  if (steps_.running())
    timer_->SetEnabled(true);
}

void TFrmNmMusicList::FollowBeside(const QRect& normal_frame) {
  // Only the position changes; the current width, which may be mid-slide, is kept.
  if (isVisible())
    move(PlaceBeside(normal_frame, width()).topLeft());
}

bool TFrmNmMusicList::sliding() const {
  // Sliding means the timer is on. SlideTick turns it off when the steps end, and hideEvent turns
  // it off when the window is hidden from code.
  return timer_->enabled();
}

void TFrmNmMusicList::SlideTick() {
  if (!steps_.running()) {
    timer_->SetEnabled(false);
    return;
  }
  const bool ended = steps_.Tick();
  // The hide() below runs hideEvent, which leaves the steps alone because they already report the
  // window as not visible.
  if (steps_.visible()) {
    resize(steps_.width(), height());
  } else {
    hide();
    resize(0, height());
  }
  if (ended) {
    timer_->SetEnabled(false);
    if (steps_.visible())
      RepaintRows();
  }
}

// --- The rows ---

void TFrmNmMusicList::FillFromNowPlaying() {
  // Each row is a copy of its queue record with ListItem cleared, so no row keeps that pointer.
  std::vector<TSongRecord> rows;
  if (host_.now_playing != nullptr) {
    const TMusicFileList& queue = *host_.now_playing;
    rows.reserve(queue.Count());
    for (std::size_t i = 0; i < queue.Count(); ++i) {
      TSongRecord copy = *queue.At(i);
      copy.ListItem = nullptr;
      rows.push_back(copy);
    }
  }
  model_->SetRows(std::move(rows));
  if (isVisible() && lst_view_->selectionModel()->hasSelection())
    lst_view_->setFocus();
}

void TFrmNmMusicList::RepaintRows() {
  model_->RefreshAll();
  lst_view_->viewport()->update();
}

void TFrmNmMusicList::LstViewClick(int row) {
  const TSongRecord* song = model_->RowAt(row);
  if (song == nullptr || host_.now_playing == nullptr || !host_.select_in_playlist)
    return;
  // The copy's path finds the live queue entry, and the host receives that entry rather than the
  // copy; a path no longer queued selects nothing.
  if (const TSongRecord* entry = host_.now_playing->Find(song->FilePath))
    host_.select_in_playlist(entry);
}

void TFrmNmMusicList::LstViewDblClick(int row) {
  const TSongRecord* song = model_->RowAt(row);
  if (song == nullptr || host_.now_playing == nullptr || !host_.play)
    return;
  // A song taken out of the queue since the rows were filled plays nothing.
  if (TSongRecord* entry = host_.now_playing->Find(song->FilePath)) {
    host_.play(entry);
    // Repainting at once restyles the playing row right after play.
    RepaintRows();
  }
}

void TFrmNmMusicList::ImgCloseClick() {
  emit closeRequested();
}

// --- Look and layout ---

int TFrmNmMusicList::header_height() const {
  return background_.topStrip().isNull() ? 0 : background_.topStrip().height();
}

void TFrmNmMusicList::DressFromSkin() {
  const SkinValues& skin = CurrentSkin();
  // One SongRowLook feeds the window font, the tree view's colours and the model's style, so all
  // three match.
  const SongRowLook rows = SongRowLookOfSkin(skin);
  const QFont& font = rows.font;
  setFont(font);

  QPalette own = palette();
  own.setColor(QPalette::WindowText, ToQColor(skin.Colors.LabelColor));
  label1_->setPalette(own);
  label1_->setFont(font);
  label1_->adjustSize();

  DressSongRows(lst_view_, rows, ToQColor(skin.FrmPicList.BackColor), rows.playing);
  lst_view_->verticalScrollBar()->setStyleSheet(SongListScrollBars(skin));
  model_->SetLook(rows);

  img_close_->loadTriple(skin.ImgCloseBt.ImgCloseBt1, skin.ImgCloseBt.ImgCloseBt2,
                         skin.ImgCloseBt.ImgCloseBt3);
  // The strip is reloaded before Build so the new skin's strip is tiled, and header_height follows
  // it.
  background_.ReloadTop();
  background_.Build();
  LayoutControls();
  update();
}

void TFrmNmMusicList::LayoutControls() {
  const SkinValues& skin = CurrentSkin();
  const int w = width();
  const int h = height();
  // A left of 0 or less counts from the right edge; a positive one is the place in the fully
  // open window. Either way the button keeps to the top right corner while the width changes.
  const int left = skin.ImgCloseBt.Left < 1 ? CaptionButtonLeft(skin.ImgCloseBt.Left, w)
                                            : skin.ImgCloseBt.Left + w - SlideSteps::kFullWidth;
  // Example: with Left 290 and the window at its full 314 pixels the button sits at 290; at 200
  // pixels wide during a slide it sits at 290 + 200 - 314 = 176.
  img_close_->move(left, skin.ImgCloseBt.Top);
  label1_->move(kTitleLeft, skin.ImgUserInfo.Top);
  // The list starts below the header strip or 3 pixels under the label, whichever is lower: a
  // 30-pixel strip and a label ending at 20 give 30.
  const int top = std::max(header_height(), label1_->geometry().bottom() + 3);
  // One-pixel margins keep the list off the side borders, and the clamps at 0 cover the narrow
  // widths of a slide.
  lst_view_->setGeometry(1, top, std::max(w - 2, 0), std::max(h - top - kBottomGap, 0));
}

void TFrmNmMusicList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  background_.SetWidth(width());
  background_.SetHeight(height());
  background_.Build();
  LayoutControls();
}

void TFrmNmMusicList::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The desktop hiding it (the program minimised) is no closing.
  if (!event->spontaneous() && steps_.visible()) {
    // Only a hide from code while the steps still count as visible resets them; the hide that
    // SlideTick makes at the end of a slide in never does.
    steps_ = SlideSteps();
    timer_->SetEnabled(false);
  }
}

void TFrmNmMusicList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, background_.bitmap());
}

}  // namespace miravon
