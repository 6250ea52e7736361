// TFrmHint: the small speech-bubble notice shown inside the main window near its downloads
// button. The bubble is built from "Left.bmp", "Mid.bmp" and "Right.bmp" of the data folder;
// the colour of its top-left pixel is cut away. It unfolds from its centre, stays five seconds
// and folds back.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <string>

namespace miravon {

// The bubble picture for a middle part count pixels wide, from the pictures in folder.
QImage BuildHintBubble(const std::string& folder, int count);
// The bubble drawn when none of the three pictures is installed: room for the text at 31 and
// count pixels of it, the surround in a colour that is cut away.
QImage BuiltInHintBubble(int count);
bool HintPicturesInstalled(const std::string& folder);
// The part of picture whose pixels differ from its top-left pixel.
QRegion BubbleRegion(const QImage& picture);

class TFrmHint : public QWidget {
  Q_OBJECT

 public:
  explicit TFrmHint(QWidget* parent);

  // Places the bubble at position (in the parent's coordinates) with its title and text and
  // unfolds it over animation_ms.
  void ShowHint(const QPoint& position, const QString& title, const QString& text,
                int animation_ms);
  // What tmShow does when it fires: fold and hide.
  void ShowTimeUp();

  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }
  const QImage& bubble() const { return bubble_; }
  bool showTimerRunning() const { return show_timer_.isActive(); }
  // Ends a running fold or unfold at once (tests).
  void FinishAnimation();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Animate(bool unfold);

  QLabel* title_;
  QLabel* text_;
  QImage bubble_;
  QRegion region_;
  QRect full_;
  QTimer show_timer_;
  QVariantAnimation animation_;
  int animation_ms_ = 500;
  bool folding_ = false;
};

// ShowHintWindow: the one hint window of parent (made on first use) shows title and text.
TFrmHint* ShowHintWindow(QWidget* parent, const QPoint& position, const QString& title,
                         const QString& text, int animation_ms);

}  // namespace miravon
