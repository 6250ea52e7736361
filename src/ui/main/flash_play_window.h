// TFrmFlashPlay: the window that holds the FLV movie and the bridge the main window drives it
// through. It stays on top but lies outside the screen: only the sound of an FLV song is heard.
#pragma once

#include <QWidget>
#include <functional>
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

// The FLV movie window, made on the first FLV song (it costs a pipeline and most runs never need
// it) and kept until the provider goes. Without a movie maker there is no window and no bridge.
class FlashWindowProvider {
 public:
  explicit FlashWindowProvider(std::function<std::unique_ptr<FlashMovie>()> make_movie)
      : make_movie_(std::move(make_movie)) {}

  // The bridge of the window, made and shown when it does not exist yet; nullptr without one.
  TFlashBridge* Bridge();
  // The bridge when the window exists, else nullptr.
  TFlashBridge* ExistingBridge() const { return window_ ? &window_->bridge() : nullptr; }
  TFrmFlashPlay* window() const { return window_.get(); }
  bool can_make() const { return static_cast<bool>(make_movie_); }
  bool loaded() const { return window_ && window_->loaded(); }

 private:
  std::function<std::unique_ptr<FlashMovie>()> make_movie_;
  std::unique_ptr<TFrmFlashPlay> window_;
};

}  // namespace miravon
