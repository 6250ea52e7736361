// TBKPanel: a bar panel drawn from a left piece, a tiled middle piece and a right piece.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace miravon {

class TBKPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TBKPanel(QWidget* parent = nullptr);

  // Each copies a given (non-null) picture in and repaints; a null picture is ignored.
  void setLeftBmp(const QPixmap& bmp);
  void setMiddleBmp(const QPixmap& bmp);
  void setRightBmp(const QPixmap& bmp);
  const QPixmap& leftBmp() const { return left_; }
  const QPixmap& middleBmp() const { return middle_; }
  const QPixmap& rightBmp() const { return right_; }

  // What shows where no piece covers the panel; invalid: nothing (the parent shows through).
  void setColor(const QColor& color);

  // The three pieces from skin files, each only when its file exists.
  void loadPieces(const std::string& left, const std::string& right, const std::string& middle);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap left_, middle_, right_;
  QColor color_;
};

}  // namespace miravon
