// The lyric display the player session builds for a song: the lyric painter over one lyric
// bitmap, which the playlist window's lyric strip shows. The provider owns the bitmap and sizes it
// to the lyric box it is given, and re-dresses the bitmap and the display in use when the skin
// changes.
//
// Threads: main thread only.
#pragma once

#include <QFont>
#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>
#include <string>

#include "core/lyrics/lrc_index.h"
#include "core/playback/playback_control.h"

namespace miravon {

class TImgLrcRead;

// Where the provider finds the display it made last, while that display lives.
struct LiveLyricDisplay {
  class ImgLyricDisplay* display = nullptr;
};

// The lyric painter as the playback control sees it.
class ImgLyricDisplay final : public LyricDisplay {
 public:
  explicit ImgLyricDisplay(std::unique_ptr<TImgLrcRead> reader,
                           std::shared_ptr<LiveLyricDisplay> live = nullptr);
  ~ImgLyricDisplay() override;
  void SetPosition(std::int64_t position_ms) override;
  void Clear() override;
  TImgLrcRead& reader() { return *reader_; }

 private:
  std::unique_ptr<TImgLrcRead> reader_;
  std::shared_ptr<LiveLyricDisplay> live_;
};

class LyricDisplayProvider {
 public:
  explicit LyricDisplayProvider(const QFont& font);

  // The lyric box the bitmap and the display are sized to (the playlist window's); without one
  // the bitmap keeps its size.
  void SetBoxSize(std::function<QSize()> box_size) { box_size_ = std::move(box_size); }
  // The bitmap takes the box's size and the skin's panel colour (before the first song).
  void FitBitmapToBox();
  // The lyric box in use changed (the normal window's, the mini window's, or the playlist
  // window's again): the bitmap takes its size and the panel colour, and the display in use and
  // every later one take its width; with a picture they draw over it in picture mode, without
  // one in plain mode. The picture stays the caller's and must outlive its use.
  void UseBox(std::function<QSize()> box_size, const QImage* picture);
  // Builds the display for a lyric file with the skin's colours.
  std::unique_ptr<LyricDisplay> Create(const std::string& lrc_path);
  // The same over a lyric already read (the one a song carries in its tag).
  std::unique_ptr<LyricDisplay> Create(LrcTimeIndex index);
  QImage& bitmap() { return bitmap_; }
  // After a skin switch (done on the skin notification): the display in use, or the empty
  // bitmap, takes the new skin's colours.
  void Redress();
  // The display in use, nullptr when none.
  ImgLyricDisplay* live_display() const { return live_->display; }

 private:
  QSize BoxSize() const;
  // The bitmap sized to the box, for a new display.
  QSize PrepareBitmap();
  std::unique_ptr<LyricDisplay> Finish(std::unique_ptr<TImgLrcRead> reader, QSize box);
  void FitDisplay(TImgLrcRead& reader, QSize box) const;

  QFont font_;
  QImage bitmap_;
  std::function<QSize()> box_size_;
  const QImage* picture_ = nullptr;  // picture mode over it while set
  std::shared_ptr<LiveLyricDisplay> live_ = std::make_shared<LiveLyricDisplay>();
  QObject skin_watch_;  // the receiver of the skin notification, gone with the provider
};

}  // namespace miravon
