// TVxShardeLine: a two-colour separator line, horizontal or vertical.
#pragma once

#include <QColor>
#include <QWidget>
#include <initializer_list>

namespace miravon {

struct SkinValues;

enum TShardeStyle { ssHor = 0, ssVor = 1 };

class TVxShardeLine : public QWidget {
  Q_OBJECT

 public:
  explicit TVxShardeLine(QWidget* parent = nullptr);

  void setColor1(const QColor& color);
  void setColor2(const QColor& color);
  void setShardeStyle(TShardeStyle style);
  QColor color1() const { return color1_; }
  QColor color2() const { return color2_; }
  TShardeStyle shardeStyle() const { return style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color1_{0x26, 0x26, 0x26};
  QColor color2_{0, 0, 0};
  TShardeStyle style_ = ssHor;
};

// A new line of style on parent.
TVxShardeLine* NewShardeLine(QWidget* parent, TShardeStyle style);
// Each line takes the skin's separator colours.
void DressShardeLines(std::initializer_list<TVxShardeLine*> lines, const SkinValues& skin);

}  // namespace miravon
