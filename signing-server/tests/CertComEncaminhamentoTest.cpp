// OrvSignerCOM.Certificado forwards every method to the certificate
// library's Certificate: each method called by name through IDispatch gives
// what the library's object gives for the same certificate, over every
// certificate of the test PKI and over a thumbprint found in no store (a
// certificate without context: the library's error codes). The library's
// answers are compared with `openssl x509` in its own tests (CertLibX509).

#include <gtest/gtest.h>

#include <string>

#include "CertComSupport.h"
#include "certificate-library/com/testing/EncaminhamentoCertificado.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Runtime.h"
#include "platform/com/testing/ChamadasCom.h"
#include "signing-server/interfaces/ICertificado.h"

namespace orv::signing::testing {
namespace {

using namespace orv::com;
using namespace orv::certlib::com::testing;

// This server reports the library's numbers unchanged and its texts as
// UTF-8 BSTRs.
ConvencaoDoServidor convencao() {
    return {[](const std::string&, int valor) { return valor; },
            [](const std::string& s) { return orv::testing::tomar(bstrFromUtf8(s)); },
            {}};
}

class CertComEncaminhamento : public ::testing::TestWithParam<CasoEncaminhamento> {};

TEST_P(CertComEncaminhamento, CadaMetodoDaOQueABibliotecaDa) {
    FusoUtc fuso;
    ArvoreComPki arvore;
    registrarServidor();
    CoInitialize(nullptr);
    {
        auto objeto = orv::testing::criar<ICertificado>("OrvSignerCOM.Certificado");
        ASSERT_TRUE(objeto);
        auto biblioteca = carregarNosDois(objeto.get(), GetParam(), pki(""));
        ComPtr<IDispatch> dispatch;
        ASSERT_EQ(objeto->QueryInterface(dispatch.put()), S_OK);
        EXPECT_GT(conferirEncaminhamento(dispatch.get(), ICertificado::typeInfo(), *biblioteca, convencao()), 300);
    }
    CoUninitialize();
}

INSTANTIATE_TEST_SUITE_P(Pki, CertComEncaminhamento, ::testing::ValuesIn(casosEncaminhamento(pki("manifest.tsv"))),
                         nomeDoCaso);

}  // namespace
}  // namespace orv::signing::testing
