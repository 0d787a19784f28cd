#pragma once
// A temporary state tree for the desktop tests that run the real servers:
// OrvSignerCOM and OrvTSPKCom registered into its registry, the ICP-Brasil
// test PKI in its stores (icp-root and outra-raiz in "ROOT" through the
// trust gate, the authorities in "CA" with their current CRLs, icp-a1-valido
// with its key in "MY"), and the time zone set to UTC so that the dates the
// server writes in local time read as the fixtures give them.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/Runtime.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/Pkcs12Importer.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/Executar.h"
#include "platform/os/testing/FusoHorario.h"
#include "platform/os/testing/TempStateTree.h"

namespace orv::desktop::testes {

namespace fs = std::filesystem;

inline fs::path icp(const std::string& nome) { return fs::path(ORV_TEST_ICP_PKI_DIR) / nome; }

// The thumbprint of a certificate of the ICP test PKI, from its manifest.
inline std::string thumbprintIcp(const std::string& stem) {
    std::ifstream in(icp("manifest.tsv"));
    for (std::string linha; std::getline(in, linha);) {
        const auto tab = linha.find('\t');
        if (linha.substr(0, tab) == stem) return linha.substr(tab + 1);
    }
    throw std::runtime_error("not in the ICP test PKI: " + stem);
}

using orv::testing::FusoUtc;

class ArvoreIcp {
public:
    ArvoreIcp() {
        for (const char* modulo : {ORV_SIGNER_MODULE, ORV_TSPK_MODULE}) {
            const auto r = orv::testing::executarProcesso({ORV_REGSVR, "/s", modulo});
            if (r.codigo != 0) throw std::runtime_error(std::string("orv-regsvr failed: ") + r.saida);
        }
        using namespace orv::crypt;
        TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
        CertificateStore raiz = CertificateStore::open(StoreScope::CurrentUser, "ROOT");
        for (const char* r : {"icp-root", "outra-raiz"})
            raiz.add(CertificateContext::fromFile(icp(std::string(r) + ".der")), AddDisposition::UseExisting);
        CertificateStore ca = CertificateStore::open(StoreScope::CurrentUser, "CA");
        for (const char* a : {"icp-ac", "icp-ac-1024", "icp-ac-curta"})
            ca.add(CertificateContext::fromFile(icp(std::string(a) + ".der")), AddDisposition::UseExisting);
        for (const char* l : {"icp-root", "icp-ac", "icp-ac-1024", "icp-ac-curta", "outra-raiz"})
            ca.addCrl(CrlContext::fromFile(icp(std::string(l) + ".crl")), AddDisposition::Always);
        std::ifstream in(icp("icp-a1-valido.p12"), std::ios::binary);
        const std::vector<std::uint8_t> pfx((std::istreambuf_iterator<char>(in)), {});
        std::string senha = "teste123";
        signatario_ = Pkcs12Importer::import(pfx, Secret(std::move(senha)), StoreScope::CurrentUser, "MY")
                          .certificate.thumbprint();
        orv::com::CoInitialize(nullptr);
    }
    ~ArvoreIcp() { orv::com::CoUninitialize(); }
    ArvoreIcp(const ArvoreIcp&) = delete;
    ArvoreIcp& operator=(const ArvoreIcp&) = delete;

    // Puts a certificate of the ICP test PKI into "MY" without a key.
    std::string adicionarPessoal(const std::string& stem) {
        using namespace orv::crypt;
        const CertificateContext c = CertificateContext::fromFile(icp(stem + ".der"));
        CertificateStore::open(StoreScope::CurrentUser, "MY").add(c, AddDisposition::UseExisting);
        return c.thumbprint();
    }

    const std::string& signatario() const { return signatario_; }
    fs::path pasta() const {
        const fs::path p = tree_.root() / "docs";
        fs::create_directories(p);
        return p;
    }
    const orv::testing::TempStateTree& arvore() const { return tree_; }

private:
    FusoUtc fuso_;
    orv::testing::TempStateTree tree_;
    std::string signatario_;
};

// Runs argv (never through a shell); the exit code and the output together.
inline orv::testing::ResultadoProcesso executar(const std::vector<std::string>& argv) {
    return orv::testing::executarProcesso(argv);
}

}  // namespace orv::desktop::testes
