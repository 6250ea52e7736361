#include "core/base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <utility>

#include "core/base/app_paths.h"

namespace miravon {
namespace {

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string DateStamp(const std::tm& tm) {
  char buffer[16];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y%m%d", &tm));
}

std::string TimeStamp(const std::tm& tm) {
  char buffer[32];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm));
}

}  // namespace

DailyLog::DailyLog(std::string folder, Clock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)) {}

std::string DailyLog::FileFor(std::chrono::system_clock::time_point when) const {
  return folder_ + DateStamp(LocalTime(when)) + ".log";
}

void DailyLog::Write(const std::string& text) {
  const auto now = clock_();
  std::string record;
  record.reserve(text.size() + 160);
  record += std::string(23, '=') + TimeStamp(LocalTime(now)) + std::string(25, '=') + "\r\n";
  record += text + "\r\n";
  record += std::string(67, '=') + "\r\n";

  // A log with no data folder would land in whatever folder the process runs in.
  if (folder_.empty() || folder_.front() != '/')
    throw LogError("the data folder is not set; the log record is not written");
  std::lock_guard lock(mutex_);
  const std::string path = FileFor(now);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    throw LogError("cannot open log " + path + ": " + std::strerror(errno));
  // One write per record: O_APPEND keeps records whole even against another process.
  const ssize_t n = ::write(fd, record.data(), record.size());
  const int saved = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(record.size())) {
    throw LogError("cannot write log " + path + ": " + std::strerror(n < 0 ? saved : EIO));
  }
}

void WriteLog(const std::string& text) {
  // One log object per data folder; the folder is fixed once start-up has set it.
  // One log per data folder, kept for the process: writers on other threads may still hold one
  // while start-up (or a test) moves to another folder.
  static std::mutex guard;
  static std::map<std::string, std::unique_ptr<DailyLog>> logs;
  DailyLog* current;
  {
    std::lock_guard lock(guard);
    auto& log = logs[Paths().AppDir];
    if (!log)
      log = std::make_unique<DailyLog>(Paths().AppDir);
    current = log.get();
  }
  current->Write(text);
}

void WriteLogQuietly(const std::string& text) noexcept {
  try {
    WriteLog(text);
  } catch (...) {
    // Nowhere left to report a failing log.
  }
}

}  // namespace miravon
