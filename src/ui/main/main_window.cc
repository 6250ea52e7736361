#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cerrno>
#include <cstring>

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "core/app/log.h"
#include "core/app/run_state.h"
#include "core/app/settings.h"
#include "core/app/utilities.h"
#include "platform/device_identity.h"
#include "platform/media_probe.h"
#include "platform/process_launch.h"
#include "ui/common/window_shape.h"

namespace miravon {
namespace {

constexpr char kShareBlockName[] = "Pelomap";
constexpr std::size_t kShareBlockSize = 1024;

// Thrown by a start-up step that cannot go on; the guard turns it into one log record.
struct StartupFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace

TFrmMain::TFrmMain(DeviceIdentityLibrary& identity, std::string command_line_file, QWidget* parent)
    : QWidget(parent), identity_(identity), command_line_file_(std::move(command_line_file)) {
  FormCreate();
}

TFrmMain::~TFrmMain() {
  FormDestroy();
}

void TFrmMain::FormCreate() {
  // Borderless: the skin draws the whole window, caption included.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Miravon"));
  AppRunState().StartTick = TickCount();
  setAcceptDrops(true);
  setMouseTracking(true);
  // The hidden download-page window, the worker thread that waits for service pages and the
  // request queue with its lock are created here once the service client exists.
  AppRunState().Net = NetState::kUnknown;
  // The internet echo test runs here once the service client exists; it sets the net state.
  WaitMs(100);
  RunGuardedStartupSteps();
}

void TFrmMain::RunGuardedStartupSteps() {
  try {
    last_startup_step_ = 10;
    // 11. The data folder was fixed by process entry (it is needed to load the identity
    // library); make sure it exists.
    const AppPaths& paths = Paths();
    if (!CreateFolderPath(paths.AppDir))
      throw StartupFailure("cannot create " + paths.AppDir);
    last_startup_step_ = 11;
    // 12-13. The version, then the updater, started without a shell and without waiting.
    AppVersion() = LoadVersion(paths.AppDir);
    if (!FileExists(paths.AppDir + kVersionIni)) {
      WriteFileAtomically(paths.AppDir + kVersionIni, "");
    }
    StartDetached(paths.AppDir + LoadUpdaterName(paths.AppDir), {"test"});
    last_startup_step_ = 13;
    // 14-17. The banner page; the lyric bitmap and the play lock come with the player; the
    // search type; the connected state.
    search_type_ = "song";
    AppRunState().IsOnline = IsInternetConnected();
    last_startup_step_ = 17;
    // 18. The shared block other processes look for.
    if (!share_block_.Create(kShareBlockName, kShareBlockSize)) {
      throw StartupFailure(std::string("cannot create shared memory ") + kShareBlockName);
    }
    // 19. The folders, one level each.
    for (const std::string& folder : {paths.LrcDir, paths.DownDir, paths.UserFaceDir}) {
      if (!DirectoryExists(folder) && !CreateFolder(folder)) {
        throw StartupFailure("cannot create " + folder);
      }
    }
    last_startup_step_ = 19;
    // 20. The settings.
    AppSettings() = LoadSettings(paths.AppDir + kSystemIni, paths.AppDir);
    last_startup_step_ = 20;
    // 21. The skin named by the settings is loaded here (with the start-up flag) once the skin
    // loader exists.
    // 22. The window: design size, shape.
    resize(kDesignWidth, kDesignHeight);
    RoundBottomCorners(this);
    last_startup_step_ = 22;
    // 23. The first view.
    current_view_ = 0;
    // 24-25. The drive lists and the removable-device watcher, and the search-results window,
    // are created here once the device watcher and the service pages exist.
    // 26. The machine identity. The two key requests that go with it are queued here once the
    // service request queue exists.
    if (const auto id = identity_.ReadDeviceId())
      AppRunState().DeviceId = *id;
    last_startup_step_ = 26;
    // 27. Map the shared block; a failed view closes it.
    share_block_.Map();
    last_startup_step_ = 27;
    // 28-30. The hidden page window, the "PlayerInfo" request and the remembered login are
    // queued here once the service client exists.
    // 31. The file associations are registered on the first run here once they exist; until
    // then IsReged stays as it is, so the first run after they land still registers them.
    // 32. The skin menu is rebuilt here once the skin menu exists.
    last_startup_step_ = 32;
  } catch (const std::exception& e) {
    // One record: the last system error's message, a blank, the failure's message.
    WriteLogQuietly(std::string(std::strerror(errno)) + " " + e.what());
  }
}

void TFrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!shown_once_) {
    shown_once_ = true;
    FormShow();
  }
}

void TFrmMain::FormShow() {
  // 1. The request-queue pump starts here once the service client exists.
  window_mode_ = 0;
  // 3-4. The music view is shown and the lyric bitmap sized here once the playlist window
  // exists.
  // 5. A file named on the command line is played here once the player exists.
  // 6. The install report timer starts here once the install identity exists.
  if (!HasFlashPlayer(9)) {
    ShowInfo("需要安装安装Flash9或者更高版本Flash插件才能正常运行程序！");
  }
}

bool TFrmMain::FormCloseQuery() {
  // The question about unfinished downloads is asked here once the download window exists.
  return true;
}

void TFrmMain::FormClose() {
  // The timers stop and the run-time report is sent here once they exist.
}

void TFrmMain::FormDestroy() {
  try {
    share_block_.Close();
  } catch (const std::exception& e) {
    WriteLogQuietly(e.what());
  }
}

void TFrmMain::ImgCloseClick() {
  try {
    close();
  } catch (const std::exception& e) {
    WriteLogQuietly(e.what());
  }
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

QRect TFrmMain::CloseButtonRect() const {
  return QRect(width() - 44, 0, 44, kCaptionHeight);
}

QRect TFrmMain::MinimizeButtonRect() const {
  return QRect(width() - 88, 0, 44, kCaptionHeight);
}

void TFrmMain::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient body(0, 0, 0, height());
  body.setColorAt(0, QColor(0x23, 0x26, 0x2e));
  body.setColorAt(1, QColor(0x17, 0x19, 0x1f));
  p.fillRect(rect(), body);
  p.fillRect(QRect(0, 0, width(), kCaptionHeight), QColor(0x14, 0x16, 0x1b));
  p.fillRect(QRect(0, kCaptionHeight, width(), 1), QColor(0x2f, 0x80, 0xed));

  QFont title = font();
  title.setPixelSize(15);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0xe8, 0xea, 0xf0));
  p.drawText(QRect(14, 0, 200, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("Miravon"));
  QFont small = font();
  small.setPixelSize(12);
  p.setFont(small);
  p.setPen(QColor(0x8a, 0x90, 0x9c));
  p.drawText(QRect(100, 0, 200, kCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("版本：") + QString::fromStdString(AppVersion()));

  auto button = [&](QRect r, Hover which, QColor hot) {
    if (hover_ == which)
      p.fillRect(r, pressed_ == which ? hot.darker(130) : hot);
  };
  button(MinimizeButtonRect(), Hover::kMinimize, QColor(0x33, 0x37, 0x41));
  button(CloseButtonRect(), Hover::kClose, QColor(0xd9, 0x3f, 0x3f));
  p.setPen(QPen(QColor(0xdc, 0xdf, 0xe6), 1.6));
  const QPoint mc = MinimizeButtonRect().center();
  p.drawLine(mc + QPoint(-6, 1), mc + QPoint(6, 1));
  const QPoint cc = CloseButtonRect().center();
  p.drawLine(cc + QPoint(-5, -5), cc + QPoint(5, 5));
  p.drawLine(cc + QPoint(-5, 5), cc + QPoint(5, -5));
}

void TFrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  RoundBottomCorners(this);
}

void TFrmMain::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  const QPoint pos = event->position().toPoint();
  if (CloseButtonRect().contains(pos)) {
    pressed_ = Hover::kClose;
  } else if (MinimizeButtonRect().contains(pos)) {
    pressed_ = Hover::kMinimize;
  } else if (pos.y() < kCaptionHeight) {
    dragging_ = true;
    drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  update();
}

void TFrmMain::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (dragging_) {
    move(event->globalPosition().toPoint() - drag_offset_);
    return;
  }
  const Hover now = CloseButtonRect().contains(pos)      ? Hover::kClose
                    : MinimizeButtonRect().contains(pos) ? Hover::kMinimize
                                                         : Hover::kNone;
  if (now != hover_) {
    hover_ = now;
    update();
  }
}

void TFrmMain::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const Hover was = pressed_;
  pressed_ = Hover::kNone;
  dragging_ = false;
  update();
  if (was == Hover::kClose && CloseButtonRect().contains(pos)) {
    ImgCloseClick();
  } else if (was == Hover::kMinimize && MinimizeButtonRect().contains(pos)) {
    showMinimized();
  }
}

void TFrmMain::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  hover_ = Hover::kNone;
  update();
}

}  // namespace miravon
