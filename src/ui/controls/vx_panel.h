// TVxPanel: a panel in its own colour with a one-pixel border in BorderColor.
#pragma once

#include <QColor>
#include <QWidget>

namespace miravon {

class TVxPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TVxPanel(QWidget* parent = nullptr);

  // The panel's own colour; an invalid colour leaves the panel unfilled.
  void setColor(const QColor& color);
  QColor color() const { return color_; }
  void setBorderColor(const QColor& color);
  QColor borderColor() const { return border_color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  QColor border_color_{0xDB, 0xDB, 0xDD};  // 0xDDDBDB as the skin format writes it
};

}  // namespace miravon
