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
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/main/window_drag.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr int kTitleHeight = 30;
constexpr int kRowTop = 40;
constexpr int kRowStep = 27;
constexpr int kFieldHeight = 22;
constexpr int kLabelWidth = 66;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

void ShowError(const std::string& message, const std::string& detail) {
  CurrentPrompter().Ask(PromptRequest{"错误信息", message + "\r\n\r\n" + detail, PromptIcon::kError,
                                      PromptButtons::kOk});
}

}  // namespace

TFrmMp3Prop::TFrmMp3Prop(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("MP3信息"));
  setFixedSize(kWidth, kHeight);
  setFont(SongFont(12));
  setModal(true);

  title_ = new QLabel(QStringLiteral("MP3信息属性"), this);
  title_->setGeometry(12, 0, 300, kTitleHeight);
  (new WindowDrag(*this))->AddHandle(title_);

  img_close_ = new TVxImage(this);
  img_close_->setToolTip(QStringLiteral("关闭"));
  img_close_->setCursor(Qt::PointingHandCursor);
  img_close_->setAutoSize(true);
  connect(img_close_, &TVxImage::clicked, this, &QDialog::reject);

  // Two fields a line, in the tab order: title, artist, album, year, genre, copyright, path.
  const int left = 12;
  const int right = 207;
  const int half = kWidth / 2 - left - kLabelWidth - 8;
  e_title_ = AddField("标    题：", left, kRowTop, kLabelWidth, half);
  e_singer_ = AddField("艺 术 家：", right, kRowTop, kLabelWidth, half);
  e_disc_ = AddField("唱片专集：", left, kRowTop + kRowStep, kLabelWidth, half);
  e_year_ = AddField("发行年份：", right, kRowTop + kRowStep, kLabelWidth, half);
  e_style_ = AddField("流    派：", left, kRowTop + 2 * kRowStep, kLabelWidth, half);
  e_copyright_ = AddField("版 权 人：", right, kRowTop + 2 * kRowStep, kLabelWidth, half);
  edt_file_ = AddField("文件位置：", left, kRowTop + 3 * kRowStep, kLabelWidth,
                       kWidth - 2 * left - kLabelWidth);
  edt_file_->setReadOnly(true);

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

  QWidget::setTabOrder(e_title_, e_singer_);
  QWidget::setTabOrder(e_singer_, e_disc_);
  QWidget::setTabOrder(e_disc_, e_year_);
  QWidget::setTabOrder(e_year_, e_style_);
  QWidget::setTabOrder(e_style_, e_copyright_);
  QWidget::setTabOrder(e_copyright_, edt_file_);
  QWidget::setTabOrder(edt_file_, btn_ok_);
  QWidget::setTabOrder(btn_ok_, btn_close_);
  DressFromSkin();
}

QLineEdit* TFrmMp3Prop::AddField(const char* label, int x, int y, int label_width,
                                 int field_width) {
  auto* caption = new QLabel(QString::fromUtf8(label), this);
  caption->setGeometry(x, y, label_width, kFieldHeight);
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* field = new QLineEdit(this);
  field->setGeometry(x + label_width + 2, y, field_width, kFieldHeight);
  field->installEventFilter(this);
  return field;
}

void TFrmMp3Prop::SetTexts(const TagEdits& texts, const std::string& path) {
  e_title_->setText(Q(texts.title));
  e_year_->setText(Q(texts.year));
  e_singer_->setText(Q(texts.artist));
  e_style_->setText(Q(texts.genre));
  e_copyright_->setText(Q(texts.comment));
  e_disc_->setText(Q(texts.album));
  edt_file_->setText(Q(path));
  edt_file_->setCursorPosition(0);
}

TagEdits TFrmMp3Prop::Texts() const {
  return TagEdits{e_title_->text().toStdString(), e_singer_->text().toStdString(),
                  e_disc_->text().toStdString(),  e_year_->text().toStdString(),
                  e_style_->text().toStdString(), e_copyright_->text().toStdString()};
}

void TFrmMp3Prop::DressFromSkin() {
  const SkinValues& skin = CurrentSkin();
  const QColor text = ToQColor(skin.Colors.LabelColor);
  const QColor field = ToQColor(skin.FrmPicList.BackColor);
  const QColor border = ToQColor(skin.Colors.BordLineColor);
  const QColor sel = ToQColor(skin.Colors.SelColor);
  const QColor button = ToQColor(skin.mp.Color);

  QPalette own = palette();
  own.setColor(QPalette::WindowText, text);
  own.setColor(QPalette::Window, ToQColor(skin.Colors.BackColor));
  setPalette(own);
  for (QLabel* label : findChildren<QLabel*>())
    label->setPalette(own);

  const QString fields =
      QStringLiteral(
          "QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:2px;"
          "padding:0 3px;selection-background-color:%4;}"
          "QLineEdit:focus{border-color:%4;}QLineEdit:read-only{color:%5;}")
          .arg(field.name(), text.name(), border.name(), sel.name(), text.darker(130).name());
  for (QLineEdit* edit : {e_title_, e_singer_, e_disc_, e_year_, e_style_, e_copyright_, edt_file_})
    edit->setStyleSheet(fields);
  const QString buttons =
      QStringLiteral(
          "QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:3px;}"
          "QPushButton:hover,QPushButton:focus{border-color:%4;}"
          "QPushButton:pressed{background:%3;}")
          .arg(button.name(), text.name(), border.name(), sel.name());
  btn_ok_->setStyleSheet(buttons);
  btn_close_->setStyleSheet(buttons);

  const auto& close = skin.ImgCloseBt;
  img_close_->loadTriple(close.ImgCloseBt1, close.ImgCloseBt2, close.ImgCloseBt3);
  const QSize size = img_close_->picture().isNull() ? QSize(18, 18) : img_close_->picture().size();
  img_close_->setGeometry(kWidth - size.width() - 8, (kTitleHeight - size.height()) / 2 + 1,
                          size.width(), size.height());
  background_.ReloadTop();
  update();
}

void TFrmMp3Prop::showEvent(QShowEvent* event) {
  DressFromSkin();
  // Centred on the main window.
  if (QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
    const QRect frame = owner->frameGeometry();
    move(frame.center() - QPoint(kWidth / 2, kHeight / 2));
  }
  QDialog::showEvent(event);
  e_title_->setFocus();
}

void TFrmMp3Prop::paintEvent(QPaintEvent*) {
  background_.SetWidth(width());
  background_.SetHeight(height());
  background_.Build();
  QPainter p(this);
  p.drawImage(0, 0, background_.bitmap());
  // The title line's rule.
  p.setPen(ToQColor(CurrentSkin().Colors.BordLineColor));
  p.drawLine(8, kTitleHeight + 2, width() - 9, kTitleHeight + 2);
}

bool TFrmMp3Prop::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      focusNextChild();  // as Tab does
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

std::optional<TagEdits> EditMp3File(const std::string& path, QWidget* parent) {
  if (path.empty() || !IsLocalSongPath(TrimBlanks(path)))
    return std::nullopt;
  std::unique_ptr<TagEditSession> session;
  try {
    session = std::make_unique<TagEditSession>(path);
  } catch (const MetadataError& e) {
    ShowError("无法读取歌曲文件！", e.what());
    return std::nullopt;
  }
  TFrmMp3Prop dialog(parent);
  dialog.SetTexts(session->Shown(), path);
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  TagEdits edits = dialog.Texts();
  try {
    session->Save(edits);
  } catch (const MetadataError& e) {
    ShowError("无法保存歌曲信息，歌曲文件没有改动！", e.what());
    return std::nullopt;
  }
  for (std::string* text :
       {&edits.title, &edits.artist, &edits.album, &edits.year, &edits.genre, &edits.comment}) {
    *text = std::string(TrimBlanks(*text));
  }
  return edits;
}

}  // namespace miravon
