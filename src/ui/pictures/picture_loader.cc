#include "ui/pictures/picture_loader.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMetaObject>
#include <QRunnable>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/pictures/picture_rules.h"

namespace miravon {

DecodedPicture DecodePicture(const std::string& path, QSize bound) {
  DecodedPicture result;
  // Opened by its bytes: a name in GB18030 has no faithful QString.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = QString::fromLocal8Bit(std::strerror(errno));
    return result;
  }
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    result.error = file.errorString();
    return result;
  }
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  if (size.isValid()) {
    result.own_size = size;
    if (!PictureSizeAllowed(size.width(), size.height())) {
      result.error = QStringLiteral("图片太大（%1 × %2）").arg(size.width()).arg(size.height());
      return result;
    }
    if (bound.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
      reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  } else if (!reader.canRead()) {
    result.error = reader.errorString();
    return result;
  }
  QImage image = reader.read();
  if (image.isNull()) {
    result.error = reader.errorString();
    return result;
  }
  // A photo turned by its orientation tag: its own size turns with it.
  if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
    result.own_size.transpose();
  if (!size.isValid()) {
    // A reader that gives no size before decoding: the guard and the bound after it.
    result.own_size = image.size();
    if (!PictureSizeAllowed(image.width(), image.height())) {
      result.error = QStringLiteral("图片太大");
      return result;
    }
    if (bound.isValid() && (image.width() > bound.width() || image.height() > bound.height()))
      image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  result.image = std::move(image);
  return result;
}

// What the workers share with the loader: the folder's generation and the paths still wanted.
struct PictureLoader::Shared {
  std::mutex lock;
  int generation = 0;
  std::unordered_set<std::string> wanted;
  int latest_request = 0;

  bool Wanted(int for_generation, const std::string& path) {
    std::lock_guard<std::mutex> hold(lock);
    return generation == for_generation && wanted.count(path) != 0;
  }
};

PictureLoader::PictureLoader(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  // Two decoders at most: the machine stays usable while a folder of large photos is read.
  pool_.setMaxThreadCount(2);
}

PictureLoader::~PictureLoader() {
  WaitForDone();
}

void PictureLoader::WaitForDone() {
  pool_.waitForDone();
}

void PictureLoader::NewFolder() {
  ++generation_;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->generation = generation_;
    shared_->wanted.clear();
  }
  cache_.clear();
  in_flight_.clear();
}

void PictureLoader::Want(const std::vector<std::string>& paths) {
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->wanted = std::unordered_set<std::string>(paths.begin(), paths.end());
  }
  // Queued work for paths no longer shown is skipped by the workers; forget it here so that
  // it is asked for again when it comes back into view.
  for (auto it = in_flight_.begin(); it != in_flight_.end();) {
    if (std::find(paths.begin(), paths.end(), *it) == paths.end())
      it = in_flight_.erase(it);
    else
      ++it;
  }
  // A very large folder scrolled through: keep the memory bounded.
  if (cache_.size() > 2000) {
    for (auto it = cache_.begin(); it != cache_.end();) {
      if (std::find(paths.begin(), paths.end(), it->first) == paths.end())
        it = cache_.erase(it);
      else
        ++it;
    }
  }
  const int generation = generation_;
  for (const std::string& path : paths) {
    if (cache_.count(path) != 0 || in_flight_.count(path) != 0)
      continue;
    in_flight_.insert(path);
    std::shared_ptr<Shared> shared = shared_;
    pool_.start(QRunnable::create([this, shared, generation, path] {
      if (!shared->Wanted(generation, path))
        return;
      DecodedPicture picture = DecodePicture(path, QSize(kThumbWidth, kThumbHeight));
      QMetaObject::invokeMethod(
          this,
          [this, generation, path, picture = std::move(picture)]() mutable {
            ThumbnailArrived(generation, path, std::move(picture));
          },
          Qt::QueuedConnection);
    }));
  }
}

void PictureLoader::ThumbnailArrived(int generation, const std::string& path,
                                     DecodedPicture picture) {
  if (generation != generation_) {
    ++dropped_;
    return;
  }
  in_flight_.erase(path);
  cache_[path] = std::move(picture);
  if (thumbnail_ready_)
    thumbnail_ready_(path);
}

void PictureLoader::CancelLatest() {
  const int request = ++latest_request_;
  std::lock_guard<std::mutex> hold(shared_->lock);
  shared_->latest_request = request;
}

const DecodedPicture* PictureLoader::Thumbnail(const std::string& path) const {
  const auto it = cache_.find(path);
  return it == cache_.end() ? nullptr : &it->second;
}

void PictureLoader::DecodeLatest(const std::string& path, QSize bound,
                                 std::function<void(const std::string&, DecodedPicture)> done) {
  const int request = ++latest_request_;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->latest_request = request;
  }
  std::shared_ptr<Shared> shared = shared_;
  pool_.start(
      QRunnable::create([this, shared, request, path, bound, done = std::move(done)]() mutable {
        {
          std::lock_guard<std::mutex> hold(shared->lock);
          if (shared->latest_request != request)
            return;
        }
        DecodedPicture picture = DecodePicture(path, bound);
        QMetaObject::invokeMethod(
            this,
            [this, request, path, picture = std::move(picture), done = std::move(done)]() mutable {
              if (request != latest_request_) {
                ++dropped_;
                return;
              }
              done(path, std::move(picture));
            },
            Qt::QueuedConnection);
      }),
      // The picture the user asked for goes before thumbnails still queued.
      1);
}

}  // namespace miravon
