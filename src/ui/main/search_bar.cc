#include "ui/main/search_bar.h"

#include <QActionGroup>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/skin_part.h"

namespace miravon {
namespace {

constexpr int kSearchFieldWidth = 170;

// The search field's frame: a white box with the content panel's border colour along its top
// and bottom, so that it joins the type button and the search button into one bar.
class FieldFrame final : public QWidget {
 public:
  using QWidget::QWidget;
  void SetBorder(const QColor& color) {
    border_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(0, 0, width(), 1, border_);
    p.fillRect(0, height() - 1, width(), 1, border_);
  }

 private:
  QColor border_{Qt::white};
};

// A focus change that comes from another window or a menu, not from moving inside the window.
bool IsWindowFocusChange(QEvent* event) {
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

}  // namespace

TSearchBar::TSearchBar(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  ImgSearchType = NewButton(this);
  ImgSearchType->setCursor(Qt::PointingHandCursor);
  type_caption = new TClickLabel(this);
  type_caption->setText(QStringLiteral("歌曲名称"));
  type_caption->adjustSize();
  type_caption->setAlignment(Qt::AlignCenter);
  type_caption->setCursor(Qt::PointingHandCursor);
  query_frame = new FieldFrame(this);
  query_edit = new QLineEdit(this);
  query_edit->setFrame(false);
  // The hint is a placeholder: shown while the box is empty, never text that can be selected,
  // edited or searched for.
  query_edit->setPlaceholderText(QString::fromUtf8(kSearchHint));
  ImgMusicSch = NewButton(this);
  ImgMusicSch->setCursor(Qt::PointingHandCursor);
  type_menu = new QMenu(this);
  group_ = new QActionGroup(this);
  group_->setExclusive(true);
  auto add_type = [this](const char* caption, int tag) {
    QAction* item = type_menu->addAction(QString::fromUtf8(caption));
    item->setCheckable(true);
    item->setData(tag);
    group_->addAction(item);
    return item;
  };
  song_name_item = add_type("歌曲名称", 0);
  lyrics_item = add_type("歌词", 2);
  album_item = add_type("专辑", 3);
  song_name_item->setChecked(true);

  connect(ImgSearchType, &TVxImage::clicked, this, &TSearchBar::OpenTypeMenu);
  connect(type_caption, &TClickLabel::clicked, this, &TSearchBar::OpenTypeMenu);
  connect(ImgMusicSch, &TVxImage::clicked, this, &TSearchBar::searchRequested);
  connect(query_edit, &QLineEdit::returnPressed, this, &TSearchBar::searchRequested);
  connect(group_, &QActionGroup::triggered, this, &TSearchBar::ChooseType);
  query_edit->installEventFilter(this);
  FollowSkin(this, [this] { Dress(row_height_); });
}

void TSearchBar::Dress(int row_height) {
  row_height_ = row_height;
  const SkinValues& s = CurrentSkin();
  ImgSearchType->loadTriple(s.ImgSearchStyle.ImgSearchStyle, s.ImgSearchStyle.ImgSearchStyle,
                            s.ImgSearchStyle.ImgSearchStyle);
  ImgMusicSch->loadTriple(s.ImgMusicSch.ImgMusicSch1, s.ImgMusicSch.ImgMusicSch2,
                          s.ImgMusicSch.ImgMusicSch3);
  QPalette bar = palette();
  bar.setColor(QPalette::Window, ToQColor(s.mp.Color));
  setPalette(bar);
  // A white field: the text typed is black, the hint a soft grey.
  static_cast<FieldFrame*>(query_frame)->SetBorder(ToQColor(s.mp.MPBorderColor));
  QPalette edit = query_edit->palette();
  edit.setColor(QPalette::Base, Qt::white);
  edit.setColor(QPalette::Text, Qt::black);
  edit.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
  query_edit->setPalette(edit);
  SetTextColor(type_caption, ToQColor(s.Colors.SelColor));
  DressMenu(type_menu, s);
  LayOut();
  emit dressed();
}

void TSearchBar::SetRowHeight(int row_height) {
  if (row_height == row_height_)
    return;
  row_height_ = row_height;
  LayOut();
}

void TSearchBar::LayOut() {
  // The type button, the field, the search button.
  const int field_h = std::max(ImgSearchType->height(), 20);
  const int bar_h = std::max(row_height_, field_h);
  const int bar_w = ImgSearchType->width() + kSearchFieldWidth + ImgMusicSch->width();
  resize(bar_w, bar_h);
  const int y = Middle(bar_h, field_h);
  ImgSearchType->move(0, Middle(bar_h, ImgSearchType->height()));
  query_frame->setGeometry(ImgSearchType->width(), y, kSearchFieldWidth, field_h);
  query_edit->setGeometry(query_frame->x() + 6, y + 1, kSearchFieldWidth - 10, field_h - 2);
  ImgMusicSch->move(query_frame->x() + kSearchFieldWidth, Middle(bar_h, ImgMusicSch->height()));
  // The type's caption over its button.
  type_caption->adjustSize();
  type_caption->setGeometry(
      ImgSearchType->x() + 5,
      ImgSearchType->y() + ImgSearchType->height() - type_caption->height() - 3,
      std::max(0, ImgSearchType->width() - 20), type_caption->height());
}

QPoint TSearchBar::TypeMenuPosition() const {
  return mapToGlobal(QPoint(ImgSearchType->x() + 1, ImgSearchType->height() + 10));
}

void TSearchBar::OpenTypeMenu() {
  type_menu->popup(TypeMenuPosition());
}

void TSearchBar::ChooseType(QAction* item) {
  if (!item)
    return;
  switch (item->data().toInt()) {
    case 2:
      search_type_ = "lyrics";
      break;
    case 3:
      search_type_ = "album";
      break;
    default:
      search_type_ = "song";
      break;
  }
  item->setChecked(true);
  type_caption->setText(item->text());
}

bool TSearchBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != query_edit)
    return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseButtonRelease: {
      // Entering or clicking the box takes the focus and selects its text. Coming back to the
      // window, or a menu closing, leaves the selection as it is.
      const bool entering =
          event->type() == QEvent::MouseButtonRelease || !IsWindowFocusChange(event);
      if (event->type() == QEvent::MouseButtonRelease)
        query_edit->setFocus(Qt::MouseFocusReason);
      // After the press has placed the cursor, so the selection stays.
      if (entering)
        QTimer::singleShot(0, query_edit, [edit = query_edit] { edit->selectAll(); });
      break;
    }
    case QEvent::FocusOut: {
      // Leaving empties the box, whatever was typed, so the hint shows again; another window
      // or a menu taking the focus for a while is no leaving.
      if (IsWindowFocusChange(event))
        break;
      query_edit->clear();
      break;
    }
    default:
      break;
  }
  return false;
}

}  // namespace miravon
