// The real OrvSigner, as built, registers its host callbacks at start: with
// a probe loaded into it (SondaChamadas.cpp, LD_PRELOAD, which replaces
// nothing) a "ROOT" add opens the program's confirmation window naming the
// root's thumbprint and adds on "Sim", and an encrypted key asks its
// passphrase in the program's PIN window, not through pinentry or a terminal
// (neither exists here), and opens with it.

#include <gtest/gtest.h>

#include <openssl/pem.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Secret.h"
#include "platform/os/Process.h"
#include "platform/os/testing/TempStateTree.h"

namespace {

namespace fs = std::filesystem;
using namespace orv::crypt;

fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

std::string ler(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string pares(const Sha1Hash& h) {
    std::string s;
    char b[4];
    for (std::uint8_t v : h) {
        std::snprintf(b, sizeof b, "%02X ", v);
        s += b;
    }
    s.pop_back();
    return s;
}

TEST(ChamadasPrograma, StartRegistersRootConfirmationAndPinWindow) {
    orv::testing::TempStateTree arvore;
    const fs::path execucao = arvore.root() / "run";
    fs::create_directories(execucao);
    fs::permissions(execucao, fs::perms::owner_all);
    arvore.set("XDG_RUNTIME_DIR", execucao);
    arvore.set("QT_QPA_PLATFORM", "offscreen");

    // The certificate whose key file is encrypted, in "MY".
    CertificateContext certificado = CertificateContext::fromFile(pki("ee-person.der"));
    FILE* f = std::fopen(pki("ee-person.key").c_str(), "r");
    ASSERT_NE(f, nullptr);
    EVP_PKEY* chave = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    ASSERT_NE(chave, nullptr);
    Secret senha(std::string("senha-da-sonda-3391"));
    const KeyProviderLink link = KeyProvider::storeKey(chave, &senha);
    EVP_PKEY_free(chave);
    certificado.properties().setKeyProviderLink(link);
    CertificateStore::open(StoreScope::CurrentUser, "MY").add(certificado, AddDisposition::New);

    const fs::path relato = arvore.root() / "sonda.txt";
    arvore.set("ORV_SONDA_SAIDA", relato);
    arvore.set("ORV_SONDA_RAIZ", pki("root-ca.der"));
    arvore.set("ORV_SONDA_SENHA", "senha-da-sonda-3391");
    arvore.set("LD_PRELOAD", ORV_SONDA_MODULO);
    // The probe is a module of this build, loaded beside the program's own
    // sanitizer runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    arvore.set("ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0");

    orv::os::Process programa = orv::os::Process::start({ORV_PROGRAMA});
    const auto codigo = programa.waitFor(std::chrono::seconds(180));
    if (!codigo) programa.kill();
    ASSERT_TRUE(codigo) << "OrvSigner did not end; the probe saw:\n" << ler(relato);

    const CertificateContext raiz = CertificateContext::fromFile(pki("root-ca.der"));
    const std::string esperado = "janela frmConfirmaRaiz " + pares(raiz.sha1()) + "\nraiz adicionada\n"
                                 "janela frmPIN ";
    const std::string visto = ler(relato);
    EXPECT_EQ(visto.substr(0, esperado.size()), esperado) << visto;
    EXPECT_NE(visto.find("\nchave aberta\nfim\n"), std::string::npos) << visto;
    EXPECT_TRUE(CertificateStore::open(StoreScope::CurrentUser, "ROOT").findBySha1(raiz.sha1()));
    // Nothing the person typed is left in any file of the run.
    for (const auto& e : fs::recursive_directory_iterator(arvore.root()))
        if (e.is_regular_file()) {
            EXPECT_EQ(ler(e.path()).find("senha-da-sonda-3391"), std::string::npos) << e.path();
        }
}

}  // namespace
