/*
 * A vertical strip of thumbnail slots sits between an up and a down arrow, with a counter label
 * below. ShowFolder hands the folder's files to state_ and resets loader_. Scroll lets state_ pick
 * the shown indexes, fills one slot per index, shows thumbnails loader_ already has and asks it
 * via Want for the rest; ThumbnailReady then refreshes each matching visible slot. A press on a
 * slot goes through SlotDoubleClicked to state_.Select, frames the slot and calls on_select_.
 * Hovering an arrow starts a timer that keeps scrolling until the mouse leaves.
 */
#include "ui/pictures/pict_file_list.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "core/skin/skin_loader.h"
#include "ui/common/drawn_triangle.h"
#include "ui/common/plain_text.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/skin/skin.h"

namespace miravon {

namespace {

// While the mouse rests on an arrow, the strip moves one step every 200 ms.
constexpr int kArrowTimerMs = 200;

// An arrow for a skin without arrow pictures.
QPixmap DrawnArrow(bool up, const QColor& color) {
  if (up)
    return TrianglePicture({24, 12}, {{{12, 1}, {22, 11}, {2, 11}}}, color);
  return TrianglePicture({24, 12}, {{{2, 1}, {22, 1}, {12, 11}}}, color);
}

}  // namespace

// ---------------------------------------------------------------- one thumbnail

TPictSlot::TPictSlot(QWidget* parent) : QWidget(parent) {
  // A fixed size lets Scroll stack slots at kSlotPitch and centre them. Slots stay hidden until
  // Scroll shows them.
  setFixedSize(kSlotWidth, kSlotHeight);
  setToolTip(QStringLiteral("双击查看"));
  hide();
}

void TPictSlot::Clear() {
  path_.clear();
  item_number_ = 0;
  look_ = Look::kEmpty;
  image_ = QImage();
  hide();
}

// Only records the path and number, with no repaint; Scroll follows with ShowThumbnail.
void TPictSlot::SetPath(const std::string& path, int item_number) {
  path_ = path;
  item_number_ = item_number;
}

void TPictSlot::ShowLoading() {
  look_ = Look::kLoading;
  image_ = QImage();
  setToolTip(QStringLiteral("双击查看"));
  update();
}

void TPictSlot::ShowPicture(const QImage& image) {
  look_ = Look::kPicture;
  image_ = image;
  setToolTip(QStringLiteral("双击查看"));
  update();
}

void TPictSlot::ShowMissing(const QString& why) {
  look_ = Look::kMissing;
  image_ = QImage();
  // The loader's reason, if any, goes on a second line of the tooltip.
  setToolTip(why.isEmpty() ? QStringLiteral("双击查看") : QStringLiteral("双击查看\n") + why);
  update();
}

void TPictSlot::paintEvent(QPaintEvent* /*event*/) {
  QPainter p(this);
  const QColor frame = palette().color(QPalette::Mid);
  switch (look_) {
    case Look::kEmpty:
      break;
    case Look::kPicture: {
      // Stretched into the slot keeping its shape, centred.
      const QSize size = image_.size().scaled(this->size(), Qt::KeepAspectRatio);
      const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                         size);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(target, image_);
      break;
    }
    case Look::kLoading:
      p.setPen(QPen(frame, 1, Qt::DotLine));
      p.drawRect(rect().adjusted(0, 0, -1, -1));
      break;
    case Look::kMissing: {
      // The missing thumbnail: a frame with a broken-picture mark.
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(frame, 1));
      p.drawRect(rect().adjusted(0, 0, -1, -1));
      const QRect mark(width() / 2 - 12, height() / 2 - 10, 24, 20);
      p.setPen(QPen(QColor(0xC0, 0x50, 0x50), 2));
      p.drawRect(mark);
      p.drawLine(mark.topLeft(), mark.bottomRight());
      p.drawLine(mark.topRight(), mark.bottomLeft());
      break;
    }
  }
  // The selection frame is painted after the look so it lies on top. The 1-pixel inset keeps the
  // 2-pixel pen inside the slot.
  if (marked_) {
    // The chosen thumbnail: a frame of two pixels in the selection colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void TPictSlot::SetMarked(bool marked) {
  if (marked_ == marked)
    return;
  marked_ = marked;
  update();
}

void TPictSlot::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    emit clicked();
  QWidget::mousePressEvent(event);
}

void TPictSlot::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    emit doubleClicked();
}

// ---------------------------------------------------------------- the strip

TPictFileList::TPictFileList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PictFileList"));
  up_ = new TVxImage(this);
  up_->setAutoSize(true);
  down_ = new TVxImage(this);
  down_->setAutoSize(true);
  // The counter sits three pixels below the down arrow, which leaves it partly below the
  // strip's bottom edge: it lives in the strip's parent so that it is not cut off there.
  counter_ = NewPlainLabel(QStringLiteral("0/0"), parent != nullptr ? parent : this);
  counter_->setFont(SongFont(12));
  counter_->setAlignment(Qt::AlignCenter);
  // Both signals lead to the same selection, so a single left press already selects. A double
  // click runs the selection again.
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    slots_[k] = new TPictSlot(this);
    connect(slots_[k], &TPictSlot::doubleClicked, this,
            [this, k] { SlotDoubleClicked(static_cast<int>(k)); });
    connect(slots_[k], &TPictSlot::clicked, this,
            [this, k] { SlotDoubleClicked(static_cast<int>(k)); });
  }
  connect(up_, &TVxImage::clicked, this, [this] { Scroll(-1); });
  connect(down_, &TVxImage::clicked, this, [this] { Scroll(+1); });
  connect(up_, &TVxImage::mouseEntered, this, &TPictFileList::UpArrowEntered);
  connect(down_, &TVxImage::mouseEntered, this, &TPictFileList::DownArrowEntered);
  connect(up_, &TVxImage::mouseLeft, this, &TPictFileList::ArrowLeft);
  connect(down_, &TVxImage::mouseLeft, this, &TPictFileList::ArrowLeft);
  up_timer_.setInterval(kArrowTimerMs);
  down_timer_.setInterval(kArrowTimerMs);
  connect(&up_timer_, &QTimer::timeout, this, [this] { Scroll(-1); });
  connect(&down_timer_, &QTimer::timeout, this, [this] { Scroll(+1); });
  loader_.SetThumbnailReady([this](const std::string& path) { ThumbnailReady(path); });
  Dress();
}

// As the strip's own child the counter is deleted by Qt; in the parent it must be deleted here.
TPictFileList::~TPictFileList() {
  if (counter_->parentWidget() != this)
    delete counter_;
  // No thumbnail may arrive while the slots go.
  loader_.SetThumbnailReady(nullptr);
}

// Uses the skin's arrow picture when it loads, else a drawn one. Arrows auto-size, so they are
// re-placed, and Scroll(0) redraws without moving.
void TPictFileList::Dress() {
  const SkinValues& s = CurrentSkin();
  const QColor label = ToQColor(s.FrmPicList.LabelColor);
  QPixmap picture;
  up_->setVxPicture(LoadSkinPicture(s.ImgArrow.ImgUpArrow, picture) ? picture
                                                                    : DrawnArrow(true, label));
  down_->setVxPicture(LoadSkinPicture(s.ImgArrow.ImgDownArrow, picture) ? picture
                                                                        : DrawnArrow(false, label));
  QPalette p = counter_->palette();
  p.setColor(QPalette::WindowText, label);
  counter_->setPalette(p);
  PlaceArrows();
  Scroll(0);
}

void TPictFileList::PlaceArrows() {
  const int w = width(), h = height();
  up_->move((w - up_->width()) / 2, 8);
  // down_margin_ sets the gap between the down arrow and the strip's bottom; the counter follows
  // the arrow.
  down_->move((w - down_->width()) / 2, h - down_->height() - down_margin_);
  counter_->adjustSize();
  counter_->resize(std::max(counter_->width(), 60), counter_->height());
  // Three pixels below the down arrow, centred under it.
  QPoint at(down_->x() + (down_->width() - counter_->width()) / 2,
            down_->y() + down_->height() + 3);
  // The counter lives in the parent, so for a strip at (640, 42) its point is shifted by that
  // position.
  if (counter_->parentWidget() != this)
    at += pos();
  counter_->move(at);
  counter_->raise();
}

int TPictFileList::visible_count() const {
  return StripVisibleCount(height(), up_->height(), down_->height());
}

void TPictFileList::ShowFolder(const std::string& path) {
  state_.SetFiles(ListPictureFiles(path));
  selected_slot_ = nullptr;
  loader_.NewFolder();
  // Slots were cleared of their selection above. state_ decides what a forward step means for the
  // new file list.
  Scroll(+1);
}

void TPictFileList::Scroll(int delta) {
  // Arrow timers, keys and the window's own resizing all come here on the main thread; a
  // redisplay asked for from inside one is not run again.
  if (redisplaying_)
    return;
  // Set before Scroll works and cleared at its end. Resizes caused by the work below (such as
  // PlaceArrows) then return at once.
  redisplaying_ = true;
  // 1.
  for (TPictSlot* slot : slots_)
    slot->Clear();
  selected_slot_ = nullptr;
  // 2-5.
  state_.Scroll(delta, visible_count());
  // If the up arrow is at y 8 and 12 high, the first slot is at y 28 and slot k at 28 + kSlotPitch
  // × k.
  const int list_top = up_->y() + up_->height() + 8;
  std::vector<std::string> wanted;
  const std::vector<int>& shown = state_.shown();
  for (std::size_t k = 0; k < shown.size(); ++k) {
    TPictSlot& slot = *slots_[k];
    const int index = shown[k];
    // Item numbers are 1-based, the form selected_number is compared with below.
    slot.SetPath(state_.files()[static_cast<std::size_t>(index)], index + 1);
    slot.move((width() - kSlotWidth) / 2, list_top + kSlotPitch * static_cast<int>(k));
    slot.show();
    ShowThumbnail(slot);
    // Only slots still loading are handed to the loader.
    if (slot.look() == TPictSlot::Look::kLoading)
      wanted.push_back(slot.path());
    if (state_.selected_number() == slot.item_number())
      selected_slot_ = &slot;
  }
  loader_.Want(wanted);
  MarkSelected();
  // 6.
  UpdateCounter();
  redisplaying_ = false;
}

void TPictFileList::ShowThumbnail(TPictSlot& slot) {
  // No entry means not yet decoded; an entry with a null image means decoding failed, and its
  // error text goes into the tooltip.
  const DecodedPicture* thumbnail = loader_.Thumbnail(slot.path());
  if (thumbnail == nullptr)
    slot.ShowLoading();
  else if (thumbnail->image.isNull())
    slot.ShowMissing(thumbnail->error);
  else
    slot.ShowPicture(thumbnail->image);
}

void TPictFileList::ThumbnailReady(const std::string& path) {
  for (TPictSlot* slot : slots_) {
    // Slots scrolled away no longer hold the path, so late thumbnails for them are ignored here.
    if (slot->isVisibleTo(this) && slot->path() == path)
      ShowThumbnail(*slot);
  }
}

void TPictFileList::UpdateCounter() {
  counter_->setText(QString::fromStdString(state_.Counter()));
  PlaceArrows();
}

QString TPictFileList::counter_text() const {
  return counter_->text();
}

void TPictFileList::SlotDoubleClicked(int k) {
  if (k < 0 || k >= kStripSlots)
    return;
  TPictSlot* slot = slots_[static_cast<std::size_t>(k)];
  // Hidden slots and selections refused by state_ change nothing.
  if (!slot->isVisibleTo(this) || !state_.Select(k))
    return;
  selected_slot_ = slot;
  MarkSelected();
  if (on_select_)
    on_select_(*slot);
  // After a selection, the down arrow and counter sit 15 pixels above the bottom, and the counter
  // is refreshed and re-placed.
  down_margin_ = 15;
  UpdateCounter();
}

void TPictFileList::MarkSelected() {
  for (TPictSlot* slot : slots_)
    slot->SetMarked(slot == selected_slot_);
}

// Entering one arrow stops the other's timer, so only one direction ever repeats.
void TPictFileList::UpArrowEntered() {
  down_timer_.stop();
  up_timer_.start();
}

void TPictFileList::DownArrowEntered() {
  up_timer_.stop();
  down_timer_.start();
}

void TPictFileList::ArrowLeft() {
  up_timer_.stop();
  down_timer_.stop();
}

// The counter's place depends on the strip's position in its parent.
void TPictFileList::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  PlaceArrows();
}

void TPictFileList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceArrows();
  // A new height can change visible_count, so the slots are refilled in place.
  Scroll(0);
}

}  // namespace miravon
