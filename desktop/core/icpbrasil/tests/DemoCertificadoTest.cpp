// The run command's demo signer, made by scripts/demo-certificates.sh as the
// run command makes it, through the checker the program runs on a signature
// (over the real signing server, its root trusted and its CRL installed as
// the run command does): no finding but the one no setting may silence, that
// the demo root is not an ICP-Brasil root. Under a catalogue that names the
// demo root, every line of signer and path is conforming.

#include <gtest/gtest.h>

#include "ArvoreIcp.h"
#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"
#include "desktop/core/icpbrasil/VeredictoAssinatura.h"
#include "desktop/core/texts/TextoIdioma.h"

namespace orv::desktop::testes {
namespace {

class DemoCertificado : public ::testing::Test {
protected:
    DemoCertificado() {
        orv::idioma::IdiomaAtual = 1;
        const fs::path pasta = arvore.pasta() / "demo";
        const auto r = executar({"bash", ORV_DEMO_CERTIFICADOS, pasta.string()});
        EXPECT_EQ(r.codigo, 0) << r.saida;
        using namespace orv::crypt;
        TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
        const CertificateContext raiz = CertificateContext::fromFile(pasta / "root.pem");
        CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(raiz, AddDisposition::UseExisting);
        CertificateStore::open(StoreScope::CurrentUser, "CA")
            .addCrl(CrlContext::fromFile(pasta / "root.crl"), AddDisposition::Always);
        const CertificateContext signatario = CertificateContext::fromFile(pasta / "signer.pem");
        CertificateStore::open(StoreScope::CurrentUser, "MY").add(signatario, AddDisposition::UseExisting);
        raizDemo = raiz.thumbprint();
        id = signatario.thumbprint();
    }

    static void verificar(TOrvCertificado& cert, TVerificaICPBrasil& v) {
        v.setCertificado(&cert);
        // The program's settings as the default files ship them.
        struct {
            int CPFeCNPJ = 0;
            int CaracteresEspeciaisAssunto = 0;
        } opcoes;
        v.setConfigVerificacao(opcoes);
        v.verificar();
    }

    ArvoreIcp arvore;
    std::string raizDemo, id;
};

TEST_F(DemoCertificado, OnlyFindingIsThatTheDemoRootIsNotIcpBrasil) {
    TOrvCertificado cert(id);
    EXPECT_EQ(cert.getTipoICPBrasil(), "A1");
    EXPECT_EQ(cert.getCPF(), "11144477735");
    TVerificaICPBrasil v;
    verificar(cert, v);
    ASSERT_NE(v.getStatusAssinante(), nullptr);
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro(),
              std::vector<std::string>{"Certificado não é emitido por uma AC ICP-Brasil"});
    ASSERT_EQ(v.getStatusCaminho().size(), 1u);  // the demo root: nothing to say of it
    EXPECT_EQ(v.getStatusCaminho()[0]->getMensagensErro(), std::vector<std::string>{});
    EXPECT_EQ(v.getResultado(), ncAlerta);
}

// The verdict every window shows of an intact demo signature: a warning for
// the signer and for the path (never a pass, never "unknown"), with the one
// finding as the reason of both, and no ICP-Brasil signature.
TEST_F(DemoCertificado, VerdictIsAWarningWhoseReasonIsTheRoot) {
    TOrvCertificado cert(id);
    const VeredictoAssinatura v(&cert, 1, std::nullopt, {});
    EXPECT_TRUE(v.integra());
    EXPECT_EQ(v.nivelCertificado(), ncAlerta);
    EXPECT_EQ(v.nivelCaminho(), ncAlerta);
    EXPECT_FALSE(v.icpBrasil());
    const std::vector<std::string> motivo{"Certificado não é emitido por uma AC ICP-Brasil"};
    EXPECT_EQ(v.motivosCertificado(), motivo);
    EXPECT_EQ(v.motivosCaminho(), motivo);
}

TEST_F(DemoCertificado, EveryOtherRuleIsMetUnderACatalogueNamingTheDemoRoot) {
    TOrvCertificado cert(id, ContextoCom::comCatalogo(CatalogoRaizes({raizDemo}, "")));
    TVerificaICPBrasil v;
    verificar(cert, v);
    ASSERT_NE(v.getStatusAssinante(), nullptr);
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro(), std::vector<std::string>{});
    EXPECT_EQ(v.getStatusAssinante()->getMensagensInformacao(), std::vector<std::string>{"Este certificado é válido."});
    for (const auto& s : v.getStatusCaminho()) EXPECT_EQ(s->getMensagensErro(), std::vector<std::string>{});
    EXPECT_EQ(v.getResultado(), ncConforme);
    // A conforming verdict has no reasons to give.
    const VeredictoAssinatura veredicto(&cert, 1, std::nullopt, {});
    EXPECT_EQ(veredicto.nivelCaminho(), ncConforme);
    EXPECT_TRUE(veredicto.motivosCertificado().empty());
    EXPECT_TRUE(veredicto.motivosCaminho().empty());
}

}  // namespace
}  // namespace orv::desktop::testes
