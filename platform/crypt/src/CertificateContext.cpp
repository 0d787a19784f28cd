/*
 * Parses X.509 certificates from DER, PEM, files or an OpenSSL object into a shared record, and
 * answers questions about them. Every constructor turns its input into DER bytes and ends in
 * fromDer. fromDer decodes once, refuses trailing bytes, and caches the DER, SHA-1, names,
 * validity times and extensions in Data. Each accessor goes through data(), which throws on a
 * context with no Data. Contexts holding the same Data share its mutable property bag; detached()
 * re-parses the DER into a separate one.
 */
#include "platform/crypt/CertificateContext.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "FileRead.h"
#include "Ossl.h"
#include "platform/cms/PemReader.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/os/RegularFile.h"

namespace orv::crypt {

// The decoded certificate, filled once by fromDer; every field but properties stays as parsed.
struct CertificateContext::Data {
    ossl::X509Ptr x509;
    Bytes der;
    Sha1Hash sha1{};
    DistinguishedName subject, issuer;
    std::vector<Extension> extensions;
    orv::os::FileTime notBefore, notAfter;
    // Mutable so that const contexts can hand out a writable bag, which nameString and the store
    // read and assign.
    mutable PropertyBag properties;
};

// Maps each FileReadError to a CryptError; only a missing file is NotFound, and running out of
// memory is reported as TooLarge.
Bytes readWholeFile(const std::filesystem::path& path, std::size_t maxSize) {
    // Only a regular file, opened without blocking: a FIFO or a device named
    // by a caller gives an error at once instead of hanging the tool.
    auto file = orv::os::readRegularFile(path.string(), maxSize);
    using orv::os::FileReadError;
    switch (file.error) {
    case FileReadError::None: break;
    case FileReadError::CannotOpen:
        // ENOENT alone becomes NotFound; permission and every other open failure is Io.
        throw CryptError(file.systemError == ENOENT ? CryptErrc::NotFound : CryptErrc::Io,
                         "cannot open " + path.string() + ": " + std::strerror(file.systemError));
    case FileReadError::NotRegular:
        throw CryptError(CryptErrc::Io, path.string() + " is not a regular file");
    case FileReadError::TooLarge:
        throw CryptError(CryptErrc::TooLarge, path.string() + " is larger than allowed");
    case FileReadError::ReadFailed:
        throw CryptError(CryptErrc::Io, "cannot read " + path.string() + ": " + std::strerror(file.systemError));
    case FileReadError::Changed:
        throw CryptError(CryptErrc::Io, path.string() + " changed while it was read");
    case FileReadError::NoMemory:
        throw CryptError(CryptErrc::TooLarge, "no memory to read " + path.string());
    }
    return std::move(file.bytes);
}

// Reads at most one block with one of `labels` and returns its DER; `what` only words the errors.
Bytes pemBlock(std::string_view pem, std::initializer_list<const char*> labels, std::size_t maxSize,
               const char* what) {
    cms::PemOptions options;
    options.labels.assign(labels.begin(), labels.end());
    // Base64 turns 3 bytes into 4 characters plus line breaks, so 768 DER bytes need about 1040
    // characters of text, well inside twice the DER cap.
    options.maxText = maxSize * 2;
    options.maxBlocks = 1;
    cms::PemResult read = cms::readPem(pem, options);
    if (read.fault == cms::PemFault::TooLarge)
        throw CryptError(CryptErrc::TooLarge, std::string(what) + " text too large");
    // Any fault other than size, including no block with a wanted label, is reported as Malformed.
    if (!read.ok()) throw CryptError(CryptErrc::Malformed, std::string("no ") + what + " PEM block");
    return std::move(read.blocks.front().der);
}

CertificateContext CertificateContext::fromDer(ByteView der) {
    // The size is checked before any parsing, and an empty input is refused on its own.
    if (der.size() > MaxEncodedSize) throw CryptError(CryptErrc::TooLarge, "certificate larger than 1 MiB");
    if (der.empty()) throw CryptError(CryptErrc::Malformed, "empty certificate");
    const unsigned char* p = der.data();
    // d2i_X509 moves p past the bytes it used, which the end check below relies on.
    ossl::X509Ptr x(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!x) {
        std::string detail = ossl::errorText();
        throw CryptError(CryptErrc::Malformed, "not a DER certificate" + (detail.empty() ? "" : ": " + detail));
    }
    // A 1000-byte input holding a 980-byte certificate leaves p 20 bytes short and is refused, so
    // der and sha1 always cover the certificate alone.
    if (p != der.data() + der.size())
        throw CryptError(CryptErrc::Malformed, "bytes after the end of the certificate");
    auto d = std::make_shared<Data>();
    d->der.assign(der.begin(), der.end());
    // Hashes the exact input bytes, which after the end check are the certificate's own encoding.
    d->sha1 = sha1Of(der);
    d->subject = DistinguishedName::fromX509Name(X509_get_subject_name(x.get()));
    d->issuer = DistinguishedName::fromX509Name(X509_get_issuer_name(x.get()));
    d->notBefore = ossl::toFileTime(X509_get0_notBefore(x.get()));
    d->notAfter = ossl::toFileTime(X509_get0_notAfter(x.get()));
    for (int i = 0, n = X509_get_ext_count(x.get()); i < n; ++i)
        d->extensions.push_back(ossl::toExtension(X509_get_ext(x.get(), i)));
    // Moved in only after the fields above were read through x.get().
    d->x509 = std::move(x);
    return CertificateContext(std::move(d));
}

CertificateContext CertificateContext::fromPem(std::string_view pem) {
    // Both the current and the older PEM label are accepted.
    return fromDer(pemBlock(pem, {"CERTIFICATE", "X509 CERTIFICATE"}, MaxEncodedSize, "CERTIFICATE"));
}

CertificateContext CertificateContext::fromEncoded(ByteView bytes) {
    // A leading 0x30, the DER SEQUENCE tag, selects DER; everything else, including empty input,
    // goes to the PEM reader.
    if (!bytes.empty() && bytes[0] == 0x30) return fromDer(bytes);
    return fromPem(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

CertificateContext CertificateContext::fromFile(const std::filesystem::path& path) {
    // Twice the DER cap, so a PEM file of a certificate at the size limit still reads.
    const Bytes bytes = readWholeFile(path, MaxEncodedSize * 2);
    // A plain sentence rather than the decoder's complaint about no data.
    if (bytes.empty()) throw CryptError(CryptErrc::InvalidArgument, path.string() + " is empty");
    return fromEncoded(bytes);
}

// The caller's X509 is only encoded, never kept: the context owns its own copy made by fromDer.
CertificateContext CertificateContext::fromX509(X509* cert) {
    if (!cert) throw CryptError(CryptErrc::InvalidArgument, "null certificate");
    unsigned char* buf = nullptr;
    int n = i2d_X509(cert, &buf);
    // A length of zero or less means encoding failed, and it goes to ossl::fail.
    if (n <= 0) ossl::fail("encoding a certificate");
    Bytes der(buf, buf + n);
    // The buffer from i2d_X509 is freed once its bytes are copied into der.
    OPENSSL_free(buf);
    return fromDer(der);
}

// The only gate to Data, so any accessor called on a default context throws InvalidArgument.
const CertificateContext::Data& CertificateContext::data() const {
    if (!d_) throw CryptError(CryptErrc::InvalidArgument, "empty certificate context");
    return *d_;
}

// A fresh Data from the same DER, so its property bag no longer follows this context's.
CertificateContext CertificateContext::detached() const { return fromDer(data().der); }
const Bytes& CertificateContext::der() const { return data().der; }
X509* CertificateContext::x509() const { return data().x509.get(); }
const Sha1Hash& CertificateContext::sha1() const { return data().sha1; }
// Upper-case hex of the SHA-1; the store uses it as the file name of the certificate.
std::string CertificateContext::thumbprint() const { return toHexUpper(data().sha1); }
// X509_get_version is zero-based, so a v3 certificate gives 2.
int CertificateContext::version() const { return static_cast<int>(X509_get_version(x509())); }

Bytes CertificateContext::serialNumber() const { return ossl::integerContent(X509_get0_serialNumber(x509())); }

const DistinguishedName& CertificateContext::subject() const { return data().subject; }
const DistinguishedName& CertificateContext::issuer() const { return data().issuer; }
orv::os::FileTime CertificateContext::notBefore() const { return data().notBefore; }
orv::os::FileTime CertificateContext::notAfter() const { return data().notAfter; }

std::string CertificateContext::signatureAlgorithmOid() const {
    const ASN1_BIT_STRING* sig = nullptr;
    const X509_ALGOR* alg = nullptr;
    X509_get0_signature(&sig, &alg, x509());
    const ASN1_OBJECT* obj = nullptr;
    X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
    return ossl::oidOf(obj);
}

// Fills the algorithm OID when the key parameters read, a parameters OID only when the parameter
// is itself an OID, and bits only when the key decodes.
PublicKeyInfo CertificateContext::publicKey() const {
    PublicKeyInfo info;
    X509_PUBKEY* pub = X509_get_X509_PUBKEY(x509());
    ASN1_OBJECT* alg = nullptr;
    X509_ALGOR* pa = nullptr;
    if (pub && X509_PUBKEY_get0_param(&alg, nullptr, nullptr, &pa, pub) == 1) {
        info.algorithmOid = ossl::oidOf(alg);
        int ptype = 0;
        const void* pval = nullptr;
        X509_ALGOR_get0(nullptr, &ptype, &pval, pa);
        if (ptype == V_ASN1_OBJECT) info.parametersOid = ossl::oidOf(static_cast<const ASN1_OBJECT*>(pval));
    }
    if (EVP_PKEY* key = X509_get0_pubkey(x509())) info.bits = EVP_PKEY_get_bits(key);
    // Clears whatever a failed decode left queued, so a later ossl::errorText does not report it.
    ERR_clear_error();
    return info;
}

// Hashes only the content of the subjectPublicKey bit string, not the whole SubjectPublicKeyInfo;
// failure throws rather than hashing nothing.
Sha1Hash CertificateContext::publicKeySha1() const {
    X509_PUBKEY* pub = X509_get_X509_PUBKEY(x509());
    const unsigned char* pk = nullptr;
    int len = 0;
    if (!pub || X509_PUBKEY_get0_param(nullptr, &pk, &len, nullptr, pub) != 1) ossl::fail("reading the public key");
    return sha1Of(ByteView(pk, static_cast<std::size_t>(len)));
}

const std::vector<Extension>& CertificateContext::extensions() const { return data().extensions; }

// Returns the first extension with that dotted OID; any duplicate later in the list is not seen.
std::optional<Extension> CertificateContext::findExtension(std::string_view oid) const {
    for (const auto& e : data().extensions)
        if (e.oid == oid) return e;
    return std::nullopt;
}

std::optional<Bytes> CertificateContext::subjectKeyId() const {
    auto ext = findExtension("2.5.29.14");
    if (!ext) return std::nullopt;
    try {
        return ExtensionDecoder::subjectKeyIdentifier(ext->value);
    } catch (const CryptError&) {
        return std::nullopt;
    }
}

// FriendlyDisplay of the subject prefers a non-empty friendly-name property, then falls through to
// SimpleDisplay. That tries CN, OU, O and emailAddress, then the first RFC 822 alternative name,
// then the first text attribute in RDN order. A subject with only O=Example gives "Example".
std::string CertificateContext::nameString(CertNameType type, bool ofIssuer) const {
    const DistinguishedName& name = ofIssuer ? issuer() : subject();
    auto firstRfc822 = [&]() -> std::optional<std::string> {
        auto ext = findExtension(ofIssuer ? "2.5.29.18" : "2.5.29.17");
        if (!ext) return std::nullopt;
        try {
            for (const auto& g : ExtensionDecoder::alternativeNames(ext->value))
                if (g.kind == GeneralName::Kind::Rfc822) return g.text;
        } catch (const CryptError&) {
        }
        return std::nullopt;
    };
    switch (type) {
    case CertNameType::FriendlyDisplay:
        if (!ofIssuer)
            if (auto friendly = properties().friendlyName(); friendly && !friendly->empty()) return *friendly;
        [[fallthrough]];
    case CertNameType::SimpleDisplay: {
        for (const char* oid : {"2.5.4.3", "2.5.4.11", "2.5.4.10", "1.2.840.113549.1.9.1"})
            if (auto v = name.firstValue(oid)) return *v;
        if (auto mail = firstRfc822()) return *mail;
        for (const auto& rdn : name.rdns())
            for (const auto& a : rdn)
                if (a.isText) return a.value;
        return {};
    }
    // For Email, the alternative name wins over the emailAddress attribute of the name.
    case CertNameType::Email:
        if (auto mail = firstRfc822()) return *mail;
        return name.firstValue("1.2.840.113549.1.9.1").value_or(std::string());
    }
    // Reached only for an enum value neither case handles, which gives an empty string.
    return {};
}

// Checks only the signature with the issuer's key, not the names; the error queue is cleared on
// both outcomes.
bool CertificateContext::isSignedBy(const CertificateContext& issuer) const {
    EVP_PKEY* key = X509_get0_pubkey(issuer.x509());
    bool ok = key && X509_verify(x509(), key) == 1;
    ERR_clear_error();
    return ok;
}

bool CertificateContext::isSelfSigned() const {
    // Both tests are needed: a certificate whose subject and issuer match but which was signed by
    // another key is not self-signed.
    return subject().equalsCanonical(issuer()) && isSignedBy(*this);
}

bool CertificateContext::isTimeValid(orv::os::FileTime at) const {
    // Inclusive at both ends, so the notAfter instant itself still counts as valid.
    return notBefore() <= at && at <= notAfter();
}

PropertyBag& CertificateContext::properties() const { return data().properties; }

// Two empty contexts are equal and an empty one equals no filled one; otherwise identical DER
// decides, and properties are ignored.
bool CertificateContext::operator==(const CertificateContext& other) const {
    if (!d_ || !other.d_) return d_ == other.d_;
    return d_ == other.d_ || d_->der == other.d_->der;
}

}  // namespace orv::crypt
