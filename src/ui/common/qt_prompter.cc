#include "ui/common/qt_prompter.h"

#include <QApplication>
#include <QMessageBox>

#include "ui/skin/dialog_dress.h"

namespace miravon {

int QtPrompter::Ask(const PromptRequest& request) {
  QMessageBox box(QApplication::activeWindow());
  DressDialog(box);
  box.setWindowTitle(QString::fromStdString(request.caption));
  // Texts may carry what the service sent: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(request.text));
  switch (request.icon) {
    case PromptIcon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case PromptIcon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case PromptIcon::kWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case PromptIcon::kError:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  switch (request.buttons) {
    case PromptButtons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case PromptButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case PromptButtons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
  }
  switch (box.exec()) {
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
