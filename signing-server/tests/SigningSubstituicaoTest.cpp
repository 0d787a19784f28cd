// A signature written over a file that exists keeps what that file was: its
// mode, and when it is a symbolic link, the link, the file the link leads to
// being the one rewritten (in its own folder). Signing onto an existing
// output and co-signing in place alike; every result verified by openssl.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <ostream>

#include "SigningTestSupport.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/os/AtomicFile.h"
#include "signing-server/engine/Signer.h"

namespace orv::signing::testing {
namespace {

enum class Operacao { AssinarSobreSaida, CoAssinarNoLugar };

// How the signature file (docs/contrato.pdf.p7s) stands before the operation.
struct CasoSubstituicao {
    const char* nome;
    Operacao operacao;
    unsigned modo;        // of the file that is there (the link's target for a link)
    const char* ligacao;  // nullptr: a plain file; else what the link holds
    bool alvoExiste;      // the link's target exists
    unsigned modoFinal;   // of the file written
};

void PrintTo(const CasoSubstituicao& c, std::ostream* os) { *os << c.nome; }

class SigningSubstituicao : public ::testing::TestWithParam<CasoSubstituicao> {};

TEST_P(SigningSubstituicao, KeepsTheModeAndTheLink) {
    const CasoSubstituicao& c = GetParam();
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "contrato.pdf";
    gravarTexto(doc, "%PDF-1.4\ncontrato\n");
    const fs::path assinatura = doc.string() + ".p7s";
    const fs::path arquivo = arvore.raiz() / "arquivo";
    fs::create_directories(arquivo);
    const fs::path gravado = c.ligacao ? (arvore.pasta() / c.ligacao).lexically_normal() : assinatura;

    const mode_t umaskAnterior = ::umask(022);
    Signer signer;
    if (c.operacao == Operacao::CoAssinarNoLugar) {
        // The first signature, made where the file will be.
        ASSERT_EQ(signer.assineArquivo(doc.string(), gravado.string(), "", arvore.pessoa(), 0, 0), 1);
    } else if (c.alvoExiste || !c.ligacao) {
        gravarTexto(gravado, "assinatura anterior");
    }
    if (c.alvoExiste || !c.ligacao) {
        ASSERT_EQ(::chmod(gravado.c_str(), c.modo), 0);
    }
    if (c.ligacao) fs::create_symlink(c.ligacao, assinatura);

    const int r = c.operacao == Operacao::CoAssinarNoLugar
                      ? signer.coAssineArquivo(assinatura.string(), "", "", "", arvore.importarPkcs12("ee-company"), 0, 0)
                      : signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0);
    ::umask(umaskAnterior);
    ASSERT_EQ(r, 1);

    if (c.ligacao) {
        EXPECT_TRUE(fs::is_symlink(assinatura));
        EXPECT_EQ(fs::read_symlink(assinatura), fs::path(c.ligacao));
    }
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(gravado)));
    struct stat st {};
    ASSERT_EQ(::stat(gravado.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.modoFinal);

    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(gravado, std::nullopt, true, &diagnostico)) << diagnostico;
    EXPECT_EQ(orv::cms::SignedDataMessage::decode(lerArquivo(gravado)).signerCount(),
              c.operacao == Operacao::CoAssinarNoLugar ? 2u : 1u);
    // No temporary file left in either folder.
    for (const fs::path& pasta : {arvore.pasta(), arquivo})
        for (const auto& e : fs::directory_iterator(pasta))
            EXPECT_FALSE(orv::os::isReplacementTemporary(e.path().filename().string())) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SigningSubstituicao,
    ::testing::Values(
        CasoSubstituicao{"sign_over_0600", Operacao::AssinarSobreSaida, 0600, nullptr, true, 0600},
        CasoSubstituicao{"sign_over_0640", Operacao::AssinarSobreSaida, 0640, nullptr, true, 0640},
        CasoSubstituicao{"sign_over_0644", Operacao::AssinarSobreSaida, 0644, nullptr, true, 0644},
        CasoSubstituicao{"sign_over_link_beside", Operacao::AssinarSobreSaida, 0600, "real.p7s", true, 0600},
        CasoSubstituicao{"sign_over_link_elsewhere", Operacao::AssinarSobreSaida, 0640, "../arquivo/contrato.p7s",
                         true, 0640},
        // A link to no file yet: the signature is made where the link leads, as a new file.
        CasoSubstituicao{"sign_over_dangling_link", Operacao::AssinarSobreSaida, 0, "../arquivo/contrato.p7s", false,
                         0644},
        CasoSubstituicao{"cosign_0600", Operacao::CoAssinarNoLugar, 0600, nullptr, true, 0600},
        CasoSubstituicao{"cosign_0640", Operacao::CoAssinarNoLugar, 0640, nullptr, true, 0640},
        CasoSubstituicao{"cosign_0644", Operacao::CoAssinarNoLugar, 0644, nullptr, true, 0644},
        CasoSubstituicao{"cosign_through_link_beside", Operacao::CoAssinarNoLugar, 0600, "real.p7s", true, 0600},
        CasoSubstituicao{"cosign_through_link_elsewhere", Operacao::CoAssinarNoLugar, 0600,
                         "../arquivo/contrato.p7s", true, 0600}),
    [](const auto& info) { return std::string(info.param.nome); });

// A link at the output that leads to the document itself never lets the
// signature replace the document: the output takes another name.
TEST(SigningSubstituicaoDocumento, ALinkToTheDocumentLeavesTheDocumentAlone) {
    ArvoreComPki arvore;
    const fs::path doc = arvore.pasta() / "contrato.pdf";
    gravarTexto(doc, "%PDF-1.4\ncontrato\n");
    const fs::path assinatura = doc.string() + ".p7s";
    fs::create_symlink("contrato.pdf", assinatura);
    Signer signer;
    ASSERT_EQ(signer.assineArquivo(doc.string(), "", "", arvore.pessoa(), 0, 0), 1);
    EXPECT_EQ(lerArquivo(doc), bytesDe("%PDF-1.4\ncontrato\n"));
    EXPECT_TRUE(fs::is_symlink(assinatura));
    std::string diagnostico;
    EXPECT_TRUE(opensslVerifica(assinatura.string() + ".p7s", std::nullopt, true, &diagnostico)) << diagnostico;
}

}  // namespace
}  // namespace orv::signing::testing
