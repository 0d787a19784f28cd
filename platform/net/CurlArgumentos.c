// libcurl's two entry points that take their argument after "...", for
// CurlLoader.cpp (CurlLoader.h says why they are C).

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <stdarg.h>

#include "platform/net/CurlLoader.h"

// The one argument each option takes, read by the option's type as libcurl
// itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = orv_curl_setopt_long(handle, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_OFF_T) {
        // objects, strings, lists and callbacks: all one pointer
        result = orv_curl_setopt_pointer(handle, option, va_arg(arguments, void*));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = orv_curl_setopt_off_t(handle, option, va_arg(arguments, curl_off_t));
    } else {
        result = orv_curl_setopt_pointer(handle, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    va_list arguments;
    va_start(arguments, info);
    void* out = va_arg(arguments, void*);
    va_end(arguments);
    return orv_curl_getinfo(handle, info, out);
}
