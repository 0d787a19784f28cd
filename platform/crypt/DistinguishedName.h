#pragma once
// An X.501 distinguished name: its exact encoding, its structure (RDNs in
// encoded order, each a set of attribute type and value) and the text forms
// that CryptoAPI's CertNameToStr produces, which the certificate library cuts
// up and shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "platform/crypt/Bytes.h"

namespace orv::crypt {

// One attribute of a name.
struct NameAttribute {
    std::string oid;        // dotted attribute type, "2.5.4.3"
    int valueTag = 0;       // ASN.1 universal tag of the value: 12 UTF8String,
                            // 19 PrintableString, 20 T61String, 22 IA5String,
                            // 30 BMPString, 28 UniversalString, 4 OCTET STRING...
    bool isText = false;    // the value is a string type decoded into `value`
    std::string value;      // the value as UTF-8 (string types only)
    Bytes rawValue;         // the value's complete DER (tag, length, content)
};

// A relative distinguished name: one attribute, or several for a
// multi-valued component ("OU=a + OU=b").
using RelativeDistinguishedName = std::vector<NameAttribute>;

// CertNameToStr string types, numbered as CryptoAPI numbers them.
enum class NameStringType : int {
    Simple = 1,  // values only, no keys
    Oid = 2,     // "2.5.4.6=BR, 2.5.4.10=ICP-Brasil"
    X500 = 3,    // "C=BR, O=ICP-Brasil"
};

// The CertNameToStr flags the system uses. Defaults give CryptoAPI's default
// rendering: encoded order, RDNs separated by ", ", members of a multi-valued
// RDN by " + ", values quoted where needed.
struct NameStringFlags {
    enum class Separator { Comma, Semicolon, CrLf };
    Separator separator = Separator::Comma;  // ", " / "; " / "\r\n"
    bool reverse = false;     // last RDN first (CERT_NAME_STR_REVERSE_FLAG)
    bool noPlus = false;      // members of an RDN joined by the RDN separator instead of " + "
    bool noQuoting = false;   // values never quoted (CERT_NAME_STR_NO_QUOTING_FLAG)
};

class DistinguishedName {
public:
    // The empty name (a SEQUENCE with no RDNs).
    DistinguishedName();

    // From the DER of a Name. Throws CryptError Malformed on anything that is
    // not exactly one Name (trailing bytes included), TooLarge past 64 KiB.
    static DistinguishedName fromDer(ByteView der);
    // From OpenSSL's parsed name (its DER is taken; the object is not kept).
    static DistinguishedName fromX509Name(const X509_NAME* name);

    const Bytes& der() const { return der_; }
    const std::vector<RelativeDistinguishedName>& rdns() const { return rdns_; }
    bool empty() const { return rdns_.empty(); }

    // Every text value of attribute `oid`, in encoded order (multi-valued RDNs
    // included).
    std::vector<std::string> values(std::string_view oid) const;
    // The first text value of `oid`, nullopt when none.
    std::optional<std::string> firstValue(std::string_view oid) const;

    // CertNameToStr. Values: string types as UTF-8 (T61String read as UTF-8
    // when it is valid UTF-8, else as Latin-1, as CryptoAPI does); other
    // types as "#" and the upper-case hexadecimal of their DER. A value is
    // put in double quotes when it is empty, starts or ends with a blank, or
    // holds one of , + = " < > # ; or a line break; an inner " is doubled.
    // In the X.500 form a type without a key is written "OID." + dotted OID.
    std::string toString(NameStringType type, NameStringFlags flags = {}) const;

    // Byte equality of the encodings: CertCompareCertificateName.
    bool operator==(const DistinguishedName& other) const { return der_ == other.der_; }
    // Equality after RFC 5280 canonicalisation (case and blank folding of
    // string values): how OpenSSL matches an issuer to a subject.
    bool equalsCanonical(const DistinguishedName& other) const;

    // The X.500 key CryptoAPI writes for an attribute type ("CN" for 2.5.4.3,
    // "S" for 2.5.4.8, "E" for 1.2.840.113549.1.9.1, ...); empty when none.
    static std::string_view x500Key(std::string_view oid);

private:
    Bytes der_;
    std::vector<RelativeDistinguishedName> rdns_;
};

}  // namespace orv::crypt
