// Certificate and CRL contexts: exact bytes, thumbprints, fields and refusal
// of damaged input, checked against the manifest and the openssl command line.
#include <gtest/gtest.h>

#include <random>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;

namespace {

// Each manifest row must name a certificate whose DER and PEM files load to equal contexts. The
// context must return the DER file byte for byte and its fields must match the values in the row;
// at least twelve rows are required so that an empty manifest cannot pass.
TEST(CryptCertificateContext, ManifestFieldsMatch) {
    orv::testing::TempStateTree tree;
    auto rows = manifest();
    ASSERT_GE(rows.size(), 12u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stem);
        auto fromDer = CertificateContext::fromFile(pki(row.stem + ".der"));
        auto fromPem = CertificateContext::fromFile(pki(row.stem + ".pem"));
        EXPECT_EQ(fromDer.thumbprint(), row.sha1);
        // Equality compares content, not identity: the two loads are separate objects, and the
        // detached copy in a later test is also equal while its x509 pointer differs.
        EXPECT_TRUE(fromDer == fromPem);
        EXPECT_EQ(fromDer.der(), readFile(pki(row.stem + ".der")));
        // openssl prints the serial without the sign byte DER may carry.
        std::string serial = toHexUpper(fromDer.serialNumber());
        // For example, a context serial of "00C0FFEE01" against a row serial of "C0FFEE01" is
        // longer and starts with "00", so it becomes "C0FFEE01"; a serial no longer than the row
        // is left as it is.
        if (serial.size() > row.serial.size() && serial.rfind("00", 0) == 0) serial.erase(0, 2);
        EXPECT_EQ(serial, row.serial);
        EXPECT_EQ(fromDer.notBefore(), utcStamp(row.notBefore));
        EXPECT_EQ(fromDer.notAfter(), utcStamp(row.notAfter));
        // Every certificate in the manifest is expected to carry a 2048-bit key with the
        // rsaEncryption algorithm identifier.
        EXPECT_EQ(fromDer.publicKey().bits, 2048);
        EXPECT_EQ(fromDer.publicKey().algorithmOid, "1.2.840.113549.1.1.1");
    }
}

TEST(CryptCertificateContext, SerialKeepsTheSignByte) {
    orv::testing::TempStateTree tree;
    // DER integers are signed, so a serial whose first byte has the high bit set (C0) keeps a
    // leading 00, while one starting 0A needs none; serialNumber() returns the encoded bytes with
    // that byte kept.
    EXPECT_EQ(toHexUpper(pkiCert("ee-company").serialNumber()), "00C0FFEE01");
    EXPECT_EQ(toHexUpper(pkiCert("ee-person").serialNumber()), "0A0201");
}

// version() is the raw zero-based field, so 2 is an X.509 v3 certificate and 0 is a v1 one; the
// two signature identifiers are RSA with SHA-256 and RSA with SHA-1.
TEST(CryptCertificateContext, VersionAlgorithmsAndSelfSigned) {
    orv::testing::TempStateTree tree;
    struct Case {
        const char* stem;
        int version;
        const char* signatureOid;
        bool selfSigned;
    } cases[] = {
        {"root-ca", 2, "1.2.840.113549.1.1.11", true},
        {"intermediate-ca", 2, "1.2.840.113549.1.1.11", false},
        {"ee-noext", 0, "1.2.840.113549.1.1.11", false},
        {"ee-sha1", 2, "1.2.840.113549.1.1.5", false},
        {"unrelated-root", 2, "1.2.840.113549.1.1.11", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        auto cert = pkiCert(c.stem);
        EXPECT_EQ(cert.version(), c.version);
        EXPECT_EQ(cert.signatureAlgorithmOid(), c.signatureOid);
        EXPECT_EQ(cert.isSelfSigned(), c.selfSigned);
    }
    // isSignedBy checks the signature against the given certificate's key: the intermediate signed
    // ee-person, and the root did not sign it directly.
    EXPECT_TRUE(pkiCert("ee-person").isSignedBy(pkiCert("intermediate-ca")));
    EXPECT_FALSE(pkiCert("ee-person").isSignedBy(pkiCert("root-ca")));
    // A version 1 certificate cannot carry extensions, so the list is empty rather than missing.
    EXPECT_TRUE(pkiCert("ee-noext").extensions().empty());
}

// Copying shares one underlying context, so a property set through one copy is seen through the
// other and both return the same x509 pointer. detached() makes a new context with the same
// content, its own pointer and no properties.
TEST(CryptCertificateContext, CopiesShareOneContextDetachedDoesNot) {
    orv::testing::TempStateTree tree;
    auto a = pkiCert("ee-person");
    auto b = a;  // duplicate
    a.properties().setFriendlyName("shared");
    EXPECT_EQ(b.properties().friendlyName(), "shared");
    EXPECT_EQ(a.x509(), b.x509());
    auto c = a.detached();
    EXPECT_FALSE(c.properties().friendlyName().has_value());
    EXPECT_NE(c.x509(), a.x509());
    EXPECT_TRUE(c == a);
    CertificateContext empty;
    EXPECT_FALSE(empty);
    // A default-constructed context tests false, and asking it for bytes throws instead of
    // returning an empty buffer.
    EXPECT_THROW(empty.der(), CryptError);
}

// Every truncation and appended garbage is refused with Malformed, never a crash.
TEST(CryptCertificateContext, TruncationAndTrailingBytesAreRefused) {
    orv::testing::TempStateTree tree;
    Bytes der = readFile(pki("ee-person.der"));
    // Every prefix length from 0 to 63 is tried, then the step grows to 37 (64, 101, 138, and so
    // on) up to but not including the full length; n = 0 is the empty input.
    for (std::size_t n = 0; n < der.size(); n += (n < 64 ? 1 : 37)) {
        Bytes cut(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            CertificateContext::fromDer(cut);
            ADD_FAILURE() << "a certificate cut at " << n << " bytes was accepted";
        } catch (const CryptError& e) {
            EXPECT_EQ(e.code(), CryptErrc::Malformed) << n;
        }
    }
    // A complete certificate followed by any extra bytes must be refused as a whole, not parsed
    // from its valid prefix.
    for (Bytes tail : {Bytes{0x00}, Bytes{0x30, 0x00}, Bytes(100, 0xFF)}) {
        Bytes longer = der;
        longer.insert(longer.end(), tail.begin(), tail.end());
        try {
            CertificateContext::fromDer(longer);
            ADD_FAILURE() << "trailing bytes were accepted";
        } catch (const CryptError& e) {
            EXPECT_EQ(e.code(), CryptErrc::Malformed);
        }
    }
    // Input one byte over MaxEncodedSize must throw, whatever the bytes are.
    EXPECT_THROW(CertificateContext::fromDer(Bytes(CertificateContext::MaxEncodedSize + 1, 0x30)), CryptError);
    // The certificate parser must refuse PEM armour labelled as a CRL, and text with no armour at
    // all.
    EXPECT_THROW(CertificateContext::fromPem("-----BEGIN X509 CRL-----\nAAAA\n-----END X509 CRL-----\n"), CryptError);
    EXPECT_THROW(CertificateContext::fromPem("no pem at all"), CryptError);
}

// Random damage: parse or throw CryptError, nothing else.
TEST(CryptCertificateContext, RandomDamageNeverCrashes) {
    orv::testing::TempStateTree tree;
    // The fixed seed makes every damaged input the same on each run, so a failure can be
    // reproduced.
    std::mt19937 rng(1234);
    for (const char* stem : {"ee-person", "intermediate-ca"}) {
        Bytes der = readFile(pki(std::string(stem) + ".der"));
        for (int i = 0; i < 400; ++i) {
            Bytes damaged = der;
            // Round i flips 1 + i % 4 bytes, so one to four; XOR with a value from 1 to 255 always
            // changes the chosen byte.
            for (int k = 0; k < 1 + i % 4; ++k) damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
            try {
                // Damage can survive parsing and only break later decoding, so name rendering is
                // exercised on every input that parses.
                auto c = CertificateContext::fromDer(damaged);
                (void)c.subject().toString(NameStringType::X500);
                (void)c.nameString(CertNameType::Email);
            } catch (const CryptError&) {
            }
        }
    }
    Bytes crl = readFile(pki("intermediate-ca.crl"));
    for (int i = 0; i < 400; ++i) {
        Bytes damaged = crl;
        damaged[rng() % damaged.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        try {
            auto c = CrlContext::fromDer(damaged);
            (void)c.revokedEntries();
        } catch (const CryptError&) {
        }
    }
}

// revoked is the expected number of entries; number is the CRL number in upper-case hex.
struct CrlCase {
    const char* stem;
    int revoked;
    const char* number;
};

TEST(CryptCrlContext, FieldsAgreeWithOpenssl) {
    orv::testing::TempStateTree tree;
    const CrlCase cases[] = {
        {"intermediate-ca", 1, "02"},
        {"intermediate-ca-expired", 0, "01"},
        {"intermediate-ca-notyetvalid", 1, "03"},
        {"root-ca", 0, "01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        auto crl = pkiCrl(c.stem);
        EXPECT_TRUE(crl == CrlContext::fromFile(pki(std::string(c.stem) + ".crl.pem")));
        std::string out;
        // openssl's exit status must be 0, and its printed fields become the reference values.
        ASSERT_EQ(run({"openssl", "crl", "-in", pki(std::string(c.stem) + ".crl").string(), "-inform", "DER",
                       "-noout", "-lastupdate", "-nextupdate", "-crlnumber", "-hash", "-dateopt", "iso_8601"},
                      &out),
                  0);
        // Takes the text after "key=" up to the end of that line; for the line
        // "lastUpdate=2020-01-01 00:00:00Z" it returns "2020-01-01 00:00:00Z".
        auto field = [&](const std::string& key) {
            auto p = out.find(key + "=");
            return out.substr(p + key.size() + 1, out.find('\n', p) - p - key.size() - 1);
        };
        // Keeps only the digits and appends Z, so "2020-01-01 00:00:00Z" becomes
        // "20200101000000Z", the form utcStamp reads.
        auto stamp = [](std::string iso) {  // "2020-01-01 00:00:00Z"
            std::string s;
            for (char ch : iso)
                if (std::isdigit(static_cast<unsigned char>(ch))) s += ch;
            return s + "Z";
        };
        EXPECT_EQ(crl.thisUpdate(), utcStamp(stamp(field("lastUpdate"))));
        // Every CRL in the table is expected to carry a nextUpdate; it is dereferenced on the next
        // line.
        ASSERT_TRUE(crl.nextUpdate());
        EXPECT_EQ(*crl.nextUpdate(), utcStamp(stamp(field("nextUpdate"))));
        EXPECT_EQ(toHexUpper(*crl.crlNumber()), c.number);
        EXPECT_EQ(crl.revokedCount(), static_cast<std::size_t>(c.revoked));
        // version() is zero-based, so 1 means a v2 CRL.
        EXPECT_EQ(crl.version(), 1);
        EXPECT_FALSE(crl.isDelta());
    }
}

TEST(CryptCrlContext, RevokedEntryReasonAndDate) {
    orv::testing::TempStateTree tree;
    auto crl = pkiCrl("intermediate-ca");
    // The entry is found by the certificate: ee-revoked is listed and ee-person is not.
    auto entry = crl.findEntry(pkiCert("ee-revoked"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->reason, 1);  // keyCompromise
    EXPECT_EQ(entry->revocationDate, utc(2010, 6, 15, 12, 0, 0));
    EXPECT_FALSE(crl.findEntry(pkiCert("ee-person")));
    EXPECT_TRUE(crl.isSignedBy(pkiCert("intermediate-ca")));
    // The forged list names the same issuer, but its signature must fail against the
    // intermediate's key.
    EXPECT_FALSE(pkiCrl("intermediate-ca-forged").isSignedBy(pkiCert("intermediate-ca")));
    auto aki = crl.authorityKeyIdentifier();
    ASSERT_TRUE(aki && aki->keyId);
    // The CRL's authority key identifier must equal the intermediate's subject key identifier,
    // which ties the list to its signing key.
    EXPECT_EQ(*aki->keyId, *pkiCert("intermediate-ca").subjectKeyId());
    // The result is -1 before thisUpdate, 0 inside the validity window and 1 once past it; one
    // second after the start of 2099 already counts as past.
    EXPECT_EQ(crl.compareTimeValidity(utc(2019, 12, 31)), -1);
    EXPECT_EQ(crl.compareTimeValidity(utc(2050, 1, 1)), 0);
    EXPECT_EQ(crl.compareTimeValidity(utc(2099, 1, 1, 0, 0, 1)), 1);
}

TEST(CryptCrlContext, DamagedCrlsAreRefused) {
    orv::testing::TempStateTree tree;
    Bytes der = readFile(pki("intermediate-ca.crl"));
    // The prefixes cover the empty input, a single byte, a short header, half the list and the
    // list minus its last byte; each must throw.
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(10), der.size() / 2, der.size() - 1})
        EXPECT_THROW(CrlContext::fromDer(Bytes(der.begin(), der.begin() + static_cast<std::ptrdiff_t>(n))), CryptError);
    Bytes longer = der;
    longer.push_back(0);
    EXPECT_THROW(CrlContext::fromDer(longer), CryptError);
    // The CRL parser must refuse PEM armour labelled as a certificate.
    EXPECT_THROW(CrlContext::fromPem("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"), CryptError);
}

}  // namespace
