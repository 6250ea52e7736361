/*
 * Lays out the picture viewer (a folder tree, the chosen picture and a thumbnail strip) and passes
 * choices between them. A folder chosen in the tree goes through TreeFolderChosen to ShowFolder,
 * which clears the shown picture and refills the strip. A slot chosen in the strip calls
 * ShowPicture, which has the strip's loader decode the file; when the decoded path still equals
 * picture_path_, the picture is set, fitted by FitPicture and announced with pictureShown. The
 * tree is made only by EnsureTree from showEvent, so FormResize and Dress skip it while st_view_
 * is null. An application-wide event filter swallows right-button events aimed inside the visible
 * photo-pages panel.
 */
#include "ui/pictures/frm_pic_view.h"

#include <sys/stat.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "core/skin/skin_loader.h"
#include "core/text/encoding.h"
#include "ui/common/plain_text.h"
#include "ui/controls/cjk_font.h"
#include "ui/controls/vx_sharde_line.h"
#include "ui/main/skin_part.h"
#include "ui/pictures/pict_file_list.h"
#include "ui/playlist/list_trees.h"
#include "ui/skin/skin.h"

namespace miravon {

namespace {

constexpr int kTreeLeft = 4;
constexpr int kTreeWidth = 150;
constexpr int kTopLineY = 34;
// The left divider's x: 4 + 150 + 4 = 158, just right of the tree column; the picture's column and
// the panel are placed from it.
constexpr int kLeftLineX = kTreeLeft + kTreeWidth + 4;
// The viewer's picture is decoded at most this large; the fitting still uses its own size.
constexpr int kPictureBound = 3072;

// adjustSize fits the label to its text, so FormResize can place the picture name from lb_view_'s
// width.
QLabel* NewTitle(QWidget* parent, const char* text) {
  auto* label = NewPlainLabel(QString::fromUtf8(text), parent);
  label->setFont(SongFont(12));
  label->adjustSize();
  return label;
}

// True only for a regular file; a directory or a failing stat gives false. The path's bytes go to
// stat unchanged.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Counts presses, releases and double clicks of the right button, and every context-menu event
// however it was raised.
bool IsRightButtonEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- the picture control

TPicBox::TPicBox(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Image1"));
}

void TPicBox::SetPicture(const QImage& image) {
  picture_ = image;
  update();
}

// An empty picture draws nothing. Otherwise the image is stretched over the whole widget, so its
// shape on screen is set by the geometry FitPicture gives the widget.
void TPicBox::paintEvent(QPaintEvent* /*event*/) {
  if (picture_.isNull())
    return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect(), picture_);
}

void TPicBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    emit doubleClicked();
}

// ---------------------------------------------------------------- the viewer

TFrmPicView::TFrmPicView(PicViewHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("FrmPicView"));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::ClickFocus);
  lb_folders_ = NewTitle(this, "文件夹");
  lb_view_ = NewTitle(this, "图片显示");
  lb_preview_ = NewTitle(this, "图片预览");
  lb_pic_name_ = NewTitle(this, "");
  lb_pic_name_->setAlignment(Qt::AlignCenter);
  for (TVxShardeLine** line : {&top_line1_, &top_line2_, &top_line3_, &left_line_, &right_line_})
    *line = new TVxShardeLine(this);
  image1_ = new TPicBox(this);
  image1_->hide();
  // Does nothing when no picture is chosen or its file has gone. Otherwise it uses the host's
  // opener if one is set, else the desktop URL opener with the path decoded from local bytes.
  connect(image1_, &TPicBox::doubleClicked, this, [this] {
    if (picture_path_.empty() || !FileExists(picture_path_))
      return;
    if (host_.open_file) {
      host_.open_file(picture_path_);
      return;
    }
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(picture_path_))));
  });
  strip_ = new TPictFileList(this);
  strip_->SetSelectionCallback([this](TPictSlot& slot) { ShowPicture(slot.path()); });
  panel2_ = new QWidget(this);
  panel2_->setObjectName(QStringLiteral("Panel2"));
  panel2_->hide();
  // Right-button presses and releases never reach the photo pages' browser.
  qApp->installEventFilter(this);
  // FollowSkin is given Dress to rerun. The labels and lines above must exist first, because Dress
  // and FormResize use them.
  FollowSkin(this, [this] { Dress(); });
  Dress();
  FormResize();
  strip_->ShowFolder("");
  created_ = true;
}

// Without this the application would keep routing events to a destroyed window.
TFrmPicView::~TFrmPicView() {
  qApp->removeEventFilter(this);
}

// The first call builds the tree; later calls return the same one. Dress and FormResize run again
// because both skipped the tree while it was null.
TFolderTree* TFrmPicView::EnsureTree() {
  if (st_view_ != nullptr)
    return st_view_;
  st_view_ = new TFolderTree(this);
  st_view_->SetSelectionShown(true);
  st_view_->Refresh();
  st_view_->installEventFilter(this);
  connect(st_view_, &TFolderTree::folderActivated, this, &TFrmPicView::TreeFolderChosen);
  Dress();
  FormResize();
  st_view_->show();
  return st_view_;
}

ViewerGeometry TFrmPicView::Geometry() const {
  return {width(), height(), kTreeWidth, kTopLineY, kLeftLineX};
}

// For 800×600, the right line is at x 620 and 569 high, and top_line2 starts at 164 and is 620 −
// 158 − 12 = 450 wide. The strip is at (640, 42), 140×533, and the panel at (162, 4), 628×595. The
// std::max calls keep sizes at zero in tiny windows.
void TFrmPicView::FormResize() {
  const int w = width(), h = height();
  right_line_->setGeometry(w - 180, 8, 2, std::max(h - 31, 0));
  left_line_->setGeometry(kLeftLineX, 8, 2, std::max(h - 31, 0));
  top_line1_->setGeometry(kTreeLeft, kTopLineY, kTreeWidth, 2);
  top_line2_->setGeometry(kLeftLineX + 6, kTopLineY,
                          std::max(right_line_->x() - left_line_->x() - 12, 0), 2);
  top_line3_->setGeometry(w - 172, kTopLineY, 164, 2);
  lb_folders_->move(12, 14);
  lb_view_->move(kLeftLineX + 12, 14);
  lb_preview_->move(top_line3_->x(), 14);
  // The name centred over the picture's column, right of its title.
  const int name_left = lb_view_->x() + lb_view_->width() + 8;
  lb_pic_name_->setGeometry(name_left, 14, std::max(right_line_->x() - 8 - name_left, 0),
                            lb_view_->height());
  if (st_view_ != nullptr)
    st_view_->setGeometry(kTreeLeft, kTopLineY + 6, kTreeWidth, std::max(h - kTopLineY - 31, 0));
  const int strip_y = top_line3_->y() + 8;
  strip_->setGeometry(w - 160, strip_y, 140, std::max(h - strip_y - 25, 0));
  const int panel_x = left_line_->x() + left_line_->width() + 2;
  panel2_->setGeometry(panel_x, 4, std::max(w - panel_x - 10, 0), std::max(h - 5, 0));
  FitPicture();
}

void TFrmPicView::FitPicture() {
  const bool loaded = !image1_->picture().isNull();
  // Passes the file's own size only when a picture is loaded, and zero otherwise. own_size_ can
  // exceed the decoded image, which is bounded by kPictureBound.
  const PictureBox box = miravon::FitPicture(Geometry(), loaded ? own_size_.width() : 0,
                                             loaded ? own_size_.height() : 0);
  image1_->setGeometry(box.x, box.y, box.width, box.height);
}

void TFrmPicView::Dress() {
  const SkinValues& s = CurrentSkin();
  const QColor back = ToQColor(s.FrmPicList.BackColor);
  const QColor label = ToQColor(s.Colors.LabelColor);
  QPalette window = palette();
  window.setColor(QPalette::Window, back);
  window.setColor(QPalette::WindowText, label);
  window.setColor(QPalette::Mid, ToQColor(s.FrmPicList.BordLineColor));
  // The chosen thumbnail's frame.
  window.setColor(QPalette::Highlight, ToQColor(s.Colors.SelColor));
  setPalette(window);
  for (QLabel* title : {lb_folders_, lb_view_, lb_preview_})
    SetTextColor(title, label);
  // The name in the selection colour: the skins' light backgrounds would hide white text.
  SetTextColor(lb_pic_name_, ToQColor(s.Colors.SelColor));
  DressShardeLines({top_line1_, top_line2_, top_line3_, left_line_, right_line_}, s);
  if (st_view_ != nullptr) {
    TreeLook look;
    look.base = back;
    look.text = ToQColor(s.mp.LabelColor);
    look.selection = ToQColor(s.Colors.SelColor);
    look.selection_text = Qt::white;
    st_view_->SetLook(look, ToQColor(s.Colors.SelColor));
  }
  strip_->Dress();
  update();
}

void TFrmPicView::ShowFolder(const std::string& folder) {
  panel2_->hide();
  strip_->ShowFolder(folder);
  image1_->hide();
  image1_->SetPicture(QImage());
  picture_path_.clear();
  own_size_ = QSize();
  lb_pic_name_->clear();
  // A picture still being decoded for the old folder is not shown.
  strip_->loader().CancelLatest();
}

void TFrmPicView::TreeFolderChosen(const QString& folder) {
  // The switch back to the first tab happens even when the viewer is hidden. Only the folder
  // change needs it to be visible.
  if (host_.second_tab_shown && host_.show_first_tab && host_.second_tab_shown())
    host_.show_first_tab();
  if (!isVisible())
    return;
  ShowFolder(folder.toStdString());
}

void TFrmPicView::ShowPicture(const std::string& path) {
  if (!FileExists(path))
    return;
  picture_path_ = path;
  const QString shown = QString::fromStdString(LocalBytesToUtf8(path));
  image1_->setToolTip(PlainToolTip(shown));
  // The file name without its last extension.
  const std::string name = LocalBytesToUtf8(path.substr(path.rfind('/') + 1));
  const std::size_t dot = name.rfind('.');
  lb_pic_name_->setText(
      QString::fromStdString(dot == std::string::npos ? name : name.substr(0, dot)));
  strip_->loader().DecodeLatest(path, QSize(kPictureBound, kPictureBound),
                                [this](const std::string& decoded, const DecodedPicture& picture) {
                                  // The result is stale when another picture was chosen meanwhile
                                  // or the folder changed, and it is then ignored.
                                  if (decoded != picture_path_)
                                    return;
                                  // A picture that cannot be read stays hidden.
                                  if (picture.image.isNull()) {
                                    image1_->hide();
                                    image1_->SetPicture(QImage());
                                    own_size_ = QSize();
                                    return;
                                  }
                                  // Falls back to the decoded size when the loader reports no
                                  // valid own size.
                                  own_size_ = picture.own_size.isValid() ? picture.own_size
                                                                         : picture.image.size();
                                  image1_->SetPicture(picture.image);
                                  FitPicture();
                                  image1_->show();
                                  emit pictureShown();
                                });
}

// Down moves the strip forward one step and Up moves it back one step.
bool TFrmPicView::ScrollKey(int key) {
  if (key == Qt::Key_Down) {
    strip_->Scroll(+1);
    return true;
  }
  if (key == Qt::Key_Up) {
    strip_->Scroll(-1);
    return true;
  }
  return false;
}

void TFrmPicView::keyPressEvent(QKeyEvent* event) {
  if (ScrollKey(event->key()))
    return;
  QWidget::keyPressEvent(event);
}

// Key presses reach the tree first through this filter, so returning true stops the tree from
// moving.
bool TFrmPicView::eventFilter(QObject* watched, QEvent* event) {
  // The tree does not move on Up and Down: they scroll the strip.
  if (st_view_ != nullptr && watched == st_view_ && event->type() == QEvent::KeyPress &&
      ScrollKey(static_cast<QKeyEvent*>(event)->key()))
    return true;
  // Only events to a descendant of the visible panel are swallowed. Events to the panel itself
  // still pass.
  if (IsRightButtonEvent(event) && panel2_->isVisible()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && widget != panel2_ && panel2_->isAncestorOf(widget))
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TFrmPicView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

// The tree is built lazily on the first show, which keeps construction cheap.
void TFrmPicView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  EnsureTree();
}

}  // namespace miravon
