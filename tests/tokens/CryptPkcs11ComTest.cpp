// A token key used by the signing server: OrvSignerCOM registered into the
// test's own registry, OrvSignerCOM.Assinador created by ProgID, the
// certificate linked into "MY" by the token scan, and the PIN answered by
// this program's prompt, which the server (with its own hidden copy of
// platform/crypt) reaches because the prompt is one per process. Signatures
// are checked with `openssl cms -verify`.
#include <gtest/gtest.h>

#include <fstream>

#include <openssl/evp.h>

#include "platform/crypt/tests/CryptTestSupport.h"
#include "platform/crypt/tests/CryptTokenSupport.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Pkcs11KeyProvider.h"
#include "platform/os/testing/TempStateTree.h"
#include "signing-server/interfaces/IAssinador.h"

using namespace orv::crypt;
using namespace orv::crypt::testing;
using namespace orv::com;
using orv::signing::IAssinador;
namespace fs = std::filesystem;

namespace {

constexpr const char* TokenLabel = "Cartao ICP Teste";
constexpr const char* TokenPin = "4321-pin-de-teste";

bool opensslVerifies(const fs::path& p7s, std::string* output) {
    return run({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-CAfile",
                pki("chain.pem").string(), "-purpose", "any", "-out", p7s.string() + ".out"},
               output) == 0;
}

int signerCount(const fs::path& p7s) {
    std::string printed;
    run({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", p7s.string()}, &printed);
    int n = 0;
    for (std::size_t at = printed.find("signatureAlgorithm:"); at != std::string::npos;
         at = printed.find("signatureAlgorithm:", at + 1))
        ++n;
    return n;
}

class TokenAndServer {
public:
    TokenAndServer() : token(tree, TokenLabel, TokenPin) {
        token.add(pki("ee-person.key"), pki("ee-person.der"), "01", "chave de assinatura");
        const Secret pin{std::string(TokenPin)};
        auto found = Pkcs11KeyProvider::importCertificates(SoftHsmModule, &pin, StoreScope::CurrentUser, "MY");
        if (found.size() != 1) throw std::runtime_error("the scan did not link the certificate");
        thumbprint = found[0].certificate.thumbprint();
        std::string out;
        if (run({ORV_REGSVR, "/s", ORV_SIGNER_MODULE}, &out) != 0) throw std::runtime_error("orv-regsvr: " + out);
        orv::com::CoInitialize(nullptr);
        KeyProvider::setPassphrasePrompt(prompt.function());
    }
    ~TokenAndServer() {
        KeyProvider::setPassphrasePrompt({});
        orv::com::CoUninitialize();
    }

    orv::testing::TempStateTree tree;
    SoftToken token;
    RecordingPrompt prompt{TokenPin, {}};
    std::string thumbprint;
};

orv::com::ComPtr<IAssinador> newSigner() {
    orv::com::ComPtr<IAssinador> signer;
    const HRESULT hr = orv::com::createInstance("OrvSignerCOM.Assinador", signer);
    if (hr != S_OK || !signer) throw std::runtime_error("OrvSignerCOM.Assinador cannot be created");
    return signer;
}

fs::path document(const fs::path& dir, const std::string& name) {
    fs::create_directories(dir);
    const fs::path doc = dir / name;
    std::ofstream(doc) << "peticao inicial assinada com o cartao\n";
    return doc;
}

// Signing and co-signing through the server sign on the token, asking this
// program's prompt for the PIN once per key the server takes.
TEST(CryptPkcs11Com, AssinadorSignsAndCoSignsOnTheToken) {
    TokenAndServer s;
    const fs::path doc = document(s.tree.root() / "docs", "peticao.txt");
    const orv::com::Bstr arq(doc.string()), vazio(""), descricao("peticao"), hash(s.thumbprint);
    INT status = 0;
    {
        auto signer = newSigner();
        ASSERT_EQ(signer->assineArquivo(arq.get(), vazio.get(), descricao.get(), hash.get(), &status), S_OK);
        ASSERT_EQ(status, 1);
        const fs::path p7s = doc.string() + ".p7s";
        std::string out;
        EXPECT_TRUE(opensslVerifies(p7s, &out)) << out;
        ASSERT_EQ(signer->coAssineArquivo(orv::com::Bstr(p7s.string()).get(), vazio.get(), descricao.get(), hash.get(),
                                          &status),
                  S_OK);
        ASSERT_EQ(status, 1);
        EXPECT_TRUE(opensslVerifies(p7s, &out)) << out;
        EXPECT_EQ(signerCount(p7s), 2);
    }
    ASSERT_FALSE(s.prompt.requests.empty());
    EXPECT_EQ(s.prompt.requests[0].tokenLabel, TokenLabel);
}

// A wrong PIN and a token taken out fail the operation with a status, and
// leave no signature file behind.
struct FailureCase {
    const char* name;
    bool removeToken;
    std::optional<std::string> pin;
    int status;  // 0: any failure (the server decides the code)
    bool hostPrompt = true;  // false: the host installs none (no pinentry, no terminal either)
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CryptPkcs11ComFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CryptPkcs11ComFailure, NoSignatureFileIsLeft) {
    TokenAndServer s;
    if (GetParam().removeToken) fs::remove_all(s.token.tokenFolder());
    s.prompt.pin = GetParam().pin;
    if (!GetParam().hostPrompt) KeyProvider::setPassphrasePrompt({});
    StdinNotATerminal noTerminal;
    const fs::path doc = document(s.tree.root() / "docs", "contrato.txt");
    const orv::com::Bstr arq(doc.string()), vazio(""), hash(s.thumbprint);
    INT status = 0;
    {
        auto signer = newSigner();
        ASSERT_EQ(signer->assineArquivo(arq.get(), vazio.get(), vazio.get(), hash.get(), &status), S_OK);
    }
    if (GetParam().status != 0) {
        EXPECT_EQ(status, GetParam().status);
    } else {
        EXPECT_LT(status, 0) << status;
    }
    RecordProperty("serverStatus", status);
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));
    EXPECT_EQ(std::distance(fs::directory_iterator(doc.parent_path()), fs::directory_iterator{}), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CryptPkcs11ComFailure,
    // A removed token leaves the signing key unavailable (-30006); a wrong
    // PIN has its own code (-30060), and so has a PIN that nothing can ask
    // (-30061); a cancelled prompt is a failed call (-30007).
    ::testing::Values(FailureCase{"WrongPin", false, std::string("0000"), -30060},
                      FailureCase{"CancelledPin", false, std::nullopt, -30007},
                      FailureCase{"TokenRemoved", true, std::string(TokenPin), -30006},
                      FailureCase{"NothingCanAsk", false, std::string(TokenPin), -30061, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Once the server is unloaded the process goes on using OpenSSL keys and
// token keys: nothing of the token layer was left in the unloaded code.
TEST(CryptPkcs11Com, ServerUnloadLeavesKeysWorking) {
    TokenAndServer s;
    const fs::path doc = document(s.tree.root() / "docs", "a.txt");
    INT status = 0;
    {
        auto signer = newSigner();
        ASSERT_EQ(signer->assineArquivo(orv::com::Bstr(doc.string()).get(), nullptr, nullptr,
                                        orv::com::Bstr(s.thumbprint).get(), &status),
                  S_OK);
        ASSERT_EQ(status, 1);
    }
    orv::com::CoFreeUnusedLibraries();
    EXPECT_EQ(orv::com::loadedServerCount(), 0u);
    EVP_PKEY* plain = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    ASSERT_NE(plain, nullptr);
    EVP_PKEY_free(plain);
    auto cert = CertificateStore::open(StoreScope::CurrentUser, "MY").certificates().at(0);
    const PassphrasePrompt ask = s.prompt.function();
    EXPECT_FALSE(KeyProvider::acquire(cert, &ask).signDigest(DigestAlgorithm::Sha1, Bytes(20, 7)).empty());
}

}  // namespace
