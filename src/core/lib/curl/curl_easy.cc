#include "core/lib/curl/curl_easy.h"

#include <mutex>

namespace miravon {

CurlEasy::CurlEasy() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  handle_ = curl_easy_init();
  if (!handle_)
    throw CurlError("curl_easy_init failed");
  Set(CURLOPT_NOSIGNAL, 1L);
}

CurlEasy::~CurlEasy() {
  curl_easy_cleanup(handle_);
}

void CurlEasy::Perform() {
  Check(curl_easy_perform(handle_));
}

long CurlEasy::ResponseCode() const {
  long code = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

void CurlEasy::Check(CURLcode code) {
  if (code != CURLE_OK)
    throw CurlError(curl_easy_strerror(code));
}

}  // namespace miravon
