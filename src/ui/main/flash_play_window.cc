#include "ui/main/flash_play_window.h"

#include <stdexcept>

#include "core/ports/flash_movie.h"

namespace miravon {

TFrmFlashPlay::TFrmFlashPlay(std::unique_ptr<FlashMovie> movie, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::FramelessWindowHint),
      movie_(movie ? std::move(movie) : throw std::invalid_argument("no FLV movie")),
      bridge_(std::make_unique<TFlashBridge>(*movie_)) {
  setWindowTitle(QStringLiteral("Miravon"));
  // Shown, it must neither take the focus from the main window nor appear on the screen.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Closing the main window ends the program whether or not this one was shown.
  setAttribute(Qt::WA_QuitOnClose, false);
  setGeometry(kLeft, 0, kWidth, kHeight);
}

TFrmFlashPlay::~TFrmFlashPlay() {
  // The bridge speaks to the movie: it goes first.
  bridge_.reset();
  movie_.reset();
}

TFlashBridge* FlashWindowProvider::Bridge() {
  if (!window_ && make_movie_) {
    if (std::unique_ptr<FlashMovie> movie = make_movie_())
      window_ = std::make_unique<TFrmFlashPlay>(std::move(movie));
  }
  if (!window_)
    return nullptr;
  window_->show();
  return &window_->bridge();
}

}  // namespace miravon
