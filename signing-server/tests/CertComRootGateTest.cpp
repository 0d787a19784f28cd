// A "Root" add through OrvSignerCOM's Repositorio asks the confirmation that
// the host program registered with TrustGate. The server is a shared object
// with its own copy of platform/crypt; the confirmation lives once per
// process (in liborvcryptprocess.so), so the host's answer is the one the
// server's copy gets: yes lets the certificate in, no or no callback at all
// is the server's refusal (-1001), and the store stays as it was.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CertComSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/StoreScope.h"
#include "platform/crypt/TrustGate.h"
#include "platform/os/testing/TempStateTree.h"
#include "signing-server/interfaces/IRepositorio.h"

namespace orv::signing::testing {
namespace {

using namespace orv::com;
using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::StoreScope;
using orv::crypt::TrustGate;

constexpr int kAdicionado = 1;
constexpr int kRecusado = -1001;

// What the host's confirmation was asked.
struct Pedido {
    std::string thumbprint;
    StoreScope scope;
};

class CertComRootGate : public ::testing::Test {
protected:
    CertComRootGate() {
        registrarServidor();
        CoInitialize(nullptr);
    }
    ~CertComRootGate() override { CoUninitialize(); }

    // adicionar of the test root as hexadecimal DER to "Root" of `armazenamento`.
    int adicionarRaiz(int armazenamento) {
        ComPtr<IRepositorio> r;
        const HRESULT hr = createInstance("OrvSignerCOM.Repositorio", r);
        EXPECT_EQ(hr, S_OK) << describeHResult(hr);
        if (!r) return 0;
        Bstr loja("Root");
        EXPECT_EQ(r->inicialize(loja.get(), armazenamento), S_OK);
        Bstr hex(orv::certlib::binarioParaHex(lerArquivo(pki("root-ca.der"))));
        INT retorno = 12345;
        EXPECT_EQ(r->adicionar(hex.get(), 1, &retorno), S_OK);
        return retorno;
    }

    static bool raizNaLoja(StoreScope scope) {
        const std::string esperado = CertificateContext::fromFile(pki("root-ca.der")).thumbprint();
        for (const CertificateContext& c : CertificateStore::open(scope, "Root").certificates())
            if (c.thumbprint() == esperado) return true;
        return false;
    }

    FusoUtc fuso;
    orv::testing::TempStateTree arvore;
};

struct CasoArmazenamento {
    const char* nome;
    int armazenamento;  // inicialize's __armazenamento
    StoreScope scope;
};

class CertComRootGateEscopo : public CertComRootGate, public ::testing::WithParamInterface<CasoArmazenamento> {};

TEST_P(CertComRootGateEscopo, TheHostsYesLetsTheRootIn) {
    const CasoArmazenamento& caso = GetParam();
    std::vector<Pedido> pedidos;
    TrustGate::Scoped sim([&](const CertificateContext& c, StoreScope scope) {
        pedidos.push_back({c.thumbprint(), scope});
        return true;
    });
    EXPECT_EQ(adicionarRaiz(caso.armazenamento), kAdicionado);
    ASSERT_EQ(pedidos.size(), 1u) << "the server asked the host's confirmation once";
    EXPECT_EQ(pedidos[0].thumbprint, CertificateContext::fromFile(pki("root-ca.der")).thumbprint());
    EXPECT_EQ(pedidos[0].scope, caso.scope);
    EXPECT_TRUE(raizNaLoja(caso.scope));
}

TEST_P(CertComRootGateEscopo, TheHostsNoIsTheServersRefusal) {
    const CasoArmazenamento& caso = GetParam();
    int perguntas = 0;
    TrustGate::Scoped nao([&](const CertificateContext&, StoreScope) {
        ++perguntas;
        return false;
    });
    EXPECT_EQ(adicionarRaiz(caso.armazenamento), kRecusado);
    EXPECT_EQ(perguntas, 1);
    EXPECT_FALSE(raizNaLoja(caso.scope));
}

INSTANTIATE_TEST_SUITE_P(Armazenamentos, CertComRootGateEscopo,
                         ::testing::Values(CasoArmazenamento{"Usuario", 0, StoreScope::CurrentUser},
                                           CasoArmazenamento{"Maquina", 1, StoreScope::LocalMachine}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(CertComRootGate, WithoutAConfirmationTheServerRefuses) {
    ASSERT_FALSE(TrustGate::hasConfirmation());
    EXPECT_EQ(adicionarRaiz(0), kRecusado);
    EXPECT_FALSE(raizNaLoja(StoreScope::CurrentUser));
    // A confirmation registered and removed again leaves none behind.
    {
        TrustGate::Scoped sim([](const CertificateContext&, StoreScope) { return true; });
        EXPECT_TRUE(TrustGate::hasConfirmation());
    }
    EXPECT_FALSE(TrustGate::hasConfirmation());
    EXPECT_EQ(adicionarRaiz(0), kRecusado);
    EXPECT_FALSE(raizNaLoja(StoreScope::CurrentUser));
}

}  // namespace
}  // namespace orv::signing::testing
