// orv-certutil from the command line, in the test's own state tree.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>

#include <gtest/gtest.h>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;

namespace {

// Prepends the tool's path as the first argument and returns what run gives back; the tests
// compare that with 0 (success), 1 (the command failed) and 2 (bad usage). The output is written
// into `out` and `input` is fed to the tool's standard input.
int certutil(std::vector<std::string> args, std::string* out = nullptr, const std::string& input = {}) {
    args.insert(args.begin(), ORV_CERTUTIL);
    return run(args, out, input);
}

// One state tree carries the whole sequence: importing a PKCS#12 file into MY must also store its
// key and put the intermediate CA into CA. Then come a second import, the listing, CRL imports and
// deletes, each step relying on what the one before stored.
TEST(CryptCertutil, ImportListDeleteAndCrl) {
    orv::testing::TempStateTree tree;
    std::string out;
    // The password file ends in a newline, as the one given on standard input below does; the
    // import is expected to succeed with both.
    writeFile(tree.root() / "pw", Bytes{'t', 'e', 's', 't', 'e', '1', '2', '3', '\n'});
    ASSERT_EQ(certutil({"import", "--user", "MY", pki("ee-person.p12").string(), "--password-file",
                        (tree.root() / "pw").string()}, &out), 0) << out;
    auto my = CertificateStore::open(StoreScope::CurrentUser, "MY");
    auto stored = my.findBySha1(pkiCert("ee-person").sha1());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(KeyProvider::hasPrivateKey(*stored));
    EXPECT_TRUE(CertificateStore::open(StoreScope::CurrentUser, "CA").findBySha1(pkiCert("intermediate-ca").sha1()));

    ASSERT_EQ(certutil({"import", "MY", pki("ee-company.p12").string(), "--password-stdin"}, &out, "teste123\n"), 0) << out;
    // One line per certificate, in the order shown (person before company): thumbprint, tab, X500
    // subject, tab, expiry in UTC ending in "Z".
    ASSERT_EQ(certutil({"list", "MY"}, &out), 0);
    EXPECT_EQ(out, pkiCert("ee-person").thumbprint() + "\t" +
                       pkiCert("ee-person").subject().toString(NameStringType::X500) + "\t2098-12-31 23:59:59Z\n" +
                       pkiCert("ee-company").thumbprint() + "\t" +
                       pkiCert("ee-company").subject().toString(NameStringType::X500) + "\t2098-12-31 23:59:59Z\n");

    ASSERT_EQ(certutil({"import-crl", "CA", pki("intermediate-ca.crl").string()}, &out), 0) << out;
    // The same CRL a second time fails because it is not newer than the stored one, and the forged
    // one fails too, so exactly one CRL is left in CA.
    EXPECT_NE(certutil({"import-crl", "CA", pki("intermediate-ca.crl").string()}, &out), 0);       // not newer
    EXPECT_NE(certutil({"import-crl", "CA", pki("intermediate-ca-forged.crl").string()}, &out), 0);  // forged
    EXPECT_EQ(CertificateStore::open(StoreScope::CurrentUser, "CA").crls().size(), 1u);

    ASSERT_EQ(certutil({"delete", "MY", pkiCert("ee-company").thumbprint()}, &out), 0) << out;
    EXPECT_EQ(my.certificateCount(), 1u);
    // A second delete of the same thumbprint exits 1, and so does a thumbprint that is not even
    // hex; MY still holds only ee-person.
    EXPECT_EQ(certutil({"delete", "MY", pkiCert("ee-company").thumbprint()}, &out), 1);
    EXPECT_EQ(certutil({"delete", "MY", "XYZ"}, &out), 1);
}

// Without --yes-trust-root a ROOT import exits 1, its output names that flag, and nothing is
// stored. With the flag, the machine ROOT gets both certificates of chain.pem, and the current
// user's ROOT counts them as well.
TEST(CryptCertutil, RootNeedsTheExplicitConfirmation) {
    orv::testing::TempStateTree tree;
    std::string out;
    EXPECT_EQ(certutil({"import", "ROOT", pki("root-ca.pem").string()}, &out), 1);
    EXPECT_NE(out.find("--yes-trust-root"), std::string::npos) << out;
    EXPECT_EQ(CertificateStore::open(StoreScope::CurrentUser, "ROOT").certificateCount(), 0u);
    ASSERT_EQ(certutil({"import", "--machine", "ROOT", pki("chain.pem").string(), "--yes-trust-root"}, &out), 0) << out;
    auto root = CertificateStore::open(StoreScope::LocalMachine, "ROOT");
    EXPECT_EQ(root.certificateCount(), 2u);  // both certificates of the bundle
    EXPECT_EQ(CertificateStore::open(StoreScope::CurrentUser, "ROOT").certificateCount(), 2u);  // merged view
}

TEST(CryptCertutil, UsageErrorsAndBadInput) {
    orv::testing::TempStateTree tree;
    std::string out;
    // Usage errors exit 2: no arguments, no store name, an unknown command or an unknown option.
    // Failures of a well-formed command exit 1: a store name that is a path, a file that is no
    // certificate, a wrong password, a missing file.
    EXPECT_EQ(certutil({}, &out), 2);
    EXPECT_EQ(certutil({"list"}, &out), 2);
    EXPECT_EQ(certutil({"frobnicate", "MY"}, &out), 2);
    EXPECT_EQ(certutil({"list", "MY", "--bogus"}, &out), 2);
    EXPECT_EQ(certutil({"list", "../etc"}, &out), 1);
    EXPECT_EQ(certutil({"import", "MY", pki("manifest.tsv").string()}, &out), 1);
    EXPECT_EQ(certutil({"import", "MY", pki("ee-person.p12").string(), "--password-stdin"}, &out, "errada\n"), 1);
    EXPECT_EQ(certutil({"import", "MY", (tree.root() / "missing.cer").string()}, &out), 1);
}

// Inputs that are no certificate file: each command answers at once with a
// plain sentence (a FIFO used to hold import and import-crl for ever).
struct InputCase {
    const char* name;
    const char* command;   // "import" or "import-crl"
    // With an empty name the path is the tree root itself, and the "device" case then replaces it
    // with /dev/zero.
    const char* fileName;  // made in the test's tree; "" uses `device`
    const char* kind;      // "fifo", "empty", "folder", "device"
    const char* message;   // expected in the output
};

std::ostream& operator<<(std::ostream& os, const InputCase& c) { return os << c.name; }

class CryptCertutilInput : public ::testing::TestWithParam<InputCase> {};

// Makes the input of the given kind and runs the command against CA for import-crl, else MY. It
// expects exit 1, an answer within ten seconds and the case's message in the output.
TEST_P(CryptCertutilInput, RefusedAtOnceWithAPlainMessage) {
    const auto& c = GetParam();
    orv::testing::TempStateTree tree;
    std::string path = (tree.root() / c.fileName).string();
    const std::string kind = c.kind;
    if (kind == "fifo") {
        // A FIFO with no writer: opening it for reading would block. The ten-second bound below
        // catches a tool that opens it before checking the file type.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    if (kind == "empty") std::ofstream(path).close();
    if (kind == "folder") std::filesystem::create_directories(path);
    if (kind == "device") path = "/dev/zero";
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(certutil({c.command, std::string(c.command) == "import-crl" ? "CA" : "MY", path}, &out), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "never waits on the input";
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
}

// The name lambda turns each case's `name` into the gtest case name, so a failure reads as, for
// example, importCrlFifo.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CryptCertutilInput,
    ::testing::Values(InputCase{"importFifo", "import", "pipe.cer", "fifo", "not a regular file"},
                      InputCase{"importP12Fifo", "import", "pipe.p12", "fifo", "not a regular file"},
                      InputCase{"importCrlFifo", "import-crl", "pipe.crl", "fifo", "not a regular file"},
                      InputCase{"importDevice", "import", "", "device", "not a regular file"},
                      InputCase{"importCrlFolder", "import-crl", "dir.crl", "folder", "not a regular file"},
                      InputCase{"importEmpty", "import", "empty.cer", "empty", "is empty"},
                      InputCase{"importP12Empty", "import", "empty.pfx", "empty", "is empty"},
                      InputCase{"importCrlEmpty", "import-crl", "empty.crl", "empty", "is empty"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
