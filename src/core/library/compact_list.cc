#include "core/library/compact_list.h"

#include <cstdint>

#include "core/base/utilities.h"
#include "core/playback/player_session.h"

namespace miravon {

CompactRowTexts CompactRow(const TSongRecord& song) {
  CompactRowTexts texts;
  texts.caption = song.MusicName.empty() ? song.FileName.str() : song.MusicName.str();
  texts.length = FormatMinSec(song.MusicLength);
  return texts;
}

std::string CompactPlayTitle(const TSongRecord& song) {
  std::string title = song.MusicName.empty() ? song.FileName.str() : song.MusicName.str();
  const std::string::size_type dot = title.rfind('.');
  if (dot != std::string::npos) {
    const std::string extension = title.substr(dot);
    // The extension text is found at the latest where it was taken from, maybe earlier.
    title.resize(title.find(extension));
  }
  if (!song.Singers.empty())
    title += " - " + song.Singers.str();
  return title;
}

bool PlayCompactEntry(PlayerSession& session, TSongRecord* entry) {
  TMusicFileList& queue = session.NowPlaying();
  // The position in the queue itself, not a row number: rows shown before the queue changed
  // would put the cursor on another song.
  const std::int32_t position = queue.PositionOf(entry);
  if (position < 0)
    return false;
  // Taken before playing: observers told while it starts may edit the queue.
  const std::string path = entry->FilePath.str();
  const std::string lyrics = entry->LrcFile.str();
  const std::string title = CompactPlayTitle(*entry);
  session.SetPlayingRecord(entry);
  queue.Select(entry);
  session.set_video_mode(false);
  session.PlayFile(path, title, lyrics);
  queue.SetIndex(position);
  return true;
}

void SlideSteps::Open() noexcept {
  width_ = kStartWidth;
  phase_ = Phase::kOpening;
  visible_ = true;
  out_ = true;
}

void SlideSteps::Close() noexcept {
  out_ = false;
  if (!visible_)
    return;
  phase_ = Phase::kClosing;
}

bool SlideSteps::Tick() noexcept {
  switch (phase_) {
    case Phase::kIdle:
      return false;
    case Phase::kOpening:
      width_ += kStep;
      if (width_ > kFullWidth - 1) {
        width_ = kFullWidth;
        phase_ = Phase::kIdle;
        return true;
      }
      return false;
    case Phase::kClosing:
      width_ -= kStep;
      if (width_ <= kHideWidth) {
        width_ = 0;
        visible_ = false;
        phase_ = Phase::kIdle;
        return true;
      }
      return false;
  }
  return false;
}

}  // namespace miravon
