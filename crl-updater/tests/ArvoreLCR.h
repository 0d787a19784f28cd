#pragma once
// A state tree for the CRL updater's tests: OrvSignerCOM registered into its
// registry, the test PKI's root in "ROOT" (through the trust gate), its
// intermediate in "CA" without any CRL, ee-person in "MY" (no key: the
// updater only walks certificates), a program folder of its own, and a
// clock that always reads the same, so logs compare line by line.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "crl-updater/LogLCR.h"
#include "platform/com/Runtime.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/testing/PkiDeTeste.h"
#include "platform/os/testing/Executar.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::lcr::testes {

namespace fs = std::filesystem;

inline fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }

inline constexpr const char* kAgora = "14/12/2026 01:02:03";
inline std::string relogioFixo() { return kAgora; }

inline std::vector<std::string> linhasArquivo(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    std::vector<std::string> linhas;
    for (std::string l; std::getline(in, l);) linhas.push_back(l);
    return linhas;
}

inline std::string lerTudo(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ArvoreLCR {
public:
    explicit ArvoreLCR(bool comServidor = true) {
        tree_.set("ORVSIGNER_PROGRAM_DIR", programa());
        fs::create_directories(programa());
        // The distribution points are reached directly.
        tree_.semProxy();
        tree_.set("ORVSIGNER_NET_CONNECTED", "1");
        if (!comServidor) return;
        const auto r = orv::testing::executarProcesso({ORV_REGSVR, "/s", ORV_SIGNER_MODULE});
        if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.saida);
        using namespace orv::crypt;
        orv::crypt::testing::confiarNaCadeiaDeTeste(ORV_TEST_PKI_DIR);
        CertificateStore::open(StoreScope::CurrentUser, "MY")
            .add(CertificateContext::fromFile(pki("ee-person.der")), AddDisposition::UseExisting);
        orv::com::CoInitialize(nullptr);
        inicializado_ = true;
    }
    ~ArvoreLCR() {
        if (inicializado_) orv::com::CoUninitialize();
    }
    ArvoreLCR(const ArvoreLCR&) = delete;
    ArvoreLCR& operator=(const ArvoreLCR&) = delete;

    orv::testing::TempStateTree& arvore() { return tree_; }
    fs::path programa() const { return tree_.root() / "programa"; }
    fs::path configuracao() const { return tree_.configDir(); }

    // Puts a CRL of the test PKI into the user's "CA" store.
    static void instalarLcr(const std::string& nome) {
        using namespace orv::crypt;
        CertificateStore::open(StoreScope::CurrentUser, "CA")
            .addCrl(CrlContext::fromFile(pki(nome)), AddDisposition::Always);
    }
    // The DER of every CRL in the user's "CA" store.
    static std::vector<std::string> lcrsInstaladas() {
        using namespace orv::crypt;
        std::vector<std::string> v;
        for (const CrlContext& c : CertificateStore::open(StoreScope::CurrentUser, "CA").crls())
            v.emplace_back(c.der().begin(), c.der().end());
        return v;
    }

private:
    orv::testing::TempStateTree tree_;
    bool inicializado_ = false;
};

}  // namespace orv::lcr::testes
