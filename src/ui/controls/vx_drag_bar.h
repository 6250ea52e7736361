// TVxDragBar: a slider with position 0 to 100 drawn from a tiled background, a fill tiled up to
// the position and a handle; the user sets the position by pressing and dragging.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace miravon {

class TVxDragBar : public QWidget {
  Q_OBJECT

 public:
  explicit TVxDragBar(QWidget* parent = nullptr);

  void setDragBmp(const QPixmap& bmp);
  void setBGBmp(const QPixmap& bmp);
  void setFillBmp(const QPixmap& bmp);
  const QPixmap& dragBmp() const { return drag_bmp_; }
  const QPixmap& bgBmp() const { return bg_bmp_; }
  const QPixmap& fillBmp() const { return fill_bmp_; }

  void setBorderHeight(int height);
  int borderHeight() const { return border_height_; }
  // Ignored while the user drags; otherwise stored as given (no range check, no signal).
  void setPosition(int position);
  int position() const { return position_; }
  void setBorderColor(const QColor& color);
  QColor borderColor() const { return border_color_; }
  void setFillColor(const QColor& color);
  QColor fillColor() const { return fill_color_; }
  // Also report changes while the button is held.
  void setIsOnDragChanging(bool on) { is_on_drag_changing_ = on; }
  bool isOnDragChanging() const { return is_on_drag_changing_; }
  void setCanDrag(bool on) { can_drag_ = on; }
  bool canDrag() const { return can_drag_; }
  bool dragging() const { return dragging_; }
  // Each notch of the mouse wheel over the bar moves the position by this much (0: the wheel
  // is left to the parent).
  void setWheelStep(int step) { wheel_step_ = step; }
  int wheelStep() const { return wheel_step_; }

  // The background, handle and fill from skin files, each only when its file exists.
  void loadPictures(const std::string& background, const std::string& handle,
                    const std::string& fill);

  // Replaces the fill bitmap's content by the solid colour, keeping its size; then repaints.
  void PaintFill(const QColor& color);

  // The bar as painted (its off-screen bitmap).
  QImage Render() const;

  QSize sizeHint() const override { return QSize(130, 20); }

 signals:
  // The position was chosen by the user.
  void positionChanged();
  // Every mouse move over the bar, as the ordinary mouse-move event.
  void mouseMoved(QPoint pos);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QPixmap drag_bmp_, bg_bmp_, fill_bmp_;
  int border_height_ = 16;
  int position_ = 0;
  QColor border_color_{0x1D, 0x1D, 0x1D};
  QColor fill_color_{0, 0, 0};
  bool is_on_drag_changing_ = false;
  bool can_drag_ = true;
  bool dragging_ = false;
  int wheel_step_ = 0;
  int wheel_rest_ = 0;  // eighths of a degree not yet worth a notch (smooth wheels, touchpads)
};

}  // namespace miravon
