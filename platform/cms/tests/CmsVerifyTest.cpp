// Verdicts on signers: each kind of damage gives its own status, and openssl
// agrees wherever it judges the same thing.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "platform/cms/CmsOids.h"
#include "platform/cms/DerReader.h"
#include "platform/cms/DerWriter.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/cms/tests/CmsTestSupport.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::cms {
namespace {

using namespace orv::cms::testing;

// Each value names one change to a run. ContentByte, SignatureByte and SigningTimeByte alter bytes
// of the openssl-made message. NoDetachedContent, OtherDetachedContent and WrongCertificate leave
// the bytes alone and change the verify call instead.
enum class Damage { None, ContentByte, SignatureByte, SigningTimeByte, NoDetachedContent, OtherDetachedContent, WrongCertificate };

struct VerifyCase {
    const char* name;
    // Appended after the base `openssl cms -sign` arguments, for example `-md sha1`, `-nocerts` or
    // `-noattr`.
    std::vector<std::string> opensslOptions;
    bool detached;
    Damage damage;
    VerifyStatus expected;
    bool opensslJudgesAlike;  // openssl's pass/fail matches ours for this case
};

// Lets gtest name a failing case by its `name` instead of dumping the struct's bytes.
void PrintTo(const VerifyCase& c, std::ostream* os) { *os << c.name; }

class CmsVerify : public ::testing::TestWithParam<VerifyCase> {
protected:
    orv::testing::TempStateTree tree_;
};

// Toggles the low bit of the byte `at` positions into the first occurrence of `inside` within
// `message`. An earlier identical run of bytes would take the change instead. A failed ASSERT here
// returns only from flip; the test records the failure and goes on.
void flip(Bytes& message, ByteView inside, std::size_t at) {
    const std::size_t pos = find(ByteView(message), inside);
    ASSERT_NE(pos, std::string::npos);
    message[pos + at] ^= 0x01;
}

TEST_P(CmsVerify, GivesItsStatus) {
    const VerifyCase& c = GetParam();
    const fs::path dir = tree_.root() / "work";
    fs::create_directories(dir);
    const fs::path document = dir / "documento.txt";
    const fs::path other = dir / "outro.txt";
    // The two texts differ only in the digit before the last newline, so the other content has the
    // same length and differs by one byte.
    writeText(document, "Contrato de prestacao de servicos\r\nclausula 1\n");
    writeText(other, "Contrato de prestacao de servicos\r\nclausula 2\n");
    const fs::path signature = dir / "assinatura.p7s";
    // `-binary` keeps the CRLF and LF as written, so the embedded content equals the file's bytes
    // and flip can find them.
    std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-in", document.string(), "-signer",
                                  pki("ee-person.pem").string(), "-inkey", pki("ee-person.key").string(), "-outform",
                                  "DER", "-out", signature.string()};
    if (!c.detached) argv.push_back("-nodetach");
    argv.insert(argv.end(), c.opensslOptions.begin(), c.opensslOptions.end());
    ASSERT_EQ(run(argv).status, 0);

    Bytes message = readFile(signature);
    {
        // Offsets are found by searching for bytes taken from a decode of the untouched message.
        // The inner scope ends that decode before the damaged bytes are decoded again.
        const SignedDataMessage original = SignedDataMessage::decode(message);
        const SignerInfo& s = original.signer(0);
        switch (c.damage) {
            // Byte 40 of the document is the 'u' in "clausula" (index 35 is 'c'), which becomes
            // 't'. Only attached cases use this, since a detached message holds no content to
            // find.
            case Damage::ContentByte: flip(message, ByteView(readFile(document)), 40); break;
            case Damage::SignatureByte: flip(message, ByteView(s.signature()), s.signature().size() / 2); break;
            case Damage::SigningTimeByte: {
                // XOR 0x01 maps every ASCII digit 0x30..0x39 to another digit. The time still
                // parses, so the damage shows as a signature failure rather than a decode failure.
                const Bytes& time = s.findSignedAttribute(oids::kSigningTime)->values.at(0);
                flip(message, ByteView(time), 2);  // a digit of the year: still a valid time
                break;
            }
            default: break;
        }
    }
    const fs::path damaged = dir / "danificada.p7s";
    // openssl judges the same damaged bytes that are decoded below.
    writeFile(damaged, ByteView(message));
    const SignedDataMessage m = SignedDataMessage::decode(message);

    SignerVerification v;
    const ContentSource given = ContentSource::fromFile(c.damage == Damage::OtherDetachedContent ? other : document);
    // Three paths: a forced certificate (content given only when detached), explicit detached
    // content, or verification against the embedded content. NoDetachedContent takes the last path
    // with no content, which the cases expect to end in DigestMismatch.
    if (c.damage == Damage::WrongCertificate) {
        const X509Ptr company = loadCertificate(pki("ee-company.pem"));
        v = m.verifySignerWithCertificate(0, company.get(), c.detached ? &given : nullptr);
    } else if (c.detached && c.damage != Damage::NoDetachedContent) {
        v = m.verifySigner(0, given);
    } else {
        v = m.verifySigner(0);
    }
    EXPECT_EQ(v.status, c.expected) << toString(v.status) << ": " << v.detail;
    // `ok()` must agree with the status: true exactly for Ok.
    EXPECT_EQ(v.ok(), c.expected == VerifyStatus::Ok);

    if (c.opensslJudgesAlike) {
        // For attached signatures an empty path is passed. For detached ones it is the same file
        // our verifier was given.
        const fs::path content = c.detached ? (c.damage == Damage::OtherDetachedContent ? other : document) : fs::path();
        EXPECT_EQ(opensslVerifies(damaged, content, false), c.expected == VerifyStatus::Ok);
    }
}

// The test name suffix is the case's `name`, so each instance reads as, for example,
// `Cms/CmsVerify.GivesItsStatus/content_changed`.
INSTANTIATE_TEST_SUITE_P(
    Cms, CmsVerify,
    ::testing::Values(
        VerifyCase{"intact_sha1", {"-md", "sha1"}, false, Damage::None, VerifyStatus::Ok, true},
        VerifyCase{"intact_sha256_detached", {"-md", "sha256"}, true, Damage::None, VerifyStatus::Ok, true},
        VerifyCase{"content_changed", {"-md", "sha1"}, false, Damage::ContentByte, VerifyStatus::DigestMismatch, true},
        VerifyCase{"signature_damaged", {"-md", "sha256"}, false, Damage::SignatureByte, VerifyStatus::BadSignature, true},
        VerifyCase{"signed_attribute_changed", {"-md", "sha1"}, false, Damage::SigningTimeByte, VerifyStatus::BadSignature, true},
        VerifyCase{"no_certificates", {"-md", "sha1", "-nocerts"}, false, Damage::None, VerifyStatus::SignerCertificateNotFound, true},
        VerifyCase{"detached_without_content", {"-md", "sha1"}, true, Damage::NoDetachedContent, VerifyStatus::DigestMismatch, false},
        VerifyCase{"detached_other_content", {"-md", "sha1"}, true, Damage::OtherDetachedContent, VerifyStatus::DigestMismatch, true},
        VerifyCase{"no_signed_attributes", {"-md", "sha256", "-noattr"}, false, Damage::None, VerifyStatus::Ok, true},
        // Without signed attributes the signature covers the content itself.
        VerifyCase{"no_signed_attributes_content_changed", {"-md", "sha256", "-noattr"}, false, Damage::ContentByte, VerifyStatus::BadSignature, true},
        VerifyCase{"md5_not_supported", {"-md", "md5"}, false, Damage::None, VerifyStatus::UnsupportedAlgorithm, false},
        VerifyCase{"wrong_certificate_given", {"-md", "sha1"}, false, Damage::WrongCertificate, VerifyStatus::BadSignature, false},
        VerifyCase{"wrong_certificate_given_detached", {"-md", "sha1"}, true, Damage::WrongCertificate, VerifyStatus::BadSignature, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A producer that did not sort its signed attributes signed them in the
// order it wrote them. Verifying over the bytes as held accepts it; the
// signer survives co-signing untouched.
TEST(CmsVerifyUnsorted, SignedAttributesAreVerifiedAsHeld) {
    orv::testing::TempStateTree tree;
    const X509Ptr person = loadCertificate(pki("ee-person.pem"));
    const PkeyPtr key = loadKey(pki("ee-person.key"));
    const Bytes content = bytesOf("documento com atributos fora de ordem");
    const Bytes personDer = readFile(pki("ee-person.der"));

    // messageDigest before contentType: not DER order (0x30 0x2F.. > 0x30 0x18..).
    const Bytes md = Attribute::make(oids::kMessageDigest, {der::octetString(ByteView(Digester::digest(DigestAlgorithm::Sha256, ByteView(content))))}).encoded;
    const Bytes ct = Attribute::make(oids::kContentType, {der::oid(oids::kData)}).encoded;
    // Bytes compares lexicographically, so this proves the attributes below are really out of DER
    // SET OF order, not sorted by chance.
    ASSERT_GT(md, ct);
    Bytes attrs = der::tlv(0x31, ByteView(der::concat({md, ct})));
    // The digest is signed directly. Setting the signature md lets the RSA key wrap it as a
    // SHA-256 DigestInfo.
    const Bytes toSign = Digester::digest(DigestAlgorithm::Sha256, ByteView(attrs));
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
    ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx, EVP_sha256()), 1);
    std::size_t n = 0;
    // The first call, with a null buffer, only reports the maximum size in `n`. The second writes
    // the signature and may shrink `n`, hence the resize.
    ASSERT_EQ(EVP_PKEY_sign(ctx, nullptr, &n, toSign.data(), toSign.size()), 1);
    Bytes sig(n);
    ASSERT_EQ(EVP_PKEY_sign(ctx, sig.data(), &n, toSign.data(), toSign.size()), 1);
    sig.resize(n);
    EVP_PKEY_CTX_free(ctx);

    // Issuer and serial from the certificate, as held.
    const Tlv cert = DerReader::single(ByteView(personDer), "cert");
    // peek() yields the first element of the certificate, the tbsCertificate, which is then
    // entered.
    DerReader tbs = DerReader(cert.content).enter(DerReader(cert.content).peek());
    // Skips the optional explicit version, when present, so the next INTEGER is the serial.
    tbs.nextIf(0xA0);
    const Tlv serial = tbs.expect(0x02, "serial");
    // Skips the signature algorithm that sits between the serial and the issuer.
    tbs.next();
    const Tlv issuer = tbs.expect(0x30, "issuer");
    attrs[0] = 0xA0;
    // SignerInfo version 1 with issuerAndSerialNumber, SHA-256 digest, the unsorted [0]
    // attributes, rsaEncryption with NULL parameters, and the signature.
    const Bytes signerInfo = der::tlv(0x30, ByteView(der::concat(
        {der::integer(1), der::tlv(0x30, ByteView(der::concat({issuer.element, serial.element}))),
         der::tlv(0x30, ByteView(der::oid("2.16.840.1.101.3.4.2.1"))), attrs,
         der::tlv(0x30, ByteView(der::concat({der::oid(oids::kRsaEncryption), der::null()}))), der::octetString(ByteView(sig))})));
    // SignedData holds a digest-algorithm set, content embedded in [0] as an OCTET STRING, the
    // certificate in [0] and one signer.
    const Bytes signedData = der::tlv(0x30, ByteView(der::concat(
        {der::integer(1), der::tlv(0x31, ByteView(der::tlv(0x30, ByteView(der::oid("2.16.840.1.101.3.4.2.1"))))),
         der::tlv(0x30, ByteView(der::concat({der::oid(oids::kData), der::tlv(0xA0, ByteView(der::octetString(ByteView(content))))}))),
         der::tlv(0xA0, ByteView(personDer)), der::tlv(0x31, ByteView(signerInfo))})));
    const Bytes message = der::tlv(0x30, ByteView(der::concat({der::oid(oids::kSignedData), der::tlv(0xA0, ByteView(signedData))})));

    SignedDataMessage m = SignedDataMessage::decode(message);
    // Passes only if the signed-attribute digest is taken over the bytes as they sit in the
    // message, not over a re-sorted SET.
    EXPECT_EQ(m.verifySigner(0).status, VerifyStatus::Ok) << m.verifySigner(0).detail;

    const X509Ptr company = loadCertificate(pki("ee-company.pem"));
    const PkeyPtr companyKey = loadKey(pki("ee-company.key"));
    SignerParams signerParams;
    signerParams.privateKey = companyKey.get();
    signerParams.certificate = company.get();
    m.addSigner(signerParams);
    m.addCertificate(company.get());
    const Bytes cosigned = m.encode();
    // Adding a second signer must leave the first SignerInfo byte for byte, unsorted, or its
    // signature would no longer match.
    EXPECT_NE(find(ByteView(cosigned), ByteView(signerInfo)), std::string::npos);
    const SignedDataMessage back = SignedDataMessage::decode(cosigned);
    EXPECT_EQ(back.verifySigner(0).status, VerifyStatus::Ok);
    EXPECT_EQ(back.verifySigner(1).status, VerifyStatus::Ok);
}

// Signed attributes written with indefinite lengths (BER) were signed in
// their DER form; a value inside them that does not walk gives a verdict,
// not an exception.
TEST(CmsVerifyBerAttributes, IndefiniteSignedAttributesVerifyOverTheirDerForm) {
    orv::testing::TempStateTree tree;
    const fs::path dir = tree.root();
    writeText(dir / "d.txt", "atributos em BER");
    ASSERT_EQ(run({"openssl", "cms", "-sign", "-binary", "-nodetach", "-md", "sha256", "-in", (dir / "d.txt").string(),
                   "-signer", pki("ee-person.pem").string(), "-inkey", pki("ee-person.key").string(), "-outform", "DER",
                   "-out", (dir / "s.p7s").string()})
                  .status,
              0);
    const SignedDataMessage original = SignedDataMessage::decodeFile(dir / "s.p7s");

    // The signer again, its [0] field and the SignerInfo itself now indefinite.
    auto rebuild = [&](ByteView extraValue) {
        // The signer's fields are copied as encoded. Only the [0] attributes and the SignerInfo
        // wrapper are rewritten.
        const Tlv si = DerReader::single(original.signer(0).encoded(), "signer");
        DerReader r(si.content);
        Bytes body;
        while (!r.atEnd()) {
            const Tlv f = r.next();
            if (f.is(0xA0)) {
                // 0x80 opens an indefinite length, closed by the 00 00 end-of-contents pair. Any
                // extra attribute goes inside, after the signed ones.
                Bytes attrs{0xA0, 0x80};
                attrs.insert(attrs.end(), f.content.begin(), f.content.end());
                attrs.insert(attrs.end(), extraValue.begin(), extraValue.end());
                attrs.insert(attrs.end(), {0x00, 0x00});
                body.insert(body.end(), attrs.begin(), attrs.end());
            } else {
                body.insert(body.end(), f.element.begin(), f.element.end());
            }
        }
        Bytes signer{0x30, 0x80};
        signer.insert(signer.end(), body.begin(), body.end());
        signer.insert(signer.end(), {0x00, 0x00});
        Bytes certs;
        for (std::size_t i = 0; i < original.certificateCount(); ++i)
            certs.insert(certs.end(), original.certificate(i).begin(), original.certificate(i).end());
        // SignedData and ContentInfo stay definite, rebuilt from the original's digest algorithm,
        // content and certificates.
        const Bytes sd = der::tlv(0x30, ByteView(der::concat(
            {der::integer(1), der::tlv(0x31, ByteView(original.digestAlgorithms().at(0).encoded)),
             der::tlv(0x30, ByteView(der::concat({der::oid(oids::kData), der::tlv(0xA0, ByteView(der::octetString(ByteView(original.content()))))}))),
             der::tlv(0xA0, ByteView(certs)), der::tlv(0x31, ByteView(signer))})));
        return der::tlv(0x30, ByteView(der::concat({der::oid(oids::kSignedData), der::tlv(0xA0, ByteView(sd))})));
    };

    const SignedDataMessage ber = SignedDataMessage::decode(rebuild({}));
    // The BER attributes must reduce to the same DER SET the original signer hashed.
    EXPECT_EQ(ber.signer(0).signedAttributesForSignature(), original.signer(0).signedAttributesForSignature());
    EXPECT_EQ(ber.verifySigner(0).status, VerifyStatus::Ok) << ber.verifySigner(0).detail;
    // Kept as held when encoded again: still indefinite inside, still verifying.
    const Bytes again = ber.encode();
    // encode() keeps the signer's indefinite bytes rather than re-encoding them as DER.
    EXPECT_NE(find(ByteView(again), ber.signer(0).encoded()), std::string::npos);
    writeFile(dir / "again.p7s", ByteView(again));
    EXPECT_TRUE(opensslVerifies(dir / "again.p7s"));

    // An extra attribute whose value is a definite SEQUENCE holding garbage.
    const Bytes odd = der::tlv(0x30, ByteView(der::concat({der::oid("1.3.6.1.4.1.99999.2"), der::tlv(0x31, ByteView(Bytes{0x30, 0x03, 0xFF, 0xFF, 0xFF}))})));
    const SignedDataMessage broken = SignedDataMessage::decode(rebuild(ByteView(odd)));
    // Decoding succeeds. The extra attribute changes the signed bytes, so the result must be the
    // BadSignature verdict, not a thrown exception.
    EXPECT_EQ(broken.verifySigner(0).status, VerifyStatus::BadSignature);
}

}  // namespace
}  // namespace orv::cms
