/*
 * Wraps libcurl's easy, share, multi, string-list and URL handles in owning classes whose calls go
 * through the function table Libcurl returns. Every making of a handle goes through Curl, which
 * throws CurlError when the library is missing and runs the global initialisation once; later
 * calls on a made handle use Opened, which skips the check because the handle exists only if it
 * passed. A failing code becomes a CurlError with curl's own text, except where a method returns a
 * bool, optional or code.
 */
#include "core/lib/curl/curl_easy.h"

#include <limits>
#include <mutex>

#include "core/lib/curl/libcurl_functions.h"

namespace miravon {
namespace {

// The table, once libcurl is open and initialised; throws CurlError when it cannot be opened.
const LibcurlFunctions& Curl() {
  const LibcurlFunctions& lib = Libcurl();
  if (!lib.usable())
    throw CurlError("libcurl could not be loaded: " + lib.error);
  static std::once_flag once;
  // call_once runs the global initialisation a single time even when handles are first made on
  // several threads; it is not reached when the library is missing.
  std::call_once(once, [&lib] { lib.global_init(CURL_GLOBAL_DEFAULT); });
  return lib;
}

// The table for the calls that can only follow a handle's making (which opened it).
const LibcurlFunctions& Opened() {
  return Libcurl();
}

}  // namespace

std::string CurlErrorText(CURLcode code) {
  const LibcurlFunctions& lib = Libcurl();
  // Never throws, so it can build the text of an exception even without the library.
  if (!lib.usable())
    return "libcurl could not be loaded";
  const char* text = lib.easy_strerror(code);
  return text ? text : "unknown libcurl error";
}

CurlList::~CurlList() {
  if (list_)
    Opened().slist_free_all(list_);
}

void CurlList::Append(const std::string& line) {
  curl_slist* grown = Curl().slist_append(list_, line.c_str());
  // On failure libcurl returns null and leaves the old list intact, so list_ is kept and the
  // destructor still frees it.
  if (!grown)
    throw CurlError("out of memory");
  list_ = grown;
}

CurlEasy::CurlEasy() {
  handle_ = Curl().easy_init();
  if (!handle_)
    throw CurlError("curl_easy_init failed");
  // With NOSIGNAL set curl installs no signal handlers, which keeps the handle usable off the main
  // thread.
  Set(CURLOPT_NOSIGNAL, 1L);
}

CurlEasy::~CurlEasy() {
  Opened().easy_cleanup(handle_);
}

// The option's number says what curl reads after it: a long below the object range, a
// curl_off_t in the off_t range.
void CurlEasy::SetNumber(CURLoption option, curl_off_t value) {
  // easy_setopt reads its argument by the option's type, so the value must be passed as that type:
  // a curl_off_t for the 64-bit options, a long after the range check for the long ones.
  if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    Check(Opened().easy_setopt(handle_, option, value));
  } else if (option < CURLOPTTYPE_OBJECTPOINT) {
    if (value < std::numeric_limits<long>::min() || value > std::numeric_limits<long>::max())
      throw CurlError("number out of range for a libcurl option");
    Check(Opened().easy_setopt(handle_, option, static_cast<long>(value)));
  } else {
    throw CurlError("this libcurl option takes no number");
  }
}

void CurlEasy::SetText(CURLoption option, const char* value) {
  Check(Opened().easy_setopt(handle_, option, value));
}

void CurlEasy::SetList(CURLoption option, curl_slist* value) {
  Check(Opened().easy_setopt(handle_, option, value));
}

void CurlEasy::SetDataFunction(CURLoption option, curl_write_callback value) {
  Check(Opened().easy_setopt(handle_, option, value));
}

void CurlEasy::SetProgressFunction(CURLoption option, curl_xferinfo_callback value) {
  Check(Opened().easy_setopt(handle_, option, value));
}

void CurlEasy::SetPointer(CURLoption option, void* value) {
  Check(Opened().easy_setopt(handle_, option, value));
}

void CurlEasy::Perform() {
  Check(TryPerform());
}

// Returns the code without throwing, for callers that act on a particular failure.
CURLcode CurlEasy::TryPerform() noexcept {
  return Opened().easy_perform(handle_);
}

long CurlEasy::ResponseCode() const {
  long code = 0;
  // A failed query leaves code at 0, the same as no response received.
  Opened().easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

std::optional<std::string> CurlEasy::InfoText(CURLINFO info) const {
  char* text = nullptr;
  if (Opened().easy_getinfo(handle_, info, &text) != CURLE_OK || !text)
    return std::nullopt;
  // The text belongs to the handle, so it is copied.
  return std::string(text);
}

curl_off_t CurlEasy::InfoSize(CURLINFO info) const {
  // -1 both when the query fails and when curl does not know the size.
  curl_off_t size = -1;
  if (Opened().easy_getinfo(handle_, info, &size) != CURLE_OK)
    return -1;
  return size;
}

std::optional<std::vector<std::string>> CurlEasy::CookieLines() const {
  const LibcurlFunctions& lib = Opened();
  curl_slist* list = nullptr;
  // The list is the caller's to free, so both the normal path and an exception from a string copy
  // free it; an empty cookie store gives an empty vector.
  if (lib.easy_getinfo(handle_, CURLINFO_COOKIELIST, &list) != CURLE_OK)
    return std::nullopt;
  std::vector<std::string> lines;
  try {
    for (const curl_slist* item = list; item; item = item->next) {
      if (item->data)
        lines.emplace_back(item->data);
    }
  } catch (...) {
    lib.slist_free_all(list);
    throw;
  }
  lib.slist_free_all(list);
  return lines;
}

void CurlEasy::Check(CURLcode code) {
  if (code != CURLE_OK)
    throw CurlError(CurlErrorText(code));
}

CurlShare::CurlShare(curl_lock_function lock, curl_unlock_function unlock, void* user) {
  const LibcurlFunctions& lib = Curl();
  share_ = lib.share_init();
  if (!share_)
    throw CurlError("cannot create a cookie store");
  // curl reads a function for the lock and unlock, a pointer for their data, an int for what
  // is shared.
  lib.share_setopt(share_, CURLSHOPT_LOCKFUNC, lock);
  lib.share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlock);
  lib.share_setopt(share_, CURLSHOPT_USERDATA, user);
  if (lib.share_setopt(share_, CURLSHOPT_SHARE, static_cast<int>(CURL_LOCK_DATA_COOKIE)) !=
      CURLSHE_OK) {
    // A throwing constructor runs no destructor, so the share is cleaned up here before the throw.
    lib.share_cleanup(share_);
    throw CurlError("cannot create a cookie store");
  }
}

CurlShare::~CurlShare() {
  Opened().share_cleanup(share_);
}

CurlMulti::CurlMulti() {
  multi_ = Curl().multi_init();
  if (!multi_)
    throw CurlError("cannot create a multi handle");
}

CurlMulti::~CurlMulti() {
  Opened().multi_cleanup(multi_);
}

bool CurlMulti::Add(CurlEasy& easy) {
  return Opened().multi_add_handle(multi_, easy.get()) == CURLM_OK;
}

void CurlMulti::Remove(CurlEasy& easy) {
  Opened().multi_remove_handle(multi_, easy.get());
}

bool CurlMulti::Perform(int* running) {
  return Opened().multi_perform(multi_, running) == CURLM_OK;
}

std::optional<CURLcode> CurlMulti::Result(const CurlEasy& easy) {
  std::optional<CURLcode> result;
  int left = 0;
  // Reads every queued message, those of other handles included, which are dropped; only a DONE
  // message for this handle gives a result.
  while (CURLMsg* message = Opened().multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get())
      result = message->data.result;
  }
  return result;
}

void CurlMulti::Poll(int timeout_ms) {
  // Waits on no extra sockets, up to timeout_ms or until Wakeup interrupts it from another thread.
  Opened().multi_poll(multi_, nullptr, 0, timeout_ms, nullptr);
}

void CurlMulti::Wakeup() {
  Opened().multi_wakeup(multi_);
}

CurlUrl::CurlUrl(const std::string& url) {
  const LibcurlFunctions& lib = Libcurl();
  // Unlike the other wrappers this does not throw; url_ stays null, so the destructor frees
  // nothing.
  if (!lib.usable())
    return;  // an address curl cannot parse: it has no parts
  url_ = lib.url();
  parsed_ = url_ && lib.url_set(url_, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
}

CurlUrl::~CurlUrl() {
  if (url_)
    Opened().url_cleanup(url_);
}

std::optional<std::string> CurlUrl::Part(CURLUPart part) const {
  if (!parsed_)
    return std::nullopt;
  const LibcurlFunctions& lib = Opened();
  char* value = nullptr;
  if (lib.url_get(url_, part, &value, 0) != CURLUE_OK || !value)
    return std::nullopt;
  std::string text(value);
  // The part was allocated by curl, so it goes back through curl's free once copied.
  lib.free(value);
  return text;
}

}  // namespace miravon
