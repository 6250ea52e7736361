/* The libcurl functions with a variable argument list, forwarded to the library opened on first
 * use (libcurl_on_demand.cc). They are C: their last named parameter is one of curl's enums, and
 * only in C is such a parameter well-defined before "...". The one value after the option is read
 * with the type curl itself reads for the option's range, so it passes on unchanged. */
#define CURL_DISABLE_TYPECHECK /* the API names must be functions here, not checking macros */
#include <curl/curl.h>
#include <stdarg.h>

typedef CURLcode (*EasySetopt)(CURL*, CURLoption, ...);
typedef CURLcode (*EasyGetinfo)(CURL*, CURLINFO, ...);
typedef CURLSHcode (*ShareSetopt)(CURLSH*, CURLSHoption, ...);
typedef void (*AnyFunction)(void);

AnyFunction miravon_libcurl_function(const char* name);

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  EasySetopt forward = (EasySetopt)miravon_libcurl_function("curl_easy_setopt");
  va_list args;
  CURLcode result;
  if (!forward)
    return CURLE_FAILED_INIT;
  va_start(args, option);
  if (option < CURLOPTTYPE_OBJECTPOINT)
    result = forward(curl, option, va_arg(args, long));
  else if (option < CURLOPTTYPE_FUNCTIONPOINT)
    result = forward(curl, option, va_arg(args, void*));
  else if (option < CURLOPTTYPE_OFF_T)
    result = forward(curl, option, va_arg(args, AnyFunction));
  else if (option < CURLOPTTYPE_BLOB)
    result = forward(curl, option, va_arg(args, curl_off_t));
  else
    result = forward(curl, option, va_arg(args, void*));
  va_end(args);
  return result;
}

/* Every piece of information is returned through one pointer. */
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  EasyGetinfo forward = (EasyGetinfo)miravon_libcurl_function("curl_easy_getinfo");
  va_list args;
  void* out;
  if (!forward)
    return CURLE_FAILED_INIT;
  va_start(args, info);
  out = va_arg(args, void*);
  va_end(args);
  return forward(curl, info, out);
}

/* curl reads an int for what to share, a function for the lock and unlock, a pointer for the
 * user data. */
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  ShareSetopt forward = (ShareSetopt)miravon_libcurl_function("curl_share_setopt");
  va_list args;
  CURLSHcode result;
  if (!forward)
    return CURLSHE_INVALID;
  va_start(args, option);
  switch (option) {
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE:
      result = forward(share, option, va_arg(args, int));
      break;
    case CURLSHOPT_LOCKFUNC:
    case CURLSHOPT_UNLOCKFUNC:
      result = forward(share, option, va_arg(args, AnyFunction));
      break;
    default:
      result = forward(share, option, va_arg(args, void*));
      break;
  }
  va_end(args);
  return result;
}
