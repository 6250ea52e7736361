// Decoding pictures for the picture viewer through Qt's image readers (JPEG, PNG, GIF, BMP,
// told apart by their content), always off the main thread: the thumbnails of the strip and the
// viewer's picture. A picture is refused by the size its header gives before anything is
// decoded; results reach the main thread and are dropped when the folder changed meanwhile.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace miravon {

struct DecodedPicture {
  QImage image;    // null when the picture could not be read
  QSize own_size;  // the size the file declares (valid when its header could be read)
  QString error;   // why image is null
};

// Reads the picture at path (the name's bytes, which need not be UTF-8). A picture larger than
// bound is decoded scaled down into it, keeping its shape (an invalid bound: its own size).
// Runs on any thread.
DecodedPicture DecodePicture(const std::string& path, QSize bound);

class PictureLoader : public QObject {
  Q_OBJECT

 public:
  explicit PictureLoader(QObject* parent = nullptr);
  ~PictureLoader() override;

  // Thumbnails are decoded to fit this size.
  static constexpr int kThumbWidth = 80;
  static constexpr int kThumbHeight = 60;

  // A new folder: the thumbnails made so far are forgotten, work queued for the old folder is
  // skipped and its results are dropped.
  void NewFolder();
  // The thumbnails shown now: each one neither made nor on its way is asked for; queued work
  // for others is skipped when its turn comes.
  void Want(const std::vector<std::string>& paths);
  // The thumbnail of path when it has been made (a null image when it failed), else nullptr.
  const DecodedPicture* Thumbnail(const std::string& path) const;
  // Called on the main thread for every thumbnail of the current folder that arrives.
  void SetThumbnailReady(std::function<void(const std::string& path)> ready) {
    thumbnail_ready_ = std::move(ready);
  }

  // Decodes a picture to fit bound off the main thread; done runs on the main thread unless the
  // loader has gone. Each call supersedes the one before: only the latest request's result is
  // delivered.
  void DecodeLatest(const std::string& path, QSize bound,
                    std::function<void(const std::string&, DecodedPicture)> done);

  // The latest request's result is not delivered.
  void CancelLatest();

  // For tests: thumbnails asked for and not yet back; results dropped as stale.
  int pending() const { return static_cast<int>(in_flight_.size()); }
  int dropped() const { return dropped_; }
  // Waits for all queued work (tests; the destructor).
  void WaitForDone();

 private:
  struct Shared;
  void ThumbnailArrived(int generation, const std::string& path, DecodedPicture picture);

  QThreadPool pool_;
  std::shared_ptr<Shared> shared_;
  int generation_ = 0;
  int latest_request_ = 0;
  std::unordered_map<std::string, DecodedPicture> cache_;
  std::unordered_set<std::string> in_flight_;
  std::function<void(const std::string&)> thumbnail_ready_;
  int dropped_ = 0;
};

}  // namespace miravon
