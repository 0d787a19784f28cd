// libcurl, loaded when the first transfer is prepared rather than when a
// server is loaded. libcurl brings some thirty shared objects of its own
// (HTTP/2, IDN, SSH, LDAP, Kerberos, compressors...) whose loading and
// relocation cost every process that creates any object of a server, most of
// which never open a connection (a script that signs a file, a verification).
//
// The module is built against curl's headers and not linked with libcurl;
// these definitions of the few entry points it calls load "libcurl.so.4"
// (the ABI in use since libcurl 7.16) once, then forward to it. When it
// cannot be loaded, every call fails the way libcurl reports a failed start:
// null handles and CURLE_FAILED_INIT, which the callers already turn into
// their network errors.

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <mutex>

#include "platform/net/CurlLoader.h"
#include "platform/os/SharedLibrary.h"

namespace {

using orv::os::bind;

struct Curl {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_reset) easyReset = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_free) free = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) urlCleanup = nullptr;
    decltype(&::curl_url_get) urlGet = nullptr;
    decltype(&::curl_url_set) urlSet = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
};

// The loaded library, or null when it cannot be loaded (then for good: a
// process does not retry on every call). Never unloaded: handles and
// callbacks of libcurl may outlive any one caller.
const Curl* curl() {
    static const Curl* loaded = [] () -> const Curl* {
        void* library = orv::os::openForGood("libcurl.so.4");
        if (!library) return nullptr;
        static Curl c;
        const bool all = bind(library, "curl_global_init", c.globalInit) &&
                         bind(library, "curl_easy_init", c.easyInit) &&
                         bind(library, "curl_easy_cleanup", c.easyCleanup) &&
                         bind(library, "curl_easy_reset", c.easyReset) &&
                         bind(library, "curl_easy_setopt", c.easySetopt) &&
                         bind(library, "curl_easy_getinfo", c.easyGetinfo) &&
                         bind(library, "curl_slist_append", c.slistAppend) &&
                         bind(library, "curl_slist_free_all", c.slistFreeAll) &&
                         bind(library, "curl_free", c.free) && bind(library, "curl_url", c.url) &&
                         bind(library, "curl_url_cleanup", c.urlCleanup) &&
                         bind(library, "curl_url_get", c.urlGet) && bind(library, "curl_url_set", c.urlSet) &&
                         bind(library, "curl_multi_init", c.multiInit) &&
                         bind(library, "curl_multi_cleanup", c.multiCleanup) &&
                         bind(library, "curl_multi_add_handle", c.multiAddHandle) &&
                         bind(library, "curl_multi_remove_handle", c.multiRemoveHandle) &&
                         bind(library, "curl_multi_perform", c.multiPerform) &&
                         bind(library, "curl_multi_poll", c.multiPoll) &&
                         bind(library, "curl_multi_info_read", c.multiInfoRead);
        return all ? &c : nullptr;
    }();
    return loaded;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    const Curl* c = curl();
    return c ? c->globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    const Curl* c = curl();
    return c ? c->easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    if (const Curl* c = curl(); c && handle) c->easyCleanup(handle);
}

void curl_easy_reset(CURL* handle) {
    if (const Curl* c = curl(); c && handle) c->easyReset(handle);
}

// The variadic entry points curl_easy_setopt and curl_easy_getinfo are in
// CurlArgumentos.c; they call these with their argument read.
CURLcode orv_curl_setopt_long(CURL* handle, CURLoption option, long value) {
    const Curl* c = curl();
    return c ? c->easySetopt(handle, option, value) : CURLE_FAILED_INIT;
}

CURLcode orv_curl_setopt_pointer(CURL* handle, CURLoption option, void* value) {
    const Curl* c = curl();
    return c ? c->easySetopt(handle, option, value) : CURLE_FAILED_INIT;
}

CURLcode orv_curl_setopt_off_t(CURL* handle, CURLoption option, curl_off_t value) {
    const Curl* c = curl();
    return c ? c->easySetopt(handle, option, value) : CURLE_FAILED_INIT;
}

CURLcode orv_curl_getinfo(CURL* handle, CURLINFO info, void* out) {
    const Curl* c = curl();
    return c ? c->easyGetinfo(handle, info, out) : CURLE_FAILED_INIT;
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    const Curl* c = curl();
    return c ? c->slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    if (const Curl* c = curl(); c && list) c->slistFreeAll(list);
}

void curl_free(void* p) {
    if (const Curl* c = curl(); c && p) c->free(p);
}

CURLU* curl_url(void) {
    const Curl* c = curl();
    return c ? c->url() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
    if (const Curl* c = curl(); c && handle) c->urlCleanup(handle);
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart what, char** part, unsigned int flags) {
    const Curl* c = curl();
    return c ? c->urlGet(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart what, const char* part, unsigned int flags) {
    const Curl* c = curl();
    return c ? c->urlSet(handle, what, part, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLM* curl_multi_init(void) {
    const Curl* c = curl();
    return c ? c->multiInit() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    const Curl* c = curl();
    return c ? c->multiCleanup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    const Curl* c = curl();
    return c ? c->multiAddHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    const Curl* c = curl();
    return c ? c->multiRemoveHandle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    const Curl* c = curl();
    return c ? c->multiPerform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready) {
    const Curl* c = curl();
    return c ? c->multiPoll(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    const Curl* c = curl();
    return c ? c->multiInfoRead(multi, queued) : nullptr;
}

}  // extern "C"
