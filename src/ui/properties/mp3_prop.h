// The song properties dialog TFrmMp3Prop ("MP3信息") and the editing flow that runs it: the
// song is copied and read, the user edits its texts, and the song is written anew with them.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "core/metadata/tag_edit.h"
#include "ui/controls/bg_bmp.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace miravon {

class TVxImage;

class TFrmMp3Prop : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 403;
  static constexpr int kHeight = 197;

  explicit TFrmMp3Prop(QWidget* parent = nullptr);

  // The six texts and the song's path (shown read-only).
  void SetTexts(const TagEdits& texts, const std::string& path);
  // The song's format, bit depth and sample rate, shown as plain text beside the buttons.
  void SetFormat(const std::string& format);
  QLabel* format_line() const { return format_; }
  // The texts as typed (the flow trims them when it saves).
  TagEdits Texts() const;

  QLineEdit* e_Title() const { return e_title_; }
  QLineEdit* e_Singer() const { return e_singer_; }
  QLineEdit* e_Disc() const { return e_disc_; }
  QLineEdit* e_year() const { return e_year_; }
  QLineEdit* e_Style() const { return e_style_; }
  QLineEdit* e_Copyright() const { return e_copyright_; }
  QLineEdit* edtFile() const { return edt_file_; }
  QPushButton* btnOK() const { return btn_ok_; }
  QPushButton* btnClose() const { return btn_close_; }
  TVxImage* ImgClose() const { return img_close_; }
  QLabel* title_line() const { return title_; }

  // The skin's colours and the close picture (done when shown).
  void DressFromSkin();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* AddField(const char* label, int x, int y, int label_width, int field_width);

  TBGBmp background_{kWidth, kHeight};
  QLabel* title_ = nullptr;
  QLabel* format_ = nullptr;
  TVxImage* img_close_ = nullptr;
  QLineEdit* e_title_ = nullptr;
  QLineEdit* e_singer_ = nullptr;
  QLineEdit* e_disc_ = nullptr;
  QLineEdit* e_year_ = nullptr;
  QLineEdit* e_style_ = nullptr;
  QLineEdit* e_copyright_ = nullptr;
  QLineEdit* edt_file_ = nullptr;
  QPushButton* btn_ok_ = nullptr;
  QPushButton* btn_close_ = nullptr;
};

// The editing flow for a local song: nothing for an empty path or a service song. The song is
// copied to path + ".bak" and read from the copy, the dialog shows its texts, and on OK the song
// is written anew with the texts, trimmed. The texts saved, or nullopt when nothing was saved: a
// song that cannot be read or written is reported and stays as it was, and after a failed save
// its ".bak" copy is kept.
std::optional<TagEdits> EditMp3File(const std::string& path, QWidget* parent);

}  // namespace miravon
