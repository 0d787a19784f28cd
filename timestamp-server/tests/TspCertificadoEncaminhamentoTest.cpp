// OrvTSPKCom's Certificado forwards every method to the certificate
// library's Certificate: each method called by name through IDispatch gives
// what the library's object gives for the same certificate, in this server's
// status family, over every certificate of the test PKI and over a
// thumbprint found in no store (a certificate without context: the library's
// error codes, translated). The library's answers are compared with
// `openssl x509` in its own tests (CertLibX509).

#include <gtest/gtest.h>

#include <string>

#include "certificate-library/Certificate.h"
#include "certificate-library/com/CertificadoCom.h"
#include "certificate-library/com/testing/EncaminhamentoCertificado.h"
#include "certificate-library/tests/CertLibTestSupport.h"
#include "platform/com/ComPtr.h"
#include "platform/com/testing/ChamadasCom.h"
#include "platform/os/testing/FusoHorario.h"
#include "platform/os/testing/TempStateTree.h"
#include "timestamp-server/com/CCertificado.h"
#include "timestamp-server/interfaces/ICertificado.h"

namespace orv::tspk::com {
namespace {

using namespace orv::com;
using namespace orv::certlib::com::testing;
using orv::certlib::Certificate;
using orv::certlib::com::METODOS_CERTIFICADO;
using orv::certlib::com::Resposta;

// This server translates the library's status codes, and the negative codes
// of methods that give values, into its own family; its ICP-Brasil type is
// narrower than the library's (its own tests pin it).
ConvencaoDoServidor convencao() {
    auto numero = [](const std::string& metodo, int valor) {
        for (const auto& m : METODOS_CERTIFICADO) {
            if (m.nome != metodo) continue;
            const bool traduzido = m.resposta == Resposta::Status || (m.resposta == Resposta::Valor && valor < 0);
            return traduzido ? ConvencaoCertificadoTSPK::traduzir(valor) : valor;
        }
        ADD_FAILURE() << metodo << " is not in METODOS_CERTIFICADO";
        return valor;
    };
    auto texto = [](const std::string& s) { return orv::testing::tomar(ConvencaoCertificadoTSPK::novoTexto(s)); };
    auto tipo = [](Certificate& c, const Argumento&) { return numeroValor(ConvencaoCertificadoTSPK::tipoICPBrasil(c)); };
    return {numero, texto, {{"getTipoICPBrasil", tipo}}};
}

// The test PKI's root trusted, its intermediate and both CRLs in "CA".
class TspCertificadoEncaminhamento : public ::testing::TestWithParam<CasoEncaminhamento> {
protected:
    TspCertificadoEncaminhamento() {
        using namespace orv::certlib::testing;
        adicionar("ROOT", "root-ca");
        adicionar("CA", "intermediate-ca");
        adicionarCrl("intermediate-ca");
        adicionarCrl("root-ca");
    }
    orv::testing::TempStateTree arvore_;
    orv::testing::FusoUtc fuso_;
};

TEST_P(TspCertificadoEncaminhamento, CadaMetodoDaOQueABibliotecaDa) {
    ComPtr<ICertificado> objeto;
    ASSERT_EQ(criarCertificado(nullptr, objeto.put()), S_OK);
    auto biblioteca = carregarNosDois(objeto.get(), GetParam(), orv::certlib::testing::pki(""));
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(objeto->QueryInterface(dispatch.put()), S_OK);
    EXPECT_GT(conferirEncaminhamento(dispatch.get(), ICertificado::typeInfo(), *biblioteca, convencao()), 300);
}

INSTANTIATE_TEST_SUITE_P(Pki, TspCertificadoEncaminhamento,
                         ::testing::ValuesIn(casosEncaminhamento(orv::certlib::testing::pki("manifest.tsv"))),
                         nomeDoCaso);

}  // namespace
}  // namespace orv::tspk::com
