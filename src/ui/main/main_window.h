// The main window TFrmMain: the borderless 1024 x 700 player window. Its creation runs the
// start-up steps that belong to the window (FormCreate) and its closing runs the shut-down order
// (FormCloseQuery, FormClose, FormDestroy).
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "platform/shared_memory.h"

namespace miravon {

class DeviceIdentityLibrary;

class TFrmMain : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDesignWidth = 1024;
  static constexpr int kDesignHeight = 700;
  static constexpr int kCaptionHeight = 34;

  // identity is the device identity library that process entry loaded (or failed to load).
  TFrmMain(DeviceIdentityLibrary& identity, std::string command_line_file,
           QWidget* parent = nullptr);
  ~TFrmMain() override;

  // Window mode: 0 main, 1 normal, 2 mini.
  int window_mode() const { return window_mode_; }
  bool share_block_mapped() const { return share_block_.data() != nullptr; }
  // How far FormCreate got: the last start-up step that completed (32 when all did).
  int last_startup_step() const { return last_startup_step_; }

  // Geometry of the caption buttons, for painting and for tests.
  QRect CloseButtonRect() const;
  QRect MinimizeButtonRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void FormCreate();
  void RunGuardedStartupSteps();
  void FormShow();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  void ImgCloseClick();

  DeviceIdentityLibrary& identity_;
  std::string command_line_file_;
  SharedMemoryBlock share_block_;
  std::string search_type_;
  int window_mode_ = 0;
  int current_view_ = 0;
  int last_startup_step_ = 0;
  bool shown_once_ = false;
  enum class Hover { kNone, kClose, kMinimize } hover_ = Hover::kNone, pressed_ = Hover::kNone;
  QPoint drag_offset_;
  bool dragging_ = false;
};

}  // namespace miravon
