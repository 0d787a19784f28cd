// Typed extension decoders on the test PKI, checked against openssl x509 -ext.
#include <gtest/gtest.h>

#include "CryptTestSupport.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;

namespace {

// Runs openssl x509 -ext on the PKI certificate's PEM file and returns its text. The exit status
// of run is not checked here, so a failed call only shows up when a caller's find on the text
// misses.
std::string opensslExt(const std::string& stem, const std::string& ext) {
    std::string out;
    run({"openssl", "x509", "-in", pki(stem + ".pem").string(), "-noout", "-ext", ext}, &out);
    return out;
}

// Returns the raw value bytes of the extension with this OID. Throws runtime_error when the
// certificate lacks it, so the test stops with the OID in the message and never touches an empty
// result.
Bytes extValue(const CertificateContext& c, const char* oid) {
    auto e = c.findExtension(oid);
    if (!e) throw std::runtime_error(std::string("no extension ") + oid);
    return e->value;
}

// The person's subject alternative name holds one email name followed by three otherNames. Because
// the email sits at index 0, otherName i is read from names[i + 1].
TEST(CryptExtensions, IcpBrasilOtherNamesOfThePerson) {
    orv::testing::TempStateTree tree;
    auto person = pkiCert("ee-person");
    auto names = ExtensionDecoder::alternativeNames(extValue(person, "2.5.29.17"));
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0].kind, GeneralName::Kind::Rfc822);
    // The expected type OIDs are listed in the order the otherNames appear in the extension, so
    // this also checks that the decoder keeps their order.
    const char* oids[] = {"2.16.76.1.3.1", "2.16.76.1.3.6", "2.16.76.1.3.5"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(names[i + 1].kind, GeneralName::Kind::OtherName);
        EXPECT_EQ(names[i + 1].otherName->typeOid, oids[i]);
        EXPECT_EQ(names[i + 1].otherName->valueTag, 4);  // OCTET STRING, as ICP-Brasil issues them
        // The text must be present before the size check and the hex dump below dereference it.
        ASSERT_TRUE(names[i + 1].otherName->text);
    }
    // The first otherName's text must be exactly 51 bytes long, the length of that value in the
    // test certificate.
    EXPECT_EQ(names[1].otherName->text->size(), 51u);
    // Each value appears in openssl's dump of the extension.
    std::string dump;
    // asn1parse dumps the whole certificate. Each decoded text is turned into uppercase hex and
    // searched for in that dump, which confirms the decoder returned the octets unchanged.
    run({"openssl", "asn1parse", "-in", pki("ee-person.pem").string()}, &dump);
    for (int i = 1; i < 4; ++i) {
        std::string hex = toHexUpper(Bytes(names[i].otherName->text->begin(), names[i].otherName->text->end()));
        EXPECT_NE(dump.find(hex), std::string::npos) << "missing " << *names[i].otherName->text;
    }
    // openssl prints an email name with the prefix "email:", so finding the decoded text after
    // that prefix ties names[0].text to openssl's reading.
    EXPECT_NE(opensslExt("ee-person", "subjectAltName").find("email:" + names[0].text), std::string::npos);
}

// Only otherName entries are collected; names of other kinds are skipped. The vector comparison
// then fixes both which type OIDs are present and their order.
TEST(CryptExtensions, CompanyOtherNamesInOrder) {
    orv::testing::TempStateTree tree;
    auto names = ExtensionDecoder::alternativeNames(extValue(pkiCert("ee-company"), "2.5.29.17"));
    std::vector<std::string> oids;
    for (const auto& n : names)
        if (n.otherName) oids.push_back(n.otherName->typeOid);
    EXPECT_EQ(oids, (std::vector<std::string>{"2.16.76.1.3.4", "2.16.76.1.3.2", "2.16.76.1.3.3", "2.16.76.1.3.7"}));
    // The second general name's otherName text must be 47 bytes long, the length of that value in
    // the company certificate.
    EXPECT_EQ(names[1].otherName->text->size(), 47u);
}

// The end-entity certificate and the intermediate CA each carry one URL, and the two differ. This
// shows the decoder reads each certificate's own value rather than a shared one.
TEST(CryptExtensions, DistributionPointsPoliciesAndUsages) {
    orv::testing::TempStateTree tree;
    auto person = pkiCert("ee-person");
    EXPECT_EQ(ExtensionDecoder::crlDistributionPointUrls(extValue(person, "2.5.29.31")),
              std::vector<std::string>{"http://lcr.teste.orv.example/intermediaria.crl"});
    EXPECT_EQ(ExtensionDecoder::crlDistributionPointUrls(extValue(pkiCert("intermediate-ca"), "2.5.29.31")),
              std::vector<std::string>{"http://lcr.teste.orv.example/raiz.crl"});

    auto policies = ExtensionDecoder::certificatePolicies(extValue(person, "2.5.29.32"));
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_EQ(policies[0].oid, "2.16.76.1.2.1.99");
    // openssl prints a CPS qualifier as "CPS: " followed by the URI, so the decoded URI must
    // appear right after that prefix. The dump is streamed on failure to show what openssl saw.
    std::string dump = opensslExt("ee-person", "certificatePolicies");
    ASSERT_FALSE(policies[0].qualifiers.empty());
    ASSERT_TRUE(policies[0].qualifiers[0].cpsUri);
    EXPECT_NE(dump.find("CPS: " + *policies[0].qualifiers[0].cpsUri), std::string::npos) << dump;

    // The decoded key usage splits into two bytes, firstByte holding the flag bits of the first
    // byte and secondByte the rest. The person certificate's three usages all fall in the first
    // byte, so the second is zero.
    auto ku = ExtensionDecoder::keyUsage(extValue(person, "2.5.29.15"));
    EXPECT_EQ(ku.firstByte, KeyUsage::DigitalSignature | KeyUsage::NonRepudiation | KeyUsage::KeyEncipherment);
    EXPECT_EQ(ku.secondByte, 0);
    // Criticality belongs to the extension entry, not to its decoded value, so it is read from
    // findExtension.
    EXPECT_TRUE(person.findExtension("2.5.29.15")->critical);
    // Extended key usages come back as dotted OID strings in extension order. The TSA
    // certificate's single OID shows a one-element list decodes too.
    EXPECT_EQ(ExtensionDecoder::enhancedKeyUsage(extValue(person, "2.5.29.37")),
              (std::vector<std::string>{"1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.4"}));
    EXPECT_EQ(ExtensionDecoder::enhancedKeyUsage(extValue(pkiCert("tsa"), "2.5.29.37")),
              std::vector<std::string>{"1.3.6.1.5.5.7.3.8"});
}

TEST(CryptExtensions, BasicConstraintsAndKeyIdentifiers) {
    orv::testing::TempStateTree tree;
    auto inter = pkiCert("intermediate-ca");
    auto bc = ExtensionDecoder::basicConstraints(extValue(inter, "2.5.29.19"));
    EXPECT_TRUE(bc.ca);
    // pathLength is optional. Comparing it with 0 passes only when it is present and holds zero,
    // while EXPECT_FALSE on the root checks that it is absent, not zero.
    EXPECT_EQ(bc.pathLength, 0);
    auto rootBc = ExtensionDecoder::basicConstraints(extValue(pkiCert("root-ca"), "2.5.29.19"));
    EXPECT_TRUE(rootBc.ca);
    EXPECT_FALSE(rootBc.pathLength);

    std::string ski = opensslExt("intermediate-ca", "subjectKeyIdentifier");
    // openssl's -ext output starts with a header line naming the extension. Everything up to and
    // including the first newline is dropped, leaving the key identifier line.
    ski = ski.substr(ski.find('\n') + 1);
    std::string skiHex;
    // Only hex digits are kept, uppercased, so colons, blanks and the trailing newline disappear.
    // For example "ab:CD:01" becomes "ABCD01", the form toHexUpper produces.
    for (char c : ski)
        if (std::isxdigit(static_cast<unsigned char>(c))) skiHex += static_cast<char>(std::toupper(c));
    ASSERT_TRUE(inter.subjectKeyId());
    EXPECT_EQ(toHexUpper(*inter.subjectKeyId()), skiHex);
    // The person certificate's authority key identifier must equal the intermediate's subject key
    // identifier, linking the end entity to the CA that issued it.
    auto aki = ExtensionDecoder::authorityKeyIdentifier(extValue(pkiCert("ee-person"), "2.5.29.35"));
    ASSERT_TRUE(aki.keyId);
    EXPECT_EQ(toHexUpper(*aki.keyId), skiHex);
}

TEST(CryptExtensions, ExtensionListKeepsOrderCriticalAndBytes) {
    orv::testing::TempStateTree tree;
    // makeCert builds a certificate with the extensions in the order given here. The checks below
    // read them back by position, so the list order matters.
    auto cert = makeCert({{"CN", "x"}}, 7,
                         {{"basicConstraints", "critical,CA:FALSE"},
                          {"keyUsage", "critical,digitalSignature,decipherOnly,keyAgreement"},
                          {"subjectAltName", "DNS:a.example,IP:127.0.0.1,URI:http://u.example/,RID:1.2.3.4"},
                          {"crlDistributionPoints", "URI:http://a.example/1.crl,URI:http://a.example/2.crl"}});
    const auto& exts = cert.extensions();
    ASSERT_EQ(exts.size(), 4u);
    EXPECT_EQ(exts[0].oid, "2.5.29.19");
    EXPECT_TRUE(exts[0].critical);
    // subjectAltName was given without "critical", so its entry's flag is false while the two
    // marked entries are true.
    EXPECT_FALSE(exts[2].critical);
    auto ku = ExtensionDecoder::keyUsage(exts[1].value);
    // decipherOnly does not fit in the first byte and is reported through secondByte, while
    // digitalSignature and keyAgreement stay in firstByte.
    EXPECT_EQ(ku.firstByte, KeyUsage::DigitalSignature | KeyUsage::KeyAgreement);
    EXPECT_EQ(ku.secondByte, KeyUsage::DecipherOnlySecondByte);
    auto names = ExtensionDecoder::alternativeNames(exts[2].value);
    ASSERT_EQ(names.size(), 4u);
    // DNS, IP and registered-ID names all come back as text. The IP becomes dotted-decimal and the
    // registered ID a dotted OID.
    EXPECT_EQ(names[0].text, "a.example");
    EXPECT_EQ(names[1].kind, GeneralName::Kind::IpAddress);
    EXPECT_EQ(names[1].text, "127.0.0.1");
    EXPECT_EQ(names[2].kind, GeneralName::Kind::Url);
    EXPECT_EQ(names[3].text, "1.2.3.4");
    // Both URIs given in the configuration are returned, in the same order.
    EXPECT_EQ(ExtensionDecoder::crlDistributionPointUrls(exts[3].value),
              (std::vector<std::string>{"http://a.example/1.crl", "http://a.example/2.crl"}));
    // The public key info reported for makeCert's certificate gives its algorithm and parameter
    // OIDs and a key size of 256 bits.
    EXPECT_EQ(cert.publicKey().algorithmOid, "1.2.840.10045.2.1");
    EXPECT_EQ(cert.publicKey().parametersOid, "1.2.840.10045.3.1.7");
    EXPECT_EQ(cert.publicKey().bits, 256);
}

TEST(CryptExtensions, UserNoticeAndDirectoryNamePoints) {
    orv::testing::TempStateTree tree;
    // PolicyInformation with a user notice { noticeRef { "Org", {1, 2} }, explicitText "Texto" }.
    const Bytes policies = {0x30, 0x2A, 0x30, 0x28, 0x06, 0x03, 0x2A, 0x03, 0x04, 0x30, 0x21, 0x30, 0x1F,
                            0x06, 0x08, 0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x02, 0x02, 0x30, 0x13,
                            0x30, 0x0A, 0x16, 0x03, 'O', 'r', 'g', 0x30, 0x03, 0x02, 0x01, 0x01,
                            0x0C, 0x05, 'T', 'e', 'x', 't', 'o'};
    // A broken length above would throw; this one reads.
    try {
        auto p = ExtensionDecoder::certificatePolicies(policies);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].oid, "1.2.3.4");
        // Only the presence of the user notice is checked, not the text or reference inside it.
        ASSERT_TRUE(p[0].qualifiers[0].userNotice);
    } catch (const CryptError& e) {
        // The hand-made bytes above must read; report what did not.
        FAIL() << e.what();
    }
    // A distribution point whose first name is a directory name and whose
    // second is a URL: the URL is listed (callers that take only the first
    // name skip it).
    const Bytes cdp = {0x30, 0x25, 0x30, 0x23, 0xA0, 0x21, 0xA0, 0x1F,
                       0xA4, 0x0E, 0x30, 0x0C, 0x31, 0x0A, 0x30, 0x08, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0C, 0x01, 'x',
                       0x86, 0x0D, 'h', 't', 't', 'p', ':', '/', '/', 'a', '.', 'b', '/', 'c', 'd'};
    // crlDistributionPoints returns the structured points, whose fullName keeps every general name
    // of a point, not just its URLs.
    auto points = ExtensionDecoder::crlDistributionPoints(cdp);
    ASSERT_EQ(points.size(), 1u);
    ASSERT_EQ(points[0].fullName.size(), 2u);
    EXPECT_EQ(points[0].fullName[0].kind, GeneralName::Kind::DirectoryName);
    // The directory name inside the point is a full name object and renders through the same X500
    // string form as certificate subjects.
    EXPECT_EQ(points[0].fullName[0].directoryName->toString(NameStringType::X500), "CN=x");
    EXPECT_EQ(points[0].fullName[1].text, "http://a.b/cd");
}

// An X.400 address or an EDI-party name beside a URI, in the constructed
// form DER gives them or the primitive one some encoders write: the point
// still decodes and its URI is listed.
TEST(CryptExtensions, X400AndEdiNamesBesideAUriKeepTheUri) {
    // Each case pairs a label for SCOPED_TRACE with the full extension value bytes.
    struct Case {
        const char* label;
        Bytes value;
    };
    const Case cases[] = {
        {"x400Constructed", {0x30, 0x2E, 0x30, 0x2C, 0xA0, 0x2A, 0xA0, 0x28, 0xA3, 0x02, 0x30, 0x00, 0x86, 0x22, 0x68, 0x74, 0x74, 0x70, 0x3A, 0x2F, 0x2F, 0x6C, 0x63, 0x72, 0x2E, 0x74, 0x65, 0x73, 0x74, 0x65, 0x2E, 0x6F, 0x72, 0x76, 0x2E, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x2F, 0x61, 0x2E, 0x63, 0x72, 0x6C}},
        {"x400Primitive", {0x30, 0x2D, 0x30, 0x2B, 0xA0, 0x29, 0xA0, 0x27, 0x86, 0x22, 0x68, 0x74, 0x74, 0x70, 0x3A, 0x2F, 0x2F, 0x6C, 0x63, 0x72, 0x2E, 0x74, 0x65, 0x73, 0x74, 0x65, 0x2E, 0x6F, 0x72, 0x76, 0x2E, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x2F, 0x61, 0x2E, 0x63, 0x72, 0x6C, 0x83, 0x01, 0x00}},
        {"ediConstructed", {0x30, 0x33, 0x30, 0x31, 0xA0, 0x2F, 0xA0, 0x2D, 0xA5, 0x07, 0xA1, 0x05, 0x0C, 0x03, 0x65, 0x64, 0x69, 0x86, 0x22, 0x68, 0x74, 0x74, 0x70, 0x3A, 0x2F, 0x2F, 0x6C, 0x63, 0x72, 0x2E, 0x74, 0x65, 0x73, 0x74, 0x65, 0x2E, 0x6F, 0x72, 0x76, 0x2E, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x2F, 0x61, 0x2E, 0x63, 0x72, 0x6C}},
        {"ediPrimitive", {0x30, 0x2F, 0x30, 0x2D, 0xA0, 0x2B, 0xA0, 0x29, 0x85, 0x03, 0x65, 0x64, 0x69, 0x86, 0x22, 0x68, 0x74, 0x74, 0x70, 0x3A, 0x2F, 0x2F, 0x6C, 0x63, 0x72, 0x2E, 0x74, 0x65, 0x73, 0x74, 0x65, 0x2E, 0x6F, 0x72, 0x76, 0x2E, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x2F, 0x61, 0x2E, 0x63, 0x72, 0x6C}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> urls;
        // The assignment sits inside ASSERT_NO_THROW so that a throw ends this case before urls is
        // compared.
        ASSERT_NO_THROW(urls = ExtensionDecoder::crlDistributionPointUrls(c.value));
        EXPECT_EQ(urls, std::vector<std::string>{"http://lcr.teste.orv.example/a.crl"});
        const auto points = ExtensionDecoder::crlDistributionPoints(c.value);
        ASSERT_EQ(points.size(), 1u);
        // The name of the other kind still counts in fullName even though crlDistributionPointUrls
        // lists only the URI.
        EXPECT_EQ(points[0].fullName.size(), 2u);
    }
}

// Every decoder must reject each labelled value with CryptError rather than crash or return a
// partial result.
TEST(CryptExtensions, MalformedValuesThrowMalformed) {
    orv::testing::TempStateTree tree;
    struct Bad {
        const char* label;
        Bytes value;
    };
    const Bad bad[] = {
        {"empty", {}},
        {"truncated", {0x30, 0x05, 0x30}},
        {"trailing", {0x30, 0x00, 0x00}},
        {"indefinite", {0x30, 0x80, 0x00, 0x00}},
        {"huge length", {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"five length bytes", {0x30, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"wrong tag", {0x04, 0x00}},
        {"bad inner", {0x30, 0x02, 0x99, 0x00}},
    };
    // SCOPED_TRACE puts the label into any failure, so a decoder that accepts one of the values is
    // reported against that case.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.label);
        EXPECT_THROW(ExtensionDecoder::crlDistributionPoints(b.value), CryptError);
        EXPECT_THROW(ExtensionDecoder::alternativeNames(b.value), CryptError);
        EXPECT_THROW(ExtensionDecoder::certificatePolicies(b.value), CryptError);
        EXPECT_THROW(ExtensionDecoder::authorityKeyIdentifier(b.value), CryptError);
        EXPECT_THROW(ExtensionDecoder::enhancedKeyUsage(b.value), CryptError);
        EXPECT_THROW(ExtensionDecoder::keyUsage(b.value), CryptError);
        EXPECT_THROW(ExtensionDecoder::crlReason(b.value), CryptError);
    }
    // basicConstraints is checked apart from the table, with this one value of its own.
    EXPECT_THROW(ExtensionDecoder::basicConstraints(Bytes{0x30, 0x03, 0x02, 0x01, 0xFF}), CryptError);
    // A well-formed reason decodes to its integer value, 1 here. This shows crlReason's throws
    // above come from the malformed input and not from the decoder always failing.
    EXPECT_EQ(ExtensionDecoder::crlReason(Bytes{0x0A, 0x01, 0x01}), 1);
}

}  // namespace
