// A thin owner of one libcurl easy handle, with the library initialised once per process.
#pragma once

#include <curl/curl.h>

#include <stdexcept>
#include <string>

namespace miravon {

class CurlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CurlEasy {
 public:
  CurlEasy();
  ~CurlEasy();
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  CURL* get() const noexcept { return handle_; }
  template <typename T>
  void Set(CURLoption option, T value) {
    Check(curl_easy_setopt(handle_, option, value));
  }
  // Runs the transfer; throws CurlError with curl's text on failure.
  void Perform();
  long ResponseCode() const;

 private:
  static void Check(CURLcode code);
  CURL* handle_;
};

}  // namespace miravon
