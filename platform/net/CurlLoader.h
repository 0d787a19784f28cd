#pragma once
// Between CurlLoader.cpp and CurlArgumentos.c: the loaded library's
// curl_easy_setopt and curl_easy_getinfo with their one argument already
// read, by its type. CurlArgumentos.c defines libcurl's two variadic entry
// points and reads that argument. It is C because curl.h declares an
// enumeration as the parameter just before their "...": va_start asks that
// parameter's type to be compatible with the type it is promoted to, which
// holds in C (the enumeration is compatible with unsigned int and promotes to
// it) and not in C++ (it promotes to int), where clang rightly reports it.
// When libcurl cannot be loaded, each answers CURLE_FAILED_INIT.

#include <curl/curl.h>

#ifdef __cplusplus
extern "C" {
#endif

CURLcode orv_curl_setopt_long(CURL* handle, CURLoption option, long value);
CURLcode orv_curl_setopt_pointer(CURL* handle, CURLoption option, void* value);
CURLcode orv_curl_setopt_off_t(CURL* handle, CURLoption option, curl_off_t value);
CURLcode orv_curl_getinfo(CURL* handle, CURLINFO info, void* out);

#ifdef __cplusplus
}
#endif
