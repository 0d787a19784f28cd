// The wrappers over the real signing server, registered into the test's own
// state tree with the ICP-Brasil test PKI in its stores: from the personal
// store to a signature that `openssl cms -verify` accepts, and a certificate's
// path and root flags as the server builds them.

#include <gtest/gtest.h>

#include <fstream>

#include "ArvoreIcp.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/core/wrappers/TOrvRepositorio.h"

namespace orv::desktop::testes {
namespace {

std::shared_ptr<const ContextoCom> contextoIcp() {
    return ContextoCom::comCatalogo(CatalogoRaizes({thumbprintIcp("icp-root")}, thumbprintIcp("outra-raiz")));
}

TEST(WrappersServidor, SignsWithTheStoresCertificateAndOpensslAgrees) {
    ArvoreIcp arvore;
    TOrvRepositorio pessoal(taPessoal, contextoIcp());
    ASSERT_EQ(pessoal.getCountCertificados(), 1);
    std::unique_ptr<TOrvCertificado> cert = pessoal.getCertificado(0);
    ASSERT_EQ(cert->getIdCertificado(), arvore.signatario());
    EXPECT_EQ(cert->getTipoICPBrasil(), "A1");
    EXPECT_EQ(cert->getCPF(), "12345678909");

    const fs::path doc = arvore.pasta() / "contrato.txt";
    std::ofstream(doc) << "contrato de teste\n";
    const fs::path saida = arvore.pasta() / "saida";
    fs::create_directories(saida);
    TOrvAssinadora assinadora;
    const fs::path p7s = saida / "contrato.txt.p7s";
    ASSERT_EQ(assinadora.assineArquivo(doc.string(), p7s.string(), "Contrato", cert.get()), 1);
    ASSERT_TRUE(fs::exists(p7s));
    const fs::path cadeia = arvore.pasta() / "cadeia.pem";
    {
        std::ofstream out(cadeia);
        for (const char* s : {"icp-ac.pem", "icp-root.pem"}) {
            std::ifstream in(icp(s));
            out << in.rdbuf();
        }
    }
    const auto r = executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-CAfile",
                             cadeia.string(), "-purpose", "any", "-out", (arvore.pasta() / "conteudo").string()});
    EXPECT_EQ(r.codigo, 0) << r.saida;
}

TEST(WrappersServidor, PathAndRootFlagsAsTheServerBuildsThem) {
    ArvoreIcp arvore;
    TOrvCertificado cert(arvore.signatario(), contextoIcp());
    const auto& cadeia = cert.getCadeia();
    ASSERT_EQ(cadeia.size(), 3u);
    EXPECT_EQ(cadeia[0]->getIdCertificado(), arvore.signatario());
    EXPECT_EQ(cadeia[1]->getIdCertificado(), thumbprintIcp("icp-ac"));
    EXPECT_EQ(cadeia[2]->getIdCertificado(), thumbprintIcp("icp-root"));
    EXPECT_EQ(cadeia[0]->getErroCadeia(), 0);
    EXPECT_TRUE(cert.isRaizICPBrasil());
    EXPECT_FALSE(cert.isRaizOrv());
    EXPECT_EQ(cert.status(), 1);
    ASSERT_NE(cert.getUsoChave(), nullptr);
    EXPECT_EQ(cert.getUsoChave()->getTexto(),
              "\r\nAssinatura Digital(128)\r\nNão Repúdio(64)\r\nCodificação de Chaves(32)");

    // The program's own catalogue does not know the test root.
    TOrvCertificado padrao(arvore.signatario());
    EXPECT_FALSE(padrao.isRaizICPBrasil());

    TOrvCertificado alheio(arvore.adicionarPessoal("outra-ee"), contextoIcp());
    EXPECT_FALSE(alheio.isRaizICPBrasil());
    EXPECT_TRUE(alheio.isRaizOrv());
}

}  // namespace
}  // namespace orv::desktop::testes
