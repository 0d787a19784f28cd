/*
 * Converts OpenSSL values into the module's own types. ASN.1 times become FileTime counts of
 * 100-nanosecond ticks since 1601, object identifiers become dotted text, integers become their
 * content octets, and extensions become Extension records. Failures drain OpenSSL's error queue
 * into the text of a CryptError.
 */
#include "Ossl.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include "platform/crypt/CryptError.h"

namespace orv::crypt::ossl {

// Counts years from March, so the leap day comes last. Eras of 400 years (146097 days) keep
// negative years exact. For 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4
// * 146097 + 135080 - 719468 = 0.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March becomes month 0, and January and February become 10 and 11 of the previous year.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

orv::os::FileTime toFileTime(const ASN1_TIME* t) {
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        throw CryptError(CryptErrc::Malformed, "a time field does not read");
    // tm_year counts from 1900 and tm_mon from 0.
    std::int64_t days = daysFromCivil(tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday);
    std::int64_t secs = days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return fromUnixSeconds(secs);
}

orv::os::FileTime fromUnixSeconds(std::int64_t seconds) {
    std::int64_t since1601 = seconds + UnixEpochInFileTimeSeconds;
    // Times at or before 1601-01-01 clamp to zero instead of wrapping in the unsigned tick count.
    if (since1601 <= 0) return orv::os::FileTime(0);
    return orv::os::FileTime(static_cast<std::uint64_t>(since1601) * 10'000'000ULL);
}

std::int64_t toUnixSeconds(orv::os::FileTime t) {
    // Sub-second ticks are truncated away.
    return static_cast<std::int64_t>(t.ticks() / 10'000'000ULL) - UnixEpochInFileTimeSeconds;
}

std::string oidOf(const ASN1_OBJECT* obj) {
    if (!obj) return {};
    char buf[128];
    // Flag 1 forces dotted numeric form. An identifier longer than 127 characters is written again
    // into a buffer of the length the first call returned.
    int n = OBJ_obj2txt(buf, sizeof buf, obj, 1);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    OBJ_obj2txt(big.data(), n + 1, obj, 1);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

Bytes integerContent(const ASN1_INTEGER* value) {
    unsigned char* buf = nullptr;
    const int n = i2d_ASN1_INTEGER(value, &buf);
    if (n <= 0) fail("encoding an integer");
    Bytes der(buf, buf + n);
    OPENSSL_free(buf);
    // Skip the tag and the length octets.
    std::size_t pos = 2;
    // A set high bit means long form, where the low bits count the length octets. For 02 81 80 the
    // content starts at 3; for 02 01 05 it starts at 2 and is 05.
    if (der[1] & 0x80) pos += der[1] & 0x7F;
    return Bytes(der.begin() + static_cast<std::ptrdiff_t>(pos), der.end());
}

Extension toExtension(const X509_EXTENSION* ext) {
    Extension e;
    e.oid = oidOf(X509_EXTENSION_get_object(const_cast<X509_EXTENSION*>(ext)));
    e.critical = X509_EXTENSION_get_critical(ext) == 1;
    const ASN1_OCTET_STRING* v = X509_EXTENSION_get_data(const_cast<X509_EXTENSION*>(ext));
    // The value is the content of extnValue, without its OCTET STRING tag and length.
    if (v) e.value.assign(ASN1_STRING_get0_data(v), ASN1_STRING_get0_data(v) + ASN1_STRING_length(v));
    return e;
}

std::string errorText() {
    std::string out;
    unsigned long e;
    // Every queued error is consumed, so the queue is empty afterwards even if the text is
    // dropped.
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!out.empty()) out += "; ";
        out += buf;
    }
    return out;
}

void fail(const std::string& what) {
    std::string detail = errorText();
    // When the queue was empty, the message is just `what`.
    throw CryptError(CryptErrc::Internal, detail.empty() ? what : what + ": " + detail);
}

}  // namespace orv::crypt::ossl
