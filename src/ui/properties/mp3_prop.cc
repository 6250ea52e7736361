/*
 * Builds the frameless, modal song-properties dialog and runs the tag-editing flow around it.
 * EditMp3File opens a TagEditSession on a local song path, fills the dialog with SetTexts and
 * SetFormat, and runs it with exec. On OK it hands Texts() to the session's Save and returns
 * trimmed copies of the texts. The constructor lays the fields out on a fixed grid and sets their
 * tab order, and DressFromSkin restyles them from the current skin, again on every show. An event
 * filter on each field turns Enter into a move to the next field.
 */
#include "ui/properties/mp3_prop.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <memory>

#include "core/metadata/metadata_error.h"
#include "core/ports/prompter.h"
#include "core/skin/skin_loader.h"
#include "core/text/strings.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/plain_text.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/main/window_drag.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr int kTitleHeight = 30;
constexpr int kRowTop = 40;
// Rows are 27 px apart, so the four field rows start at y 40, 67, 94 and 121.
constexpr int kRowStep = 27;
constexpr int kFieldHeight = 22;
constexpr int kLabelWidth = 66;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

void ShowError(const std::string& message, const std::string& detail) {
  // The message and the error text are joined by a blank line, in a box with only an OK button.
  CurrentPrompter().Ask(PromptRequest{"错误信息", message + "\r\n\r\n" + detail, PromptIcon::kError,
                                      PromptButtons::kOk});
}

}  // namespace

TFrmMp3Prop::TFrmMp3Prop(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("MP3信息"));
  setFixedSize(kWidth, kHeight);
  setFont(SongFont(12));
  setModal(true);

  // The title label is also the drag handle of the frameless window.
  title_ = NewPlainLabel(QStringLiteral("MP3信息属性"), this);
  title_->setGeometry(12, 0, 300, kTitleHeight);
  (new WindowDrag(*this))->AddHandle(title_);

  img_close_ = new TVxImage(this);
  img_close_->setToolTip(QStringLiteral("关闭"));
  img_close_->setCursor(Qt::PointingHandCursor);
  img_close_->setAutoSize(true);
  // The close picture rejects, the same as the close button.
  connect(img_close_, &TVxImage::clicked, this, &QDialog::reject);

  // Two fields a line, in the tab order: title, artist, album, year, genre, copyright, path.
  const int left = 12;
  const int right = 207;
  // Half-row field width: 403 / 2 - 12 - 66 - 8 = 115. A left field spans x 80 to 195; a right one
  // starts at 207 + 66 + 2 = 275 and ends at 390.
  const int half = kWidth / 2 - left - kLabelWidth - 8;
  e_title_ = AddField("标    题：", left, kRowTop, kLabelWidth, half);
  e_singer_ = AddField("艺 术 家：", right, kRowTop, kLabelWidth, half);
  e_disc_ = AddField("唱片专集：", left, kRowTop + kRowStep, kLabelWidth, half);
  e_year_ = AddField("发行年份：", right, kRowTop + kRowStep, kLabelWidth, half);
  e_style_ = AddField("流    派：", left, kRowTop + 2 * kRowStep, kLabelWidth, half);
  e_copyright_ = AddField("版 权 人：", right, kRowTop + 2 * kRowStep, kLabelWidth, half);
  // The path field takes the full row: 403 - 24 - 66 = 313 px, starting at x 80.
  edt_file_ = AddField("文件位置：", left, kRowTop + 3 * kRowStep, kLabelWidth,
                       kWidth - 2 * left - kLabelWidth);
  // Texts() never reads this field, and the style sheet's read-only rule dims its text.
  edt_file_->setReadOnly(true);

  format_ = new QLabel(this);
  format_->setTextFormat(Qt::PlainText);
  // The format label ends 8 px before OK: its width is 403 - 24 - 144 - 16 = 219, so it ends at x
  // 231, and OK starts at 239.
  format_->setGeometry(left, kHeight - 34, kWidth - 2 * left - 2 * 72 - 16, 24);

  btn_ok_ = new QPushButton(QStringLiteral("确定"), this);
  btn_close_ = new QPushButton(QStringLiteral("关闭"), this);
  btn_ok_->setGeometry(kWidth - 12 - 2 * 72 - 8, kHeight - 34, 72, 24);
  btn_close_->setGeometry(kWidth - 12 - 72, kHeight - 34, 72, 24);
  for (QPushButton* button : {btn_ok_, btn_close_}) {
    // Enter moves between the fields; it never closes the dialog by itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
  }
  connect(btn_ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btn_close_, &QPushButton::clicked, this, &QDialog::reject);

  // Enter follows this same chain, because eventFilter calls focusNextChild.
  QWidget::setTabOrder(e_title_, e_singer_);
  QWidget::setTabOrder(e_singer_, e_disc_);
  QWidget::setTabOrder(e_disc_, e_year_);
  QWidget::setTabOrder(e_year_, e_style_);
  QWidget::setTabOrder(e_style_, e_copyright_);
  QWidget::setTabOrder(e_copyright_, edt_file_);
  QWidget::setTabOrder(edt_file_, btn_ok_);
  QWidget::setTabOrder(btn_ok_, btn_close_);
  // The dialog is dressed here as well, so it has the skin's look before its first show.
  DressFromSkin();
}

// Places a right-aligned caption of label_width and, 2 px to its right, a line edit of field_width
// at the same y. Both are children of the dialog. The dialog filters the edit's events, which is
// how Enter is caught.
QLineEdit* TFrmMp3Prop::AddField(const char* label, int x, int y, int label_width,
                                 int field_width) {
  auto* caption = NewPlainLabel(QString::fromUtf8(label), this);
  caption->setGeometry(x, y, label_width, kFieldHeight);
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* field = new QLineEdit(this);
  field->setGeometry(x + label_width + 2, y, field_width, kFieldHeight);
  field->installEventFilter(this);
  return field;
}

void TFrmMp3Prop::SetFormat(const std::string& format) {
  // An empty format leaves the label blank rather than showing the prefix alone.
  format_->setText(format.empty() ? QString() : QStringLiteral("格式：") + Q(format));
}

void TFrmMp3Prop::SetTexts(const TagEdits& texts, const std::string& path) {
  e_title_->setText(Q(texts.title));
  e_year_->setText(Q(texts.year));
  e_singer_->setText(Q(texts.artist));
  e_style_->setText(Q(texts.genre));
  e_copyright_->setText(Q(texts.comment));
  e_disc_->setText(Q(texts.album));
  edt_file_->setText(Q(path));
  // The cursor goes back to the start, so a long path shows its beginning.
  edt_file_->setCursorPosition(0);
}

TagEdits TFrmMp3Prop::Texts() const {
  // Aggregate initialisation is positional, so the six texts fill TagEdits in its member
  // declaration order. The path field is not part of the result.
  return TagEdits{e_title_->text().toStdString(), e_singer_->text().toStdString(),
                  e_disc_->text().toStdString(),  e_year_->text().toStdString(),
                  e_style_->text().toStdString(), e_copyright_->text().toStdString()};
}

void TFrmMp3Prop::DressFromSkin() {
  const SkinValues& skin = CurrentSkin();
  const DialogColours colours = DialogColoursOf(skin);
  const QColor& text = colours.text;
  DressWindowLabels(this, colours);

  const QString fields =
      QStringLiteral(
          "QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:2px;"
          "padding:0 3px;selection-background-color:%4;}"
          "QLineEdit:focus{border-color:%4;}QLineEdit:read-only{color:%5;}")
          .arg(colours.field.name(), text.name(), colours.border.name(), colours.sel.name(),
               text.darker(130).name());
  for (QLineEdit* edit : {e_title_, e_singer_, e_disc_, e_year_, e_style_, e_copyright_, edt_file_})
    edit->setStyleSheet(fields);
  const QString buttons = DialogButtonStyle(colours, /*with_disabled=*/false);
  btn_ok_->setStyleSheet(buttons);
  btn_close_->setStyleSheet(buttons);

  PlaceCloseImage(img_close_, skin, kWidth, kTitleHeight, 8);
  // The background's top strip is reloaded so it matches the new skin.
  background_.ReloadTop();
  update();
}

void TFrmMp3Prop::showEvent(QShowEvent* event) {
  DressFromSkin();
  // Centred on the main window.
  if (QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
    // The dialog is centred on the frame of the parent's top-level window. With no parent, Qt
    // chooses the position.
    const QRect frame = owner->frameGeometry();
    move(frame.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  QDialog::showEvent(event);
  // Focus is set after the base showEvent, so the title field has it once the dialog is visible.
  e_title_->setFocus();
}

void TFrmMp3Prop::paintEvent(QPaintEvent*) {
  PaintSkinBackground(this, background_);
  QPainter p(this);
  // The title line's rule.
  p.setPen(ToQColor(CurrentSkin().Colors.BordLineColor));
  // The rule lies 2 px below the title area, at y 32, and stops 8 px short of each side.
  p.drawLine(8, kTitleHeight + 2, width() - 9, kTitleHeight + 2);
}

bool TFrmMp3Prop::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Both the main Return key and the keypad Enter count. Returning true consumes the key, so
    // neither the field nor a button sees it.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      focusNextChild();  // as Tab does
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<TagEdits> EditMp3File(const std::string& path, QWidget* parent) {
  // A blank path, or one that is not a local song, ends the flow without a message. The trimmed
  // path is used only for this test; the session gets the path as given.
  if (path.empty() || !IsLocalSongPath(TrimBlanks(path)))
    return std::nullopt;
  std::unique_ptr<TagEditSession> session;
  try {
    // A MetadataError while reading shows an error box and ends the flow before the dialog opens.
    session = std::make_unique<TagEditSession>(path);
  } catch (const MetadataError& e) {
    ShowError("无法读取歌曲文件！", e.what());
    return std::nullopt;
  }
  TFrmMp3Prop dialog(parent);
  dialog.SetTexts(session->Shown(), path);
  dialog.SetFormat(session->FormatText());
  // Cancel, the close picture and Escape all reject the dialog, and then nothing is saved.
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  TagEdits edits = dialog.Texts();
  try {
    // Save receives the texts exactly as typed. A MetadataError is reported, and nullopt is
    // returned.
    session->Save(edits);
  } catch (const MetadataError& e) {
    ShowError("无法保存歌曲信息，歌曲文件没有改动！", e.what());
    return std::nullopt;
  }
  // Trimming happens only after a successful save, on the copy that is returned to the caller.
  for (std::string* text :
       {&edits.title, &edits.artist, &edits.album, &edits.year, &edits.genre, &edits.comment}) {
    *text = std::string(TrimBlanks(*text));
  }
  return edits;
}

}  // namespace miravon
