// TVxAlphaBmp: the pulsing picture of the sync window's progress panel. Each tick moves the
// picture's weight against a key colour by 2 (rising to 100, falling to 34, rising again); a
// pixel of the key colour stays, any other channel becomes
// ((100 − alpha) × key + alpha × pixel) / 100. The result is drawn centred.
#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace miravon {

// One blend of picture against key at weight alpha (0 to 100).
QImage BlendWithKey(const QImage& picture, QColor key, int alpha);

class TVxAlphaBmp : public QWidget {
  Q_OBJECT

 public:
  explicit TVxAlphaBmp(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture, QColor key);
  void Start(int interval_ms);
  void Stop();
  // One step of the timer.
  void Tick();

  int alpha() const noexcept { return alpha_; }
  bool rising() const noexcept { return rising_; }
  bool active() const { return timer_.isActive(); }
  const QImage& shown() const { return shown_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QImage shown_;
  QColor key_;
  QTimer timer_;
  int alpha_ = 0;
  bool rising_ = true;
};

}  // namespace miravon
