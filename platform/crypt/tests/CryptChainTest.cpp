// The chain engine: verdicts on the test PKI agree with `openssl verify
// -crl_check`, the error table is complete, and nothing is ever stored.
#include <gtest/gtest.h>

#include <set>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/ChainEngine.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/TrustGate.h"
#include "platform/crypt/TrustStatus.h"
#include "platform/crypt/VerifyErrorTable.h"
#include "platform/os/testing/Regex.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;

namespace {

// Trusts root-ca and puts the given CA certificates and CRLs in the stores.
void fillStores(const std::vector<std::string>& caCerts, const std::vector<std::string>& caCrls,
                const std::vector<std::string>& roots = {"root-ca"}) {
    // For the life of `yes` every ROOT confirmation answers true; the previously registered
    // confirmation is put back when fillStores returns.
    TrustGate::Scoped yes([](const CertificateContext&, StoreScope) { return true; });
    auto root = CertificateStore::open(StoreScope::CurrentUser, "ROOT");
    // Certificates are added with New, CRLs with Always, into the current user's ROOT and CA
    // stores.
    for (const auto& r : roots) root.add(pkiCert(r), AddDisposition::New);
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    for (const auto& c : caCerts) ca.add(pkiCert(c), AddDisposition::New);
    for (const auto& c : caCrls) ca.addCrl(pkiCrl(c), AddDisposition::Always);
}

struct ChainCase {
    const char* label;
    const char* leaf;
    std::vector<std::string> caCerts;   // CA store (and openssl -untrusted)
    std::vector<std::string> crls;      // CA store CRLs (and openssl -CRLfile)
    std::uint32_t leafBits;
    // Bits the test expects on the chain's errorStatus but on no element. For instance,
    // MissingIssuer expects PartialChain here and only `undecided` on its one element.
    std::uint32_t chainOnlyBits;        // bits of the chain beyond the elements'
    std::size_t length;
};

// Expected when revocation could not be decided: no CRL, an expired or not-yet-valid CRL, an
// untrusted root or a missing issuer.
const std::uint32_t undecided = trust::RevocationStatusUnknown | trust::OfflineRevocation;

// Lengths: 3 is leaf, intermediate and root; 2 is ee-unrelated with its own root; 1 is the leaf
// alone when no issuer is found. A SHA-1 signature is expected to add no error bit.
const ChainCase chainCases[] = {
    {"Valid", "ee-person", {"intermediate-ca"}, {"intermediate-ca"}, 0, 0, 3},
    {"Expired", "ee-expired", {"intermediate-ca"}, {"intermediate-ca"}, trust::NotTimeValid, 0, 3},
    {"NotYetValid", "ee-notyetvalid", {"intermediate-ca"}, {"intermediate-ca"}, trust::NotTimeValid, 0, 3},
    {"Revoked", "ee-revoked", {"intermediate-ca"}, {"intermediate-ca"}, trust::Revoked, 0, 3},
    {"UntrustedRoot", "ee-unrelated", {"unrelated-root"}, {}, undecided, 0, 2},
    {"MissingIssuer", "ee-person", {}, {}, undecided, trust::PartialChain, 1},
    {"CrlExpired", "ee-person", {"intermediate-ca"}, {"intermediate-ca-expired"}, undecided, 0, 3},
    {"CrlNotYetValid", "ee-person", {"intermediate-ca"}, {"intermediate-ca-notyetvalid"}, undecided, 0, 3},
    {"NoCrl", "ee-person", {"intermediate-ca"}, {}, undecided, 0, 3},
    {"Sha1Signed", "ee-sha1", {"intermediate-ca"}, {"intermediate-ca"}, 0, 0, 3},
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.label; }

class CryptChainVerdict : public ::testing::TestWithParam<ChainCase> {};

// Builds the chain at 2050-01-01 with only the leaf's revocation checked, compares it with the
// expected bits, then asks openssl verify the same question with the same certificates and CRLs.
TEST_P(CryptChainVerdict, AgreesWithOpensslVerify) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    fillStores(c.caCerts, c.crls);
    const auto at = utc(2050, 1, 1);
    ChainParameters params;
    params.time = at;
    params.revocation = RevocationCheck::EndCertificate;
    auto result = ChainEngine::build(pkiCert(c.leaf), params);

    ASSERT_EQ(result.elements.size(), c.length);
    EXPECT_TRUE(result.elements[0].certificate == pkiCert(c.leaf));
    EXPECT_EQ(result.elements[0].errorStatus, c.leafBits);
    std::uint32_t all = 0;
    for (const auto& e : result.elements) all |= e.errorStatus;
    // The chain's errorStatus must be the OR of every element's bits plus chainOnlyBits. For
    // MissingIssuer that is undecided | PartialChain.
    EXPECT_EQ(result.errorStatus, all | c.chainOnlyBits);

    // The same question to openssl verify.
    std::vector<std::string> argv = {"openssl", "verify", "-crl_check", "-attime", unixSecondsText(at),
                                     "-CAfile", pki("root-ca.pem").string()};
    // The CA store's certificates become -untrusted arguments and its CRLs -CRLfile arguments, so
    // openssl sees exactly what the stores hold.
    for (const auto& u : c.caCerts) argv.insert(argv.end(), {"-untrusted", pki(u + ".pem").string()});
    for (const auto& crl : c.crls) argv.insert(argv.end(), {"-CRLfile", pki(crl + ".crl.pem").string()});
    argv.push_back(pki(std::string(c.leaf) + ".pem").string());
    std::string out;
    int rc = run(argv, &out);
    // openssl exiting 0 must coincide with the engine finding no error.
    EXPECT_EQ(rc == 0, result.ok()) << out;
    // Each match yields openssl's error number and the depth it was reported at.
    std::regex line("error (\\d+) at (\\d+) depth lookup");
    int reported = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
        int err = std::stoi((*it)[1]), depth = std::stoi((*it)[2]);
        ++reported;
        auto m = mapVerifyError(err);
        // openssl may report a depth past the chain the engine built (for MissingIssuer a depth of
        // 1 against one element), so the depth is clamped to the last element.
        auto d = std::min<std::size_t>(static_cast<std::size_t>(depth), result.elements.size() - 1);
        // The bits the table maps that openssl error to must all be set on the element at that
        // depth, and its chain bits on the chain.
        EXPECT_EQ(result.elements[d].errorStatus & m.elementBits, m.elementBits) << "openssl error " << err;
        EXPECT_EQ(result.errorStatus & m.chainBits, m.chainBits) << "openssl error " << err;
    }
    // openssl must print at least one error line exactly when it exits non-zero.
    EXPECT_EQ(reported > 0, rc != 0) << out;
}

INSTANTIATE_TEST_SUITE_P(TestPki, CryptChainVerdict, ::testing::ValuesIn(chainCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A revoked leaf carries the CRL entry's reason (1) and date (2010-06-15 12:00 UTC) and the CRL
// that decided it. A valid sibling carries the same CRL and no revocation.
TEST(CryptChainEngine, RevokedElementCarriesReasonDateAndCrl) {
    orv::testing::TempStateTree tree;
    fillStores({"intermediate-ca"}, {"intermediate-ca"});
    ChainParameters params;
    params.time = utc(2050, 1, 1);
    params.revocation = RevocationCheck::EndCertificate;
    auto result = ChainEngine::build(pkiCert("ee-revoked"), params);
    const auto& leaf = result.elements[0];
    ASSERT_TRUE(leaf.revocation);
    EXPECT_EQ(leaf.revocation->reason, 1);
    EXPECT_EQ(leaf.revocation->date, utc(2010, 6, 15, 12));
    ASSERT_TRUE(leaf.crl);
    EXPECT_TRUE(*leaf.crl == pkiCrl("intermediate-ca"));
    // The valid sibling names the CRL it was judged with.
    auto ok = ChainEngine::build(pkiCert("ee-person"), params);
    ASSERT_TRUE(ok.elements[0].crl);
    EXPECT_TRUE(*ok.elements[0].crl == pkiCrl("intermediate-ca"));
    EXPECT_FALSE(ok.elements[0].revocation);
}

// A forged CRL passed in extraCrls leaves the leaf undecided with no CRL recorded; once the
// genuine one is passed beside it, the leaf is Revoked.
TEST(CryptChainEngine, ForgedCrlIsNeverUsed) {
    orv::testing::TempStateTree tree;
    fillStores({"intermediate-ca"}, {});
    ChainParameters params;
    params.time = utc(2050, 1, 1);
    params.revocation = RevocationCheck::EndCertificate;
    params.extraCrls = {pkiCrl("intermediate-ca-forged")};
    auto result = ChainEngine::build(pkiCert("ee-revoked"), params);
    EXPECT_EQ(result.elements[0].errorStatus, undecided);
    EXPECT_FALSE(result.elements[0].crl);
    // Given with the genuine one, the genuine one decides.
    params.extraCrls.push_back(pkiCrl("intermediate-ca"));
    EXPECT_EQ(ChainEngine::build(pkiCert("ee-revoked"), params).elements[0].errorStatus, trust::Revoked);
}

// With WholeChain and the root's CRL stored, the intermediate is judged by that CRL. The leaf and
// the intermediate carry only HasKeyMatchIssuer as info, and only the root is self-signed.
TEST(CryptChainEngine, InfoBitsAndWholeChainRevocation) {
    orv::testing::TempStateTree tree;
    fillStores({"intermediate-ca"}, {"intermediate-ca", "root-ca"});
    ChainParameters params;
    params.time = utc(2050, 1, 1);
    params.revocation = RevocationCheck::WholeChain;
    auto result = ChainEngine::build(pkiCert("ee-person"), params);
    ASSERT_EQ(result.elements.size(), 3u);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.elements[0].infoStatus, trust::HasKeyMatchIssuer);
    EXPECT_EQ(result.elements[1].infoStatus, trust::HasKeyMatchIssuer);
    EXPECT_TRUE(result.elements[2].infoStatus & trust::IsSelfSigned);
    EXPECT_FALSE(result.elements[0].infoStatus & trust::IsSelfSigned);
    ASSERT_TRUE(result.elements[1].crl);
    EXPECT_TRUE(*result.elements[1].crl == pkiCrl("root-ca"));

    // Without the root's CRL the intermediate and the root are undecided;
    // excluding the root leaves only the intermediate undecided.
    orv::testing::TempStateTree tree2;
    // The stores are filled again after tree2 is made, this time without the root's CRL.
    fillStores({"intermediate-ca"}, {"intermediate-ca"});
    auto whole = ChainEngine::build(pkiCert("ee-person"), params);
    EXPECT_EQ(whole.elements[0].errorStatus, 0u);
    EXPECT_EQ(whole.elements[1].errorStatus, undecided);
    EXPECT_EQ(whole.elements[2].errorStatus, undecided);
    // ChainExceptRoot leaves the root (element 2) unchecked, so it has no bits, while the
    // intermediate is still undecided.
    params.revocation = RevocationCheck::ChainExceptRoot;
    auto exceptRoot = ChainEngine::build(pkiCert("ee-person"), params);
    EXPECT_EQ(exceptRoot.elements[1].errorStatus, undecided);
    EXPECT_EQ(exceptRoot.elements[2].errorStatus, 0u);
}

// The stores are empty; the intermediate comes only from extraCertificates and the root from ROOT.
// The required usage is the time-stamping key purpose: tsa passes, ee-person fails it, and the
// intermediate, which has no such extension, passes.
TEST(CryptChainEngine, UsagesExtraCertificatesAndNoRevocation) {
    orv::testing::TempStateTree tree;
    fillStores({}, {});
    ChainParameters params;
    params.time = utc(2050, 1, 1);
    params.extraCertificates = {pkiCert("intermediate-ca")};
    params.requiredUsages = {"1.3.6.1.5.5.7.3.8"};
    EXPECT_TRUE(ChainEngine::build(pkiCert("tsa"), params).ok());
    auto person = ChainEngine::build(pkiCert("ee-person"), params);
    EXPECT_EQ(person.elements[0].errorStatus, trust::NotValidForUsage);
    EXPECT_EQ(person.elements[1].errorStatus, 0u);  // a CA without the extension allows all
    // The verification moment decides time validity.
    params.requiredUsages.clear();
    params.time = utc(2000, 6, 1);
    EXPECT_EQ(ChainEngine::build(pkiCert("ee-expired"), params).elements[0].errorStatus, 0u);
    // ee-expired is still valid on 2000-06-01 but already invalid one second after midnight on
    // 2001-01-01: the time in params, not the clock, decides.
    params.time = utc(2001, 1, 1, 0, 0, 1);
    EXPECT_EQ(ChainEngine::build(pkiCert("ee-expired"), params).elements[0].errorStatus, trust::NotTimeValid);
}

// No store is filled. ee-unrelated reaches its own root only through extraCertificates, so that
// root is an UntrustedRoot at depth 1; alone, it is one at depth 0.
TEST(CryptChainEngine, BuildingNeverStoresAnything) {
    orv::testing::TempStateTree tree;
    ChainParameters params;
    params.extraCertificates = {pkiCert("unrelated-root")};
    auto result = ChainEngine::build(pkiCert("ee-unrelated"), params);
    ASSERT_EQ(result.elements.size(), 2u);
    EXPECT_EQ(result.elements[1].errorStatus, trust::UntrustedRoot);
    EXPECT_TRUE(result.elements[1].infoStatus & trust::IsSelfSigned);
    // A self-signed certificate alone: untrusted root at depth 0.
    auto alone = ChainEngine::build(pkiCert("unrelated-root"));
    EXPECT_EQ(alone.elements[0].errorStatus, trust::UntrustedRoot);
    // No store, no folder was made.
    std::error_code ec;
    // Building read stores but created neither store folder.
    EXPECT_FALSE(std::filesystem::exists(tree.userDir() / "stores", ec));
    EXPECT_FALSE(std::filesystem::exists(tree.machineDir() / "stores", ec));
    // An empty CertificateContext makes build throw instead of returning a result.
    EXPECT_THROW(ChainEngine::build(CertificateContext()), CryptError);
}

// One walk over the table: unique, complete enough and never silent.
TEST(CryptVerifyErrorTable, EveryVerdictMapsToTrustBits) {
    // Each error code appears once; X509_V_OK maps to no bits and every other entry to at least
    // one.
    std::set<int> seen;
    for (const auto& m : verifyErrorTable) {
        EXPECT_TRUE(seen.insert(m.verifyError).second) << "duplicate " << m.verifyError;
        if (m.verifyError == X509_V_OK) {
            EXPECT_EQ(m.elementBits | m.chainBits, 0u);
        } else {
            EXPECT_NE(m.elementBits | m.chainBits, 0u) << X509_verify_cert_error_string(m.verifyError);
        }
    }
    // Expected element and chain masks for common verdicts, compared as literal values with what
    // mapVerifyError gives.
    struct Expected {
        int error;
        std::uint32_t element, chain;
    } expected[] = {
        {X509_V_ERR_CERT_HAS_EXPIRED, 0x1, 0},
        {X509_V_ERR_CERT_NOT_YET_VALID, 0x1, 0},
        {X509_V_ERR_CERT_REVOKED, 0x4, 0},
        {X509_V_ERR_CERT_SIGNATURE_FAILURE, 0x8, 0},
        {X509_V_ERR_INVALID_PURPOSE, 0x10, 0},
        {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, 0x20, 0},
        {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, 0x20, 0},
        {X509_V_ERR_UNABLE_TO_GET_CRL, 0x1000040, 0},
        {X509_V_ERR_CRL_HAS_EXPIRED, 0x1000040, 0},
        {X509_V_ERR_PATH_LOOP, 0x80, 0},
        {X509_V_ERR_UNHANDLED_CRITICAL_EXTENSION, 0x100, 0},
        {X509_V_ERR_INVALID_CA, 0x400, 0},
        {X509_V_ERR_PATH_LENGTH_EXCEEDED, 0x400, 0},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0, 0x10000},
    };
    for (const auto& e : expected) {
        auto m = mapVerifyError(e.error);
        EXPECT_EQ(m.elementBits, e.element) << e.error;
        EXPECT_EQ(m.chainBits, e.chain) << e.error;
    }
    // Codes OpenSSL may add later are still an error.
    for (int code = 1; code < 100; ++code)
        if (!seen.count(code)) {
            EXPECT_EQ(mapVerifyError(code).elementBits, UnmappedErrorBits) << code;
        }
}

}  // namespace
