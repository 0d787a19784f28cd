// New messages made by the codec, attached and detached, with each digest,
// both signer identifier forms and both key types, checked by openssl: the
// signatures verify, the attributes read back, certificates and CRLs keep
// the order they were given in.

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
using namespace std::chrono;

constexpr const char* kDocumentName = "1.3.6.1.4.1.311.88.2.1";
constexpr const char* kDocumentDescription = "1.3.6.1.4.1.311.88.2.2";

// The text as 16-bit little-endian code units, each byte widened.
Bytes utf16le(const std::string& text) {
    Bytes out;
    for (unsigned char c : text) {
        out.push_back(c);
        out.push_back(0);
    }
    return der::octetString(ByteView(out));
}

struct SignCase {
    const char* name;
    DigestAlgorithm digest;
    const char* digestOid;
    bool detached;
    bool fromFile;  // content read from a file in chunks
    SignerIdentifier::Kind identifier;
    bool ec;
};

void PrintTo(const SignCase& c, std::ostream* os) { *os << c.name; }

class CmsSign : public ::testing::TestWithParam<SignCase> {
protected:
    void SetUp() override {
        dir_ = tree_.root() / "work";
        fs::create_directories(dir_);
        document_ = dir_ / "contrato.pdf";
        std::string text = "%PDF-1.4\r\n";
        for (int i = 0; i < 3000; ++i) text += static_cast<char>(i % 251);
        writeText(document_, text);
        if (GetParam().ec) {
            ASSERT_EQ(run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                           "-keyout", (dir_ / "ec.key").string(), "-out", (dir_ / "ec.pem").string(), "-subj",
                           "/CN=Assinante EC Teste/O=ICP-Brasil Teste/C=BR", "-days", "36500"})
                          .status,
                      0);
            cert_ = loadCertificate(dir_ / "ec.pem");
            key_ = loadKey(dir_ / "ec.key");
            caFile_ = dir_ / "ec.pem";
        } else {
            cert_ = loadCertificate(pki("ee-person.pem"));
            key_ = loadKey(pki("ee-person.key"));
            caFile_ = pki("root-ca.pem");
        }
    }

    orv::testing::TempStateTree tree_;
    fs::path dir_, document_, caFile_;
    X509Ptr cert_;
    PkeyPtr key_;
};

TEST_P(CmsSign, OpensslVerifiesAndTheMessageReadsBack) {
    const SignCase& c = GetParam();
    SignedDataMessage m = c.detached ? SignedDataMessage::createDetached()
                          : c.fromFile ? SignedDataMessage::createAttached(ContentSource::fromFile(document_))
                                       : SignedDataMessage::createAttached(readFile(document_));
    // Signer first, then the rest of the path, root last: not DER order, kept.
    std::vector<Bytes> certs{readFile(c.ec ? dir_ / "ec.pem" : pki("ee-person.der")), readFile(pki("intermediate-ca.der")),
                             readFile(pki("root-ca.der"))};
    if (c.ec) {
        m.addCertificate(cert_.get());
        unsigned char* der = nullptr;
        const int n = i2d_X509(cert_.get(), &der);
        certs[0].assign(der, der + n);
        OPENSSL_free(der);
    } else {
        m.addCertificate(ByteView(certs[0]));
    }
    m.addCertificate(ByteView(certs[1]));
    m.addCertificate(ByteView(certs[2]));
    const std::vector<Bytes> crls{readFile(pki("intermediate-ca.crl")), readFile(pki("root-ca.crl"))};
    for (const Bytes& crl : crls) m.addCrl(ByteView(crl));

    SignerParams signerParams;
    signerParams.privateKey = key_.get();
    signerParams.certificate = cert_.get();
    signerParams.digest = c.digest;
    signerParams.identifier = c.identifier;
    signerParams.signingTime = sys_days(2010y / March / 15) + 12h;
    signerParams.extraSignedAttributes = {Attribute::make(kDocumentName, {utf16le("contrato.pdf")}),
                                  Attribute::make(kDocumentDescription, {utf16le("Descricao do documento")})};
    if (c.detached) {
        if (c.fromFile) m.addSigner(signerParams, ContentSource::fromFile(document_));
        else m.addSigner(signerParams, ContentSource::fromOwnedBytes(readFile(document_)));
    } else {
        m.addSigner(signerParams);
    }
    const fs::path out = dir_ / (c.detached ? "contrato.pdf.p7d" : "contrato.pdf.p7s");
    m.encodeToFile(out);

    EXPECT_TRUE(opensslVerifies(out, c.detached ? document_ : fs::path(), true, caFile_));
    const std::string printed = opensslPrint(out);
    EXPECT_NE(printed.find("Mar 15 12:00:00 2010 GMT"), std::string::npos) << printed;
    EXPECT_NE(printed.find(kDocumentName), std::string::npos);

    const Bytes written = readFile(out);
    EXPECT_NE(written[1], 0x80);  // DER: definite lengths
    const SignedDataMessage back = SignedDataMessage::decode(written);
    const bool keyId = c.identifier == SignerIdentifier::Kind::SubjectKeyIdentifier;
    EXPECT_EQ(back.version(), keyId ? 3 : 1);
    EXPECT_EQ(back.hasContent(), !c.detached);
    if (!c.detached) {
        EXPECT_EQ(back.content(), readFile(document_));
    }
    ASSERT_EQ(back.digestAlgorithms().size(), 1u);
    EXPECT_EQ(back.digestAlgorithms()[0].oid, c.digestOid);
    ASSERT_EQ(back.signerCount(), 1u);
    const SignerInfo& s = back.signer(0);
    EXPECT_EQ(s.version(), keyId ? 3 : 1);
    EXPECT_EQ(s.signerIdentifier().kind, c.identifier);
    EXPECT_EQ(s.digestAlgorithm().oid, c.digestOid);
    EXPECT_EQ(s.signatureAlgorithm().oid, c.ec ? std::string(ecdsaSignatureOid(c.digest)) : std::string(oids::kRsaEncryption));
    EXPECT_EQ(s.signingTime(), sys_days(2010y / March / 15) + 12h);

    // Five signed attributes in DER order (ascending encodings).
    ASSERT_EQ(s.signedAttributes().size(), 5u);
    for (std::size_t i = 1; i < s.signedAttributes().size(); ++i)
        EXPECT_LT(s.signedAttributes()[i - 1].encoded, s.signedAttributes()[i].encoded);
    EXPECT_EQ(s.findSignedAttribute(kDocumentName)->values.at(0), utf16le("contrato.pdf"));
    EXPECT_EQ(s.findSignedAttribute(kDocumentDescription)->values.at(0).size(), 2u + 2 * 22);
    EXPECT_EQ(s.findSignedAttribute(oids::kContentType)->values.at(0), der::oid(oids::kData));
    EXPECT_EQ(s.findSignedAttribute(oids::kMessageDigest)->values.at(0),
              der::octetString(ByteView(Digester::digest(c.digest, ByteView(readFile(document_))))));

    ASSERT_EQ(back.certificateCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::equal(certs[i].begin(), certs[i].end(), back.certificate(i).begin(), back.certificate(i).end())) << i;
    ASSERT_EQ(back.crlCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(std::equal(crls[i].begin(), crls[i].end(), back.crl(i).begin(), back.crl(i).end())) << i;
    EXPECT_EQ(back.findSignerCertificate(0), std::optional<std::size_t>(0));

    const SignerVerification v = c.detached ? back.verifySigner(0, ContentSource::fromFile(document_)) : back.verifySigner(0);
    EXPECT_EQ(v.status, VerifyStatus::Ok) << v.detail;
}

INSTANTIATE_TEST_SUITE_P(
    Cms, CmsSign,
    ::testing::Values(
        SignCase{"sha1_attached", DigestAlgorithm::Sha1, "1.3.14.3.2.26", false, false, SignerIdentifier::Kind::IssuerAndSerialNumber, false},
        SignCase{"sha224_attached", DigestAlgorithm::Sha224, "2.16.840.1.101.3.4.2.4", false, false, SignerIdentifier::Kind::IssuerAndSerialNumber, false},
        SignCase{"sha256_detached", DigestAlgorithm::Sha256, "2.16.840.1.101.3.4.2.1", true, false, SignerIdentifier::Kind::IssuerAndSerialNumber, false},
        SignCase{"sha512_attached_file", DigestAlgorithm::Sha512, "2.16.840.1.101.3.4.2.3", false, true, SignerIdentifier::Kind::IssuerAndSerialNumber, false},
        SignCase{"sha1_detached_file", DigestAlgorithm::Sha1, "1.3.14.3.2.26", true, true, SignerIdentifier::Kind::IssuerAndSerialNumber, false},
        SignCase{"sha256_keyid_attached", DigestAlgorithm::Sha256, "2.16.840.1.101.3.4.2.1", false, false, SignerIdentifier::Kind::SubjectKeyIdentifier, false},
        SignCase{"ecdsa_sha256_attached", DigestAlgorithm::Sha256, "2.16.840.1.101.3.4.2.1", false, false, SignerIdentifier::Kind::IssuerAndSerialNumber, true},
        SignCase{"ecdsa_sha384_keyid_detached", DigestAlgorithm::Sha384, "2.16.840.1.101.3.4.2.2", true, true, SignerIdentifier::Kind::SubjectKeyIdentifier, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Misuse is refused with its own error code and leaves the message as it was.
class CmsSignMisuse : public ::testing::Test {
protected:
    void SetUp() override {
        person_ = loadCertificate(pki("ee-person.pem"));
        personKey_ = loadKey(pki("ee-person.key"));
        companyKey_ = loadKey(pki("ee-company.key"));
        noext_ = loadCertificate(pki("ee-noext.pem"));
        noextKey_ = loadKey(pki("ee-noext.key"));
        params_.privateKey = personKey_.get();
        params_.certificate = person_.get();
    }
    static CmsErrc codeOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const CmsError& e) {
            return e.code();
        }
        ADD_FAILURE() << "no CmsError";
        return CmsErrc::Io;
    }

    orv::testing::TempStateTree tree_;
    X509Ptr person_, noext_;
    PkeyPtr personKey_, companyKey_, noextKey_;
    SignerParams params_;
};

TEST_F(CmsSignMisuse, EachMisuseHasItsCode) {
    SignedDataMessage attached = SignedDataMessage::createAttached(bytesOf("abc"));
    SignedDataMessage detached = SignedDataMessage::createDetached();
    const Bytes content = bytesOf("abc");

    SignerParams wrongKey = params_;
    wrongKey.privateKey = companyKey_.get();
    EXPECT_EQ(codeOf([&] { attached.addSigner(wrongKey); }), CmsErrc::KeyMismatch);
    EXPECT_EQ(codeOf([&] { detached.addSigner(params_); }), CmsErrc::InvalidArgument);
    EXPECT_EQ(codeOf([&] { attached.addSigner(params_, ContentSource::fromBytes(ByteView(content))); }), CmsErrc::InvalidArgument);

    SignerParams ownContentType = params_;
    ownContentType.extraSignedAttributes = {Attribute::make(oids::kContentType, {der::oid(oids::kData)})};
    EXPECT_EQ(codeOf([&] { attached.addSigner(ownContentType); }), CmsErrc::InvalidArgument);
    SignerParams twoTimes = params_;
    twoTimes.signingTime = sys_days(2010y / March / 15);
    twoTimes.extraSignedAttributes = {Attribute::make(oids::kSigningTime, {der::time(sys_days(2011y / March / 15))})};
    EXPECT_EQ(codeOf([&] { attached.addSigner(twoTimes); }), CmsErrc::InvalidArgument);
    SignerParams noKeyId;
    noKeyId.privateKey = noextKey_.get();
    noKeyId.certificate = noext_.get();
    noKeyId.identifier = SignerIdentifier::Kind::SubjectKeyIdentifier;
    EXPECT_EQ(codeOf([&] { attached.addSigner(noKeyId); }), CmsErrc::InvalidArgument);
    EXPECT_EQ(codeOf([&] { attached.addSigner(SignerParams{}); }), CmsErrc::InvalidArgument);
    EXPECT_EQ(codeOf([] { Attribute::make("1.2.3", {Bytes{0x04, 0x05, 0x00}}); }), CmsErrc::InvalidArgument);

    EXPECT_EQ(codeOf([&] { attached.addCertificate(ByteView(content)); }), CmsErrc::InvalidArgument);
    EXPECT_EQ(codeOf([&] { attached.addCrl(ByteView(Bytes{0x04, 0x00})); }), CmsErrc::InvalidArgument);
    EXPECT_EQ(codeOf([&] { attached.addUnsignedAttribute(0, ByteView(Bytes{0x30, 0x00})); }), CmsErrc::InvalidArgument);

    // Nothing of the above changed the message.
    EXPECT_EQ(attached.signerCount(), 0u);
    EXPECT_EQ(attached.certificateCount(), 0u);
    EXPECT_EQ(attached.digestAlgorithms().size(), 0u);

    attached.addSigner(params_);
    EXPECT_EQ(codeOf([&] { attached.signer(1); }), CmsErrc::IndexOutOfRange);
    EXPECT_EQ(codeOf([&] { attached.verifySigner(1); }), CmsErrc::IndexOutOfRange);
    EXPECT_EQ(codeOf([&] { attached.certificate(0); }), CmsErrc::IndexOutOfRange);
    EXPECT_EQ(codeOf([&] { attached.crl(0); }), CmsErrc::IndexOutOfRange);
    EXPECT_EQ(codeOf([&] { attached.addUnsignedAttribute(1, Attribute::make("1.2.3", {der::null()})); }), CmsErrc::IndexOutOfRange);
    // The certificate is not added by addSigner: the signer cannot be found yet.
    EXPECT_EQ(attached.verifySigner(0).status, VerifyStatus::SignerCertificateNotFound);
    attached.addCertificate(person_.get());
    EXPECT_EQ(attached.verifySigner(0).status, VerifyStatus::Ok);
}

TEST_F(CmsSignMisuse, SigningTimeOutsideUtcTimeYearsIsGeneralizedTime) {
    SignedDataMessage m = SignedDataMessage::createAttached(bytesOf("abc"));
    SignerParams signerParams = params_;
    signerParams.signingTime = sys_days(2050y / January / 1);
    m.addSigner(signerParams);
    m.addCertificate(person_.get());
    const SignedDataMessage back = SignedDataMessage::decode(m.encode());
    EXPECT_EQ(back.signer(0).findSignedAttribute(oids::kSigningTime)->values.at(0).at(0), 0x18);
    EXPECT_EQ(back.signer(0).signingTime(), sys_days(2050y / January / 1));
    EXPECT_EQ(back.verifySigner(0).status, VerifyStatus::Ok);
}

// PKCS #7 v1.5 carries content of a type other than data as the element
// itself, not wrapped in an OCTET STRING; its signers digest the element's
// content octets. Such a message is kept as held and can be co-signed.
TEST_F(CmsSignMisuse, OtherContentNotInOctetStringIsKeptAsHeld) {
    const Bytes inner = der::tlv(0x30, ByteView(der::concat({der::integer(5), der::octetString(ByteView(bytesOf("x")))})));
    const Bytes signedData = der::tlv(0x30, ByteView(der::concat(
        {der::integer(1), der::tlv(0x31, ByteView(Bytes{})),
         der::tlv(0x30, ByteView(der::concat({der::oid("1.2.3.4.5"), der::tlv(0xA0, ByteView(inner))}))),
         der::tlv(0x31, ByteView(Bytes{}))})));
    const Bytes message = der::tlv(0x30, ByteView(der::concat({der::oid(oids::kSignedData), der::tlv(0xA0, ByteView(signedData))})));
    SignedDataMessage m = SignedDataMessage::decode(message);
    EXPECT_EQ(m.contentType(), "1.2.3.4.5");
    EXPECT_EQ(m.content(), Bytes(inner.begin() + 2, inner.end()));
    EXPECT_EQ(m.encode(), message);
    m.addSigner(params_);
    m.addCertificate(person_.get());
    EXPECT_EQ(m.version(), 1);  // as decoded; only our own changes raise it
    const Bytes cosigned = m.encode();
    EXPECT_NE(find(ByteView(cosigned), ByteView(inner)), std::string::npos);
    const SignedDataMessage back = SignedDataMessage::decode(cosigned);
    EXPECT_EQ(back.signer(0).findSignedAttribute(oids::kContentType)->values.at(0), der::oid("1.2.3.4.5"));
    EXPECT_EQ(back.verifySigner(0).status, VerifyStatus::Ok);
}

TEST_F(CmsSignMisuse, NewMessageOfAnotherContentTypeIsVersion3) {
    SignedDataMessage m = SignedDataMessage::createAttached(bytesOf("abc"), oids::kTstInfo);
    EXPECT_EQ(m.version(), 3);
    m.addSigner(params_);
    m.addCertificate(person_.get());
    const fs::path out = tree_.root() / "tst.p7s";
    m.encodeToFile(out);
    EXPECT_TRUE(opensslVerifies(out));
    const SignedDataMessage back = SignedDataMessage::decodeFile(out);
    EXPECT_EQ(back.version(), 3);
    EXPECT_EQ(back.contentType(), oids::kTstInfo);
}

}  // namespace
}  // namespace orv::cms
