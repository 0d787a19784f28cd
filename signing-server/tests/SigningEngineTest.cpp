// The signing engine from C++: file and memory signatures, attached and
// detached, with and without the certification path, each checked by
// `openssl cms -verify` and read back with `openssl cms -cmsout -print`.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "SigningTestSupport.h"
#include "certificate-library/Codificacao.h"
#include "signing-server/engine/Signer.h"

namespace orv::signing::testing {
namespace {

constexpr const char* kOidNome = "1.3.6.1.4.1.311.88.2.1";
constexpr const char* kOidDescricao = "1.3.6.1.4.1.311.88.2.2";

struct CasoArquivo {
    const char* nome;
    bool desanexada;
    bool caminho;       // path option
    bool horario;       // setDataHora(15, 3, 2010, 12, 0, 0, 0) first
    const char* descricao;
};

class SigningEngineFile : public ::testing::TestWithParam<CasoArquivo> {};

TEST_P(SigningEngineFile, WritesWhatOpensslVerifiesAndReads) {
    const CasoArquivo& c = GetParam();
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "Relatório de contrato.pdf";
    gravarTexto(doc, "%PDF-1.4 conteúdo do contrato\n");
    Signer signer;
    if (c.horario) {
        ASSERT_EQ(signer.setDataHora(15, 3, 2010, 12, 0, 0, 0), 1);
    }

    ASSERT_EQ(signer.assineArquivo(doc.string(), "", c.descricao, arvore.pessoa(), c.desanexada ? 1 : 0,
                                   c.caminho ? 1 : 0),
              1);
    const fs::path saida = doc.string() + (c.desanexada ? ".p7d" : ".p7s");
    ASSERT_TRUE(fs::exists(saida));
    std::string diagnostico;
    // Without the path option the signature carries the signer's certificate
    // alone, so openssl gets the intermediate apart; with it, only the root.
    EXPECT_TRUE(opensslVerifica(saida, c.desanexada ? std::optional(doc) : std::nullopt, !c.caminho, &diagnostico))
        << diagnostico;

    const std::string impressao = opensslImprime(saida);
    EXPECT_EQ(ocorrencias(impressao, "eContent: <ABSENT>"), c.desanexada ? 1 : 0);
    EXPECT_EQ(atributoOctetos(impressao, kOidNome), utf16le(u"Relatório de contrato.pdf"));
    if (*c.descricao) {
        EXPECT_EQ(atributoOctetos(impressao, kOidDescricao), utf16le(u"Descrição: assinado em São Paulo"));
    } else {
        EXPECT_EQ(atributoOctetos(impressao, kOidDescricao), std::nullopt);
    }
    if (c.horario) {
        EXPECT_EQ(horarioAssinatura(impressao), "Mar 15 12:00:00 2010 GMT");
    }
    EXPECT_EQ(ocorrencias(impressao, "algorithm: sha1 (1.3.14.3.2.26)"), 2);  // digestAlgorithms and the signer
    // Path option: signer, intermediate and root, the intermediate's CRL once
    // and the root's twice (for the intermediate and for the root itself).
    EXPECT_EQ(ocorrencias(impressao, "d.certificate:"), c.caminho ? 3 : 1);
    EXPECT_EQ(ocorrencias(impressao, "d.crl:"), c.caminho ? 3 : 0);
    EXPECT_EQ(ocorrencias(impressao, "CN=AC Raiz Teste Orv\n          lastUpdate"), c.caminho ? 2 : 0);

    // The object's text is the file, in the memory format (hexadecimal).
    EXPECT_EQ(signer.textoAssinatura(), orv::certlib::binarioParaHex(lerArquivo(saida)));
}

INSTANTIATE_TEST_SUITE_P(Casos, SigningEngineFile, ::testing::Values(
    CasoArquivo{"attached", false, false, false, ""},
    CasoArquivo{"detached", true, false, false, ""},
    CasoArquivo{"attached_path", false, true, false, ""},
    CasoArquivo{"detached_path", true, true, false, ""},
    CasoArquivo{"attached_time_description", false, false, true, "Descrição: assinado em São Paulo"},
    CasoArquivo{"detached_path_time_description", true, true, true, "Descrição: assinado em São Paulo"}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::signing::testing
