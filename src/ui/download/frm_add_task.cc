/*
 * Builds a frameless dialog with a fixed layout that the three Prepare methods put into add, album
 * or properties mode. The free functions at the end each build a fresh dialog on the stack, call
 * one Prepare method, centre it on the primary screen and run it modally, reading the result back
 * only on acceptance. btnOKClick writes the choices into the shared settings and the ini file, but
 * only when that file exists, and then accepts. The window is dragged by its title label through
 * the event filter, and it takes the current skin again on every show.
 */
#include "ui/download/frm_add_task.h"

#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "core/base/app_paths.h"
#include "core/base/settings.h"
#include "core/skin/skin_loader.h"
#include "ui/common/folder_dialog.h"
#include "ui/common/plain_text.h"
#include "ui/common/skin_controls.h"
#include "ui/controls/vx_image.h"
#include "ui/main/skin_part.h"
#include "ui/skin/dialog_dress.h"
#include "ui/skin/skin.h"

namespace miravon {

namespace {

// Adds a '/' when the folder lacks one, so "D:/Down" becomes "D:/Down/" and "D:/Down/" stays as it
// is; an empty folder becomes "/".
std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return folder;
}

// The label gets no geometry of its own, so adjustSize sizes it to its text.
QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y) {
  auto* label = NewPlainLabel(QString::fromUtf8(text), parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

}  // namespace

// Every widget is created with the dialog as its Qt parent, which owns and deletes it; the fixed
// coordinates below fit the 382 × 155 size.
TFrmAddTask::TFrmAddTask(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      lbTitle(MakeLabel(this, "添加下载任务", 12, 8)),
      lbPath(MakeLabel(this, "存储目录：", 16, 42)),
      edtPath(new QLineEdit(this)),
      btnSavePath(new QPushButton(QStringLiteral("浏览..."), this)),
      Label2(MakeLabel(this, "另存名称：", 16, 72)),
      edtFileName(new QLineEdit(this)),
      cbAutoName(new QCheckBox(QStringLiteral("自动命名"), this)),
      cbNotHint(new QCheckBox(QStringLiteral("设置为默认目录，并且以后不再提示"), this)),
      btnOK(new QPushButton(QStringLiteral("确定"), this)),
      btnCancel(new QPushButton(QStringLiteral("取消"), this)),
      ImgClose(new TVxImage(this)) {
  setFixedSize(382, 155);
  QFont bold = lbTitle->font();
  bold.setBold(true);
  lbTitle->setFont(bold);
  // Sized again after the font change, because bold text is wider than the size computed in
  // MakeLabel.
  lbTitle->adjustSize();
  // The window has no frame, so presses and moves on the title label are what drag it (see
  // eventFilter).
  lbTitle->installEventFilter(this);
  edtPath->setGeometry(88, 38, 200, 22);
  btnSavePath->setGeometry(296, 37, 70, 24);
  edtFileName->setGeometry(88, 68, 200, 22);
  cbAutoName->setGeometry(296, 68, 80, 22);
  cbNotHint->setGeometry(16, 98, 280, 22);
  btnOK->setGeometry(216, 124, 70, 24);
  btnCancel->setGeometry(296, 124, 70, 24);
  ImgClose->setToolTip(QStringLiteral("关闭"));
  ImgClose->setAutoSize(true);
  // The starting place only; Dress moves the close image to the right edge once its picture has
  // loaded.
  ImgClose->setGeometry(360, 6, 14, 14);

  // With automatic naming on, the typed name is not used, so the field is disabled.
  connect(cbAutoName, &QCheckBox::toggled, this, [this](bool on) { edtFileName->setEnabled(!on); });
  connect(edtPath, &QLineEdit::textChanged, edtPath,
          [this](const QString& text) { edtPath->setToolTip(PlainToolTip(text)); });
  connect(edtFileName, &QLineEdit::textChanged, edtFileName,
          [this](const QString& text) { edtFileName->setToolTip(PlainToolTip(text)); });
  connect(btnSavePath, &QPushButton::clicked, this, &TFrmAddTask::btnSavePathClick);
  connect(btnOK, &QPushButton::clicked, this, &TFrmAddTask::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ImgClose, &TVxImage::clicked, this, &QDialog::reject);
  btnOK->setDefault(true);
  // Dress runs again in showEvent, so a skin change made while the dialog is hidden is still
  // shown.
  Dress();
}

void TFrmAddTask::PrepareAdd(const std::string& file_name) {
  // Both flags are reset so that a dialog filled by PrepareAdd alone is in add mode; the album and
  // properties variants set their own flag after this call.
  properties_ = false;
  album_ = false;
  const Settings& settings = AppSettings();
  cbAutoName->setChecked(settings.AutoRename);
  edtFileName->setEnabled(!settings.AutoRename);
  // The box means "don't show again", so it is the inverse of ShowAddTaskHint.
  cbNotHint->setChecked(!settings.ShowAddTaskHint);
  lbTitle->setText(QStringLiteral("添加下载任务"));
  lbTitle->adjustSize();
  edtFileName->setText(QString::fromStdString(file_name));
  edtPath->setText(QString::fromStdString(settings.DownloadFolder));
  edtPath->setToolTip(PlainToolTip(edtPath->text()));
  edtFileName->setToolTip(PlainToolTip(edtFileName->text()));
}

void TFrmAddTask::PrepareAlbum(const std::string& album, const std::string& folder) {
  PrepareAdd(album);
  album_ = true;
  edtFileName->setReadOnly(true);
  edtFileName->setEnabled(false);
  cbAutoName->setEnabled(false);
  // Replaces the default download folder that PrepareAdd put in the field.
  edtPath->setText(QString::fromStdString(folder));
  edtPath->setToolTip(PlainToolTip(edtPath->text()));
}

std::string TFrmAddTask::Folder() const {
  return WithSlash(edtPath->text().toStdString());
}

void TFrmAddTask::PrepareProperties(const std::string& folder, const std::string& file_name) {
  PrepareAdd(file_name);
  properties_ = true;
  lbTitle->setText(QStringLiteral("查看下载任务属性"));
  lbTitle->adjustSize();
  edtPath->setText(QString::fromStdString(folder));
  edtPath->setReadOnly(true);
  edtFileName->setReadOnly(true);
  btnSavePath->setEnabled(false);
  cbAutoName->setEnabled(false);
  // The box is the first stop of the tab order.
  setTabOrder(cbNotHint, btnOK);
  setTabOrder(btnOK, btnCancel);
  setTabOrder(btnCancel, edtPath);
  setTabOrder(edtPath, edtFileName);
}

// folder goes in as the starting choice and comes back with the pick; the field changes only when
// BrowseForFolder returns true.
void TFrmAddTask::btnSavePathClick() {
  std::string folder = edtPath->text().toStdString();
  if (BrowseForFolder("选择下载存储目录：", "", folder))
    edtPath->setText(QString::fromStdString(WithSlash(folder)));
}

void TFrmAddTask::btnOKClick() {
  // With no ini file in the application folder, neither the file nor the in-memory settings
  // change, but the dialog is still accepted.
  const std::string ini = Paths().AppDir + kSystemIni;
  if (QFile::exists(QString::fromStdString(ini))) {
    Settings& settings = AppSettings();
    // Only add mode changes the default folder and auto-rename, because in the other modes the
    // folder shown is not a default.
    if (!properties_ && !album_) {
      settings.DownloadFolder = WithSlash(edtPath->text().toStdString());
      // The in-memory folder always takes the choice, but the file gets it only when it differs
      // from the built-in one: with AppDir "/opt/app/" and "/opt/app/DownLoad" typed, WithSlash
      // makes the two equal and nothing is written.
      if (settings.DownloadFolder != Paths().AppDir + "DownLoad/")
        SaveSetting(ini, "DownLoad", "DefaultDownloadDir", settings.DownloadFolder);
      settings.AutoRename = cbAutoName->isChecked();
      SaveSetting(ini, "DownLoad", "IsAutoRename", settings.AutoRename ? "1" : "0");
    }
    // The hint choice is stored in every mode.
    settings.ShowAddTaskHint = !cbNotHint->isChecked();
    SaveSetting(ini, "DownLoad", "IsAddTaskShowHint", settings.ShowAddTaskHint ? "1" : "0");
  }
  accept();
}

void TFrmAddTask::Dress() {
  DressDialog(*this);
  const SkinValues& s = CurrentSkin();
  SetTextColor(this, ToQColor(s.Colors.LabelColor));
  for (QCheckBox* box : {cbAutoName, cbNotHint})
    DressCheckBox(*box, ToQColor(s.Colors.LabelColor));
  ImgClose->loadTriple(s.ImgCloseBt.ImgCloseBt1, s.ImgCloseBt.ImgCloseBt2,
                       s.ImgCloseBt.ImgCloseBt3);
  // Without a loaded picture, the image keeps the geometry set in the constructor.
  if (!ImgClose->picture().isNull())
    ImgClose->move(width() - ImgClose->width() - 6, 6);
  update();
}

void TFrmAddTask::showEvent(QShowEvent* event) {
  Dress();
  QDialog::showEvent(event);
  // Puts the cursor after the last character so that the end of a long path is the part shown.
  edtPath->setCursorPosition(edtPath->text().size());
}

void TFrmAddTask::paintEvent(QPaintEvent*) {
  // The skin background: filled with the back colour, outlined with the border colour.
  const SkinValues& s = CurrentSkin();
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(s.Colors.BackColor));
  painter.setPen(ToQColor(s.Colors.BordLineColor));
  // Shrunk by one pixel so the one-pixel outline falls inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A press stores the offset from the window's corner to the cursor, and each move keeps it:
// pressing at (500,300) with the window at (400,250) stores (100,50), and moving to (520,310)
// places the window at (420,260). Both events are consumed.
bool TFrmAddTask::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbTitle) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
      drag_from_ = mouse->globalPosition().toPoint() - pos();
      return true;
    }
    if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
      move(mouse->globalPosition().toPoint() - drag_from_);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

namespace {

// The available geometry leaves out taskbars; with no primary screen, the dialog stays where it
// is.
void Centre(QWidget& dialog) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
  }
}

}  // namespace

// file_name goes in as the proposed name and is overwritten only when the user confirms.
bool AskAddTask(std::string& file_name, QWidget* parent) {
  TFrmAddTask dialog(parent);
  dialog.PrepareAdd(file_name);
  Centre(dialog);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  file_name = dialog.FileName();
  return true;
}

bool AskAddAlbum(const std::string& album, std::string& folder, QWidget* parent) {
  TFrmAddTask dialog(parent);
  dialog.PrepareAlbum(album, folder);
  Centre(dialog);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  // Folder() adds the trailing '/'.
  folder = dialog.Folder();
  return true;
}

void ShowTaskProperties(const std::string& folder, const std::string& file_name, QWidget* parent) {
  TFrmAddTask dialog(parent);
  dialog.PrepareProperties(folder, file_name);
  Centre(dialog);
  // Nothing comes back from properties mode, so the result of exec is not used.
  dialog.exec();
}

}  // namespace miravon
