// libcurl behind a few owning types: the one way the program reaches it. Each call goes through
// the table of the library opened on first use (libcurl_functions.h); when it cannot be opened,
// making a handle throws CurlError and nothing else is reached.
//
// Threads: a CurlEasy, CurlList or CurlUrl belongs to the thread that uses it. A CurlMulti is
// used by one thread, but Wakeup may be called from any. A CurlShare's data is guarded by the
// lock functions its owner gives.
#pragma once

#include <curl/curl.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace miravon {

class CurlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// curl's text for a transfer's result.
std::string CurlErrorText(CURLcode code);

// A header list (curl_slist), freed with its owner.
class CurlList {
 public:
  CurlList() = default;
  ~CurlList();
  CurlList(const CurlList&) = delete;
  CurlList& operator=(const CurlList&) = delete;

  // Adds a line; throws CurlError when it cannot.
  void Append(const std::string& line);
  curl_slist* get() const noexcept { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

class CurlEasy {
 public:
  CurlEasy();
  ~CurlEasy();
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  CURL* get() const noexcept { return handle_; }

  // Sets an option with the argument type curl reads for it: a number (long, or curl_off_t for
  // the *_LARGE options), a text, a header list, a write or header callback, a progress
  // callback, or a pointer for a callback's data (or a share handle). Throws CurlError when
  // curl refuses the option.
  template <typename T>
  void Set(CURLoption option, T value);

  // Runs the transfer; throws CurlError with curl's text on failure.
  void Perform();
  // Runs the transfer; its result.
  CURLcode TryPerform() noexcept;

  long ResponseCode() const;
  // A text the transfer reports (CURLINFO_EFFECTIVE_URL, CURLINFO_CONTENT_TYPE...); nothing
  // when it has none.
  std::optional<std::string> InfoText(CURLINFO info) const;
  // A size the transfer reports (CURLINFO_*_T); -1 when unknown.
  curl_off_t InfoSize(CURLINFO info) const;
  // The cookies of the handle's store, one Netscape-format line each; nothing when they
  // cannot be read.
  std::optional<std::vector<std::string>> CookieLines() const;

 private:
  template <typename>
  static constexpr bool kUnsupported = false;
  void SetNumber(CURLoption option, curl_off_t value);
  void SetText(CURLoption option, const char* value);
  void SetList(CURLoption option, curl_slist* value);
  void SetDataFunction(CURLoption option, curl_write_callback value);
  void SetProgressFunction(CURLoption option, curl_xferinfo_callback value);
  void SetPointer(CURLoption option, void* value);
  static void Check(CURLcode code);
  CURL* handle_;
};

template <typename T>
void CurlEasy::Set(CURLoption option, T value) {
  if constexpr (std::is_integral_v<T>)
    SetNumber(option, static_cast<curl_off_t>(value));
  else if constexpr (std::is_convertible_v<T, const char*>)
    SetText(option, value);
  else if constexpr (std::is_same_v<T, curl_slist*>)
    SetList(option, value);
  else if constexpr (std::is_convertible_v<T, curl_write_callback>)
    SetDataFunction(option, value);
  else if constexpr (std::is_convertible_v<T, curl_xferinfo_callback>)
    SetProgressFunction(option, value);
  else if constexpr (std::is_convertible_v<T, void*>)
    SetPointer(option, value);
  else
    static_assert(kUnsupported<T>, "no libcurl option takes this type");
}

// A cookie store shared by the handles that attach it (CURLOPT_SHARE).
class CurlShare {
 public:
  // Shares cookies; lock and unlock guard them for the handles on several threads, with user
  // as their last argument. Throws CurlError when the share cannot be made.
  CurlShare(curl_lock_function lock, curl_unlock_function unlock, void* user);
  ~CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;

  CURLSH* get() const noexcept { return share_; }

 private:
  CURLSH* share_;
};

// Transfers driven step by step, so that their owner can stop between steps.
class CurlMulti {
 public:
  // Throws CurlError when the handle cannot be made.
  CurlMulti();
  ~CurlMulti();
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;

  bool Add(CurlEasy& easy);
  void Remove(CurlEasy& easy);
  // One step of every transfer; false on a failure of the multi handle. `*running` is how many
  // transfers are still running.
  bool Perform(int* running);
  // The result of easy's transfer when it is done.
  std::optional<CURLcode> Result(const CurlEasy& easy);
  // Waits up to timeout_ms for activity or Wakeup.
  void Poll(int timeout_ms);
  // Ends a Poll at once; from any thread.
  void Wakeup();

 private:
  CURLM* multi_;
};

// An address through curl's own parser (none parses while libcurl cannot be opened).
class CurlUrl {
 public:
  explicit CurlUrl(const std::string& url);
  ~CurlUrl();
  CurlUrl(const CurlUrl&) = delete;
  CurlUrl& operator=(const CurlUrl&) = delete;

  // The part (CURLUPART_SCHEME, _HOST, _PATH, _PORT...), or nothing when the address did not
  // parse or has no such part.
  std::optional<std::string> Part(CURLUPart part) const;

 private:
  CURLU* url_ = nullptr;
  bool parsed_ = false;
};

}  // namespace miravon
