// A "Root" add through OrvTSPKCom's Repositorio, made by the registry, asks
// the confirmation that the host program registered with TrustGate. The
// module keeps its own copy of platform/crypt; the confirmation lives once
// per process (in liborvcryptprocess.so), so the host's answer is the one
// the module's copy gets: yes lets the certificate in, no or no callback at
// all is the server's refusal (-50502), and the store stays as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TspkComSupport.h"
#include "certificate-library/Codificacao.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/StoreScope.h"
#include "platform/crypt/TrustGate.h"
#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/interfaces/IRepositorio.h"

namespace orv::tspk::comtest {
namespace {

using orv::crypt::CertificateContext;
using orv::crypt::CertificateStore;
using orv::crypt::StoreScope;
using orv::crypt::TrustGate;

constexpr int kAdicionado = 1;
constexpr int kRecusado = CodigosTSPK::CERTIFICADO_NAO_ADICIONADO;

// The test root as adicionar takes it: hexadecimal DER (flag 1) or the path
// of a DER file (flag 0).
struct Forma {
    const char* nome;
    int flag;
};

const Forma kFormas[] = {{"Hex", 1}, {"Arquivo", 0}};

std::string argumento(const Forma& forma) {
    if (forma.flag == 1) return orv::certlib::binarioParaHex(lerBytes(pki("root-ca.der")));
    return pki("root-ca.der").string();
}

class TspRootGate : public TspkTeste, public ::testing::WithParamInterface<Forma> {
protected:
    int adicionarRaiz(int armazenamento = 0) {
        ComPtr<IRepositorio> r;
        const orv::com::HRESULT hr = orv::com::createInstance("OrvTSPKCom.Repositorio", r);
        EXPECT_EQ(hr, orv::com::S_OK) << orv::com::describeHResult(hr);
        if (!r) return 0;
        EXPECT_EQ(r->inicialize(Bstr("Root").get(), armazenamento), orv::com::S_OK);
        Bstr certificado(argumento(GetParam()));
        return lerInteiro([&](INT* v) { return r->adicionar(certificado.get(), GetParam().flag, v); });
    }

    static bool raizNaLoja(StoreScope scope) {
        for (const CertificateContext& c : CertificateStore::open(scope, "Root").certificates())
            if (c.thumbprint() == thumbprint("root-ca")) return true;
        return false;
    }
};

TEST_P(TspRootGate, TheHostsYesLetsTheRootIn) {
    std::vector<std::string> perguntados;
    std::vector<StoreScope> escopos;
    TrustGate::Scoped sim([&](const CertificateContext& c, StoreScope scope) {
        perguntados.push_back(c.thumbprint());
        escopos.push_back(scope);
        return true;
    });
    EXPECT_EQ(adicionarRaiz(0), kAdicionado);
    ASSERT_EQ(perguntados.size(), 1u) << "the server asked the host's confirmation once";
    EXPECT_EQ(perguntados[0], thumbprint("root-ca"));
    EXPECT_EQ(escopos[0], StoreScope::CurrentUser);
    EXPECT_TRUE(raizNaLoja(StoreScope::CurrentUser));

    EXPECT_EQ(adicionarRaiz(1), kAdicionado);
    ASSERT_EQ(escopos.size(), 2u);
    EXPECT_EQ(escopos[1], StoreScope::LocalMachine);
    EXPECT_TRUE(raizNaLoja(StoreScope::LocalMachine));
}

TEST_P(TspRootGate, TheHostsNoIsTheServersRefusal) {
    int perguntas = 0;
    TrustGate::Scoped nao([&](const CertificateContext&, StoreScope) {
        ++perguntas;
        return false;
    });
    EXPECT_EQ(adicionarRaiz(), kRecusado);
    EXPECT_EQ(perguntas, 1);
    EXPECT_FALSE(raizNaLoja(StoreScope::CurrentUser));
}

TEST_P(TspRootGate, WithoutAConfirmationTheServerRefuses) {
    ASSERT_FALSE(TrustGate::hasConfirmation());
    EXPECT_EQ(adicionarRaiz(), kRecusado);
    EXPECT_FALSE(raizNaLoja(StoreScope::CurrentUser));
}

INSTANTIATE_TEST_SUITE_P(Formas, TspRootGate, ::testing::ValuesIn(kFormas),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::tspk::comtest
