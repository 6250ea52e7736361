#include "ui/common/skin_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOption>
#include <algorithm>

#include "ui/common/dialog_dress.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

constexpr int kCheckSide = 14;

class SkinStyle final : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
      return kCheckSide;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_IndicatorCheckBox) {
      DrawCheck(*option, *painter);
      return;
    }
    if (element == PE_IndicatorArrowDown) {
      DrawArrow(*option, *painter);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

 private:
  static void DrawCheck(const QStyleOption& option, QPainter& p) {
    const bool on = option.state.testFlag(State_On);
    const SkinValues& skin = CurrentSkin();
    const QPixmap picture = SkinPixmap(on ? skin.SyncFrm.ImgChked : skin.SyncFrm.ImgUnChk);
    QRect square(0, 0, kCheckSide, kCheckSide);
    square.moveCenter(option.rect.center());
    p.save();
    if (!picture.isNull()) {
      p.drawPixmap(square, picture);
    } else {
      // A skin without the pictures: a square in its field and border colours.
      const DialogColours colours = DialogColoursOf(skin);
      p.setPen(colours.border);
      p.setBrush(colours.field);
      p.drawRect(square.adjusted(0, 0, -1, -1));
      if (on)
        p.fillRect(square.adjusted(3, 3, -3, -3), colours.sel);
    }
    if (!option.state.testFlag(State_Enabled))
      p.fillRect(square, QColor(128, 128, 128, 90));
    p.restore();
  }

  static void DrawArrow(const QStyleOption& option, QPainter& p) {
    const QRectF r = option.rect;
    const qreal half = std::min(r.width(), r.height()) / 4.0;
    const QPointF c = r.center();
    QPainterPath arrow;
    arrow.moveTo(c.x() - half, c.y() - half / 2);
    arrow.lineTo(c.x() + half, c.y() - half / 2);
    arrow.lineTo(c.x(), c.y() + half / 2 + 1);
    arrow.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(option.palette.color(QPalette::ButtonText));
    p.drawPath(arrow);
    p.restore();
  }
};

}  // namespace

QStyle& SkinControlStyle() {
  static SkinStyle* style = [] {
    auto* s = new SkinStyle();
    s->setParent(qApp);
    return s;
  }();
  return *style;
}

void DressCheckBox(QCheckBox& box, const QColor& text_colour) {
  box.setStyle(&SkinControlStyle());
  QPalette palette = box.palette();
  palette.setColor(QPalette::WindowText, text_colour);
  palette.setColor(QPalette::ButtonText, text_colour);
  box.setPalette(palette);
  // No style sheet: it would put Qt's sheet style in front of the skin's square.
  box.setStyleSheet(QString());
  box.update();
}

void DressComboBox(QComboBox& combo, const DialogColours& colours) {
  combo.setStyle(&SkinControlStyle());
  QPalette palette = combo.palette();
  palette.setColor(QPalette::ButtonText, colours.text);
  palette.setColor(QPalette::Text, colours.text);
  combo.setPalette(palette);
  combo.setStyleSheet(
      QStringLiteral("QComboBox{background:%1;color:%2;border:1px solid %3;border-radius:2px;"
                     "padding:1px 18px 1px 4px;}"
                     "QComboBox:hover,QComboBox:focus{border-color:%4;}"
                     "QComboBox:disabled{color:%5;}"
                     "QComboBox::drop-down{border:none;width:16px;}"
                     "QComboBox QAbstractItemView{background:%1;color:%2;border:1px solid %3;"
                     "selection-background-color:%4;selection-color:%6;outline:0;}")
          .arg(colours.field.name(), colours.text.name(), colours.border.name(), colours.sel.name(),
               colours.text.darker(160).name(),
               colours.sel.lightness() > 140 ? QStringLiteral("#000000")
                                             : QStringLiteral("#ffffff")));
}

}  // namespace miravon
