// The lyric strip of the playlist window: the box LrcBox that paints the main window's lyric
// picture, and the "添加歌词" label (Label3) centred over it, shown while the playing song has no
// lyric file.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace miravon {

class TVxImgLabel;

// LrcBox: the lyric picture over the panel colour.
class LyricBox : public QWidget {
 public:
  explicit LyricBox(QWidget* parent);
  // Not owned; it is painted as it is at each repaint (nullptr paints the background only).
  void SetBitmap(QImage* bitmap) { bitmap_ = bitmap; }
  void SetBackground(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage* bitmap_ = nullptr;
  QColor background_{0x1D, 0x1D, 0x1D};
};

// The box and the label, both children of the parent window; both start hidden.
class LyricStrip : public QObject {
  Q_OBJECT

 public:
  explicit LyricStrip(QWidget* parent);

  void SetBitmap(QImage* bitmap);
  void Dress(const QColor& background, const QColor& label_colour);
  // The box takes the rectangle; the label sits in its middle, above it.
  void SetGeometry(const QRect& box);

  void SetBoxVisible(bool visible);
  bool box_visible() const;
  void SetAddLyricsVisible(bool visible);
  bool add_lyrics_visible() const;
  void Repaint();
  QSize BoxSize() const;

  LyricBox* box() const { return box_; }
  TVxImgLabel* add_lyrics_label() const { return label_; }

 signals:
  // "添加歌词" was clicked.
  void addLyricsClicked();

 private:
  LyricBox* box_;
  TVxImgLabel* label_;
};

}  // namespace miravon
