/*
 * A modal dialog in which the user picks a picture and frames it for the normal window's back
 * picture. A picture comes from the earlier saved file (at construction), from a file decoded on
 * the BackgroundRunner, or from the skin's default. BackPictureView view_ keeps its placement
 * (natural size, stretch, zoom, drag offset). PicturePanel paints view_'s picture rectangle from
 * the cached scaled copy and turns mouse drags into DragPicture calls. OK renders the frame area
 * to BMP and writes it as TFrmNormal::kBackPictureFile in the data folder, and the dialog accepts
 * only when that write succeeded.
 */
#include "ui/normal/frm_set_back_pic.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <memory>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/log.h"
#include "core/base/user_dirs.h"
#include "core/base/utilities.h"
#include "ui/common/dialog_dress.h"
#include "ui/common/folder_dialog.h"
#include "ui/common/plain_text.h"
#include "ui/common/qt_main_thread.h"
#include "ui/common/skin_controls.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/skin_part.h"
#include "ui/main/window_drag.h"
#include "ui/normal/frm_normal.h"
#include "ui/skin/dialog_dress.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr char kPanelHint[] = "中部矩形区域即为最后所选区域。\r\n可直接拖动图片进行设置。";
constexpr char kSaveFailed[] = "背景图片保存失败。";
// pnPic's place in the dialog, as x, y, width and height.
constexpr QRect kPanelPlace{24, 62, 468, 239};

QRect ToQRect(const FaceRect& r) {
  return {r.x, r.y, r.width, r.height};
}

}  // namespace

// pnPic: white, the picture under four frame lines; pressing on the picture drags it.
class TFrmSetBackPic::PicturePanel : public QWidget {
 public:
  // Made a child of the dialog and reads dialog_.view_ directly, so it must not outlive the
  // dialog.
  explicit PicturePanel(TFrmSetBackPic& dialog) : QWidget(&dialog), dialog_(dialog) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect at = ToQRect(dialog_.view_.PictureRect());
    if (!at.isEmpty())
      p.drawImage(at.topLeft(), dialog_.ScaledPicture());
    // The four lines around the selection frame, outside its pixels.
    const QRect frame = ToQRect(BackPictureView::kFrame);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1, Qt::DashLine));
    // QPainter's 1 px outline of a QRect reaches x + width. For a frame at x 10 with width 100,
    // the lines fall on columns 9 and 110, just outside its pixels.
    p.drawRect(frame.adjusted(-1, -1, 0, 0));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton)
      return;
    // Only presses inside view_'s box start a drag; presses elsewhere on the panel are ignored.
    if (!ToQRect(dialog_.view_.Box()).contains(event->position().toPoint()))
      return;
    dragging_ = true;
    // Screen positions give the move deltas; the last point is updated after each move, so each
    // step passes only the distance since the previous one.
    last_ = event->globalPosition().toPoint();
    setCursor(Qt::SizeAllCursor);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_)
      return;
    const QPoint now = event->globalPosition().toPoint();
    dialog_.DragPicture(now.x() - last_.x(), now.y() - last_.y());
    last_ = now;
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    dragging_ = false;
    unsetCursor();
  }

 private:
  TFrmSetBackPic& dialog_;
  bool dragging_ = false;
  QPoint last_;
};

// The saved picture is loaded last, after Dress, so the panel and its view exist when SetPicture
// runs.
TFrmSetBackPic::TFrmSetBackPic(BackgroundRunner& runner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      runner_(runner),
      background_(kWidth, kHeight) {
  setWindowTitle(QStringLiteral("设置图像背景"));
  setFont(SongFont(12));
  resize(kWidth, kHeight);

  lbTitle = NewLabel(this, "背景图片设置");
  lbTitle->setGeometry(12, 0, kWidth - 60, 30);
  ImgClose = NewButton(this, "关闭");
  cbAutoSize = new QCheckBox(QStringLiteral("原始大小"), this);
  cbAutoSize->setGeometry(24, 36, 90, 20);
  cbStrech = new QCheckBox(QStringLiteral("拉伸"), this);
  cbStrech->setGeometry(120, 36, 70, 20);
  Label2 = NewPlainLabel(QStringLiteral("缩放："), this);
  Label2->setGeometry(210, 36, 44, 20);
  tbZoom = new QSlider(Qt::Horizontal, this);
  // Page step 1, so clicking the track moves the zoom one step at a time.
  tbZoom->setRange(0, BackPictureView::kZoomMax);
  tbZoom->setPageStep(1);
  tbZoom->setGeometry(254, 36, 170, 20);
  Label3 = NewPlainLabel(QStringLiteral("1倍"), this);
  Label3->setGeometry(432, 36, 60, 20);
  pnPic = new PicturePanel(*this);
  pnPic->setGeometry(kPanelPlace);
  pnPic->setToolTip(QString::fromUtf8(kPanelHint));
  btnLoad = new QPushButton(QStringLiteral("打开..."), this);
  btnLoad->setGeometry(24, 316, 80, 26);
  SpeedButton1 = new QPushButton(QStringLiteral("默认图片"), this);
  SpeedButton1->setGeometry(112, 316, 80, 26);
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  // OK sits 88 px left of Cancel: Cancel's 80 px width plus an 8 px gap, with 24 px kept at the
  // right edge.
  btnOK->setGeometry(kWidth - 24 - 80 - 88, 316, 80, 26);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setGeometry(kWidth - 24 - 80, 316, 80, 26);

  drag_ = new WindowDrag(*this);
  drag_->AddHandle(lbTitle);
  connect(ImgClose, &TVxImage::clicked, this, &QDialog::reject);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, &TFrmSetBackPic::btnOKClick);
  connect(btnLoad, &QPushButton::clicked, this, &TFrmSetBackPic::btnLoadClick);
  connect(SpeedButton1, &QPushButton::clicked, this, &TFrmSetBackPic::SpeedButton1Click);
  connect(cbAutoSize, &QCheckBox::toggled, this, &TFrmSetBackPic::cbAutoSizeClick);
  connect(cbStrech, &QCheckBox::toggled, this, &TFrmSetBackPic::cbStrechClick);
  connect(tbZoom, &QSlider::valueChanged, this, &TFrmSetBackPic::tbZoomChange);

  // A replaceable hook; an empty string stands for a cancelled dialog or no selection.
  choose_picture_file = [this] {
    const std::unique_ptr<QFileDialog> dialog = MakePictureFileDialog(this);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
      return QString();
    return dialog->selectedFiles().first();
  };
  Dress();
  // The picture saved before, if any, in the box 2 pixels inside the frame.
  const std::string saved = Paths().AppDir + TFrmNormal::kBackPictureFile;
  // Decoded synchronously here, unlike a picture opened with btnLoad, which goes through the
  // runner.
  if (FileExists(saved))
    SetPicture(DecodePicture(QString::fromStdString(saved)));
}

TFrmSetBackPic::~TFrmSetBackPic() = default;

std::unique_ptr<QFileDialog> TFrmSetBackPic::MakePictureFileDialog(QWidget* parent) {
  // Pictures are looked for where the desktop keeps them, in the skin's colours like the
  // program's other file dialogs.
  return MakeFileDialog(parent, QStringLiteral("打开"), UserPicturesFolder(),
                        QStringLiteral("图片 (*.bmp *.jpg *.jpeg *.png *.gif);;所有文件 (*)"),
                        QFileDialog::ExistingFile);
}

void TFrmSetBackPic::Dress() {
  const SkinValues& s = CurrentSkin();
  DressDialog(*this);
  const QColor label = ToQColor(s.Colors.LabelColor);
  for (QWidget* w : {static_cast<QWidget*>(lbTitle), static_cast<QWidget*>(Label2),
                     static_cast<QWidget*>(Label3), static_cast<QWidget*>(cbAutoSize),
                     static_cast<QWidget*>(cbStrech)})
    SetTextColor(w, label);
  for (QCheckBox* box : {cbAutoSize, cbStrech})
    DressCheckBox(*box, label);
  const QString buttons = DialogButtonStyle(DialogColoursOf(s), /*with_disabled=*/false);
  for (QPushButton* button : {btnLoad, SpeedButton1, btnOK, btnCancel})
    button->setStyleSheet(buttons);
  ImgClose->loadTriple(s.ImgCloseBt.ImgCloseBt1, s.ImgCloseBt.ImgCloseBt2,
                       s.ImgCloseBt.ImgCloseBt3);
  // Placed after its pictures load, so its own width sets the 6 px margin from the right edge.
  ImgClose->move(width() - ImgClose->width() - 6, 5);
}

void TFrmSetBackPic::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background is rebuilt at the current size on every paint.
  background_.SetWidth(width());
  background_.SetHeight(height());
  background_.Build();
  p.drawImage(0, 0, background_.bitmap());
}

// Takes no dialog state, so the worker task can call it without the dialog.
QImage TFrmSetBackPic::DecodePicture(const QString& path) {
  QImageReader reader(path);
  // Applies the file's orientation tag, so the size checked below is the size after rotation.
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // The header's size is checked first, so a huge picture is never decoded.
  if (size.isValid() && static_cast<qint64>(size.width()) * size.height() > kMaxPicturePixels)
    return {};
  // Qt's allocation limit is in megabytes: 4 bytes per pixel for the pixel cap, plus 1 for
  // rounding. A cap of 4,194,304 pixels gives 16 + 1 = 17.
  reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
  QImage image = reader.read();
  if (image.isNull())
    return {};
  // Decoded pictures and the skin default share one format, whatever the file held.
  return image.convertToFormat(QImage::Format_RGB32);
}

void TFrmSetBackPic::LoadPictureFile(const QString& path) {
  // The QPointer becomes null if the dialog is destroyed before the decode finishes.
  QPointer<TFrmSetBackPic> self(this);
  runner_.Post([self, path](std::stop_token stop) {
    QImage image = DecodePicture(path);
    // A stopped task drops its result without posting anything.
    if (stop.stop_requested())
      return;
    // SetPicture and the signal touch widgets, so they run on the main thread.
    QtMainThreadQueue::Instance().Post([self, image = std::move(image), path] {
      if (!self)
        return;
      if (image.isNull()) {
        WriteLogQuietly("SetBackPic: cannot read the picture " + path.toStdString());
      } else {
        self->SetPicture(image);
      }
      // Emitted on failure as well, with false, so a listener hears of every load that finished.
      emit self->pictureLoaded(!image.isNull());
    });
  });
}

void TFrmSetBackPic::SetPicture(const QImage& picture) {
  picture_ = picture;
  // Drops the cached scaled copy, so a new picture that maps to the same size is still scaled
  // again.
  scaled_ = QImage();
  view_.SetPicture({picture.width(), picture.height()});
  // Set again while natural size is on, so view_ applies that choice to the new picture's size.
  if (view_.natural_size())
    view_.SetNaturalSize(true);
  pnPic->update();
}

// The result is cached in scaled_ and rescaled only when the size of view_'s rectangle changes; an
// empty picture or an empty rectangle gives a null image.
const QImage& TFrmSetBackPic::ScaledPicture() const {
  const FaceRect at = view_.PictureRect();
  const QSize size(at.width, at.height);
  if (picture_.isNull() || size.isEmpty()) {
    scaled_ = QImage();
  } else if (scaled_.size() != size) {
    // When no scaling is needed, picture_ is used as it stands.
    scaled_ = size == picture_.size()
                  ? picture_
                  : picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return scaled_;
}

// Only the frame area is kept; any part the picture leaves uncovered stays white, and the 24-bit
// format has no alpha.
QImage TFrmSetBackPic::RenderFrame() const {
  const FaceRect& frame = BackPictureView::kFrame;
  QImage out(frame.width, frame.height, QImage::Format_RGB888);
  out.fill(Qt::white);
  const QRect at = ToQRect(view_.PictureRectInFrame());
  if (!at.isEmpty()) {
    QPainter p(&out);
    p.drawImage(at.topLeft(), ScaledPicture());
  }
  return out;
}

bool TFrmSetBackPic::SavePicture() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encoded into memory first, so the file on disk is not touched when encoding fails.
  if (!RenderFrame().save(&buffer, "BMP")) {
    WriteLogQuietly("SetBackPic: the picture could not be encoded");
    return false;
  }
  try {
    WriteFileAtomically(Paths().AppDir + TFrmNormal::kBackPictureFile,
                        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  } catch (const FileError& e) {
    // The failure is logged and false returned, which keeps the dialog open.
    WriteLogQuietly(std::string("SetBackPic: ") + e.what());
    return false;
  }
  return true;
}

// ---- Handlers -------------------------------------------------------------------------------

void TFrmSetBackPic::btnLoadClick() {
  const QString path = choose_picture_file ? choose_picture_file() : QString();
  if (!path.isEmpty())
    LoadPictureFile(path);
}

void TFrmSetBackPic::SpeedButton1Click() {
  // Converted to RGB32 like a decoded file, so all pictures reach view_ in one format.
  SetPicture(SkinImage(CurrentSkin().NmFrmBp.ImgNmFrmBk).convertToFormat(QImage::Format_RGB32));
}

void TFrmSetBackPic::btnOKClick() {
  // On failure a message is shown and the dialog stays open, so the user can try again or cancel.
  if (!SavePicture()) {
    ShowInfo(kSaveFailed);
    return;
  }
  accept();
}

void TFrmSetBackPic::cbAutoSizeClick(bool checked) {
  view_.SetNaturalSize(checked);
  // Whether zoom applies depends on view_ after the change, so the slider is enabled or disabled
  // to match.
  tbZoom->setEnabled(view_.zoom_enabled());
  // Back to the starting size: the zoom bar at 0 (its handler shows "1.0倍").
  if (!checked)
    tbZoom->setValue(0);
  pnPic->update();
}

void TFrmSetBackPic::cbStrechClick(bool checked) {
  view_.SetStretch(checked);
  // Brings the slider to view_'s zoom after the stretch change; when the value changes,
  // tbZoomChange also updates Label3.
  tbZoom->setValue(view_.zoom());
  pnPic->update();
}

void TFrmSetBackPic::tbZoomChange(int position) {
  view_.SetZoom(position);
  Label3->setText(QString::fromStdString(BackPictureView::ZoomText(position)));
  pnPic->update();
}

void TFrmSetBackPic::DragPicture(int dx, int dy) {
  view_.DragBy(dx, dy);
  pnPic->update();
}

}  // namespace miravon
