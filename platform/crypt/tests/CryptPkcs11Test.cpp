// Keys on smart cards and tokens: SoftHSM2 stands in for the card, filled by
// softhsm2-util and pkcs11-tool. Certificates are linked into "MY" by the
// token scan (in process and through orv-certutil), keys are taken with the
// PIN from a test prompt, and every signature is checked by openssl (pkeyutl
// for a digest, cms -verify for a CMS message made by platform/cms).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include "CryptTestSupport.h"
#include "CryptTokenSupport.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Pkcs11KeyProvider.h"
#include "platform/crypt/TokenErrorTable.h"
#include "platform/os/testing/TempStateTree.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;
namespace fs = std::filesystem;

namespace {

constexpr const char* TokenLabel = "Cartao ICP Teste";
constexpr const char* TokenPin = "4321-pin-de-teste";

Bytes sha256Of(const std::string& text) {
    Bytes digest(32);
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return digest;
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `openssl cms -verify` of an attached DER message against the test PKI's
// chain; gives the content openssl extracted.
bool opensslVerifiesCms(const fs::path& message, std::string* content, std::string* output) {
    const fs::path out = message.string() + ".out";
    const int rc = run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", message.string(), "-CAfile",
                        pki("chain.pem").string(), "-purpose", "any", "-out", out.string()},
                       output);
    if (content) *content = fileText(out);
    return rc == 0;
}

// A signature over a SHA-256 digest checked by openssl pkeyutl with the certificate's key.
bool opensslVerifiesDigest(const fs::path& dir, const CertificateContext& cert, const Bytes& digest, const Bytes& sig,
                           std::string* output) {
    fs::create_directories(dir);
    writeFile(dir / "cert.der", cert.der());
    std::string ignored;
    run({"openssl", "x509", "-inform", "DER", "-in", (dir / "cert.der").string(), "-out", (dir / "cert.pem").string()},
        &ignored);
    writeFile(dir / "digest.bin", digest);
    writeFile(dir / "sig.bin", sig);
    return run({"openssl", "pkeyutl", "-verify", "-certin", "-inkey", (dir / "cert.pem").string(), "-in",
                (dir / "digest.bin").string(), "-sigfile", (dir / "sig.bin").string(), "-pkeyopt", "digest:sha256"},
               output) == 0;
}

// The certificate as "MY" holds it (properties read back from the store).
CertificateContext fromMy(const CertificateContext& cert) {
    auto stored = CertificateStore::open(StoreScope::CurrentUser, "MY").findBySha1(cert.sha1());
    if (!stored) throw std::runtime_error("not in MY");
    return *stored;
}

// Writes a CMS message signed with the certificate's key, the way the servers
// do: the key first, the output only once the signature exists.
void signInto(const fs::path& out, const CertificateContext& cert, const std::string& content,
              const PassphrasePrompt* prompt) {
    PrivateKey key = KeyProvider::acquire(cert, prompt);
    auto message = orv::cms::SignedDataMessage::createAttached(orv::cms::Bytes(content.begin(), content.end()));
    orv::cms::SignerParams signer;
    signer.privateKey = key.evp();
    signer.certificate = cert.x509();
    signer.digest = orv::cms::DigestAlgorithm::Sha256;
    message.addSigner(signer);
    message.addCertificate(cert.x509());
    writeFile(out, message.encode());
}

// ---- links ------------------------------------------------------------------------

struct UriCase {
    const char* name;
    const char* uri;
    bool accepted;
    const char* problem;  // a part of the reason given when refused
};

void PrintTo(const UriCase& c, std::ostream* os) { *os << c.name; }

const UriCase uriCases[] = {
    {"TokenAndId", "pkcs11:token=Cart%C3%A3o%20ICP;serial=0123;id=%01%02;type=private", true, ""},
    {"ObjectAndModule", "pkcs11:object=chave?module-path=/usr/lib/softhsm/libsofthsm2.so", true, ""},
    {"SchemeInCapitals", "PKCS11:id=%01", true, ""},
    {"PinValue", "pkcs11:token=x;id=%01?pin-value=1234", false, "PIN"},
    {"PinSource", "pkcs11:id=%01?pin-source=file:/tmp/pin", false, "PIN"},
    {"UnknownAttribute", "pkcs11:id=%01;slot-id=3", false, "slot-id"},
    {"UnknownQuery", "pkcs11:id=%01?module-name=softhsm2", false, "module-name"},
    {"NoKeyNamed", "pkcs11:token=x", false, "id or object"},
    {"NotAPrivateKey", "pkcs11:id=%01;type=cert", false, "private"},
    {"RelativeModule", "pkcs11:id=%01?module-path=libsofthsm2.so", false, "absolute"},
    {"OtherScheme", "file:///etc/passwd", false, "pkcs11:"},
    {"BadEncoding", "pkcs11:id=%zz", false, "does not read"},
};

class CryptPkcs11Uri : public ::testing::TestWithParam<UriCase> {};

// Only links that name a private key on a token pass, and never one holding
// a PIN: the link is stored beside the certificate in plain text.
TEST_P(CryptPkcs11Uri, AcceptsKeyLinksAndRefusesPinsAndStrangers) {
    orv::testing::TempStateTree tree;
    const UriCase& c = GetParam();
    std::string problem;
    EXPECT_EQ(Pkcs11KeyProvider::isValidKeyUri(c.uri, &problem), c.accepted) << problem;
    if (!c.accepted) {
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    // The key-provider property reads back only when the link is acceptable.
    KeyProviderLink link{KeyProviderLink::Kind::Pkcs11, c.uri, false};
    EXPECT_EQ(KeyProviderLink::parse(link.serialize()).has_value(), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(Links, CryptPkcs11Uri, ::testing::ValuesIn(uriCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CryptPkcs11Uri, OverlongLinkIsRefused) {
    orv::testing::TempStateTree tree;
    const std::string uri = "pkcs11:id=%01;object=" + std::string(5000, 'a');
    EXPECT_FALSE(Pkcs11KeyProvider::isValidKeyUri(uri));
}

// ---- the token error table --------------------------------------------------------

struct ReturnCase {
    const char* name;
    std::uint32_t returnValue;
    CryptErrc code;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class CryptPkcs11Errors : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(CryptPkcs11Errors, ReturnValueMapsToItsCode) {
    orv::testing::TempStateTree tree;
    EXPECT_EQ(tokenErrorCode(GetParam().returnValue), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CryptPkcs11Errors,
    ::testing::Values(ReturnCase{"PinIncorrect", 0xA0, CryptErrc::BadPassphrase},
                      ReturnCase{"PinLenRange", 0xA2, CryptErrc::BadPassphrase},
                      ReturnCase{"PinLocked", 0xA4, CryptErrc::KeyUnavailable},
                      ReturnCase{"PinExpired", 0xA3, CryptErrc::KeyUnavailable},
                      ReturnCase{"TokenNotPresent", 0xE0, CryptErrc::KeyUnavailable},
                      ReturnCase{"DeviceRemoved", 0x32, CryptErrc::KeyUnavailable},
                      ReturnCase{"PinPadCancelled", 0x50, CryptErrc::Cancelled},
                      ReturnCase{"HostMemory", 0x02, CryptErrc::Internal},
                      ReturnCase{"NotListed", 0x12345, CryptErrc::KeyUnavailable}),
    [](const auto& info) { return std::string(info.param.name); });

// Every row is distinct, and a missing token has a Windows number of its own
// (SCARD_E_NO_SMARTCARD), so that callers can tell it from a missing file.
TEST(CryptPkcs11Errors, TableRowsAreDistinctAndKeyUnavailableHasItsOwnNumber) {
    orv::testing::TempStateTree tree;
    for (std::size_t i = 0; i < tokenErrorTable.size(); ++i) {
        EXPECT_NE(tokenErrorTable[i].returnValue, 0u);
        EXPECT_NE(std::string(tokenErrorTable[i].meaning), "");
        for (std::size_t j = i + 1; j < tokenErrorTable.size(); ++j)
            EXPECT_NE(tokenErrorTable[i].returnValue, tokenErrorTable[j].returnValue);
    }
    EXPECT_EQ(CryptError::windowsCodeOf(CryptErrc::KeyUnavailable), 0x8010000Cu);
    EXPECT_NE(CryptError::windowsCodeOf(CryptErrc::KeyUnavailable), CryptError::windowsCodeOf(CryptErrc::NotFound));
    EXPECT_STREQ(CryptError::nameOf(CryptErrc::KeyUnavailable), "key unavailable");
}

// ---- keys on a token --------------------------------------------------------------

struct KeyCase {
    const char* name;
    bool ec;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// A token holding one key and its certificate, linked into "MY" by the scan.
class TokenFixture {
public:
    explicit TokenFixture(bool ec = false) : token(tree, TokenLabel, TokenPin) {
        fs::path key = pki("ee-person.key"), cert = pki("ee-person.der");
        if (ec) std::tie(key, cert) = makeEcKeyAndCertificate(tree.root() / "ec");
        token.add(key, cert, "a1b2", "chave de assinatura");
        const Secret pin{std::string(TokenPin)};
        auto found = Pkcs11KeyProvider::importCertificates(SoftHsmModule, &pin, StoreScope::CurrentUser, "MY");
        if (found.size() != 1) throw std::runtime_error("the scan did not find the certificate");
        linked = found[0].certificate;
        link = found[0].keyLink;
    }

    orv::testing::TempStateTree tree;
    SoftToken token;
    CertificateContext linked;
    KeyProviderLink link;
};

class CryptPkcs11Token : public ::testing::TestWithParam<KeyCase> {};

// The scan links the certificate to its key; the key, taken with the PIN from
// the prompt, signs a digest (openssl pkeyutl) and a CMS message (openssl cms).
TEST_P(CryptPkcs11Token, ScannedLinkSignsDigestAndCmsThatOpensslVerifies) {
    TokenFixture f(GetParam().ec);
    const CertificateContext cert = fromMy(f.linked);
    auto link = cert.properties().keyProviderLink();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, KeyProviderLink::Kind::Pkcs11);
    EXPECT_FALSE(link->encrypted);
    EXPECT_NE(link->location.find("token=Cartao%20ICP%20Teste"), std::string::npos) << link->location;
    EXPECT_NE(link->location.find("id=%A1%B2"), std::string::npos) << link->location;
    EXPECT_NE(link->location.find("module-path="), std::string::npos) << link->location;
    EXPECT_EQ(link->location.find(TokenPin), std::string::npos);
    EXPECT_TRUE(KeyProvider::hasPrivateKey(cert));

    RecordingPrompt prompt{TokenPin, {}};
    const PassphrasePrompt ask = prompt.function();
    const Bytes digest = sha256Of("contrato de compra e venda");
    Bytes sig;
    {
        PrivateKey key = KeyProvider::acquire(cert, &ask);
        EXPECT_EQ(key.typeName(), GetParam().ec ? "EC" : "RSA");
        sig = key.signDigest(DigestAlgorithm::Sha256, digest);
    }
    ASSERT_EQ(prompt.requests.size(), 1u);
    EXPECT_EQ(prompt.requests[0].tokenLabel, TokenLabel);
    EXPECT_EQ(prompt.requests[0].attempt, 1);
    EXPECT_EQ(prompt.requests[0].keyDescription, cert.nameString(CertNameType::SimpleDisplay));
    std::string out;
    EXPECT_TRUE(opensslVerifiesDigest(f.tree.root() / "digest", cert, digest, sig, &out)) << out;

    const fs::path p7s = f.tree.root() / "contrato.p7s";
    signInto(p7s, cert, "contrato de compra e venda", &ask);
    std::string content;
    EXPECT_TRUE(opensslVerifiesCms(p7s, &content, &out)) << out;
    EXPECT_EQ(content, "contrato de compra e venda");
}

INSTANTIATE_TEST_SUITE_P(Keys, CryptPkcs11Token,
                         ::testing::Values(KeyCase{"Rsa", false}, KeyCase{"Ec", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the prompt answers decides the outcome; nothing is written when the
// key cannot be taken. A wrong PIN is asked again, but the same PIN given
// again is not tried again: the second ask ends it.
struct PromptCase {
    const char* name;
    std::optional<std::string> answer;
    CryptErrc code;
    std::size_t asks;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class CryptPkcs11Prompt : public ::testing::TestWithParam<PromptCase> {};

TEST_P(CryptPkcs11Prompt, WrongOrCancelledPinWritesNothing) {
    TokenFixture f;
    const CertificateContext cert = fromMy(f.linked);
    RecordingPrompt prompt{GetParam().answer, {}};
    const PassphrasePrompt ask = prompt.function();
    const fs::path p7s = f.tree.root() / "nao-assinado.p7s";
    std::string message;
    EXPECT_EQ(codeOf([&] { signInto(p7s, cert, "documento", &ask); }, &message), GetParam().code) << message;
    EXPECT_FALSE(fs::exists(p7s));
    ASSERT_EQ(prompt.requests.size(), GetParam().asks);
    for (std::size_t i = 0; i < prompt.requests.size(); ++i) EXPECT_EQ(prompt.requests[i].attempt, int(i) + 1);
    EXPECT_NE(message.find(TokenLabel), std::string::npos) << message;
    // The right PIN still works afterwards: nothing was left half done.
    RecordingPrompt right{TokenPin, {}};
    const PassphrasePrompt rightAsk = right.function();
    signInto(p7s, cert, "documento", &rightAsk);
    std::string out;
    EXPECT_TRUE(opensslVerifiesCms(p7s, nullptr, &out)) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CryptPkcs11Prompt,
    ::testing::Values(PromptCase{"WrongPin", std::string("0000"), CryptErrc::BadPassphrase, 2},
                      PromptCase{"EmptyPin", std::string(), CryptErrc::BadPassphrase, 2},
                      PromptCase{"Cancelled", std::nullopt, CryptErrc::Cancelled, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CryptPkcs11Prompt, NoPromptFailsAndPromptExceptionsPassThrough) {
    TokenFixture f;
    const CertificateContext cert = fromMy(f.linked);
    KeyProvider::setPassphrasePrompt({});
    {
        // Nothing can ask (no host prompt, no pinentry, no terminal): a
        // failure of its own, not a cancellation.
        StdinNotATerminal noTerminal;
        EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert); }), CryptErrc::PromptUnavailable);
    }
    const PassphrasePrompt throwing = [](const PassphraseRequest&) -> std::optional<Secret> {
        throw std::logic_error("dialog failed");
    };
    EXPECT_THROW(KeyProvider::acquire(cert, &throwing), std::logic_error);
    // The process-wide prompt is used when the caller gives none.
    RecordingPrompt prompt{TokenPin, {}};
    KeyProvider::setPassphrasePrompt(prompt.function());
    EXPECT_NO_THROW(KeyProvider::acquire(cert));
    KeyProvider::setPassphrasePrompt({});
    EXPECT_EQ(prompt.requests.size(), 1u);
}

// A missing token, a module that is not installed, another card in the
// reader: the key is unavailable, no PIN is asked and nothing is written. A
// token present without the key: NotFound.
struct MissingCase {
    const char* name;
    std::function<KeyProviderLink(TokenFixture&)> breakIt;
    CryptErrc code;
    bool present;  // what hasPrivateKey answers (CryptAcquireCertificatePrivateKey needs no PIN)
    const char* message;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const MissingCase missingCases[] = {
    {"TokenRemoved",
     [](TokenFixture& f) {
         fs::remove_all(f.token.tokenFolder());
         return f.link;
     },
     CryptErrc::KeyUnavailable, false, "\"Cartao ICP Teste\" (serial "},
    {"ModuleDoesNotStart",
     [](TokenFixture& f) {
         // SoftHSM refuses to start without its folder of tokens.
         fs::remove_all(f.token.tokenFolder().parent_path());
         return f.link;
     },
     CryptErrc::KeyUnavailable, false, "does not load"},
    {"ModuleNotInstalled",
     [](TokenFixture& f) {
         return KeyProviderLink{KeyProviderLink::Kind::Pkcs11,
                                replaced(f.link.location, "module-path=", "module-path=%2Fnowhere%2F"), false};
     },
     CryptErrc::KeyUnavailable, false, "not installed"},
    {"AnotherToken",
     [](TokenFixture& f) {
         return KeyProviderLink{KeyProviderLink::Kind::Pkcs11,
                                replaced(f.link.location, "token=Cartao", "token=Outro%20Cartao"), false};
     },
     CryptErrc::KeyUnavailable, false, "Outro Cartao ICP Teste"},
    {"KeyNotOnToken",
     [](TokenFixture& f) {
         return KeyProviderLink{KeyProviderLink::Kind::Pkcs11, replaced(f.link.location, "id=%A1%B2", "id=%99"),
                                false};
     },
     CryptErrc::NotFound, true, "holds no private key"},
};

class CryptPkcs11Missing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(CryptPkcs11Missing, UnavailableKeyGivesItsCodeAndWritesNothing) {
    TokenFixture f;
    CertificateContext cert = fromMy(f.linked);
    cert.properties().setKeyProviderLink(GetParam().breakIt(f));
    EXPECT_EQ(KeyProvider::hasPrivateKey(cert), GetParam().present);
    RecordingPrompt prompt{TokenPin, {}};
    const PassphrasePrompt ask = prompt.function();
    const fs::path p7s = f.tree.root() / "nao-assinado.p7s";
    std::string message;
    EXPECT_EQ(codeOf([&] { signInto(p7s, cert, "documento", &ask); }, &message), GetParam().code);
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(p7s));
    if (GetParam().code == CryptErrc::KeyUnavailable) {
        EXPECT_TRUE(prompt.requests.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Tokens, CryptPkcs11Missing, ::testing::ValuesIn(missingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The PIN is asked for each key taken: nothing keeps it between operations.
// While one key is alive its token stays unlocked, and taking and releasing
// another key of the same module leaves the first one working.
TEST(CryptPkcs11Sessions, PinAskedPerKeyAndKeysOfOneModuleDoNotEndEachOther) {
    TokenFixture f;
    const CertificateContext cert = fromMy(f.linked);
    RecordingPrompt prompt{TokenPin, {}};
    const PassphrasePrompt ask = prompt.function();
    const Bytes digest = sha256Of("x");
    { KeyProvider::acquire(cert, &ask).signDigest(DigestAlgorithm::Sha256, digest); }
    { KeyProvider::acquire(cert, &ask).signDigest(DigestAlgorithm::Sha256, digest); }
    EXPECT_EQ(prompt.requests.size(), 2u);

    PrivateKey first = KeyProvider::acquire(cert, &ask);
    EXPECT_EQ(prompt.requests.size(), 3u);
    {
        PrivateKey second = KeyProvider::acquire(cert, &ask);
        EXPECT_EQ(prompt.requests.size(), 3u);  // unlocked by the first
        second.signDigest(DigestAlgorithm::Sha256, digest);
    }
    const Bytes sig = first.signDigest(DigestAlgorithm::Sha256, digest);
    std::string out;
    EXPECT_TRUE(opensslVerifiesDigest(f.tree.root() / "v", cert, digest, sig, &out)) << out;
}

// A caller may keep the EVP_PKEY beyond the PrivateKey (as the TLS client
// credential does); the token session lasts as long, then ends.
TEST(CryptPkcs11Sessions, EvpKeyKeptBeyondPrivateKeyStillSigns) {
    TokenFixture f;
    const CertificateContext cert = fromMy(f.linked);
    RecordingPrompt prompt{TokenPin, {}};
    const PassphrasePrompt ask = prompt.function();
    EVP_PKEY* kept = nullptr;
    {
        PrivateKey key = KeyProvider::acquire(cert, &ask);
        kept = key.evp();
        EVP_PKEY_up_ref(kept);
    }
    const Bytes digest = sha256Of("y");
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(kept, nullptr),
                                                                   EVP_PKEY_CTX_free);
    std::size_t len = 0;
    ASSERT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()), 1);
    ASSERT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, digest.data(), digest.size()), 1);
    Bytes sig(len);
    ASSERT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, digest.data(), digest.size()), 1);
    sig.resize(len);
    ctx.reset();
    EVP_PKEY_free(kept);
    std::string out;
    EXPECT_TRUE(opensslVerifiesDigest(f.tree.root() / "v", cert, digest, sig, &out)) << out;
    // The last reference is gone: the token is locked again.
    KeyProvider::acquire(cert, &ask);
    EXPECT_EQ(prompt.requests.size(), 2u);
}

// Servers sign from several threads: keys are taken, used and freed at the
// same time without disturbing each other's sessions.
TEST(CryptPkcs11Sessions, ThreadsTakeAndSignAtTheSameTime) {
    TokenFixture f;
    const CertificateContext cert = fromMy(f.linked);
    const PassphrasePrompt ask = [](const PassphraseRequest&) -> std::optional<Secret> {
        return Secret(std::string(TokenPin));
    };
    constexpr int Threads = 4, Rounds = 6;
    std::vector<std::vector<Bytes>> sigs(Threads);
    std::vector<std::string> failures(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t)
        workers.emplace_back([&, t] {
            try {
                for (int r = 0; r < Rounds; ++r)
                    sigs[t].push_back(KeyProvider::signDigest(cert, DigestAlgorithm::Sha256,
                                                              sha256Of('t' + std::to_string(t)), &ask));
            } catch (const std::exception& e) {
                failures[t] = e.what();
            }
        });
    for (auto& w : workers) w.join();
    std::string out;
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(failures[t], "");
        ASSERT_EQ(sigs[t].size(), std::size_t(Rounds));
        EXPECT_TRUE(opensslVerifiesDigest(f.tree.root() / ("t" + std::to_string(t)), cert,
                                          sha256Of("t" + std::to_string(t)), sigs[t].back(), &out))
            << out;
    }
}

// The authenticated time-stamp request signs a bare SHA-1 value, PKCS#1 v1.5
// without a DigestInfo, straight through EVP_PKEY_sign; on a token too.
TEST(CryptPkcs11Sessions, BareDigestSignatureWithoutDigestInfo) {
    TokenFixture f;
    const CertificateContext cert = fromMy(f.linked);
    RecordingPrompt prompt{TokenPin, {}};
    const PassphrasePrompt ask = prompt.function();
    PrivateKey key = KeyProvider::acquire(cert, &ask);
    Bytes value(20);
    SHA1(reinterpret_cast<const unsigned char*>("requisicao"), 10, value.data());
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.evp(), nullptr),
                                                                   EVP_PKEY_CTX_free);
    std::size_t len = 0;
    ASSERT_EQ(EVP_PKEY_sign_init(ctx.get()), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING), 1);
    ASSERT_EQ(EVP_PKEY_sign(ctx.get(), nullptr, &len, value.data(), value.size()), 1);
    Bytes sig(len);
    ASSERT_EQ(EVP_PKEY_sign(ctx.get(), sig.data(), &len, value.data(), value.size()), 1);
    sig.resize(len);
    EXPECT_EQ(sig.size(), 256u);
    const fs::path dir = f.tree.root() / "bare";
    fs::create_directories(dir);
    writeFile(dir / "value.bin", value);
    writeFile(dir / "sig.bin", sig);
    std::string out;
    EXPECT_EQ(run({"openssl", "pkeyutl", "-verify", "-certin", "-inkey", pki("ee-person.pem").string(), "-in",
                   (dir / "value.bin").string(), "-sigfile", (dir / "sig.bin").string(), "-pkeyopt",
                   "rsa_padding_mode:pkcs1"},
                  &out),
              0)
        << out;
}

// Through the system's p11-kit proxy (SoftHSM registers itself there), the
// link carries no module path and the login made beside libp11's own
// instance of the proxy still unlocks the token.
TEST(CryptPkcs11Proxy, SystemModuleFindsTheTokenAndSigns) {
    orv::testing::TempStateTree tree;
    SoftToken token(tree, TokenLabel, TokenPin);
    token.add(pki("ee-person.key"), pki("ee-person.der"), "01", "chave");
    const Secret pin{std::string(TokenPin)};
    auto found = Pkcs11KeyProvider::importCertificates(Pkcs11KeyProvider::defaultModulePath(), &pin,
                                                       StoreScope::CurrentUser, "MY");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].keyLink.location.find("module-path"), std::string::npos) << found[0].keyLink.location;
    const CertificateContext cert = fromMy(found[0].certificate);
    RecordingPrompt prompt{TokenPin, {}};
    const PassphrasePrompt ask = prompt.function();
    const Bytes digest = sha256Of("via proxy");
    const Bytes sig = KeyProvider::signDigest(cert, DigestAlgorithm::Sha256, digest, &ask);
    std::string out;
    EXPECT_TRUE(opensslVerifiesDigest(tree.root() / "v", cert, digest, sig, &out)) << out;
    EXPECT_EQ(prompt.requests.size(), 1u);
    // A wrong PIN through the proxy is still a wrong PIN.
    RecordingPrompt wrong{std::string("0000"), {}};
    const PassphrasePrompt wrongAsk = wrong.function();
    EXPECT_EQ(codeOf([&] { KeyProvider::acquire(cert, &wrongAsk); }), CryptErrc::BadPassphrase);
}

// ---- the PIN in memory ------------------------------------------------------------

// The PIN of this test never sits in memory as it is: it is held masked and
// compared masked, so that only the code under test could leave a copy. It is
// long, and each half is looked for on its own, so that a freed copy whose
// first bytes the allocator has overwritten is still seen.
struct MaskedPin {
    static constexpr std::uint8_t Mask = 0xA5;
    static constexpr std::size_t Size = 40;
    std::vector<std::uint8_t> masked;

    MaskedPin() {
        static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
        unsigned char random[Size];
        RAND_bytes(random, sizeof random);
        for (unsigned char r : random) masked.push_back(static_cast<std::uint8_t>(alphabet[r % 56]) ^ Mask);
    }
    std::string plain() const {
        std::string s;
        s.reserve(masked.size());
        for (auto b : masked) s.push_back(static_cast<char>(b ^ Mask));
        return s;
    }
};

void wipe(std::string& s) { OPENSSL_cleanse(s.data(), s.size()); }

// Whether any writable mapping of this process holds either half of the PIN.
bool memoryHolds(const MaskedPin& pin, std::string* where) {
    std::ifstream maps("/proc/self/maps");
    const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0) throw std::runtime_error("cannot read /proc/self/mem");
    const std::size_t n = MaskedPin::Size / 2;
    std::vector<std::uint8_t> buf(1 << 20);
    std::string line;
    bool found = false;
    while (!found && std::getline(maps, line)) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3) continue;
        if (perms[0] != 'r' || perms[1] != 'w') continue;
        if (line.find("[vvar]") != std::string::npos || line.find("[vsyscall]") != std::string::npos) continue;
        for (unsigned long at = start; at < end && !found;) {
            const std::size_t want = std::min<std::size_t>(buf.size(), end - at);
            const ssize_t got = ::pread(mem, buf.data(), want, static_cast<off_t>(at));
            if (got <= 0) break;
            for (std::size_t i = 0; i + n <= static_cast<std::size_t>(got) && !found; ++i) {
                for (std::size_t half = 0; half < 2 && !found; ++half) {
                    std::size_t k = 0;
                    while (k < n && (buf[i + k] ^ MaskedPin::Mask) == pin.masked[half * n + k]) ++k;
                    if (k == n) {
                        found = true;
                        if (where) *where = line;
                    }
                }
            }
            // Overlap the chunks so that a copy across their border is seen.
            at += static_cast<std::size_t>(got) > n ? static_cast<std::size_t>(got) - n : static_cast<std::size_t>(got);
            if (static_cast<std::size_t>(got) < want) break;
        }
    }
    OPENSSL_cleanse(buf.data(), buf.size());
    ::close(mem);
    return found;
}

// AddressSanitizer reserves terabytes of shadow memory as writable mappings
// and keeps freed blocks in quarantine, so a scan of the whole process is
// neither finishable nor meaningful there; the plain build runs it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

TEST(CryptPkcs11Pin, PinLeavesNoCopyInMemoryAfterSigning) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "process memory scan is not possible under AddressSanitizer";
    orv::testing::TempStateTree tree;
    const MaskedPin pin;
    CertificateContext cert;
    {
        std::string plain = pin.plain();
        SoftToken token(tree, TokenLabel, plain);
        token.add(pki("ee-person.key"), pki("ee-person.der"), "01", "chave");
        wipe(plain);
        auto found = Pkcs11KeyProvider::importCertificates(SoftHsmModule, nullptr, StoreScope::CurrentUser, "MY");
        // Without a PIN SoftHSM shows no private key: nothing is linked.
        EXPECT_TRUE(found.empty());
    }
    {
        std::string plain = pin.plain();
        const Secret given(std::move(plain));
        auto found = Pkcs11KeyProvider::importCertificates(SoftHsmModule, &given, StoreScope::CurrentUser, "MY");
        ASSERT_EQ(found.size(), 1u);
        cert = fromMy(found[0].certificate);
    }
    std::string where;
    ASSERT_FALSE(memoryHolds(pin, &where)) << "after the scan, in " << where;

    const PassphrasePrompt ask = [&pin](const PassphraseRequest&) -> std::optional<Secret> {
        return Secret(pin.plain());
    };
    Bytes sig;
    {
        PrivateKey key = KeyProvider::acquire(cert, &ask);
        sig = key.signDigest(DigestAlgorithm::Sha256, sha256Of("z"));
        // Not even while the key is alive and the token unlocked.
        EXPECT_FALSE(memoryHolds(pin, &where)) << "while the key lives, in " << where;
    }
    EXPECT_FALSE(sig.empty());
    EXPECT_FALSE(memoryHolds(pin, &where)) << "after signing, in " << where;
}

// ---- orv-certutil scan-token ------------------------------------------------------

struct ToolCase {
    const char* name;
    std::vector<std::string> extraArgs;
    const char* pinFileText;  // nullptr: no --pin-file
    int exitCode;
    const char* output;       // a part of what the tool prints
    std::size_t inMy;         // certificates in "MY" afterwards
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class CryptPkcs11Tool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(CryptPkcs11Tool, ScanTokenLinksOnlyWithTheRightPin) {
    orv::testing::TempStateTree tree;
    SoftToken token(tree, TokenLabel, TokenPin);
    token.add(pki("ee-person.key"), pki("ee-person.der"), "01", "chave");
    const auto [ecKey, ecCert] = makeEcKeyAndCertificate(tree.root() / "ec");
    token.add(ecKey, ecCert, "02", "chave ec");
    std::vector<std::string> args = {ORV_CERTUTIL, "scan-token", "--module", SoftHsmModule};
    if (GetParam().pinFileText) {
        const fs::path pinFile = tree.root() / "pin.txt";
        std::ofstream(pinFile) << GetParam().pinFileText << "\n";
        args.insert(args.end(), {"--pin-file", pinFile.string()});
    }
    args.insert(args.end(), GetParam().extraArgs.begin(), GetParam().extraArgs.end());
    std::string out;
    EXPECT_EQ(run(args, &out), GetParam().exitCode) << out;
    EXPECT_NE(out.find(GetParam().output), std::string::npos) << out;
    EXPECT_EQ(out.find(TokenPin), std::string::npos);
    auto my = CertificateStore::open(StoreScope::CurrentUser, "MY").certificates();
    ASSERT_EQ(my.size(), GetParam().inMy);
    for (const auto& c : my) {
        auto link = c.properties().keyProviderLink();
        ASSERT_TRUE(link);
        EXPECT_EQ(link->kind, KeyProviderLink::Kind::Pkcs11);
        // Each linked certificate signs on the token.
        RecordingPrompt prompt{TokenPin, {}};
        const PassphrasePrompt ask = prompt.function();
        const Bytes digest = sha256Of("w");
        const Bytes sig = KeyProvider::signDigest(c, DigestAlgorithm::Sha256, digest, &ask);
        EXPECT_TRUE(opensslVerifiesDigest(tree.root() / c.thumbprint(), c, digest, sig, &out)) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CryptPkcs11Tool,
    ::testing::Values(ToolCase{"RightPin", {}, TokenPin, 0, "\tMY\tCartao ICP Teste", 2},
                      ToolCase{"OtherStore", {"Tokens"}, TokenPin, 0, "\tTokens\tCartao ICP Teste", 0},
                      ToolCase{"WrongPin", {}, "9999", 1, "the PIN does not unlock the token \"Cartao ICP Teste\"", 0},
                      // Nothing can ask the PIN here (no pinentry, no terminal): the
                      // token is passed over and, nothing linked, the tool fails.
                      ToolCase{"NoPin", {}, nullptr, 1, "cannot be asked", 0},
                      ToolCase{"NoSuchModule", {"--module", "/nowhere/pkcs11.so"}, TokenPin, 1, "not installed", 0}),
    [](const auto& info) { return std::string(info.param.name); });


// Several tokens whose PIN nothing can ask (no pinentry, no terminal): each
// is passed over, and each "passed over" line tells its own token's reason.
TEST(CryptPkcs11ToolUnasked, EachPassedOverLineNamesItsOwnToken) {
    orv::testing::TempStateTree tree;
    tree.set("ORVSIGNER_PINENTRY", "");
    StdinNotATerminal noTerminal;
    const std::vector<std::string> labels = {"Cartao Um", "Cartao Dois", "Cartao Tres"};
    std::vector<std::unique_ptr<SoftToken>> tokens;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        tokens.push_back(std::make_unique<SoftToken>(tree, labels[i], TokenPin));
        const auto [key, cert] = makeEcKeyAndCertificate(tree.root() / ("ec" + std::to_string(i)));
        tokens.back()->add(key, cert, "0" + std::to_string(i + 1), "chave");
    }
    std::string out;
    EXPECT_EQ(run({ORV_CERTUTIL, "scan-token", "--module", SoftHsmModule}, &out), 1) << out;
    std::size_t passedOver = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("passed over the token") == std::string::npos) continue;
        ++passedOver;
        std::size_t named = 0;
        for (const auto& t : tokens) {
            const std::string quoted = "\"" + t->label() + "\"";
            const bool ownLine = line.find(quoted + " (serial " + t->serial() + ")") != std::string::npos;
            if (ownLine) {
                ++named;
                // Its reason names it too, and no other token.
                EXPECT_NE(line.find("the PIN of the token " + quoted + " cannot be asked"), std::string::npos) << line;
            } else {
                EXPECT_EQ(line.find(quoted), std::string::npos) << line;
            }
        }
        EXPECT_EQ(named, 1u) << line;
    }
    EXPECT_EQ(passedOver, tokens.size()) << out;
    EXPECT_TRUE(CertificateStore::open(StoreScope::CurrentUser, "MY").certificates().empty());
}

}  // namespace
