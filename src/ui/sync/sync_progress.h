// The sync window's progress strip, shown while a sync runs: the pulsing picture, the bar and the
// percentage text. It dresses itself from the skin's sync colours.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <string>

class QImage;
class QLabel;
class QProgressBar;

namespace miravon {

class TVxAlphaBmp;

// The design's progress panel with its ProgressBar, percentage label and VxAlphaBmp pulse.
class TSyncProgress : public QWidget {
  Q_OBJECT

 public:
  explicit TSyncProgress(QWidget* parent);

  QProgressBar* bar() const { return bar_; }
  QLabel* percent() const { return percent_; }
  TVxAlphaBmp* pulse() const { return pulse_; }

  // A sync starts: an empty bar, shown, the picture pulsing.
  void Start();
  void Show(int position, const std::string& text);
  // The sync ended: hidden, the bar emptied.
  void Stop();

  // Takes the skin's colours (palette: the window's) and the pulse's picture.
  void Dress(const QPalette& palette, const QImage& pulse_picture);
  void Layout();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QProgressBar* bar_ = nullptr;
  QLabel* percent_ = nullptr;
  TVxAlphaBmp* pulse_ = nullptr;
};

}  // namespace miravon
