// File-backed stores: dispositions, lookups, merged views, the trust gate,
// CRL installation rules, concurrent writers and large stores.
#include <gtest/gtest.h>

#include <chrono>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/x509.h>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/os/AtomicFile.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;

namespace {

// Collects the thumbprints in the order the list holds them, so an enumeration can be compared
// with an expected order as plain strings.
std::vector<std::string> thumbprints(const std::vector<CertificateContext>& certs) {
    std::vector<std::string> out;
    for (const auto& c : certs) out.push_back(c.thumbprint());
    return out;
}

// For each case, isValidName must match and a rejected name must also make open itself throw
// InvalidArgument. The NUL case is built with an explicit length of 3 so the byte after the NUL
// stays in the string. "x..y" is refused though it holds no separator, 65 letters are refused, and
// a non-ASCII name with a space is accepted.
TEST(CryptStoreNames, OnlySafeNamesOpen) {
    orv::testing::TempStateTree tree;
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"MY", true}, {"AddressBook", true}, {"TrustedPeople", true}, {"Meu Repositório", true},
        {"", false}, {"/", false}, {"../x", false}, {"..", false}, {".", false}, {"a/b", false},
        {"a\\b", false}, {std::string("a\0b", 3), false}, {"a\nb", false}, {"x..y", false},
        {std::string(65, 'A'), false}, {"\x7F", false},
    };
    // SCOPED_TRACE adds the case's name to every failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CertificateStore::isValidName(c.name), c.valid);
        if (!c.valid) {
            // codeOf gives CryptErrc(-1) when nothing is thrown, so an open that wrongly succeeds
            // also fails this check.
            EXPECT_EQ(codeOf([&] { CertificateStore::open(StoreScope::CurrentUser, c.name); }),
                      CryptErrc::InvalidArgument);
        }
    }
    // Names compare without case: one folder.
    auto a = CertificateStore::open(StoreScope::CurrentUser, "my");
    auto b = CertificateStore::open(StoreScope::CurrentUser, "My");
    // "my" and "My" reach one folder, so stores opened under different cases share the same files.
    EXPECT_EQ(a.folder(), b.folder());
    // Stores of the current user sit side by side under the temporary tree's userDir()/stores.
    EXPECT_EQ(a.folder().parent_path(), tree.userDir() / "stores");
    // With openExisting, a store that was never created is NotFound instead of being made.
    EXPECT_EQ(codeOf([] { CertificateStore::open(StoreScope::CurrentUser, "Nenhum", {.openExisting = true}); }),
              CryptErrc::NotFound);
}

// Enumeration keeps insertion order, and that order is kept on disk: a fresh object opened under
// another case reads it back unchanged.
TEST(CryptStore, AddFindEnumerateDeleteKeepOrder) {
    orv::testing::TempStateTree tree;
    auto store = CertificateStore::open(StoreScope::CurrentUser, "AddressBook");
    std::vector<std::string> stems = {"ee-person", "ee-company", "tsa", "ee-noext"};
    // The four certificates are distinct, so New never meets an existing entry here.
    for (const auto& s : stems) store.add(pkiCert(s), AddDisposition::New);
    std::vector<std::string> expected;
    for (const auto& s : stems) expected.push_back(pkiCert(s).thumbprint());
    EXPECT_EQ(thumbprints(store.certificates()), expected);
    // A second object (another process would do the same) sees the same order.
    EXPECT_EQ(thumbprints(CertificateStore::open(StoreScope::CurrentUser, "ADDRESSBOOK").certificates()), expected);

    auto hit = store.findBySha1(pkiCert("tsa").sha1());
    ASSERT_TRUE(hit);
    EXPECT_TRUE(*hit == pkiCert("tsa"));
    // root-ca was never added, so the lookup comes back empty rather than throwing.
    EXPECT_FALSE(store.findBySha1(pkiCert("root-ca").sha1()));
    EXPECT_EQ(store.findBySubject(pkiCert("ee-company").subject()).size(), 1u);

    // The first remove reports true; the second finds nothing and reports false instead of
    // throwing.
    EXPECT_TRUE(store.remove(pkiCert("ee-company").sha1()));
    EXPECT_FALSE(store.remove(pkiCert("ee-company").sha1()));
    // Index 1 is ee-company, the second stem added.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(thumbprints(store.certificates()), expected);
    // Removal deletes the certificate's file as well as its index entry.
    EXPECT_FALSE(std::filesystem::exists(store.folder() / "certs" / (pkiCert("ee-company").thumbprint() + ".der")));
    // The stored file is the certificate's exact DER, named by its thumbprint.
    EXPECT_EQ(readFile(store.folder() / "certs" / (pkiCert("tsa").thumbprint() + ".der")), readFile(pki("tsa.der")));
}

// The expected outcome when a second copy of a stored certificate is added under one disposition.
// The stored copy has a friendly name; the new copy has only a description.
struct DispositionCase {
    const char* label;
    AddDisposition disposition;
    bool throwsExists;
    bool keepsOldName;   // the old friendly-name property survives
    bool takesNewDesc;   // the new description property is there
};

// Lets gtest print the label instead of the struct's raw bytes.
void PrintTo(const DispositionCase& c, std::ostream* os) { *os << c.label; }

class CryptStoreDisposition : public ::testing::TestWithParam<DispositionCase> {};

// Both copies come from the same DER, so they share a SHA-1 and land on one entry; only their
// properties differ.
TEST_P(CryptStoreDisposition, SecondAddOfTheSameCertificate) {
    orv::testing::TempStateTree tree;
    const auto& c = GetParam();
    auto store = CertificateStore::open(StoreScope::CurrentUser, "MY");
    auto first = pkiCert("ee-person");
    first.properties().setFriendlyName("old");
    store.add(first, AddDisposition::New);
    auto second = pkiCert("ee-person");
    second.properties().set(DescriptionProperty, Bytes{'n', 'e', 'w'});
    if (c.throwsExists) {
        // A disposition that throws Exists must leave the stored copy untouched, which the lookup
        // after the branch confirms.
        EXPECT_EQ(codeOf([&] { store.add(second, c.disposition); }), CryptErrc::Exists);
    } else {
        // The returned context carries the properties the store kept, showing how the two property
        // sets were combined.
        auto stored = store.add(second, c.disposition);
        EXPECT_EQ(stored.properties().friendlyName().has_value(), c.keepsOldName);
        EXPECT_EQ(stored.properties().has(DescriptionProperty), c.takesNewDesc);
    }
    auto found = store.findBySha1(first.sha1());
    ASSERT_TRUE(found);
    // The old friendly name survives when the add was refused or when the disposition keeps old
    // properties.
    EXPECT_EQ(found->properties().friendlyName().has_value(), c.throwsExists || c.keepsOldName);
    EXPECT_EQ(store.certificateCount(), 1u);  // one file, one index entry, whatever the disposition
}

// New and Newer refuse the identical copy with Exists. ReplaceExisting keeps only the new
// properties. UseExisting, Always and ReplaceExistingInheritProperties keep the old friendly name
// and also gain the new description.
INSTANTIATE_TEST_SUITE_P(
    Cases, CryptStoreDisposition,
    ::testing::Values(DispositionCase{"New", AddDisposition::New, true, true, false},
                      DispositionCase{"UseExisting", AddDisposition::UseExisting, false, true, true},
                      DispositionCase{"ReplaceExisting", AddDisposition::ReplaceExisting, false, false, true},
                      DispositionCase{"Always", AddDisposition::Always, false, true, true},
                      DispositionCase{"ReplaceInherit", AddDisposition::ReplaceExistingInheritProperties, false, true, true},
                      DispositionCase{"Newer", AddDisposition::Newer, true, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A property set through the store is seen by later lookups, and a nullopt value clears it.
// Setting a property on a certificate the store lacks is NotFound.
TEST(CryptStore, PropertiesPersistAndIssuerLookup) {
    orv::testing::TempStateTree tree;
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    ca.add(pkiCert("intermediate-ca"), AddDisposition::New);
    ca.add(pkiCert("unrelated-root"), AddDisposition::New);
    ca.setProperty(pkiCert("intermediate-ca").sha1(), FriendlyNameProperty, Bytes{'I'});
    EXPECT_EQ(ca.findBySha1(pkiCert("intermediate-ca").sha1())->properties().friendlyName(), "I");
    ca.setProperty(pkiCert("intermediate-ca").sha1(), FriendlyNameProperty, std::nullopt);
    EXPECT_FALSE(ca.findBySha1(pkiCert("intermediate-ca").sha1())->properties().friendlyName());
    EXPECT_EQ(codeOf([&] { ca.setProperty(pkiCert("tsa").sha1(), 11, Bytes{}); }), CryptErrc::NotFound);

    // findIssuerOf searches only this store: ee-person finds intermediate-ca, but intermediate-ca
    // finds nothing because its root is not in CA.
    auto issuer = ca.findIssuerOf(pkiCert("ee-person"));
    ASSERT_TRUE(issuer);
    EXPECT_TRUE(*issuer == pkiCert("intermediate-ca"));
    EXPECT_FALSE(ca.findIssuerOf(pkiCert("intermediate-ca")));  // its root is not in CA
    // A self-signed certificate is its own issuer, so the lookup returns the root itself.
    auto self = ca.findIssuerOf(pkiCert("unrelated-root"));
    ASSERT_TRUE(self);
    EXPECT_TRUE(*self == pkiCert("unrelated-root"));
}

TEST(CryptStore, TamperedFileIsNotServed) {
    orv::testing::TempStateTree tree;
    auto my = CertificateStore::open(StoreScope::CurrentUser, "MY");
    my.add(pkiCert("ee-person"), AddDisposition::New);
    // The file named for ee-person now holds ee-company's DER. Because a stored file must match
    // its thumbprint name, neither lookup nor enumeration serves it.
    writeFile(my.folder() / "certs" / (pkiCert("ee-person").thumbprint() + ".der"), readFile(pki("ee-company.der")));
    EXPECT_FALSE(my.findBySha1(pkiCert("ee-person").sha1()));
    EXPECT_TRUE(my.certificates().empty());
    // A lost index is rebuilt from the files that are there.
    std::filesystem::remove(my.folder() / "index");
    std::filesystem::remove(my.folder() / "certs" / (pkiCert("ee-person").thumbprint() + ".der"));
    writeFile(my.folder() / "certs" / (pkiCert("tsa").thumbprint() + ".der"), readFile(pki("tsa.der")));
    EXPECT_EQ(thumbprints(my.certificates()), std::vector<std::string>{pkiCert("tsa").thumbprint()});
    // Garbage in the index is passed over.
    writeFile(my.folder() / "index", Bytes{'C', ' ', 'z', 'z', '\n', 0xFF, '\n'});
    EXPECT_TRUE(my.certificates().empty());
    // Adding tsa with New then succeeds although its file is already there, and the count shows
    // one entry, not two.
    my.add(pkiCert("tsa"), AddDisposition::New);
    EXPECT_EQ(my.certificateCount(), 1u);
}

// The user's ROOT lists its own entries first and the machine's after them. Removing a machine
// entry through it is AccessDenied and leaves the machine store unchanged.
TEST(CryptStore, UserRootAndCaAlsoShowTheMachineEntries) {
    orv::testing::TempStateTree tree;
    // Accepts every root so that both ROOT adds get past the gate; the gate is not what this test
    // checks.
    TrustGate::Scoped yes([](const CertificateContext&, StoreScope) { return true; });
    auto machineRoot = CertificateStore::open(StoreScope::LocalMachine, "ROOT");
    machineRoot.add(pkiCert("root-ca"), AddDisposition::New);
    auto userRoot = CertificateStore::open(StoreScope::CurrentUser, "Root");
    EXPECT_TRUE(userRoot.isMergedView());
    userRoot.add(pkiCert("unrelated-root"), AddDisposition::New);
    EXPECT_EQ(thumbprints(userRoot.certificates()),
              (std::vector<std::string>{pkiCert("unrelated-root").thumbprint(), pkiCert("root-ca").thumbprint()}));
    EXPECT_TRUE(userRoot.findBySha1(pkiCert("root-ca").sha1()));
    // The machine's entry is not the user's to delete.
    EXPECT_EQ(codeOf([&] { userRoot.remove(pkiCert("root-ca").sha1()); }), CryptErrc::AccessDenied);
    EXPECT_EQ(thumbprints(machineRoot.certificates()), std::vector<std::string>{pkiCert("root-ca").thumbprint()});
    EXPECT_FALSE(CertificateStore::open(StoreScope::CurrentUser, "MY").isMergedView());
    // A read-only store refuses every change.
    auto ro = CertificateStore::open(StoreScope::LocalMachine, "CA", {.readOnly = true});
    EXPECT_EQ(codeOf([&] { ro.add(pkiCert("intermediate-ca"), AddDisposition::New); }), CryptErrc::AccessDenied);
    EXPECT_EQ(codeOf([&] { ro.remove(pkiCert("intermediate-ca").sha1()); }), CryptErrc::AccessDenied);
}

// With no confirmation installed, a ROOT add fails with NoRootConfirmation. With one that answers
// false, it fails with RootNotConfirmed after asking exactly once, with the certificate and the
// scope.
TEST(CryptTrustGate, RootAddsNeedTheConfirmation) {
    orv::testing::TempStateTree tree;
    auto root = CertificateStore::open(StoreScope::CurrentUser, "ROOT");
    EXPECT_EQ(codeOf([&] { root.add(pkiCert("root-ca"), AddDisposition::New); }), CryptErrc::NoRootConfirmation);
    int asked = 0;
    {
        TrustGate::Scoped no([&](const CertificateContext& c, StoreScope s) {
            ++asked;
            EXPECT_TRUE(c == pkiCert("root-ca"));
            EXPECT_EQ(s, StoreScope::CurrentUser);
            return false;
        });
        EXPECT_EQ(codeOf([&] { root.add(pkiCert("root-ca"), AddDisposition::New); }), CryptErrc::RootNotConfirmed);
    }
    EXPECT_EQ(asked, 1);
    // A refused root leaves the store empty.
    EXPECT_EQ(root.certificateCount(), 0u);
    {
        // Counts each call and always answers yes.
        TrustGate::Scoped yes([&](const CertificateContext&, StoreScope) { return ++asked > 0; });
        root.add(pkiCert("root-ca"), AddDisposition::New);
        // Already there: nothing new is trusted, nothing is asked.
        root.add(pkiCert("root-ca"), AddDisposition::UseExisting);
    }
    // asked is 2: one refused add and one confirmed add. The UseExisting add of a root already
    // stored asked nothing.
    EXPECT_EQ(asked, 2);
    // Leaving a Scoped block removes its confirmation again.
    EXPECT_FALSE(TrustGate::hasConfirmation());
    // Other stores never ask.
    CertificateStore::open(StoreScope::CurrentUser, "CA").add(pkiCert("unrelated-root"), AddDisposition::New);
}

// A CRL is installed only if its signature verifies against an issuer that is found in a store or
// passed by the caller. Under Newer, a later CRL replaces the installed ones of its issuer.
TEST(CryptStoreCrl, InstallOnlyWhatVerifiesNewerReplacesOlder) {
    orv::testing::TempStateTree tree;
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    // No issuer in any store: refused.
    EXPECT_EQ(codeOf([&] { ca.addCrl(pkiCrl("intermediate-ca"), AddDisposition::Newer); }),
              CryptErrc::SignatureInvalid);
    // With the issuer now in CA, an intact CRL can verify, but the forged one still cannot.
    ca.add(pkiCert("intermediate-ca"), AddDisposition::New);
    // Forged signature: refused, also with the issuer given.
    EXPECT_EQ(codeOf([&] { ca.addCrl(pkiCrl("intermediate-ca-forged"), AddDisposition::Always); }),
              CryptErrc::SignatureInvalid);
    auto inter = pkiCert("intermediate-ca");
    // Passing the issuer explicitly does not let the forged CRL through.
    EXPECT_EQ(codeOf([&] { ca.addCrl(pkiCrl("intermediate-ca-forged"), AddDisposition::Always, &inter); }),
              CryptErrc::SignatureInvalid);

    // The expired CRL goes in first, and the current one then replaces it.
    ca.addCrl(pkiCrl("intermediate-ca-expired"), AddDisposition::Newer);
    ca.addCrl(pkiCrl("intermediate-ca"), AddDisposition::Newer);           // later thisUpdate: replaces
    ASSERT_EQ(ca.crls().size(), 1u);
    EXPECT_TRUE(ca.crls()[0] == pkiCrl("intermediate-ca"));
    // Newer refuses, with Exists, a CRL equal to or older than the installed one; New refuses the
    // older one as well.
    EXPECT_EQ(codeOf([&] { ca.addCrl(pkiCrl("intermediate-ca"), AddDisposition::Newer); }), CryptErrc::Exists);
    EXPECT_EQ(codeOf([&] { ca.addCrl(pkiCrl("intermediate-ca-expired"), AddDisposition::Newer); }),
              CryptErrc::Exists);
    EXPECT_EQ(codeOf([&] { ca.addCrl(pkiCrl("intermediate-ca-expired"), AddDisposition::New); }), CryptErrc::Exists);
    // Always installs the older CRL beside the current one, so there are two.
    ca.addCrl(pkiCrl("intermediate-ca-expired"), AddDisposition::Always);  // beside it
    EXPECT_EQ(ca.crls().size(), 2u);
    // A newer CRL under Newer replaces every CRL of that issuer: both are removed and one remains.
    ca.addCrl(pkiCrl("intermediate-ca-notyetvalid"), AddDisposition::Newer);  // replaces both
    ASSERT_EQ(ca.crls().size(), 1u);
    EXPECT_TRUE(ca.crls()[0] == pkiCrl("intermediate-ca-notyetvalid"));

    // A root's CRL verifies with the root found in ROOT.
    {
        // The gate is needed only to place root-ca into ROOT.
        TrustGate::Scoped yes([](const CertificateContext&, StoreScope) { return true; });
        CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(pkiCert("root-ca"), AddDisposition::New);
    }
    // The root's CRL verifies with root-ca taken from ROOT, although the CRL goes into CA.
    ca.addCrl(pkiCrl("root-ca"), AddDisposition::Newer);
    EXPECT_TRUE(ca.findCrlIssuedBy(pkiCert("root-ca")));
    // removeCrl takes the CRL's SHA-1 and reports true when it removed one.
    EXPECT_TRUE(ca.removeCrl(pkiCrl("root-ca").sha1()));
    EXPECT_FALSE(ca.findCrlIssuedBy(pkiCert("root-ca")));
}

// A CRL is returned only while its stored bytes still verify against the issuer.
TEST(CryptStoreCrl, FindIssuedByNeverReturnsAnUnverifiedCrl) {
    orv::testing::TempStateTree tree;
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    ca.add(pkiCert("intermediate-ca"), AddDisposition::New);
    ca.addCrl(pkiCrl("intermediate-ca"), AddDisposition::Newer);
    auto found = ca.findCrlIssuedBy(pkiCert("intermediate-ca"));
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == pkiCrl("intermediate-ca"));
    // No CRL of root-ca or unrelated-root is stored, so both lookups are empty.
    EXPECT_FALSE(ca.findCrlIssuedBy(pkiCert("root-ca")));
    EXPECT_FALSE(ca.findCrlIssuedBy(pkiCert("unrelated-root")));
    // Someone swaps the stored file for the forged CRL: it is not served.
    writeFile(ca.folder() / "crls" / (pkiCrl("intermediate-ca").thumbprint() + ".der"),
              readFile(pki("intermediate-ca-forged.crl")));
    // The file keeps the genuine CRL's thumbprint name but holds the forged bytes, and it is not
    // returned.
    EXPECT_FALSE(ca.findCrlIssuedBy(pkiCert("intermediate-ca")));
    // Nor when the index is rebuilt from the files: a file that is not what
    // its name says is left out.
    std::filesystem::remove(ca.folder() / "index");
    EXPECT_TRUE(ca.crls().empty());
    EXPECT_FALSE(ca.findCrlIssuedBy(pkiCert("intermediate-ca")));
}

// Several processes add to one store at once; nothing is lost.
TEST(CryptStoreConcurrency, ParallelWritersLoseNothing) {
    orv::testing::TempStateTree tree;
    // 4 writers × 25 gives 100 certificates, one slice for each child.
    constexpr int Writers = 4, PerWriter = 25;
    std::vector<CertificateContext> certs;
    // A distinct CN and serial, 1000 to 1099, give each certificate its own thumbprint.
    for (int i = 0; i < Writers * PerWriter; ++i) certs.push_back(makeCert({{"CN", 'c' + std::to_string(i)}}, 1000 + i));
    // Opened once in the parent so the store exists before the children race to write to it.
    CertificateStore::open(StoreScope::CurrentUser, "Shared");
    std::vector<pid_t> children;
    for (int w = 0; w < Writers; ++w) {
        pid_t pid = fork();
        // Checked in the parent; in the child, fork returned 0.
        ASSERT_GE(pid, 0);
        // The child turns any exception into exit code 1. It leaves with _exit, which skips the
        // atexit handlers and static destructors of the gtest process it copied.
        if (pid == 0) {
            int rc = 0;
            try {
                auto store = CertificateStore::open(StoreScope::CurrentUser, "Shared");
                // Writer w adds indexes w*25 to w*25+24 (writer 2 adds 50 to 74), so no two
                // children add the same certificate.
                for (int i = 0; i < PerWriter; ++i) store.add(certs[static_cast<std::size_t>(w * PerWriter + i)], AddDisposition::New);
            } catch (...) {
                rc = 1;
            }
            _exit(rc);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that crashed or threw fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto store = CertificateStore::open(StoreScope::CurrentUser, "Shared");
    // All 100 entries reached the shared index, and each one is then looked up.
    EXPECT_EQ(store.certificateCount(), certs.size());
    for (const auto& c : certs) EXPECT_TRUE(store.findBySha1(c.sha1()));
    // No temporary file is left behind.
    for (const auto& de : std::filesystem::recursive_directory_iterator(store.folder()))
        EXPECT_FALSE(orv::os::isReplacementTemporary(de.path().filename().string())) << de.path();
}

// A store of 5,000 certificates is searched by thumbprint from its index.
TEST(CryptStoreScale, FiveThousandCertificatesFindByThumbprintFast) {
    orv::testing::TempStateTree tree;
    constexpr int Count = 5000;
    std::vector<CertificateContext> certs;
    certs.reserve(Count);
    // A distinct CN and serial, 10 to 5009, make every thumbprint distinct; all share one O.
    for (int i = 0; i < Count; ++i) certs.push_back(makeCert({{"O", "Escala"}, {"CN", 'n' + std::to_string(i)}}, 10 + i));
    auto store = CertificateStore::open(StoreScope::CurrentUser, "Big");
    // A bundle in one write, then single adds into the large store.
    store.addAll(std::vector<CertificateContext>(certs.begin(), certs.end() - 20), AddDisposition::Always);
    for (auto it = certs.end() - 20; it != certs.end(); ++it) store.add(*it, AddDisposition::New);
    ASSERT_EQ(store.certificateCount(), static_cast<std::size_t>(Count));
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        // (i*4999) % 5000 walks backwards from the end: i = 0 gives 0, i = 1 gives 4999, and i =
        // 99 gives 4901. The lookups therefore cover the 20 single adds at 4980..4999 as well as
        // bulk-added entries.
        const auto& c = certs[static_cast<std::size_t>((i * 4999) % Count)];
        auto hit = store.findBySha1(c.sha1());
        ASSERT_TRUE(hit);
        EXPECT_TRUE(*hit == c);
    }
    // The average over the 100 lookups must stay under 50 ms.
    auto perLookup = (std::chrono::steady_clock::now() - start) / 100;
    EXPECT_LT(perLookup, std::chrono::milliseconds(50));
    // A certificate that was never added misses.
    EXPECT_FALSE(store.findBySha1(pkiCert("tsa").sha1()));
}

}  // namespace
