// The checker over the real signing server: a conforming signer of the
// ICP-Brasil test PKI under a catalogue naming its root, the same signer
// under the program's own catalogue (not ICP-Brasil), and the real
// ICP-Brasil roots judged as ICP-Brasil under the program's own catalogue.

#include <gtest/gtest.h>

#include "ArvoreIcp.h"
#include "desktop/core/icpbrasil/TVerificaICPBrasil.h"
#include "desktop/core/texts/TextoIdioma.h"

namespace orv::desktop::testes {
namespace {

TEST(VerificaServidor, ConformingSignerAndPathUnderTheTestCatalogue) {
    orv::idioma::IdiomaAtual = 1;
    ArvoreIcp arvore;
    const std::string id = arvore.adicionarPessoal("icp-t3-conforme");
    TOrvCertificado cert(id, ContextoCom::comCatalogo(CatalogoRaizes({thumbprintIcp("icp-root")}, "")));
    TVerificaICPBrasil v;
    v.setCertificado(&cert);
    struct {
        int CPFeCNPJ = 1;
        int CaracteresEspeciaisAssunto = 1;
    } opcoes;
    v.setConfigVerificacao(opcoes);
    v.verificar();
    ASSERT_NE(v.getStatusAssinante(), nullptr);
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro(), std::vector<std::string>{});
    EXPECT_EQ(v.getStatusAssinante()->getMensagensInformacao(), std::vector<std::string>{"Este certificado é válido."});
    ASSERT_EQ(v.getStatusCaminho().size(), 2u);
    for (const auto& s : v.getStatusCaminho()) EXPECT_EQ(s->getMensagensErro(), std::vector<std::string>{});
    EXPECT_EQ(v.getResultado(), ncConforme);

    // The program's own catalogue does not know the test root: a warning.
    TOrvCertificado padrao(id);
    TVerificaICPBrasil p;
    p.setCertificado(&padrao);
    p.verificar();
    EXPECT_EQ(p.getStatusAssinante()->getMensagensErro(),
              std::vector<std::string>{"Certificado não é emitido por uma AC ICP-Brasil"});
    EXPECT_EQ(p.getResultado(), ncAlerta);
}

TEST(VerificaServidor, LongLivedA1IsAnError) {
    orv::idioma::IdiomaAtual = 1;
    ArvoreIcp arvore;
    TOrvCertificado cert(arvore.signatario(), ContextoCom::comCatalogo(CatalogoRaizes({thumbprintIcp("icp-root")}, "")));
    TVerificaICPBrasil v;
    v.setCertificado(&cert);
    v.verificar();
    EXPECT_EQ(v.getStatusAssinante()->getMensagensErro(),
              std::vector<std::string>{"Certificados do tipo A1 só podem ter 1 ano de validade"});
    EXPECT_EQ(v.getResultado(), ncErro);
}

// No intermediate ICP-Brasil authority certificate is held offline: the
// roots themselves are the real certificates judged.
class RaizReal : public ::testing::TestWithParam<const char*> {};
TEST_P(RaizReal, IsAnIcpBrasilRootUnderTheProgramsCatalogue) {
    ArvoreIcp arvore;
    const fs::path der = fs::path(ORV_ICP_ROOTS_DIR) / (std::string(GetParam()) + ".der");
    std::string thumbprint;
    {
        using namespace orv::crypt;
        TrustGate::Scoped aceitar([](const CertificateContext&, StoreScope) { return true; });
        const CertificateContext c = CertificateContext::fromFile(der);
        CertificateStore::open(StoreScope::CurrentUser, "ROOT").add(c, AddDisposition::UseExisting);
        thumbprint = c.thumbprint();
    }
    TOrvCertificado raiz(thumbprint);
    ASSERT_EQ(raiz.getIdCertificado(), thumbprint);
    EXPECT_TRUE(raiz.isRaizICPBrasil());
    EXPECT_TRUE(raiz.isAC());
    TVerificaICPBrasil v;
    v.setCertificado(&raiz);
    v.verificar();
    ASSERT_NE(v.getStatusAssinante(), nullptr);
    for (const std::string& m : v.getStatusAssinante()->getMensagensErro())
        EXPECT_NE(m, "Certificado não é emitido por uma AC ICP-Brasil");
}
INSTANTIATE_TEST_SUITE_P(Raizes, RaizReal,
                         ::testing::Values("raiz-brasileira", "raiz-brasileira-v1", "raiz-brasileira-v2",
                                           "raiz-brasileira-v5", "raiz-brasileira-v6", "raiz-brasileira-v7",
                                           "raiz-brasileira-v10", "raiz-brasileira-v11", "raiz-brasileira-v12"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             std::string n = i.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace orv::desktop::testes
