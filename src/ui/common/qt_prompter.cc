#include "ui/common/qt_prompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPainter>
#include <QSpacerItem>

#include "ui/common/dialog_dress.h"
#include "ui/common/dialog_layer.h"
#include "ui/skin/dialog_dress.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// Room the window system takes in a title bar beside the caption: its buttons, its margins.
constexpr int kTitleBarRoom = 150;
constexpr int kIconSide = 32;

}  // namespace

QPixmap PromptIconPixmap(PromptIcon icon, int side) {
  QColor disc;
  QString sign;
  switch (icon) {
    case PromptIcon::kInformation:
      disc = QColor(0x2f, 0x80, 0xd1);
      sign = QStringLiteral("i");
      break;
    case PromptIcon::kQuestion:
      disc = QColor(0x2f, 0x80, 0xd1);
      sign = QStringLiteral("?");
      break;
    case PromptIcon::kWarning:
      disc = QColor(0xe0, 0x8e, 0x0b);
      sign = QStringLiteral("!");
      break;
    case PromptIcon::kError:
      disc = QColor(0xd0, 0x3b, 0x3b);
      sign = QStringLiteral("\u00d7");
      break;
  }
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(disc);
  p.drawEllipse(QRectF(1, 1, side - 2, side - 2));
  QFont font = QApplication::font();
  font.setBold(true);
  font.setPixelSize(side * 2 / 3);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, sign);
  return pixmap;
}

int PromptWidthForCaption(const QString& caption, const QFont& font) {
  return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarRoom;
}

std::unique_ptr<QMessageBox> MakePromptBox(const PromptRequest& request, QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  QMessageBox& b = *box;
  DressDialog(b);
  const QString caption = QString::fromStdString(request.caption);
  b.setWindowTitle(caption);
  // Texts may carry what the service sent: never read as markup.
  b.setTextFormat(Qt::PlainText);
  b.setText(QString::fromStdString(request.text));
  b.setIconPixmap(PromptIconPixmap(request.icon, kIconSide));
  switch (request.buttons) {
    case PromptButtons::kOk:
      b.setStandardButtons(QMessageBox::Ok);
      break;
    case PromptButtons::kOkCancel:
      b.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case PromptButtons::kYesNo:
      b.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
  }
  // Plain buttons in the skin's colours: no pictures of the desktop's icon theme on them.
  const QString style = DialogButtonStyle(DialogColoursOf(CurrentSkin()), false);
  for (QAbstractButton* button : b.buttons()) {
    button->setIcon(QIcon());
    button->setMinimumWidth(72);
    if (CurrentSkin().Colors.BackColor != CurrentSkin().Colors.LabelColor)
      button->setStyleSheet(style);
  }
  // A message box sizes itself by its text; its caption would be cut in the title bar. A row
  // of the caption's width under everything keeps it wide enough.
  if (auto* grid = qobject_cast<QGridLayout*>(b.layout())) {
    grid->addItem(new QSpacerItem(PromptWidthForCaption(caption, b.font()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box;
}

int QtPrompter::Ask(const PromptRequest& request) {
  const std::unique_ptr<QMessageBox> box = MakePromptBox(request, DialogOwner());
  switch (box->exec()) {
    case QMessageBox::Ok:
      return kAnswerOk;
    case QMessageBox::Yes:
      return kAnswerYes;
    case QMessageBox::No:
      return kAnswerNo;
    default:
      return kAnswerCancel;
  }
}

}  // namespace miravon
