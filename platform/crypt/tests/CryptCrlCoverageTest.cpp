// Which CRLs are complete proof for a certificate: the issuingDistributionPoint
// decoder against `openssl crl -text`, the coverage table on the scoped CRLs of
// the test PKI, entry extensions, the store's choice among several lists of one
// issuer and the chain engine's verdicts against `openssl verify -crl_check`.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/ChainEngine.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"
#include "platform/crypt/TrustGate.h"
#include "platform/crypt/TrustStatus.h"
#include "platform/crypt/VerifyErrorTable.h"
#include "platform/os/testing/Regex.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;

namespace {

// The scoped CRLs the test PKI script makes; each also exists as <stem>-empty.
const char* const scopedStems[] = {
    "intermediate-ca-idp-user",     "intermediate-ca-idp-ca",      "intermediate-ca-idp-reasons",
    "intermediate-ca-idp-indirect", "intermediate-ca-idp-attr",    "intermediate-ca-idp-dp",
    "intermediate-ca-idp-otherdp",  "intermediate-ca-idp-relative", "intermediate-ca-unknown-critical",
};

// Returns the 9 scoped stems followed by each one's -empty twin, giving 18 names in stem-then-twin
// order.
std::vector<std::string> everyScopedStem() {
    std::vector<std::string> out;
    for (const char* s : scopedStems) {
        out.push_back(s);
        out.push_back(std::string(s) + "-empty");
    }
    return out;
}

// Failure to dump is reported through EXPECT rather than ASSERT, so the caller still gets the
// text, possibly empty, and its own checks fail.
std::string crlText(const std::string& stem) {
    std::string out;
    EXPECT_EQ(run({"openssl", "crl", "-inform", "DER", "-in", pki(stem + ".crl").string(), "-noout", "-text"}, &out),
              0)
        << out;
    return out;
}

// The lines of the issuingDistributionPoint in openssl's dump, trimmed.
std::vector<std::string> idpLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(' ');
        const std::string trimmed = first == std::string::npos ? std::string() : line.substr(first);
        if (trimmed.rfind("X509v3 Issuing Distribution Point", 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (trimmed.rfind("X509v3 ", 0) == 0 || trimmed.rfind("Revoked Certificates", 0) == 0 ||
            trimmed.rfind("No Revoked", 0) == 0 || trimmed.rfind("1.2.3.4", 0) == 0)
            break;
        if (!trimmed.empty()) out.push_back(trimmed);
    }
    return out;
}

// openssl's reason names, as ReasonFlags bits (first byte high).
std::uint16_t reasonBits(const std::string& list) {
    static const std::map<std::string, std::uint16_t> bits = {
        {"Key Compromise", 0x4000},       {"CA Compromise", 0x2000},        {"Affiliation Changed", 0x1000},
        {"Superseded", 0x0800},           {"Cessation Of Operation", 0x0400}, {"Certificate Hold", 0x0200},
        {"Privilege Withdrawn", 0x0100},  {"AA Compromise", 0x0080},
    };
    std::uint16_t out = 0;
    std::regex item("[^,]+");
    for (std::sregex_iterator it(list.begin(), list.end(), item), end; it != end; ++it) {
        std::string name = it->str();
        name.erase(0, name.find_first_not_of(' '));
        auto found = bits.find(name);
        EXPECT_NE(found, bits.end()) << name;
        if (found != bits.end()) out |= found->second;
    }
    return out;
}

// Parameterised over every scoped stem and its -empty twin.
class CryptIdpDecoding : public ::testing::TestWithParam<std::string> {};

// Every field the decoder gives is what openssl prints, and nothing else.
TEST_P(CryptIdpDecoding, FieldsAgreeWithOpensslText) {
    orv::testing::TempStateTree tree;
    const std::string& stem = GetParam();
    auto crl = pkiCrl(stem);
    const auto lines = idpLines(crlText(stem));
    auto idp = crl.issuingDistributionPoint();
    // This list's only extension is an unknown critical one, so neither the decoder nor openssl
    // may report an IDP.
    if (stem.find("unknown-critical") != std::string::npos) {
        EXPECT_FALSE(idp);
        EXPECT_TRUE(lines.empty());
        return;
    }
    ASSERT_TRUE(idp);
    ASSERT_FALSE(lines.empty());
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_EQ(idp->onlyContainsUserCerts, has("Only User Certificates"));
    EXPECT_EQ(idp->onlyContainsCACerts, has("Only CA Certificates"));
    EXPECT_EQ(idp->indirectCRL, has("Indirect CRL"));
    EXPECT_EQ(idp->onlyContainsAttributeCerts, has("Only Attribute Certificates"));
    // openssl prints the reason names on the line after "Only Some Reasons:", so that next line is
    // what gets converted.
    auto reasons = std::find(lines.begin(), lines.end(), "Only Some Reasons:");
    ASSERT_EQ(idp->onlySomeReasons.has_value(), reasons != lines.end());
    if (idp->onlySomeReasons) {
        ASSERT_NE(reasons + 1, lines.end());
        EXPECT_EQ(*idp->onlySomeReasons, reasonBits(*(reasons + 1)));
    }
    auto full = std::find(lines.begin(), lines.end(), "Full Name:");
    std::vector<std::string> uris;
    // The URI lines come straight after "Full Name:", with their "URI:" prefix stripped; if there
    // is no such header the loop starts at end and collects nothing.
    for (auto it = full == lines.end() ? full : full + 1; it != lines.end() && it->rfind("URI:", 0) == 0; ++it)
        uris.push_back(it->substr(4));
    std::vector<std::string> decoded;
    // Every full name in these lists is a URL, so any other kind is a decoding error.
    for (const auto& n : idp->fullName) {
        EXPECT_EQ(n.kind, GeneralName::Kind::Url);
        decoded.push_back(n.text);
    }
    EXPECT_EQ(decoded, uris);
    auto relative = std::find(lines.begin(), lines.end(), "Relative Name:");
    ASSERT_EQ(idp->relativeName.has_value(), relative != lines.end());
    if (idp->relativeName) {
        ASSERT_NE(relative + 1, lines.end());
        EXPECT_EQ(*(relative + 1), "CN = Particao 1");
        ASSERT_EQ(idp->relativeName->size(), 1u);
    }
    // The same bytes through the decoder directly.
    auto direct = ExtensionDecoder::issuingDistributionPoint(crl.findExtension("2.5.29.28")->value);
    EXPECT_EQ(direct.onlySomeReasons, idp->onlySomeReasons);
    EXPECT_EQ(direct.fullName.size(), idp->fullName.size());
}

// Names each instance after the stem without its "intermediate-ca-" prefix, with '-' turned into
// '_' as test names allow; "intermediate-ca-idp-user-empty" becomes "idp_user_empty".
INSTANTIATE_TEST_SUITE_P(TestPki, CryptIdpDecoding, ::testing::ValuesIn(everyScopedStem()), [](const auto& info) {
    std::string name = info.param.substr(std::string("intermediate-ca-").size());
    for (auto& ch : name)
        if (ch == '-') ch = '_';
    return name;
});

// Malformed values are refused; the optional fields decode alone.
TEST(CryptIdpDecoding, HandMadeValues) {
    struct Case {
        const char* label;
        Bytes der;
        bool malformed;
    };
    const Case cases[] = {
        {"empty sequence", {0x30, 0x00}, false},
        {"onlyContainsCACerts", {0x30, 0x03, 0x82, 0x01, 0xFF}, false},
        {"BOOLEAN of two bytes", {0x30, 0x04, 0x81, 0x02, 0xFF, 0xFF}, true},
        {"BOOLEAN of no byte", {0x30, 0x02, 0x84, 0x00}, true},
        {"empty ReasonFlags", {0x30, 0x02, 0x83, 0x00}, true},
        {"trailing byte", {0x30, 0x00, 0x00}, true},
        {"fields out of order", {0x30, 0x06, 0x82, 0x01, 0xFF, 0x81, 0x01, 0xFF}, true},
        {"empty fullName", {0x30, 0x04, 0xA0, 0x02, 0xA0, 0x00}, true},
        {"unknown field", {0x30, 0x03, 0x86, 0x01, 0xFF}, true},
        {"not a sequence", {0x31, 0x00}, true},
    };
    for (const auto& c : cases) {
        if (c.malformed) {
            EXPECT_THROW(ExtensionDecoder::issuingDistributionPoint(c.der), CryptError) << c.label;
        } else {
            EXPECT_NO_THROW(ExtensionDecoder::issuingDistributionPoint(c.der)) << c.label;
        }
    }
    // With only the CA flag present, every other flag stays false and there is no reason set.
    auto ca = ExtensionDecoder::issuingDistributionPoint(Bytes{0x30, 0x03, 0x82, 0x01, 0xFF});
    EXPECT_TRUE(ca.onlyContainsCACerts);
    EXPECT_FALSE(ca.onlyContainsUserCerts || ca.indirectCRL || ca.onlyContainsAttributeCerts || ca.onlySomeReasons);
}

// ---------------------------------------------------------------------------
// Coverage on the test PKI.

struct CoverageCase {
    // The -empty twin lists no serials but has the same scope, and coverage depends only on scope,
    // so it must give the same verdict.
    const char* crl;     // stem; the -empty twin gives the same answer
    const char* cert;
    CrlCoverage expected;
};
// Lets gtest print a case as "crl / cert" in failure messages instead of dumping the struct.
void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.crl << " / " << c.cert; }

const CoverageCase coverageCases[] = {
    {"intermediate-ca", "ee-person", CrlCoverage::Covers},
    {"intermediate-ca", "intermediate-ca", CrlCoverage::Covers},
    {"intermediate-ca-idp-user", "ee-person", CrlCoverage::Covers},
    {"intermediate-ca-idp-user", "ee-revoked", CrlCoverage::Covers},
    // ee-noext is a version 1 certificate: no basicConstraints, not a CA.
    {"intermediate-ca-idp-user", "ee-noext", CrlCoverage::Covers},
    {"intermediate-ca-idp-user", "intermediate-ca", CrlCoverage::UserCertificatesOnly},
    {"intermediate-ca-idp-ca", "ee-person", CrlCoverage::CaCertificatesOnly},
    {"intermediate-ca-idp-ca", "ee-revoked", CrlCoverage::CaCertificatesOnly},
    {"intermediate-ca-idp-ca", "intermediate-ca", CrlCoverage::Covers},
    {"intermediate-ca-idp-reasons", "ee-revoked", CrlCoverage::SomeReasonsOnly},
    {"intermediate-ca-idp-indirect", "ee-revoked", CrlCoverage::Indirect},
    {"intermediate-ca-idp-attr", "ee-revoked", CrlCoverage::AttributeCertificatesOnly},
    {"intermediate-ca-idp-dp", "ee-person", CrlCoverage::Covers},
    {"intermediate-ca-idp-dp", "ee-revoked", CrlCoverage::Covers},
    {"intermediate-ca-idp-dp", "tsa", CrlCoverage::Covers},
    // The intermediate names raiz.crl; ee-noext names no point at all.
    {"intermediate-ca-idp-dp", "intermediate-ca", CrlCoverage::OtherDistributionPoint},
    {"intermediate-ca-idp-dp", "ee-noext", CrlCoverage::OtherDistributionPoint},
    {"intermediate-ca-idp-otherdp", "ee-person", CrlCoverage::OtherDistributionPoint},
    {"intermediate-ca-idp-otherdp", "ee-revoked", CrlCoverage::OtherDistributionPoint},
    // Made full against the list's issuer, the relative name is a point that
    // ee-revoked (a URI point only) does not name.
    {"intermediate-ca-idp-relative", "ee-revoked", CrlCoverage::OtherDistributionPoint},
    {"intermediate-ca-unknown-critical", "ee-person", CrlCoverage::UnknownCriticalExtension},
    {"intermediate-ca-unknown-critical", "ee-revoked", CrlCoverage::UnknownCriticalExtension},
};

class CryptCrlCoverage : public ::testing::TestWithParam<CoverageCase> {};

// Each table row is checked on the list and on its twin: coverageOf must give the expected
// verdict, and crlCovers must be true exactly when that verdict is Covers.
TEST_P(CryptCrlCoverage, TableOnTheTestPki) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    const auto cert = pkiCert(c.cert);
    for (std::string stem : {std::string(c.crl), std::string(c.crl) + "-empty"}) {
        // The complete list is not among the scoped stems, so it has no -empty twin to load.
        if (stem == "intermediate-ca-empty") continue;
        auto crl = pkiCrl(stem);
        // Comparing verdict names rather than enum values makes a failure print a readable name on
        // both sides.
        EXPECT_EQ(crlCoverageName(crl.coverageOf(cert)), std::string(crlCoverageName(c.expected))) << stem;
        EXPECT_EQ(crlCovers(crl, cert), c.expected == CrlCoverage::Covers) << stem;
    }
}

INSTANTIATE_TEST_SUITE_P(TestPki, CryptCrlCoverage, ::testing::ValuesIn(coverageCases), [](const auto& info) {
    std::string name = std::string(info.param.crl) + "_" + info.param.cert;
    for (auto& ch : name)
        if (ch == '-') ch = '_';
    return name;
});

// A list marked as a delta holds only changes since a base list, so it must never count as
// complete proof on its own.
TEST(CryptCrlCoverage, DeltaIsNeverComplete) {
    orv::testing::TempStateTree tree;
    // A delta CRL made here: the intermediate's key, a deltaCRLIndicator.
    struct FreeCrl { void operator()(X509_CRL* p) const { X509_CRL_free(p); } };
    auto issuer = pkiCert("intermediate-ca");
    FILE* f = std::fopen(pki("intermediate-ca.key").c_str(), "r");
    ASSERT_TRUE(f);
    // The key and each OpenSSL object below are held by a unique_ptr, so they are freed on every
    // early ASSERT return.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr), EVP_PKEY_free);
    std::fclose(f);
    ASSERT_TRUE(key);
    std::unique_ptr<X509_CRL, FreeCrl> crl(X509_CRL_new());
    // Version value 1 is a v2 CRL, the version that can carry extensions.
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuer.x509()));
    std::unique_ptr<ASN1_TIME, void (*)(ASN1_TIME*)> t(ASN1_TIME_new(), ASN1_TIME_free);
    ASN1_TIME_set_string_X509(t.get(), "20200101000000Z");
    // set1 copies the time into the CRL, so t remains its own holder's to free.
    X509_CRL_set1_lastUpdate(crl.get(), t.get());
    std::unique_ptr<ASN1_INTEGER, void (*)(ASN1_INTEGER*)> base(ASN1_INTEGER_new(), ASN1_INTEGER_free);
    ASN1_INTEGER_set(base.get(), 2);
    // The trailing arguments 1, 0 mark the delta indicator critical and add it with default flags;
    // its base CRL number is 2.
    X509_CRL_add1_ext_i2d(crl.get(), NID_delta_crl, base.get(), 1, 0);
    ASSERT_GT(X509_CRL_sign(crl.get(), key.get(), EVP_sha256()), 0);
    unsigned char* p = nullptr;
    // i2d allocates the buffer when given a null pointer; it is copied into der and released with
    // OPENSSL_free.
    int n = i2d_X509_CRL(crl.get(), &p);
    ASSERT_GT(n, 0);
    Bytes der(p, p + n);
    OPENSSL_free(p);
    auto ctx = CrlContext::fromDer(der);
    EXPECT_EQ(ctx.coverageOf(pkiCert("ee-person")), CrlCoverage::Delta);
}

// ---------------------------------------------------------------------------
// Entry extensions, on CRLs made here and signed with the intermediate's key.

struct EntryExtension {
    // oid is in dotted form, and critical sets the extension's criticality flag.
    std::string oid;
    bool critical;
    Bytes value;   // extnValue content
};

// Builds CRLs of the intermediate, signed with its private key, which is loaded once in the
// constructor.
class CrlMaker {
public:
    // Throws if the key file is missing or unreadable, so a test stops at once rather than signing
    // with no key.
    CrlMaker() : key_(nullptr, EVP_PKEY_free) {
        FILE* f = std::fopen(pki("intermediate-ca.key").c_str(), "r");
        if (!f) throw std::runtime_error("no intermediate key");
        key_.reset(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
        std::fclose(f);
        if (!key_) throw std::runtime_error("unreadable intermediate key");
    }

    // A CRL of the intermediate listing ee-revoked's serial with `extensions`.
    CrlContext make(const std::vector<EntryExtension>& extensions) const {
        // Dates are fixed: valid from 2020 to 2099, with the entry revoked in 2010.
        auto issuer = pkiCert("intermediate-ca");
        X509_CRL* crl = X509_CRL_new();
        X509_CRL_set_version(crl, 1);
        X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuer.x509()));
        ASN1_TIME* last = ASN1_TIME_new();
        ASN1_TIME* next = ASN1_TIME_new();
        ASN1_TIME_set_string_X509(last, "20200101000000Z");
        ASN1_TIME_set_string_X509(next, "20990101000000Z");
        X509_CRL_set1_lastUpdate(crl, last);
        X509_CRL_set1_nextUpdate(crl, next);
        X509_REVOKED* entry = X509_REVOKED_new();
        X509_REVOKED_set_serialNumber(entry, const_cast<ASN1_INTEGER*>(X509_get0_serialNumber(pkiCert("ee-revoked").x509())));
        ASN1_TIME* when = ASN1_TIME_new();
        ASN1_TIME_set_string_X509(when, "20100615120000Z");
        X509_REVOKED_set_revocationDate(entry, when);
        // add_ext stores its own copy of each extension, so the extension, octet string and object
        // are freed straight after.
        for (const auto& e : extensions) {
            ASN1_OBJECT* obj = OBJ_txt2obj(e.oid.c_str(), 1);
            ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
            ASN1_OCTET_STRING_set(os, e.value.data(), static_cast<int>(e.value.size()));
            X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, obj, e.critical ? 1 : 0, os);
            X509_REVOKED_add_ext(entry, ext, -1);
            X509_EXTENSION_free(ext);
            ASN1_OCTET_STRING_free(os);
            ASN1_OBJECT_free(obj);
        }
        // add0 hands ownership of the entry to the CRL, which frees it in X509_CRL_free; sorting
        // puts entries in serial order before signing.
        X509_CRL_add0_revoked(crl, entry);
        X509_CRL_sort(crl);
        X509_CRL_sign(crl, key_.get(), EVP_sha256());
        unsigned char* p = nullptr;
        int n = i2d_X509_CRL(crl, &p);
        // A failed encoding gives n <= 0 and so an empty buffer, which fromDer then refuses.
        Bytes der(p, p + (n > 0 ? n : 0));
        OPENSSL_free(p);
        ASN1_TIME_free(last);
        ASN1_TIME_free(next);
        ASN1_TIME_free(when);
        X509_CRL_free(crl);
        return CrlContext::fromDer(der);
    }

private:
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key_;
};

// Each case adds entry extensions to a one-entry list and checks coverageOf. Where an OpenSSL
// error code is given, the same list is also run through openssl verify for ee-revoked.
TEST(CryptCrlCoverage, EntryExtensions) {
    orv::testing::TempStateTree tree;
    const auto file = tree.root() / "lista.crl.pem";
    CrlMaker maker;
    const Bytes keyCompromise = {0x0A, 0x01, 0x01};
    const Bytes invalidity = {0x18, 0x0F, '2', '0', '1', '0', '0', '6', '1', '5', '1', '2', '0', '0', '0', '0', 'Z'};
    const Bytes null = {0x05, 0x00};
    // certificateIssuer: GeneralNames { dNSName "outra.example" }
    const Bytes otherIssuer = {0x30, 0x0F, 0x82, 0x0D, 'o', 'u', 't', 'r', 'a', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e'};
    struct Case {
        const char* label;
        std::vector<EntryExtension> extensions;
        CrlCoverage expected;
        int opensslError;   // what `openssl verify -crl_check` says of ee-revoked
    };
    const Case cases[] = {
        {"reason", {{"2.5.29.21", false, keyCompromise}}, CrlCoverage::Covers, X509_V_ERR_CERT_REVOKED},
        // Understood here, so the list is used; OpenSSL refuses every
        // critical entry extension but certificateIssuer (stricter, and safe).
        {"critical reason and invalidity date",
         {{"2.5.29.21", true, keyCompromise}, {"2.5.29.24", true, invalidity}},
         CrlCoverage::Covers,
         X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION},
        {"unknown non-critical", {{"1.2.3.4", false, null}}, CrlCoverage::Covers, X509_V_ERR_CERT_REVOKED},
        {"unknown critical",
         {{"1.2.3.4", true, null}},
         CrlCoverage::UnknownCriticalEntryExtension,
         X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION},
        {"certificate issuer", {{"2.5.29.29", true, otherIssuer}}, CrlCoverage::IndirectEntries, -1},
    };
    for (const auto& c : cases) {
        auto crl = maker.make(c.extensions);
        EXPECT_EQ(crl.coverageOf(pkiCert("ee-revoked")), c.expected) << c.label;
        // The verdict concerns the whole list, so ee-person, which is not listed, gets the same
        // answer as ee-revoked.
        EXPECT_EQ(crl.coverageOf(pkiCert("ee-person")), c.expected) << c.label;
        // -1 marks the certificateIssuer case, for which no openssl verdict is compared.
        if (c.opensslError < 0) continue;
        // The same list through openssl verify.
        std::string pem;
        // The DER is passed as the input of openssl crl, which reads standard input when no -in is
        // given, and the PEM it prints is written to the file that -CRLfile reads.
        ASSERT_EQ(run({"openssl", "crl", "-inform", "DER", "-outform", "PEM"}, &pem,
                      std::string(crl.der().begin(), crl.der().end())),
                  0);
        writeFile(file, Bytes(pem.begin(), pem.end()));
        std::string out;
        run({"openssl", "verify", "-crl_check", "-attime", unixSecondsText(utc(2050, 1, 1)), "-CAfile",
             pki("root-ca.pem").string(), "-untrusted", pki("intermediate-ca.pem").string(), "-CRLfile",
             file.string(), pki("ee-revoked.pem").string()},
            &out);
        // "at 0" is depth 0, the leaf, so the error must be reported against ee-revoked itself.
        EXPECT_NE(out.find("error " + std::to_string(c.opensslError) + " at 0"), std::string::npos)
            << c.label << ": " << out;
    }
}

// ---------------------------------------------------------------------------
// The store: among several lists of one issuer, the one covering the
// certificate is chosen; partitions do not replace the complete list.

void trustRoot() {
    TrustGate::Scoped yes([](const CertificateContext&, StoreScope) { return true; });
    CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(pkiCert("root-ca"), AddDisposition::New);
}

// None of the first four lists covers the end entities, so findCrlFor must return nothing even
// though the store holds four lists of the issuer. Once a user-certificate list is added, that
// list is the one chosen.
TEST(CryptCrlCoverageStore, FindCrlForChoosesACoveringList) {
    orv::testing::TempStateTree tree;
    trustRoot();
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    const auto issuer = pkiCert("intermediate-ca");
    const auto at = utc(2050, 1, 1);
    // Only lists that do not cover the end entities.
    for (const char* s : {"intermediate-ca-idp-ca-empty", "intermediate-ca-idp-otherdp-empty",
                          "intermediate-ca-unknown-critical-empty", "intermediate-ca-idp-reasons-empty"})
        ca.addCrl(pkiCrl(s), AddDisposition::Always, &issuer);
    EXPECT_EQ(ca.findCrlsIssuedBy(issuer).size(), 4u);
    EXPECT_FALSE(ca.findCrlFor(pkiCert("ee-revoked"), issuer, at)) << "a list that does not cover it was chosen";
    EXPECT_FALSE(ca.findCrlFor(pkiCert("ee-person"), issuer, at));
    // Lists of the intermediate are never chosen for the intermediate itself
    // (its issuer is the root).
    EXPECT_FALSE(ca.findCrlFor(issuer, issuer, at));

    // A user-certificate list joins them and is the one chosen.
    ca.addCrl(pkiCrl("intermediate-ca-idp-user"), AddDisposition::Always, &issuer);
    auto chosen = ca.findCrlFor(pkiCert("ee-revoked"), issuer, at);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(*chosen == pkiCrl("intermediate-ca-idp-user"));
    EXPECT_TRUE(chosen->findEntry(pkiCert("ee-revoked")));
    // A certificate of another issuer gets nothing.
    EXPECT_FALSE(ca.findCrlFor(pkiCert("ee-unrelated"), issuer, at));
}

// Lists of one issuer with different scopes are stored side by side. A list whose scope matches a
// stored one competes with it under the add disposition, so the count stays at three.
TEST(CryptCrlCoverageStore, PartitionsDoNotReplaceTheCompleteList) {
    orv::testing::TempStateTree tree;
    trustRoot();
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    const auto issuer = pkiCert("intermediate-ca");
    ca.addCrl(pkiCrl("intermediate-ca"), AddDisposition::New, &issuer);
    // Another scope is another list: New does not refuse it, Newer keeps both.
    EXPECT_NO_THROW(ca.addCrl(pkiCrl("intermediate-ca-idp-ca"), AddDisposition::New, &issuer));
    EXPECT_NO_THROW(ca.addCrl(pkiCrl("intermediate-ca-idp-user"), AddDisposition::Newer, &issuer));
    EXPECT_EQ(ca.findCrlsIssuedBy(issuer).size(), 3u);
    // The same scope still matches: New refuses, Newer replaces only a later one.
    EXPECT_THROW(ca.addCrl(pkiCrl("intermediate-ca-idp-ca-empty"), AddDisposition::New, &issuer), CryptError);
    // notyetvalid has the complete list's scope, so New refuses it, while Newer replaces the
    // stored complete list and the count stays at 3.
    EXPECT_THROW(ca.addCrl(pkiCrl("intermediate-ca-notyetvalid"), AddDisposition::New, &issuer), CryptError);
    ca.addCrl(pkiCrl("intermediate-ca-notyetvalid"), AddDisposition::Newer, &issuer);
    EXPECT_EQ(ca.findCrlsIssuedBy(issuer).size(), 3u);
    // ee-revoked is judged with a covering list valid in 2050.
    auto chosen = ca.findCrlFor(pkiCert("ee-revoked"), issuer, utc(2050, 1, 1));
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(*chosen == pkiCrl("intermediate-ca-idp-user"));
}

// ---------------------------------------------------------------------------
// The chain engine: OpenSSL picks its CRL with the same scope rules; the
// verdict agrees with `openssl verify -crl_check -CRLfile` for each list, and
// a list that does not cover the certificate never makes it "not revoked".

struct ChainCoverageCase {
    const char* crl;
    const char* leaf;
    std::uint32_t leafBits;
};
void PrintTo(const ChainCoverageCase& c, std::ostream* os) { *os << c.crl << " / " << c.leaf; }

// The bits expected on the leaf when no list covers it: revocation is unknown and no online check
// is made.
const std::uint32_t undecided = trust::RevocationStatusUnknown | trust::OfflineRevocation;

// There are two cases per scoped stem, 18 in all. Only the user-only and distribution-point lists
// cover both leaves, so for them ee-revoked is Revoked and ee-person has no error bits.
std::vector<ChainCoverageCase> chainCoverageCases() {
    std::vector<ChainCoverageCase> out;
    for (const char* s : scopedStems) {
        const std::string stem = s;
        const bool covers = stem == "intermediate-ca-idp-user" || stem == "intermediate-ca-idp-dp";
        out.push_back({s, "ee-revoked", covers ? trust::Revoked : undecided});
        out.push_back({s, "ee-person", covers ? 0u : undecided});
    }
    return out;
}

class CryptChainCoverage : public ::testing::TestWithParam<ChainCoverageCase> {};

// The trust gate is closed by the inner block before the chain is built. Store CRLs are off, so
// the only list the engine sees is the one in extraCrls.
TEST_P(CryptChainCoverage, AgreesWithOpensslVerify) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    {
        TrustGate::Scoped yes([](const CertificateContext&, StoreScope) { return true; });
        CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(pkiCert("root-ca"), AddDisposition::New);
        CertificateStore::open(StoreScope::CurrentUser, "CA").add(pkiCert("intermediate-ca"), AddDisposition::New);
    }
    const auto at = utc(2050, 1, 1);
    ChainParameters params;
    params.time = at;
    params.revocation = RevocationCheck::EndCertificate;
    params.useStoreCrls = false;
    const auto leaf = pkiCert(c.leaf);
    for (std::string stem : {std::string(c.crl), std::string(c.crl) + "-empty"}) {
        params.extraCrls = {pkiCrl(stem)};
        auto result = ChainEngine::build(leaf, params);
        // Three elements: leaf, intermediate and root.
        ASSERT_EQ(result.elements.size(), 3u) << stem;
        // The -empty twin lists nothing: a covering one then says "not revoked".
        const bool covers = crlCovers(pkiCrl(stem), leaf);
        // For example, idp-user-empty with ee-revoked covers the leaf but lists nothing, so 0 is
        // expected; idp-ca-empty with ee-revoked does not cover it, so the undecided bits are
        // expected.
        const std::uint32_t expected = stem.ends_with("-empty") && covers ? 0u : c.leafBits;
        EXPECT_EQ(result.elements[0].errorStatus, expected) << stem;
        // The element records a list only when that list covers the leaf.
        EXPECT_EQ(result.elements[0].crl.has_value(), covers) << stem;

        std::string out;
        int rc = run({"openssl", "verify", "-crl_check", "-attime", unixSecondsText(at), "-CAfile",
                      pki("root-ca.pem").string(), "-untrusted", pki("intermediate-ca.pem").string(), "-CRLfile",
                      pki(stem + ".crl.pem").string(), pki(std::string(c.leaf) + ".pem").string()},
                     &out);
        // openssl's exit status and the engine's overall result must agree.
        EXPECT_EQ(rc == 0, result.ok()) << stem << ": " << out;
        std::regex line("error (\\d+) at 0 depth lookup");
        std::smatch m;
        if (std::regex_search(out, m, line)) {
            // The depth-0 openssl error is mapped to element bits, and each of those bits must be
            // set on the leaf; other bits may also be set.
            auto bits = mapVerifyError(std::stoi(m[1])).elementBits;
            EXPECT_EQ(result.elements[0].errorStatus & bits, bits) << stem << ": " << out;
        } else {
            EXPECT_EQ(result.elements[0].errorStatus, 0u) << stem << ": " << out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TestPki, CryptChainCoverage, ::testing::ValuesIn(chainCoverageCases()),
                         [](const auto& info) {
                             // substr(16) drops the 16-character "intermediate-ca-" prefix that
                             // every scoped stem has; '-' becomes '_' for the test name.
                             std::string name = std::string(info.param.crl).substr(16) + "_" + info.param.leaf;
                             for (auto& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
