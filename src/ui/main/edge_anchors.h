// Anchors for child widgets: a widget keeps its distance to each edge of its parent it is
// anchored to, so a widget anchored left and right grows with its parent and one anchored only
// right and bottom follows the parent's bottom-right corner.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace miravon {

class EdgeAnchors : public QObject {
  Q_OBJECT

 public:
  explicit EdgeAnchors(QObject* parent = nullptr) : QObject(parent) {}

  // Records the widget's distances to its parent's edges as they are now; from then on every
  // resize of the parent keeps the anchored ones. Anchoring a widget again replaces its record.
  void Anchor(QWidget* widget, Qt::Edges edges);
  // Places every widget anchored inside parent for the parent's current size.
  void Apply(QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Entry {
    QPointer<QWidget> widget;
    Qt::Edges edges;
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  std::vector<Entry> entries_;
  std::vector<QPointer<QWidget>> watched_;
};

}  // namespace miravon
