// Messages made by `openssl cms -sign` (SHA-1 and SHA-256, attached and
// detached, DER and streamed BER, issuer-and-serial and key-identifier
// signers) are decoded, read, given a co-signer, a certificate, a CRL and an
// unsigned attribute, and encoded again: openssl must still verify every
// signer, and the existing signer's and certificates' bytes must be untouched.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/cms/CmsError.h"
#include "platform/cms/CmsOids.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/cms/tests/CmsTestSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::cms {
namespace {

using namespace orv::cms::testing;

// One openssl signing setup. SetUp turns each flag into an `openssl cms -sign` option, and the
// INSTANTIATE lambda uses the name as the test's suffix.
struct OpensslMessage {
    const char* name;
    const char* md;   // openssl -md
    bool detached;
    bool stream;      // -stream: indefinite-length BER (openssl then always embeds the content)
    bool keyid;       // -keyid: signer named by subject key identifier
};

// Lets gtest print the parameter by its name in failure messages, instead of dumping the struct's
// bytes.
void PrintTo(const OpensslMessage& m, std::ostream* os) { *os << m.name; }

// Before every test, SetUp writes the document, signs it with openssl for the current parameter
// and asserts that openssl verifies the result. A failure there points at the openssl setup and
// the test PKI, not at the codec.
class CmsOpensslMessage : public ::testing::TestWithParam<OpensslMessage> {
protected:
    void SetUp() override {
        dir_ = tree_.root() / "work";
        fs::create_directories(dir_);
        document_ = dir_ / "contrato.pdf";
        // Binary content with CR LF and zero bytes: -binary must keep it as is.
        std::string text;
        // The values step by 7 modulo 256. Because 7 is odd they run through every byte value: i=0
        // gives a zero byte, i=75 gives 525 % 256 = 13 (CR) and i=38 gives 266 % 256 = 10 (LF).
        // Without -binary, openssl would translate these line endings.
        for (int i = 0; i < 5000; ++i) text += static_cast<char>((i * 7) % 256);
        text += "\r\nend\n";
        writeText(document_, text);
        original_ = dir_ / "original.p7s";
        const OpensslMessage& p = GetParam();
        // The signer is ee-person and -certfile adds the intermediate CA, so the message carries
        // two certificates; the read test expects exactly that. -outform DER gives a binary
        // message.
        std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-md", p.md, "-in", document_.string(),
                                      "-signer", pki("ee-person.pem").string(), "-inkey", pki("ee-person.key").string(),
                                      "-certfile", pki("intermediate-ca.pem").string(), "-outform", "DER", "-out",
                                      original_.string()};
        // Without -nodetach openssl leaves the content out, so the attached cases must ask for it.
        if (!p.detached) argv.push_back("-nodetach");
        if (p.stream) argv.push_back("-stream");
        if (p.keyid) argv.push_back("-keyid");
        // ASSERT inside SetUp stops the test body from running on a message that openssl failed to
        // make.
        ASSERT_EQ(run(argv).status, 0);
        // A detached signature can only be checked against the document itself; attached cases
        // pass an empty path, the same rule contentArg applies.
        ASSERT_TRUE(opensslVerifies(original_, p.detached ? document_ : fs::path()));
    }

    // Gives the content argument for opensslVerifies: the document for detached messages, an empty
    // path when the content is inside the message.
    fs::path contentArg() const { return GetParam().detached ? document_ : fs::path(); }

    orv::testing::TempStateTree tree_;
    fs::path dir_, document_, original_;
};

TEST_P(CmsOpensslMessage, IsReadAsOpensslWroteIt) {
    const OpensslMessage& p = GetParam();
    const Bytes encoded = readFile(original_);
    // 0x80 as the first length octet means indefinite length. This confirms that -stream really
    // produced BER before the decoder is tested on it.
    if (p.stream) {
        // Indefinite lengths right after the ContentInfo tag.
        ASSERT_EQ(encoded[1], 0x80);
    }
    const SignedDataMessage m = SignedDataMessage::decode(encoded);
    EXPECT_EQ(m.contentType(), oids::kData);
    EXPECT_EQ(m.hasContent(), !p.detached);
    if (!p.detached) {
        EXPECT_EQ(m.content(), readFile(document_));
    }
    // RFC 5652 sets version 3 when a signer is named by subject key identifier and version 1 for
    // issuer and serial number; openssl follows this in both the SignedData and the SignerInfo.
    EXPECT_EQ(m.version(), p.keyid ? 3 : 1);
    ASSERT_EQ(m.signerCount(), 1u);
    const SignerInfo& s = m.signer(0);
    EXPECT_EQ(s.version(), p.keyid ? 3 : 1);
    EXPECT_EQ(s.signerIdentifier().kind,
              p.keyid ? SignerIdentifier::Kind::SubjectKeyIdentifier : SignerIdentifier::Kind::IssuerAndSerialNumber);
    // The dotted OIDs are SHA-1 and SHA-256, compared as text.
    EXPECT_EQ(s.digestAlgorithm().oid, std::string(p.md) == "sha1" ? "1.3.14.3.2.26" : "2.16.840.1.101.3.4.2.1");
    ASSERT_TRUE(s.hasSignedAttributes());
    ASSERT_NE(s.findSignedAttribute(oids::kContentType), nullptr);
    ASSERT_NE(s.findSignedAttribute(oids::kMessageDigest), nullptr);
    ASSERT_TRUE(s.signingTime().has_value());
    // The signature covers the signed attributes re-tagged as a SET. A first byte of 0x31 shows
    // the [0] tag was replaced rather than copied.
    const Bytes tbs = s.signedAttributesForSignature();
    ASSERT_FALSE(tbs.empty());
    EXPECT_EQ(tbs[0], 0x31);
    // A 2048-bit RSA signature is 2048 / 8 = 256 bytes.
    EXPECT_EQ(s.signature().size(), 256u);  // RSA 2048

    // Certificates in the order openssl stored them; the signer's is found by its identifier.
    ASSERT_EQ(m.certificateCount(), 2u);
    const Bytes person = readFile(pki("ee-person.der"));
    // The lookup must work whichever identifier kind the parameter chose; the match is then
    // confirmed byte for byte against the DER certificate file.
    const std::optional<std::size_t> signerCert = m.findSignerCertificate(0);
    ASSERT_TRUE(signerCert.has_value());
    EXPECT_TRUE(std::equal(person.begin(), person.end(), m.certificate(*signerCert).begin(), m.certificate(*signerCert).end()));
    EXPECT_EQ(m.crlCount(), 0u);

    // For a detached message the content has to be supplied again from the file so the message
    // digest can be recomputed.
    const SignerVerification v = p.detached ? m.verifySigner(0, ContentSource::fromFile(document_)) : m.verifySigner(0);
    EXPECT_EQ(v.status, VerifyStatus::Ok) << v.detail;
    // The index that verification reports must agree with the one findSignerCertificate returns.
    EXPECT_EQ(v.certificateIndex, signerCert);
}

TEST_P(CmsOpensslMessage, DecodeAndEncodeKeepsEverySignedByte) {
    const Bytes encoded = readFile(original_);
    const SignedDataMessage m = SignedDataMessage::decode(encoded);
    const Bytes again = m.encode();
    // Only DER input can round-trip to identical bytes. Streamed BER is re-encoded with definite
    // lengths, so only that change is checked.
    if (!GetParam().stream) {
        EXPECT_EQ(again, encoded);  // DER in, the same DER out
    } else {
        EXPECT_NE(again[1], 0x80);  // definite lengths now
    }
    const fs::path out = dir_ / "again.p7s";
    writeFile(out, ByteView(again));
    // The re-encoded outer lengths are not part of what was signed, so openssl must still accept
    // the message.
    EXPECT_TRUE(opensslVerifies(out, contentArg()));
    const SignedDataMessage back = SignedDataMessage::decode(again);
    ASSERT_EQ(back.signerCount(), 1u);
    // The first signer's original encoding must appear verbatim somewhere in the output; find
    // returns npos when it does not.
    EXPECT_NE(find(ByteView(again), m.signer(0).encoded()), std::string::npos);
    EXPECT_EQ(back.content(), m.content());
}

TEST_P(CmsOpensslMessage, CoSignerCertificateCrlAndUnsignedAttributeAreAdded) {
    const OpensslMessage& p = GetParam();
    SignedDataMessage m = SignedDataMessage::decode(readFile(original_));
    // The original signer, signed attributes, signature and certificates are copied into owned
    // Bytes before m is changed. The later byte comparisons then rest on these copies.
    const Bytes originalSigner(m.signer(0).encoded().begin(), m.signer(0).encoded().end());
    const Bytes originalSignedAttrs = m.signer(0).signedAttributesForSignature();
    const Bytes originalSignature = m.signer(0).signature();
    std::vector<Bytes> originalCerts;
    for (std::size_t i = 0; i < m.certificateCount(); ++i) originalCerts.emplace_back(m.certificate(i).begin(), m.certificate(i).end());

    // The co-signer uses the other digest, so the digest set gains one.
    const X509Ptr company = loadCertificate(pki("ee-company.pem"));
    const PkeyPtr companyKey = loadKey(pki("ee-company.key"));
    SignerParams signerParams;
    signerParams.privateKey = companyKey.get();
    signerParams.certificate = company.get();
    // The co-signer takes whichever digest the original did not use (SHA-1 becomes SHA-256 and the
    // reverse), which gives the digestAlgorithms set a second entry.
    signerParams.digest = std::string(p.md) == "sha1" ? DigestAlgorithm::Sha256 : DigestAlgorithm::Sha1;
    // A fixed signing time of 15 March 2010, 12:00 UTC, so openssl's printout can be searched for
    // "Mar 15 12:00:00 2010 GMT".
    signerParams.signingTime = std::chrono::sys_days(std::chrono::year(2010) / 3 / 15) + std::chrono::hours(12);
    // A detached message holds no content, so the new signer's digest needs the document passed
    // in.
    if (p.detached) m.addSigner(signerParams, ContentSource::fromFile(document_));
    else m.addSigner(signerParams);
    m.addCertificate(company.get());
    m.addCrl(loadCrl(pki("intermediate-ca.crl")).get());
    // 0x0C is the UTF8String tag: the marker is a one-value attribute whose bytes can be found
    // again after decoding.
    const Bytes marker = der::tlv(0x0C, ByteView(bytesOf("carimbo")));
    m.addUnsignedAttribute(0, Attribute::make("1.3.6.1.4.1.99999.1", {marker}));
    EXPECT_EQ(m.digestAlgorithms().size(), 2u);

    const fs::path out = dir_ / "cosigned.p7s";
    m.encodeToFile(out);
    EXPECT_TRUE(opensslVerifies(out, contentArg())) << "openssl must verify both signers";

    const Bytes written = readFile(out);
    const SignedDataMessage back = SignedDataMessage::decode(written);
    ASSERT_EQ(back.signerCount(), 2u);
    // Two certificates from openssl plus the company certificate make three.
    ASSERT_EQ(back.certificateCount(), 3u);
    ASSERT_EQ(back.crlCount(), 1u);
    EXPECT_EQ(back.hasContent(), !p.detached);

    // The first signer: everything from its version through its signature
    // is the original byte range; only the unsigned attribute set is new.
    const ByteView before = DerReader::single(ByteView(originalSigner), "signer").content;
    const ByteView after = DerReader::single(back.signer(0).encoded(), "signer").content;
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(after[before.size()], 0xA1);  // then the new unsigned attribute set
    EXPECT_EQ(back.signer(0).signedAttributesForSignature(), originalSignedAttrs);
    EXPECT_EQ(back.signer(0).signature(), originalSignature);
    ASSERT_EQ(back.signer(0).unsignedAttributes().size(), 1u);
    EXPECT_EQ(back.signer(0).unsignedAttributes()[0].values[0], marker);

    // Certificates: the original ones first, byte for byte, then the new one.
    for (std::size_t i = 0; i < originalCerts.size(); ++i)
        EXPECT_TRUE(std::equal(originalCerts[i].begin(), originalCerts[i].end(), back.certificate(i).begin(), back.certificate(i).end()));
    // Only the CRL's size is compared here, not its bytes.
    EXPECT_EQ(back.crl(0).size(), readFile(pki("intermediate-ca.crl")).size());

    // Our own verification agrees with openssl's.
    for (std::size_t i = 0; i < 2; ++i) {
        const SignerVerification v = p.detached ? back.verifySigner(i, ContentSource::fromFile(document_)) : back.verifySigner(i);
        EXPECT_EQ(v.status, VerifyStatus::Ok) << i << ": " << v.detail;
    }
    // The printout is searched for the new attribute's OID and the co-signer's signing time.
    const std::string printed = opensslPrint(out);
    EXPECT_NE(printed.find("1.3.6.1.4.1.99999.1"), std::string::npos);
    EXPECT_NE(printed.find("Mar 15 12:00:00 2010 GMT"), std::string::npos);
}

TEST_P(CmsOpensslMessage, SecondUnsignedAttributeKeepsTheFirst) {
    SignedDataMessage m = SignedDataMessage::decode(readFile(original_));
    const Bytes first = der::tlv(0x0C, ByteView(bytesOf("um")));
    const Bytes second = der::tlv(0x0C, ByteView(bytesOf("dois")));
    m.addUnsignedAttribute(0, Attribute::make("1.3.6.1.4.1.99999.1", {first}));
    // Decoding the encoded message makes the first attribute's bytes exactly as read back, so they
    // are the baseline for the later comparison.
    const SignedDataMessage once = SignedDataMessage::decode(m.encode());
    const Bytes firstAttribute = once.signer(0).unsignedAttributes().at(0).encoded;
    // A copy is taken so that once keeps the single-attribute state for comparison.
    SignedDataMessage twice = once;
    // Same type again: CryptoAPI adds a second attribute rather than merging.
    twice.addUnsignedAttribute(0, ByteView(Attribute::make("1.3.6.1.4.1.99999.1", {second}).encoded));
    const Bytes written = twice.encode();
    const SignedDataMessage back = SignedDataMessage::decode(written);
    ASSERT_EQ(back.signer(0).unsignedAttributes().size(), 2u);
    // Adding the second attribute must leave the first one's encoding byte for byte as it was.
    EXPECT_EQ(back.signer(0).unsignedAttributes()[0].encoded, firstAttribute);
    EXPECT_EQ(back.signer(0).unsignedAttributes()[1].values.at(0), second);
    const fs::path out = dir_ / "twice.p7s";
    writeFile(out, ByteView(written));
    EXPECT_TRUE(opensslVerifies(out, contentArg()));
}

// Eight cases combine digest, attachment, -stream and -keyid; there is no detached stream case,
// because openssl always embeds the content under -stream.
INSTANTIATE_TEST_SUITE_P(Cms, CmsOpensslMessage,
                         ::testing::Values(OpensslMessage{"sha1_attached", "sha1", false, false, false},
                                           OpensslMessage{"sha256_attached", "sha256", false, false, false},
                                           OpensslMessage{"sha1_detached", "sha1", true, false, false},
                                           OpensslMessage{"sha256_detached", "sha256", true, false, false},
                                           OpensslMessage{"sha256_stream_attached", "sha256", false, true, false},
                                           OpensslMessage{"sha1_stream_attached", "sha1", false, true, false},
                                           OpensslMessage{"sha256_keyid_attached", "sha256", false, false, true},
                                           OpensslMessage{"sha1_keyid_stream_attached", "sha1", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::cms
