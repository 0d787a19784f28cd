#pragma once
// OpenSSL holders and conversions shared by the module. Private.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "platform/crypt/Bytes.h"
#include "platform/crypt/ExtensionValues.h"
#include "platform/os/FileTime.h"

namespace orv::crypt::ossl {

template <auto Fn>
struct Deleter {
    template <class T>
    void operator()(T* p) const { Fn(p); }
};

using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using X509CrlPtr = std::unique_ptr<X509_CRL, Deleter<X509_CRL_free>>;
using X509NamePtr = std::unique_ptr<X509_NAME, Deleter<X509_NAME_free>>;
using EvpPkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using X509StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using X509StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX_free>>;

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr std::int64_t UnixEpochInFileTimeSeconds = 11644473600LL;

// Days from 1970-01-01 to y-m-d (proleptic Gregorian), valid for any year.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d);

// Throws CryptError Malformed when the time does not read; times before 1601
// become the zero FileTime.
orv::os::FileTime toFileTime(const ASN1_TIME* t);
std::int64_t toUnixSeconds(orv::os::FileTime t);
orv::os::FileTime fromUnixSeconds(std::int64_t seconds);

std::string oidOf(const ASN1_OBJECT* obj);
// An INTEGER's content octets as encoded (no tag, no length).
Bytes integerContent(const ASN1_INTEGER* value);
Extension toExtension(const X509_EXTENSION* ext);

// The text of OpenSSL's error queue (then cleared), for messages.
std::string errorText();

// Throws CryptError Internal with `what` and errorText().
[[noreturn]] void fail(const std::string& what);

}  // namespace orv::crypt::ossl
