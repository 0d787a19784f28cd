// Private keys: key files and their permissions, passphrases, signing a digest
// (checked with openssl pkeyutl), and PKCS#12 import.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include "CryptTestSupport.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/StateLocations.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;
namespace fs = std::filesystem;

namespace {

// Reads an unencrypted PEM private key, with no password callback. The caller owns the returned
// key and must release it with EVP_PKEY_free, as linkedCert does.
EVP_PKEY* readPemKey(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return key;
}

// Keeps only the nine permission bits, so the result compares directly with octal modes such as
// 0600. If stat fails, the zero-initialised struct yields 0.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// Reads the PKCS#12 bundle for a stem from the test PKI folder as raw bytes.
Bytes p12(const std::string& stem) { return readFile(pki(stem + ".p12")); }

// The certificate with a link to its key stored from the PKI's .key file.
CertificateContext linkedCert(const std::string& stem, const Secret* protection = nullptr) {
    auto cert = pkiCert(stem);
    EVP_PKEY* key = readPemKey(pki(stem + ".key"));
    // storeKey writes the key and returns the link, which becomes a property of the certificate.
    // With protection set, the link is marked encrypted, as the passphrase test checks.
    cert.properties().setKeyProviderLink(KeyProvider::storeKey(key, protection));
    // The key is freed right after storeKey returns, so from here on the key is reached only
    // through the link.
    EVP_PKEY_free(key);
    return cert;
}

// Pairs the library's digest enum with the openssl name used both for hashing and for pkeyutl's
// digest option.
struct DigestCase {
    DigestAlgorithm algorithm;
    const char* opensslName;
};

// Lets gtest print a parameter by its openssl name instead of as raw bytes.
void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.opensslName; }

class CryptKeySigning : public ::testing::TestWithParam<DigestCase> {};

// The signature of a digest verifies with openssl pkeyutl as PKCS#1 v1.5 over
// that digest's DigestInfo.
TEST_P(CryptKeySigning, RsaSignatureVerifiesWithOpenssl) {
    orv::testing::TempStateTree tree;
    auto cert = linkedCert("ee-person");
    ASSERT_TRUE(KeyProvider::hasPrivateKey(cert));
    const std::string message = "documento assinado";
    // The buffer is sized for the largest digest, then shrunk to the length EVP_Digest reports,
    // for example 32 bytes for sha256.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned len = 0;
    EVP_Digest(message.data(), message.size(), digest.data(), &len, EVP_get_digestbyname(GetParam().opensslName), nullptr);
    digest.resize(len);
    Bytes sig = KeyProvider::signDigest(cert, GetParam().algorithm, digest);
    // An RSA signature is as long as the modulus, so 256 bytes means the person's key is a
    // 2048-bit RSA key.
    EXPECT_EQ(sig.size(), 256u);
    fs::path dir = tree.root() / "sig";
    fs::create_directories(dir);
    writeFile(dir / "digest.bin", digest);
    writeFile(dir / "sig.bin", sig);
    std::string out;
    // pkeyutl takes the public key from the person certificate (-certin). An exit status of 0
    // means the signature verified; otherwise openssl's output is printed.
    EXPECT_EQ(run({"openssl", "pkeyutl", "-verify", "-certin", "-inkey", pki("ee-person.pem").string(), "-in",
                   (dir / "digest.bin").string(), "-sigfile", (dir / "sig.bin").string(), "-pkeyopt",
                   std::string("digest:") + GetParam().opensslName},
                  &out),
              0)
        << out;
    // A digest of the wrong size is refused.
    EXPECT_EQ(codeOf([&] { KeyProvider::signDigest(cert, GetParam().algorithm, Bytes(len + 1)); }),
              CryptErrc::InvalidArgument);
}

// The name generator makes the test names end in the openssl name, for example sha256, instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Digests, CryptKeySigning,
                         ::testing::Values(DigestCase{DigestAlgorithm::Sha1, "sha1"},
                                           DigestCase{DigestAlgorithm::Sha256, "sha256"},
                                           DigestCase{DigestAlgorithm::Sha512, "sha512"}),
                         [](const auto& info) { return std::string(info.param.opensslName); });

TEST(CryptKeys, EcdsaSignatureVerifiesWithOpenssl) {
    orv::testing::TempStateTree tree;
    auto cert = makeCert({{"CN", "ec"}});
    // The linked key is testKey(). Verifying against the certificate below passes only if
    // makeCert's certificate carries that key's public half.
    cert.properties().setKeyProviderLink(KeyProvider::storeKey(testKey()));
    Bytes digest(32);
    SHA256(reinterpret_cast<const unsigned char*>("x"), 1, digest.data());
    Bytes sig = KeyProvider::signDigest(cert, DigestAlgorithm::Sha256, digest);
    fs::path dir = tree.root() / "sig";
    fs::create_directories(dir);
    writeFile(dir / "digest.bin", digest);
    writeFile(dir / "sig.bin", sig);
    writeFile(dir / "cert.der", cert.der());
    std::string out;
    // pkeyutl is given the certificate as PEM, so the DER from cert.der() is converted first. No
    // digest option is passed, so the signature is checked over the raw 32-byte digest.
    ASSERT_EQ(run({"openssl", "x509", "-inform", "DER", "-in", (dir / "cert.der").string(), "-out",
                   (dir / "cert.pem").string()}, &out), 0);
    EXPECT_EQ(run({"openssl", "pkeyutl", "-verify", "-certin", "-inkey", (dir / "cert.pem").string(), "-in",
                   (dir / "digest.bin").string(), "-sigfile", (dir / "sig.bin").string()},
                  &out),
              0)
        << out;
}

TEST(CryptKeys, KeyFilesArePrivateAndLooseOnesAreRefused) {
    orv::testing::TempStateTree tree;
    auto cert = linkedCert("ee-person");
    auto link = *cert.properties().keyProviderLink();
    fs::path file = KeyProvider::keyFilePath(link);
    // Key files live directly in the user key folder. The file must be readable only by its owner
    // and the folder open only to its owner.
    EXPECT_EQ(file.parent_path(), orv::os::userKeyDir());
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_NO_THROW(KeyProvider::acquire(cert));

    struct Loose {
        const char* label;
        fs::path path;
        unsigned mode, restore;
    } cases[] = {{"file group-readable", file, 0640, 0600},
                 {"file world-readable", file, 0604, 0600},
                 {"folder group-open", file.parent_path(), 0750, 0700},
                 {"folder world-open", file.parent_path(), 0701, 0700}};
    // Each case loosens one mode and expects acquire to refuse and hasPrivateKey to report false.
    // It then restores the mode so the next case starts from the private state rather than failing
    // for an earlier cause.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        chmod(c.path.c_str(), c.mode);
        EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert); }), CryptErrc::KeyFileInsecure);
        EXPECT_FALSE(KeyProvider::hasPrivateKey(cert));
        chmod(c.path.c_str(), c.restore);
    }
    // A symbolic link in place of the key file is refused.
    fs::path moved = tree.root() / "elsewhere.p8";
    // The real file is moved out and a symbolic link put at its path. Even though the link points
    // to a file with private modes, acquire refuses it.
    fs::rename(file, moved);
    fs::create_symlink(moved, file);
    EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert); }), CryptErrc::KeyFileInsecure);
    // Removing the link leaves nothing at the path, which is reported as NotFound rather than as
    // insecure.
    fs::remove(file);
    EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert); }), CryptErrc::NotFound);
    EXPECT_FALSE(KeyProvider::hasPrivateKey(cert));
    // Without a link: NoKeyProperty. A link that tries to leave the folder never parses.
    EXPECT_EQ(codeOf([&] { KeyProvider::acquire(pkiCert("ee-company")); }), CryptErrc::NoKeyProperty);
    // A link is text lines of kind, location and encrypted. A location climbing out with .. is
    // rejected at parse time, so it is never resolved to a file.
    std::string evil = "kind=file\nlocation=../../etc/passwd\nencrypted=0\n";
    EXPECT_FALSE(KeyProviderLink::parse(Bytes(evil.begin(), evil.end())));
    // A token link that names no key is refused before any module is loaded
    // (tokens themselves: CryptPkcs11Test.cpp).
    KeyProviderLink token{KeyProviderLink::Kind::Pkcs11, "pkcs11:token=x", false};
    EXPECT_EQ(codeOf([&] { KeyProvider::load(token, "token"); }), CryptErrc::InvalidArgument);
    // A key of another certificate is not taken for this one.
    auto other = pkiCert("ee-company");
    // The file is moved back before acquire, so the refusal comes from the key not belonging to
    // this certificate, not from a missing file.
    other.properties().setKeyProviderLink(link);
    fs::rename(moved, file);
    EXPECT_EQ(codeOf([&] { KeyProvider::acquire(other); }), CryptErrc::InvalidArgument);
}

TEST(CryptKeys, EncryptedKeyAsksForItsPassphrase) {
    orv::testing::TempStateTree tree;
    Secret protection(std::string("segredo"));
    auto cert = linkedCert("ee-company", &protection);
    EXPECT_TRUE(cert.properties().keyProviderLink()->encrypted);
    // The file really is an encrypted PKCS#8 (openssl agrees it needs the passphrase).
    fs::path file = KeyProvider::keyFilePath(*cert.properties().keyProviderLink());
    std::string out;
    // openssl confirms the stored file is encrypted DER PKCS#8: the wrong passphrase fails and the
    // right one opens it.
    EXPECT_NE(run({"openssl", "pkey", "-inform", "DER", "-in", file.string(), "-passin", "pass:errado", "-noout"}, &out), 0);
    EXPECT_EQ(run({"openssl", "pkey", "-inform", "DER", "-in", file.string(), "-passin", "pass:segredo", "-noout"}, &out), 0);

    std::vector<int> attempts;
    // The prompt answers wrongly on attempt 1 and rightly on attempt 2. The recorded {1, 2} shows
    // attempts are counted from 1 and that acquire asks again after a wrong answer.
    PassphrasePrompt secondTime = [&](const PassphraseRequest& r) -> std::optional<Secret> {
        attempts.push_back(r.attempt);
        EXPECT_EQ(r.keyDescription, "EMPRESA TESTE LTDA:11222333000181");
        return Secret(std::string(r.attempt == 2 ? "segredo" : "errado"));
    };
    EXPECT_NO_THROW(KeyProvider::acquire(cert, &secondTime));
    EXPECT_EQ(attempts, (std::vector<int>{1, 2}));

    // A prompt returning nullopt means the user gave up, which is reported as Cancelled, not as
    // BadPassphrase.
    PassphrasePrompt cancel = [](const PassphraseRequest&) -> std::optional<Secret> { return std::nullopt; };
    EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert, &cancel); }), CryptErrc::Cancelled);
    int asked = 0;
    PassphrasePrompt wrong = [&](const PassphraseRequest&) -> std::optional<Secret> {
        ++asked;
        return Secret(std::string("errado"));
    };
    // The same wrong answer again is not tried again: the second ask ends it.
    EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert, &wrong); }), CryptErrc::BadPassphrase);
    EXPECT_EQ(asked, 2);
    asked = 0;
    // Each answer differs from the last, so acquire keeps asking until MaxPassphraseAttempts and
    // then reports BadPassphrase.
    PassphrasePrompt wrongEachTime = [&](const PassphraseRequest&) -> std::optional<Secret> {
        ++asked;
        return Secret("errado-" + std::to_string(asked));
    };
    EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert, &wrongEachTime); }), CryptErrc::BadPassphrase);
    EXPECT_EQ(asked, KeyProvider::MaxPassphraseAttempts);
    // No prompt anywhere (no host prompt, no pinentry, no terminal): a clear
    // failure, never a cancellation nor a wrong passphrase.
    {
        // The StdinNotATerminal guard lives only in this block, so the terminal check applies to
        // this one acquire call.
        StdinNotATerminal noTerminal;
        EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert); }), CryptErrc::PromptUnavailable);
    }
    // The process-wide prompt is used when none is given.
    KeyProvider::setPassphrasePrompt([](const PassphraseRequest&) { return std::optional<Secret>(Secret(std::string("segredo"))); });
    EXPECT_NO_THROW(KeyProvider::acquire(cert));
    // The process-wide prompt is cleared again so later calls and tests do not inherit it.
    KeyProvider::setPassphrasePrompt(nullptr);
    // hasPrivateKey does not ask.
    EXPECT_TRUE(KeyProvider::hasPrivateKey(cert));
}

TEST(CryptPkcs12, ImportLinksTheKeyAndFillsCa) {
    orv::testing::TempStateTree tree;
    // Importing returns the certificate and the link to its stored key. The checks below find the
    // same link and the bundle's friendly name on the copy stored in MY.
    auto result = Pkcs12Importer::import(p12("ee-person"), Secret(std::string("teste123")), StoreScope::CurrentUser, "MY");
    EXPECT_TRUE(result.certificate == pkiCert("ee-person"));
    auto my = CertificateStore::open(StoreScope::CurrentUser, "MY");
    auto stored = my.findBySha1(pkiCert("ee-person").sha1());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->properties().keyProviderLink(), result.keyLink);
    EXPECT_EQ(stored->properties().friendlyName(), "ee-person");
    EXPECT_TRUE(KeyProvider::hasPrivateKey(*stored));
    // The 20-byte digest matches SHA-1's length. Any content would do, since only the signature's
    // size is checked.
    Bytes digest(20, 0x11);
    EXPECT_EQ(KeyProvider::signDigest(*stored, DigestAlgorithm::Sha1, digest).size(), 256u);
    auto ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
    EXPECT_TRUE(ca.findBySha1(pkiCert("intermediate-ca").sha1()));
    EXPECT_TRUE(ca.findBySha1(pkiCert("root-ca").sha1()));
    // The root certificate from the bundle goes to CA along with the intermediate; ROOT stays
    // empty.
    EXPECT_EQ(CertificateStore::open(StoreScope::CurrentUser, "ROOT").certificateCount(), 0u);
    // Importing again keeps one entry with its link.
    Pkcs12Importer::import(p12("ee-person"), Secret(std::string("teste123")), StoreScope::CurrentUser, "MY");
    EXPECT_EQ(my.certificateCount(), 1u);
}

TEST(CryptPkcs12, RefusalsAreTold) {
    orv::testing::TempStateTree tree;
    auto scope = StoreScope::CurrentUser;
    EXPECT_EQ(codeOf([&] { Pkcs12Importer::import(p12("ee-person"), Secret(std::string("errada")), scope, "MY"); }),
              CryptErrc::BadPassphrase);
    // A plain DER certificate is not a PKCS#12 bundle, and neither are empty bytes. Both are
    // reported as Malformed, not as a passphrase error.
    EXPECT_EQ(codeOf([&] { Pkcs12Importer::import(readFile(pki("ee-person.der")), Secret(), scope, "MY"); }),
              CryptErrc::Malformed);
    EXPECT_EQ(codeOf([&] { Pkcs12Importer::import(Bytes{}, Secret(), scope, "MY"); }), CryptErrc::Malformed);
    // Importing into ROOT without a confirmation is refused.
    EXPECT_EQ(codeOf([&] { Pkcs12Importer::import(p12("ee-person"), Secret(std::string("teste123")), scope, "ROOT"); }),
              CryptErrc::NoRootConfirmation);
    // The refused ROOT import left no key file behind.
    std::error_code ec;
    // The key folder may be missing altogether or empty. ec keeps exists from throwing, and ||
    // skips is_empty when the folder is absent.
    EXPECT_TRUE(!fs::exists(orv::os::userKeyDir(), ec) || fs::is_empty(orv::os::userKeyDir()));
    // An empty password opens the file made with one.
    auto r = Pkcs12Importer::import(p12("ee-person-nopass"), Secret(), scope, "MY");
    EXPECT_TRUE(r.certificate == pkiCert("ee-person"));
}

}  // namespace
