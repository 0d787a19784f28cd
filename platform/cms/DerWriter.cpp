/*
 * Builds DER encodings bottom-up as owned byte blocks. lengthSize and appendLength compute and
 * write minimal definite lengths, and appendHeader and tlv put them behind a single-octet tag.
 * Each value builder (oid, integer, null, octetString, setOf, time) returns one complete element.
 * No state is shared between calls. oid and time throw CmsError(InvalidArgument) on input they
 * cannot encode.
 */
#include "platform/cms/DerWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/cms/CmsError.h"

namespace orv::cms::der {

// Short form below 128; otherwise one prefix octet plus the octets the value needs, e.g. 300
// (0x012C) gives 1 + 2 = 3.
std::size_t lengthSize(std::uint64_t length) {
    if (length < 0x80) return 1;
    std::size_t n = 0;
    for (std::uint64_t v = length; v; v >>= 8) ++n;
    return 1 + n;
}

void appendLength(Bytes& out, std::uint64_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
        return;
    }
    const std::size_t n = lengthSize(length) - 1;
    out.push_back(static_cast<std::uint8_t>(0x80 | n));
    // Big-endian, most significant octet first: for 300, n = 2 and the output is 0x82 0x01 0x2C.
    for (std::size_t i = n; i-- > 0;) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
}

void appendHeader(Bytes& out, std::uint8_t tag, std::uint64_t length) {
    out.push_back(tag);
    appendLength(out, length);
}

Bytes tlv(std::uint8_t tag, ByteView content) {
    Bytes out;
    out.reserve(1 + lengthSize(content.size()) + content.size());
    appendHeader(out, tag, content.size());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes concat(std::initializer_list<ByteView> parts) {
    std::size_t total = 0;
    for (ByteView p : parts) total += p.size();
    Bytes out;
    out.reserve(total);
    for (ByteView p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes oid(std::string_view dotted) {
    std::vector<std::uint64_t> arcs;
    std::size_t pos = 0;
    while (pos <= dotted.size()) {
        // find returns npos for the last arc. Clamping it to the size reads that arc to the end
        // and leaves pos past the size, which ends the loop.
        const std::size_t dot = std::min(dotted.find('.', pos), dotted.size());
        std::uint64_t v = 0;
        const char* b = dotted.data() + pos;
        const char* e = dotted.data() + dot;
        auto [ptr, ec] = std::from_chars(b, e, v);
        // Refuses empty arcs ("1..2", a trailing dot), non-digits, values beyond 64 bits and
        // leading zeros such as "01".
        if (b == e || ec != std::errc() || ptr != e || (e - b > 1 && *b == '0'))
            throw CmsError(CmsErrc::InvalidArgument, "bad object identifier text: " + std::string(dotted));
        arcs.push_back(v);
        pos = dot + 1;
    }
    // Needs two arcs or more and a first arc of 0, 1 or 2, with a second arc of at most 39 under 0
    // and 1. The last test keeps arcs[0] * 40 + arcs[1] (at most 80 + arcs[1]) from overflowing.
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] > 39) || arcs[1] > UINT64_MAX - 80)
        throw CmsError(CmsErrc::InvalidArgument, "bad object identifier text: " + std::string(dotted));
    Bytes content;
    auto put = [&content](std::uint64_t v) {
        // Ten 7-bit groups cover any 64-bit value.
        std::uint8_t groups[10];
        int n = 0;
        do {
            groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n-- > 0) content.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
    };
    // The first two arcs share one subidentifier: "1.2" encodes as 42.
    put(arcs[0] * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
    return tlv(0x06, content);
}

Bytes integer(std::int64_t value) {
    Bytes content;
    // All eight big-endian octets of the two's-complement value, trimmed below.
    for (int i = 7; i >= 0; --i) content.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
    // Minimal two's complement: drop leading octets that only repeat the sign.
    std::size_t skip = 0;
    // 128 trims to 00 80, because the 00 must stay before a set high bit. -1 trims to the single
    // octet FF.
    while (skip + 1 < content.size() &&
           ((content[skip] == 0x00 && !(content[skip + 1] & 0x80)) ||
            (content[skip] == 0xFF && (content[skip + 1] & 0x80))))
        ++skip;
    return tlv(0x02, ByteView(content).subspan(skip));
}

Bytes null() { return Bytes{0x05, 0x00}; }

Bytes octetString(ByteView content) { return tlv(0x04, content); }

Bytes setOf(std::vector<Bytes> elements) {
    // Sorts its own parameter by encoding, the DER order for SET OF.
    std::sort(elements.begin(), elements.end(), BytesLess{});
    std::size_t total = 0;
    for (const Bytes& e : elements) total += e.size();
    Bytes out;
    out.reserve(1 + lengthSize(total) + total);
    appendHeader(out, 0x31, total);
    for (const Bytes& e : elements) out.insert(out.end(), e.begin(), e.end());
    return out;
}

Bytes time(std::chrono::sys_seconds when) {
    using namespace std::chrono;
    // floor keeps instants before 1970 on the right calendar day, so the time of day is never
    // negative.
    const sys_days day = floor<days>(when);
    const year_month_day ymd{day};
    const hh_mm_ss hms{when - day};
    const int year = static_cast<int>(ymd.year());
    if (year < 0 || year > 9999) throw CmsError(CmsErrc::InvalidArgument, "time outside years 0-9999");
    char text[32];
    // Inside 1950-2049 the two-digit UTCTime form gives 13 characters under tag 0x17; outside it
    // the four-digit GeneralizedTime gives 15 under 0x18.
    const bool utc = year >= 1950 && year <= 2049;
    const int n = utc ? std::snprintf(text, sizeof text, "%02d%02u%02u%02d%02d%02dZ", year % 100,
                                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                      static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                                      static_cast<int>(hms.seconds().count()))
                      : std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02dZ", year,
                                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                                      static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                                      static_cast<int>(hms.seconds().count()));
    // n is the count snprintf reports, the text without its terminating NUL.
    return tlv(utc ? 0x17 : 0x18, ByteView(reinterpret_cast<const std::uint8_t*>(text), static_cast<std::size_t>(n)));
}

}  // namespace orv::cms::der
