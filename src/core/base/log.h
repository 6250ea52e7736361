// The daily diagnostic log: one file per local day, "YYYYMMDD.log" in the data folder, three
// lines per record ended by CR LF. Writers on any thread are serialised so records never
// interleave.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace miravon {

class LogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DailyLog {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  explicit DailyLog(std::string folder, Clock clock = std::chrono::system_clock::now);

  // Appends one record; throws LogError when the file cannot be opened or written.
  void Write(const std::string& text);
  std::string FileFor(std::chrono::system_clock::time_point when) const;

 private:
  std::string folder_;
  Clock clock_;
  std::mutex mutex_;
};

// Appends a record to the day's log in Paths().AppDir. Throws LogError on failure, as callers
// that must know expect; WriteLogQuietly never throws.
void WriteLog(const std::string& text);
void WriteLogQuietly(const std::string& text) noexcept;

}  // namespace miravon
