/*
 * Parses an X.509 Name into a list of RDNs, each a list of attributes. An attribute's type is kept
 * as dotted OID text, and its value as its whole DER encoding plus UTF-8 text when the tag is a
 * string type. fromDer is the one parser: fromX509Name encodes an OpenSSL name and passes it
 * through, and the default name is an empty SEQUENCE. The input bytes are stored beside the parsed
 * form. toString works from the parsed attributes, while equalsCanonical compares the stored bytes
 * and otherwise falls back to OpenSSL's comparison.
 */
#include "platform/crypt/DistinguishedName.h"

#include <openssl/x509.h>

#include "Der.h"
#include "Ossl.h"
#include "platform/crypt/CryptError.h"

namespace orv::crypt {

namespace {

// Checked before any parsing, so an oversized name fails as TooLarge without being walked.
constexpr std::size_t MaxNameSize = 64 * 1024;

// CryptoAPI's X.500 keys (the first key CertNameToStr writes for each type).
struct KeyEntry {
    std::string_view oid, key;
};
// Searched linearly by OID text. A type missing here is written in X500 form as OID. followed by
// its dotted text.
constexpr KeyEntry x500Keys[] = {
    {"2.5.4.3", "CN"},
    {"2.5.4.4", "SN"},
    {"2.5.4.5", "SERIALNUMBER"},
    {"2.5.4.6", "C"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "S"},
    {"2.5.4.9", "STREET"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"2.5.4.12", "T"},
    {"2.5.4.13", "Description"},
    {"2.5.4.17", "PostalCode"},
    {"2.5.4.18", "POBox"},
    {"2.5.4.20", "Phone"},
    {"2.5.4.24", "X21Address"},
    {"2.5.4.42", "G"},
    {"2.5.4.43", "I"},
    {"2.5.4.46", "dnQualifier"},
    {"1.2.840.113549.1.9.1", "E"},
    {"1.2.840.113549.1.9.2", "UnstructuredName"},
    {"1.2.840.113549.1.9.8", "UnstructuredAddress"},
    {"0.9.2342.19200300.100.1.25", "DC"},
};

// These values would be misread in the joined string, so they get quoted: empty ones, ones with
// leading or trailing blanks, and ones holding a separator, quote or line break.
bool needsQuotes(std::string_view v) {
    if (v.empty()) return true;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (blank(v.front()) || blank(v.back())) return true;
    return v.find_first_of(",+=\"<>#;\r\n") != std::string_view::npos;
}

// Doubles each embedded quote, e.g. a"b becomes "a""b".
std::string quoted(std::string_view v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

// The encoding of an empty SEQUENCE, so a default name has DER for equalsCanonical and no RDNs.
DistinguishedName::DistinguishedName() : der_{0x30, 0x00} {}

DistinguishedName DistinguishedName::fromDer(ByteView der) {
    if (der.size() > MaxNameSize) throw CryptError(CryptErrc::TooLarge, "name larger than 64 KiB");
    auto seq = der::readSingle(der, der::Sequence, "Name");
    DistinguishedName dn;
    // The input is stored as given rather than re-encoded.
    dn.der_.assign(der.begin(), der.end());
    der::Reader rdns(seq.content);
    while (!rdns.atEnd()) {
        auto set = rdns.read(der::Set, "RelativeDistinguishedName");
        RelativeDistinguishedName rdn;
        // Each SET member is a SEQUENCE of a type OID followed by exactly one value of any tag.
        der::forEachSequence(set.content, "AttributeTypeAndValue", [&rdn](der::Reader& parts) {
            NameAttribute a;
            a.oid = der::oidText(parts.read(der::Oid, "attribute type").content);
            auto value = parts.read();
            parts.expectEnd("AttributeTypeAndValue");
            a.valueTag = value.tag;
            // The whole TLV is kept, so a value with no text can still be written as hex.
            a.rawValue.assign(value.whole.begin(), value.whole.end());
            // Only string types give text; other values keep isText false and are skipped by
            // values and firstValue.
            if (auto text = der::stringToUtf8(value.tag, value.content)) {
                a.isText = true;
                a.value = std::move(*text);
            }
            rdn.push_back(std::move(a));
        });
        // Refusing an empty SET means every stored RDN has at least one attribute.
        if (rdn.empty()) throw CryptError(CryptErrc::Malformed, "malformed DER: empty RDN");
        dn.rdns_.push_back(std::move(rdn));
    }
    return dn;
}

DistinguishedName DistinguishedName::fromX509Name(const X509_NAME* name) {
    // A null name gives the empty name rather than an error.
    if (!name) return DistinguishedName();
    unsigned char* buf = nullptr;
    // i2d allocates buf when handed a pointer to null. The bytes are copied and buf freed before
    // parsing, so a parse error cannot leave it allocated.
    int n = i2d_X509_NAME(name, &buf);
    if (n < 0) ossl::fail("encoding a name");
    Bytes der(buf, buf + n);
    OPENSSL_free(buf);
    return fromDer(der);
}

// Values of this type in name order across all RDNs, text values only.
std::vector<std::string> DistinguishedName::values(std::string_view oid) const {
    std::vector<std::string> out;
    for (const auto& rdn : rdns_)
        for (const auto& a : rdn)
            if (a.isText && a.oid == oid) out.push_back(a.value);
    return out;
}

std::optional<std::string> DistinguishedName::firstValue(std::string_view oid) const {
    for (const auto& rdn : rdns_)
        for (const auto& a : rdn)
            if (a.isText && a.oid == oid) return a.value;
    return std::nullopt;
}

// An empty view means the type has no key in the table.
std::string_view DistinguishedName::x500Key(std::string_view oid) {
    for (const auto& k : x500Keys)
        if (k.oid == oid) return k.key;
    return {};
}

std::string DistinguishedName::toString(NameStringType type, NameStringFlags flags) const {
    // Comma-space unless Semicolon or CrLf is chosen.
    const char* rdnSeparator = flags.separator == NameStringFlags::Separator::Semicolon ? "; "
                               : flags.separator == NameStringFlags::Separator::CrLf   ? "\r\n"
                                                                                       : ", ";
    // With noPlus, the members of a multi-valued RDN are split by the RDN separator. The output
    // then no longer shows which attributes shared an RDN.
    const char* memberSeparator = flags.noPlus ? rdnSeparator : " + ";
    std::string out;
    bool firstRdn = true;
    auto appendRdn = [&](const RelativeDistinguishedName& rdn) {
        if (!firstRdn) out += rdnSeparator;
        firstRdn = false;
        bool firstMember = true;
        for (const auto& a : rdn) {
            if (!firstMember) out += memberSeparator;
            firstMember = false;
            // Oid writes the dotted type and X500 a key from the table. Any other type writes the
            // value alone.
            if (type == NameStringType::Oid) {
                out += a.oid + "=";
            } else if (type == NameStringType::X500) {
                auto key = x500Key(a.oid);
                out += key.empty() ? "OID." + a.oid : std::string(key);
                out += "=";
            }
            // A value with no text is written as # followed by toHexUpper of its whole TLV.
            if (!a.isText) {
                out += '#' + toHexUpper(a.rawValue);
            } else if (!flags.noQuoting && needsQuotes(a.value)) {
                out += quoted(a.value);
            } else {
                out += a.value;
            }
        }
    };
    if (flags.reverse) {
        for (auto it = rdns_.rbegin(); it != rdns_.rend(); ++it) appendRdn(*it);
    } else {
        for (const auto& rdn : rdns_) appendRdn(rdn);
    }
    return out;
}

bool DistinguishedName::equalsCanonical(const DistinguishedName& other) const {
    // Identical bytes are equal without decoding either name.
    if (der_ == other.der_) return true;
    const unsigned char* p = der_.data();
    ossl::X509NamePtr a(d2i_X509_NAME(nullptr, &p, static_cast<long>(der_.size())));
    const unsigned char* q = other.der_.data();
    ossl::X509NamePtr b(d2i_X509_NAME(nullptr, &q, static_cast<long>(other.der_.size())));
    // A name OpenSSL cannot decode compares unequal rather than throwing.
    if (!a || !b) {
        ossl::errorText();
        return false;
    }
    // X509_NAME_cmp compares OpenSSL's canonical encodings of the names, so string values
    // differing only in case or spacing can still match.
    return X509_NAME_cmp(a.get(), b.get()) == 0;
}

}  // namespace orv::crypt
