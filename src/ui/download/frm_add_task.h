// TFrmAddTask: asks where to save a song before it is added to the downloads (add mode), or
// shows where a task saves (properties mode). Borderless, 382 × 155, on the skin's background.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

namespace miravon {

class TVxImage;

class TFrmAddTask : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAddTask(QWidget* parent = nullptr);

  // Fills the dialog for adding a song proposed under file_name.
  void PrepareAdd(const std::string& file_name);
  // Fills the dialog for a whole album: its title stands in the name field (read-only: each
  // song keeps its own name) and its folder in the folder field. "确定" keeps the default
  // download folder as it was: the folder chosen is the album's.
  void PrepareAlbum(const std::string& album, const std::string& folder);
  // Fills the dialog for showing a task's folder and name.
  void PrepareProperties(const std::string& folder, const std::string& file_name);

  // "确定": stores the choices (see the .cc) and ends the dialog with true.
  void btnOKClick();
  // "浏览...": asks for a folder; a chosen one replaces the folder text.
  void btnSavePathClick();
  // The name the caller gets back.
  std::string FileName() const { return edtFileName->text().toStdString(); }
  bool propertiesMode() const { return properties_; }
  bool albumMode() const { return album_; }
  // The folder text with a trailing "/".
  std::string Folder() const;

  QLabel* lbTitle;
  QLabel* lbPath;
  QLineEdit* edtPath;
  QPushButton* btnSavePath;
  QLabel* Label2;
  QLineEdit* edtFileName;
  QCheckBox* cbAutoName;
  QCheckBox* cbNotHint;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  TVxImage* ImgClose;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Dress();

  bool properties_ = false;
  bool album_ = false;
  QPoint drag_from_;
};

// The dialog in add mode; true with file_name set to the chosen name on "确定".
bool AskAddTask(std::string& file_name, QWidget* parent = nullptr);
// The dialog once for an album's songs; true with folder set to the chosen folder on "确定".
bool AskAddAlbum(const std::string& album, std::string& folder, QWidget* parent = nullptr);
// The dialog in properties mode.
void ShowTaskProperties(const std::string& folder, const std::string& file_name,
                        QWidget* parent = nullptr);

}  // namespace miravon
