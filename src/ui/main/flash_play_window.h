// TFrmFlashPlay: the window that holds the FLV movie and the bridge the main window drives it
// through. It stays on top but lies outside the screen: only the sound of an FLV song is heard.
#pragma once

#include <QWidget>
#include <memory>

#include "core/playback/flash_bridge.h"

namespace miravon {

class FlashMovie;

class TFrmFlashPlay : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 524;
  static constexpr int kHeight = 383;
  static constexpr int kLeft = -1000;

  // Plays with movie, which the composition root's maker gives (required).
  explicit TFrmFlashPlay(std::unique_ptr<FlashMovie> movie, QWidget* parent = nullptr);
  ~TFrmFlashPlay() override;

  TFlashBridge& bridge() { return *bridge_; }
  FlashMovie& movie() { return *movie_; }
  // Set by a load and by a stop; the playlist window keeps the song being played from deletion
  // while it is set.
  bool loaded() const { return bridge_->loaded(); }

 private:
  std::unique_ptr<FlashMovie> movie_;
  std::unique_ptr<TFlashBridge> bridge_;
};

}  // namespace miravon
