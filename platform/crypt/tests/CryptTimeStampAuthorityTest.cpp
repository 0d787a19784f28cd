// The trust rule for time-stamp tokens: which authority certificates prove a
// time, at which moment, and with which certificates to build the chain. Each
// verdict is also asked of `openssl verify -purpose timestampsign`, which
// must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/TimeStampAuthority.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;

namespace {

// A time-stamping authority "CN=ACT Alheia Teste Orv" issued here by a root
// of the test PKI (its key signs), valid 2020..2098, EKU timeStamping
// (critical).
CertificateContext issueTsaUnder(const std::string& rootStem) {
    // Reads the PEM private key stored as rootStem.key next to the root's certificate. The
    // unique_ptrs close the file and free the key on every path out, including throws.
    const auto issuer = pkiCert(rootStem);
    std::unique_ptr<FILE, int (*)(FILE*)> keyFile(std::fopen(pki(rootStem + ".key").c_str(), "r"), &std::fclose);
    if (!keyFile) throw std::runtime_error("no key for " + rootStem);
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> issuerKey(
        PEM_read_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!issuerKey) throw std::runtime_error("unreadable key of " + rootStem);

    std::unique_ptr<X509, void (*)(X509*)> x(X509_new(), &X509_free);
    X509_set_version(x.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x.get()), 0x7F10);
    std::unique_ptr<X509_NAME, void (*)(X509_NAME*)> name(X509_NAME_new(), &X509_NAME_free);
    X509_NAME_add_entry_by_txt(name.get(), "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("ACT Alheia Teste Orv"), -1, -1, 0);
    X509_set_subject_name(x.get(), name.get());
    // The issuer name copies the root's subject, so a chain builder links this certificate to the
    // root by name.
    X509_set_issuer_name(x.get(), X509_get_subject_name(issuer.x509()));
    ASN1_TIME_set_string(X509_getm_notBefore(x.get()), "20200101000000Z");
    ASN1_TIME_set_string(X509_getm_notAfter(x.get()), "20981231235959Z");
    // The public key is testKey's; only the signature comes from the root's key.
    X509_set_pubkey(x.get(), testKey());
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // With the root as issuer in ctx, authorityKeyIdentifier keyid is taken from the root
    // certificate.
    X509V3_set_ctx(&ctx, issuer.x509(), x.get(), nullptr, nullptr, 0);
    for (const auto& [n, v] : std::vector<std::pair<std::string, std::string>>{
             {"basicConstraints", "critical,CA:FALSE"},
             {"keyUsage", "critical,digitalSignature,nonRepudiation"},
             {"extendedKeyUsage", "critical,timeStamping"},
             {"authorityKeyIdentifier", "keyid"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, n.c_str(), v.c_str());
        if (!ext) throw std::runtime_error("bad test extension " + n);
        X509_add_ext(x.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // X509_sign returns 0 or less on failure.
    if (X509_sign(x.get(), issuerKey.get(), EVP_sha256()) <= 0) throw std::runtime_error("signing failed");
    return CertificateContext::fromX509(x.get());
}

// A self-signed certificate that calls itself a time-stamping authority.
CertificateContext selfSignedTsa() {
    // Built by makeCert, so its issuer equals its subject and testKey signs it. It has the same
    // TSA extensions as issueTsaUnder except the authority key identifier.
    return makeCert({{"CN", "ACT Autoassinada Teste Orv"}}, 0x7F11,
                    {{"basicConstraints", "critical,CA:FALSE"},
                     {"keyUsage", "critical,digitalSignature,nonRepudiation"},
                     {"extendedKeyUsage", "critical,timeStamping"}});
}

// Where the signer comes from; Empty leaves it default-constructed.
enum class Signer { Pki, UnderUnrelatedRoot, SelfSigned, Empty };

struct AuthorityCase {
    const char* label;
    Signer kind;
    const char* stem;                   // Signer::Pki: the test PKI certificate
    std::vector<std::string> carried;   // certificates the token carries
    std::vector<std::string> caStore;   // the current user's "CA"
    std::vector<std::string> roots;     // the current user's "ROOT"
    // nullopt asks about the present, and openssl is then run without -attime.
    std::optional<orv::os::FileTime> moment;
    bool trusted;
};

// 2050-06-15 12:00 UTC, the moment used by most rows.
const auto inValidity = utc(2050, 6, 15, 12);

// Rows change one thing at a time from TrustedTsa. BeforeValidity and FirstSecondOfValidity lie
// one second apart around 2020-01-01 00:00:00, so the first second counts as valid. "self" in
// carried names the signer itself.
const AuthorityCase authorityCases[] = {
    {"TrustedTsa", Signer::Pki, "tsa", {"intermediate-ca"}, {}, {"root-ca"}, inValidity, true},
    // The token may carry the whole chain; its root still counts only from ROOT.
    {"CarriesWholeChain", Signer::Pki, "tsa", {"intermediate-ca", "root-ca"}, {}, {"root-ca"}, inValidity, true},
    {"IntermediateFromCaStore", Signer::Pki, "tsa", {}, {"intermediate-ca"}, {"root-ca"}, inValidity, true},
    {"NowWhenNoMoment", Signer::Pki, "tsa", {"intermediate-ca"}, {}, {"root-ca"}, std::nullopt, true},
    {"IntermediateNowhere", Signer::Pki, "tsa", {}, {}, {"root-ca"}, inValidity, false},
    {"NoTimeStampingPurpose", Signer::Pki, "ee-person", {"intermediate-ca"}, {}, {"root-ca"}, inValidity, false},
    // Without the extension the chain engine would allow every usage; the
    // authority must say it stamps time.
    {"NoExtendedKeyUsageAtAll", Signer::Pki, "ee-noext", {"intermediate-ca"}, {}, {"root-ca"}, inValidity, false},
    {"RootNotTrusted", Signer::Pki, "tsa", {"intermediate-ca", "root-ca"}, {}, {}, inValidity, false},
    {"RootNotTrustedOtherRootIs", Signer::Pki, "tsa", {"intermediate-ca", "root-ca"}, {}, {"unrelated-root"},
     inValidity, false},
    {"UnderUnrelatedRoot", Signer::UnderUnrelatedRoot, nullptr, {"unrelated-root"}, {}, {"root-ca"}, inValidity,
     false},
    {"UnderUnrelatedRootTrusted", Signer::UnderUnrelatedRoot, nullptr, {}, {}, {"unrelated-root"}, inValidity, true},
    {"SelfSignedCarried", Signer::SelfSigned, nullptr, {"self"}, {}, {"root-ca"}, inValidity, false},
    {"BeforeValidity", Signer::Pki, "tsa", {"intermediate-ca"}, {}, {"root-ca"}, utc(2019, 12, 31, 23, 59, 59), false},
    {"FirstSecondOfValidity", Signer::Pki, "tsa", {"intermediate-ca"}, {}, {"root-ca"}, utc(2020, 1, 1), true},
    {"AfterValidity", Signer::Pki, "tsa", {"intermediate-ca"}, {}, {"root-ca"}, utc(2099, 1, 1), false},
    {"EmptyCertificate", Signer::Empty, nullptr, {"intermediate-ca"}, {}, {"root-ca"}, inValidity, false},
};

void PrintTo(const AuthorityCase& c, std::ostream* os) { *os << c.label; }

class CryptTimeStampAuthority : public ::testing::TestWithParam<AuthorityCase> {};

TEST_P(CryptTimeStampAuthority, TrustedOnlyWithPurposeAndRootAtTheMoment) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    // Stays default-constructed for Signer::Empty.
    CertificateContext signer;
    switch (c.kind) {
    case Signer::Pki: signer = pkiCert(c.stem); break;
    case Signer::UnderUnrelatedRoot: signer = issueTsaUnder("unrelated-root"); break;
    case Signer::SelfSigned: signer = selfSignedTsa(); break;
    case Signer::Empty: break;
    }
    std::vector<CertificateContext> carried;
    for (const auto& s : c.carried) carried.push_back(s == "self" ? signer : pkiCert(s));
    {
        // The gate only lets the setup add roots, and it ends before the verdict is asked.
        TrustGate::Scoped yes([](const CertificateContext&, StoreScope) { return true; });
        auto root = CertificateStore::open(StoreScope::CurrentUser, "ROOT");
        for (const auto& r : c.roots) root.add(pkiCert(r), AddDisposition::New);
        auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
        for (const auto& s : c.caStore) ca.add(pkiCert(s), AddDisposition::New);
    }

    EXPECT_EQ(isTrustedTimeStampAuthority(signer, carried, c.moment), c.trusted);
    // An empty signer cannot be written as PEM, so only the library verdict is checked for it.
    if (!signer) return;

    // The same question to openssl: the ROOT certificates as the only
    // trusted ones, everything else untrusted, the purpose required.
    const auto dir = tree.root() / "openssl";
    std::filesystem::create_directories(dir);
    auto pemOf = [&](const CertificateContext& cert, const std::string& name) {
        const auto path = dir / (name + ".pem");
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "w"), &std::fclose);
        if (!f || PEM_write_X509(f.get(), cert.x509()) != 1) throw std::runtime_error("cannot write " + path.string());
        return path.string();
    };
    std::vector<std::string> argv = {"openssl", "verify", "-purpose", "timestampsign", "-x509_strict"};
    // -attime takes Unix seconds; without it openssl checks at the present, matching the nullopt
    // row.
    if (c.moment) argv.insert(argv.end(), {"-attime", unixSecondsText(*c.moment)});
    // An empty trusted set must still be given, or openssl falls back to the
    // system's default stores.
    argv.insert(argv.end(), {"-no-CAfile", "-no-CApath", "-no-CAstore"});
    for (const auto& r : c.roots) argv.insert(argv.end(), {"-trusted", pki(r + ".pem").string()});
    int k = 0;
    // Carried certificates are written out fresh because the self-signed and issued ones exist
    // only in memory. k numbers the files so that none overwrites another.
    for (const auto& s : c.carried) {
        const auto cert = s == "self" ? signer : pkiCert(s);
        argv.insert(argv.end(), {"-untrusted", pemOf(cert, "carried" + std::to_string(k++))});
    }
    // Certificates of the CA store are passed as untrusted, on the same footing as carried ones.
    for (const auto& s : c.caStore) argv.insert(argv.end(), {"-untrusted", pki(s + ".pem").string()});
    // The signer goes last, as the certificate to verify.
    argv.push_back(pemOf(signer, "signer"));
    std::string out;
    const int rc = run(argv, &out);
    // openssl exits 0 only when it verified the certificate; its output is shown when the two
    // verdicts disagree.
    EXPECT_EQ(rc == 0, c.trusted) << out;
}

INSTANTIATE_TEST_SUITE_P(Table, CryptTimeStampAuthority, ::testing::ValuesIn(authorityCases),
                         [](const auto& info) { return std::string(info.param.label); });

// No gate is installed here, so adding to ROOT would fail; all three stores must still be empty
// after the refused verdict.
TEST(CryptTimeStampAuthorityStores, NothingIsAddedToAnyStore) {
    orv::testing::TempStateTree tree;
    // A carried root that is not trusted stays untrusted and is never stored.
    EXPECT_FALSE(isTrustedTimeStampAuthority(pkiCert("tsa"), {pkiCert("intermediate-ca"), pkiCert("root-ca")},
                                             inValidity));
    for (const char* name : {"ROOT", "CA", "MY"}) {
        auto store = CertificateStore::open(StoreScope::CurrentUser, name);
        EXPECT_TRUE(store.certificates().empty()) << name;
    }
}

struct GenerationTimeCase {
    const char* label;
    const char* text;
    std::optional<orv::os::FileTime> expected;
};

// The rows cover a leap day, a fraction dropped to the whole second and a missing Z that is
// accepted. Twelve digits, letters, month 13 and 30 February are refused.
const GenerationTimeCase generationTimeCases[] = {
    {"Seconds", "20240229235958Z", utc(2024, 2, 29, 23, 59, 58)},
    {"Fraction", "20200102030405.123Z", utc(2020, 1, 2, 3, 4, 5)},
    {"NoZoneLetter", "20991231235959", utc(2099, 12, 31, 23, 59, 59)},
    {"Empty", "", std::nullopt},
    {"MinutesOnly", "202001020304Z", std::nullopt},
    {"Letters", "2020AB02030405Z", std::nullopt},
    {"MonthThirteen", "20201302030405Z", std::nullopt},
    {"February30", "20230230000000Z", std::nullopt},
};

void PrintTo(const GenerationTimeCase& c, std::ostream* os) { *os << c.label; }

class CryptGenerationTime : public ::testing::TestWithParam<GenerationTimeCase> {};

TEST_P(CryptGenerationTime, ReadsSixLeadingNumbersAsUtc) {
    const auto& c = GetParam();
    const auto t = readGenerationTime(c.text);
    // A moment must be present exactly when one is expected, and then it must equal the expected
    // one to the tick.
    ASSERT_EQ(t.has_value(), c.expected.has_value());
    if (t) {
        EXPECT_EQ(*t, *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CryptGenerationTime, ::testing::ValuesIn(generationTimeCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
