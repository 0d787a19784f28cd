// The status messages as the user reads them: the code's text, ". ", the word
// for error and the printed code; unknown codes read with the fallback text.
#include "desktop/ui/comum/MensagensStatus.h"

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"

#include <gtest/gtest.h>

#include <set>

namespace orv::desktop::ui {
namespace {

class IdiomaGuard {
public:
    explicit IdiomaGuard(int idioma) : anterior_(idioma::IdiomaAtual) { idioma::IdiomaAtual = idioma; }
    ~IdiomaGuard() { idioma::IdiomaAtual = anterior_; }

private:
    int anterior_;
};

struct Caso {
    bool carimbo;
    int codigo;
    int idioma;
    const char* esperado;
};

class MensagensStatusTest : public ::testing::TestWithParam<Caso> {};

TEST_P(MensagensStatusTest, MontaAMensagem) {
    const Caso& c = GetParam();
    IdiomaGuard guarda(c.idioma);
    EXPECT_EQ(c.carimbo ? getMensagemErroCarimbo(c.codigo) : getMensagemErroAssinatura(c.codigo), c.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tabelas, MensagensStatusTest,
    ::testing::Values(
        Caso{false, -30011, 1, "Documento foi alterado após assinatura. Erro-30011"},
        Caso{false, -30011, 2, "Document was changed after signed. Error-30011"},
        Caso{false, -30001, 1, "Arquivo inexistente. Erro:-30001"},
        // -1 is a call that could not be made: it reads "aborted" in every
        // language, never as the cancellation a person chose.
        Caso{false, -1, 1, "Processo de assinatura abortado!. Erro:-1"},
        Caso{false, -1, 2, "Signing process aborted!. Error:-1"},
        Caso{false, -1, 3, "Proceso de firma abortado!. Error:-1"},
        Caso{false, -30039, 2, ". Error-30039"},
        Caso{false, -12345, 1, "Erro interno da biblioteca CryptoAPI.. Erro-12345"},
        Caso{false, -30009, 3, "Error interno CryptoAPI. Error-30009"},
        // A code no server gives still reads with the fallback; -50023, which
        // the stored table lacked, now says what it is.
        Caso{true, -50999, 1, "FALHA em funções internas. Erro-50999"},
        Caso{true, -50023, 1, "Um arquivo .p7d com este nome já existe. Erro-50023"},
        Caso{true, -50001, 2, "FAILURE at internal functions. Error-50001"},
        // The servers' newer codes have texts of their own.
        Caso{false, -30060, 1, "O PIN (ou a senha da chave) está incorreto.. Erro-30060"},
        Caso{false, -30061, 2, "The PIN of the token/smart card could not be asked for.. Error-30061"},
        Caso{false, -30070, 3, "El archivo no contiene ninguna firma.. Error-30070"},
        Caso{false, -30074, 2, "The digest or signature algorithm is not accepted.. Error-30074"},
        Caso{true, -50460, 1,
             "O PIN (ou a senha da chave) do certificado de autenticação na ACT está incorreto.. Erro-50460"},
        // An unreachable or silent authority, a refusal over HTTP, a vanished
        // file: each says what happened, in the language in force.
        Caso{true, -1216, 1,
             "O servidor do carimbo do tempo não foi encontrado, recusou a conexão, não respondeu a tempo ou "
             "respondeu com erro; verifique o endereço, a porta e sua conexão. Erro-1216"},
        Caso{true, -1216, 2,
             "The time-stamp server was not found, refused the connection, did not answer in time or answered "
             "with an error; check the address, the port and your connection. Error-1216"},
        Caso{true, -1216, 3,
             "El servidor de sellado de tiempo no fue encontrado, rechazó la conexión, no respondió a tiempo o "
             "respondió con error; verifique la dirección, el puerto y su conexión. Error-1216"},
        Caso{true, -1204, 2, "The time-stamp server refused the request (HTTP 403). Error-1204"},
        Caso{true, -50454, 3,
             "La ACT que emitió el sello no es confiable (sin cadena hasta una raíz confiable o sin la finalidad de "
             "sellado de tiempo); el sello no fue grabado. Error-50454"},
        Caso{true, -50013, 1, "O arquivo a ser carimbado ou verificado não existe. Erro-50013"},
        Caso{false, -30001, 2, "File does not exist. Error:-30001"},
        Caso{false, -709, 1, "Não foi possível montar o caminho de certificação do certificado.. Erro-709"},
        // The same number means the CRL download's issuer name in the signing
        // server: each table keeps its own meaning.
        Caso{false, -1216, 2, "The certificate's issuer name could not be read.. Error-1216"}));

TEST(MensagensStatusTabelas, CadaCodigoUmaVezEUmaMensagemEmCadaIdioma) {
    const auto assinatura = codigosAssinatura();
    const auto carimbo = codigosCarimbo();
    // 84 and 69 codes of the stored tables, the codes the servers gained
    // on Linux (-30060, -30061, -30070 to -30074; -50460, -50461) and the
    // 35 and 41 codes the servers give that the stored tables lack.
    EXPECT_EQ(assinatura.size(), 126u);
    EXPECT_EQ(carimbo.size(), 112u);
    EXPECT_EQ(std::set<int>(assinatura.begin(), assinatura.end()).size(), assinatura.size());
    EXPECT_EQ(std::set<int>(carimbo.begin(), carimbo.end()).size(), carimbo.size());
    for (int idioma = 1; idioma <= 3; ++idioma) {
        IdiomaGuard guarda(idioma);
        const std::string reservaAssinatura = getMensagemErroAssinatura(-12345).substr(0, 10);
        for (int codigo : assinatura) {
            const std::string m = getMensagemErroAssinatura(codigo);
            EXPECT_NE(m.find(std::to_string(codigo)), std::string::npos) << m;
            // No known code reads as the fallback, except the fallback's own.
            if (codigo != -30007) {
                EXPECT_NE(m.substr(0, 10), reservaAssinatura) << codigo;
            }
        }
        const std::string reservaCarimbo = getMensagemErroCarimbo(-12345).substr(0, 10);
        for (int codigo : carimbo) {
            const std::string m = getMensagemErroCarimbo(codigo);
            EXPECT_NE(m.find(std::to_string(codigo)), std::string::npos) << m;
            if (codigo != -50001) {
                EXPECT_NE(m.substr(0, 10), reservaCarimbo) << codigo;
            }
        }
        // No failure code reads as the cancellation a person chooses.
        const std::string cancelado = idioma::texto(idioma::txtProcessoAssinaturaCancelado);
        for (int codigo : assinatura)
            EXPECT_EQ(getMensagemErroAssinatura(codigo).find(cancelado), std::string::npos) << codigo;
    }
}

}  // namespace
}  // namespace orv::desktop::ui
