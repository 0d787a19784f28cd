// The windowless command-line run against the real servers and the loopback
// time-stamping authority: sign (co-sign a .p7s), stamp, sign then stamp one
// file per run, its settings from an OrvSigner.ini of the test's own, its
// dialogs faked, every output judged by openssl.

#include "desktop/core/wrappers/TOrvAssinadora.h"  // first: the servers' headers before Qt's
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/testing/FakesJanelas.h"

#include <gtest/gtest.h>

#include "ConferirSaidas.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/pasta/TOrvSignerFacade.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::desktop::ui::testes {
namespace {

using namespace orv::desktop::ui::falsos;

using orv::tspk::testing::LoopbackTsa;
using orv::tspk::testing::TsaOptions;
using orv::ui::testing::CaixaMensagemRoteirizada;

// Expected messages are built from the same text table the facade reads, decoding idioma::texto's
// bytes as UTF-8, so the tests never retype Portuguese literals.
QString t(const idioma::TTextoIdioma& e) { return QString::fromUtf8(idioma::texto(e)); }
// File names in expected messages go through the same QString conversion as the paths handed to
// the facade, so both sides compare equal.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Each test gets a fresh ICP tree, a running loopback TSA, a scripted message box and its own ini
// file; executar then plays one launch of the program against them.
class Facade : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before anything calls t(), since every expected message comes from the Portuguese
        // table.
        idioma::IdiomaAtual = idioma::Portugues;
        // Done before the TSA is built, so its authority is already trusted in the tree's stores
        // when it is asked to stamp.
        confiarNaPkiDaAutoridade();
        // The TSA has to exist before escreverIni runs, because its URL and port are written into
        // [ServidorTSPK].
        tsa = std::make_unique<LoopbackTsa>(TsaOptions::defaults(ORV_TEST_PKI_DIR));
        certificado = std::make_shared<TOrvCertificado>(arvore.signatario());
        docs = arvore.pasta();
        // Scratch files for the openssl checks (chain, extracted content, token, signature value)
        // go here, apart from the documents being signed.
        trabalho = arvore.arvore().root() / "trabalho";
        fs::create_directories(trabalho);
        ini = arvore.arvore().root() / "OrvSigner.ini";
        // Writes the default ini. Tests that need other keys call escreverIni again, overwriting
        // the file before their first run.
        escreverIni("");
        // Any box without a scripted answer returns Ok, so information and error boxes never stall
        // a run. Tests that need Yes or No script those answers with responder.
        caixa.padrao = orv::ui::mrOk;
    }

    // geral and servidor are pasted in verbatim, so each must end with its own newline. servidor
    // lands after Porta, at the end of [ServidorTSPK]. For example, escreverIni("",
    // "AlgoritmoHash=512\n") gives an empty [Geral] section and the digest line as the file's last
    // line.
    void escreverIni(const std::string& geral, const std::string& servidor = "") {
        gravarTudo(ini, "[Geral]\n" + geral +
                            "[Seguranca]\nEscolherCertificado=1\n"
                            "[Autenticacao]\nEscolherCertificado=0\n"
                            "[LCR]\nDownload=0\n"
                            "[ServidorTSPK]\nOpcaoSelecao=1\nServidor=Teste\nHost=" +
                            tsa->httpUrl() + "\nPorta=" + std::to_string(tsa->httpPort()) + "\n" + servidor);
    }

    // One run as the program makes it: a new facade, one command, gone.
    int executar(const fs::path& arquivo, const QString& comando) {
        // Dialogs are made through factories, so the facade creates one only when it reaches that
        // step. That lets tests prove that no chooser was ever opened.
        DialogosFacade d;
        // resultadoSeletor is read when the chooser is created, not when the lambda is made, so a
        // test can set mrCancel before calling executar.
        d.seletor = [this]() -> std::unique_ptr<ISeletorCertificado> {
            auto s = std::make_unique<SeletorFalso>();
            s->resposta = resultadoSeletor;
            s->certificado = certificado;
            ++seletoresFeitos;
            return s;
        };
        d.comentario = [] { return std::make_unique<ComentarioFalso>(); };
        d.selecao = [] { return std::make_unique<SelecaoCarimboFalsa>(); };
        // Every call builds a new facade, like a new process. Only the files, caixa's record and
        // the TSA's request count carry over between runs.
        TOrvSignerFacade facade(std::move(d), caixa, ini);
        // A fixed clock makes the "signed at" line in messages comparable exactly with "15/03/2026
        // 14:30".
        facade.agora = [] { return QStringLiteral("15/03/2026 14:30"); };
        // The file comes first and the command second, as on the command line. The exit codes the
        // tests expect are 0 on success, 1 on error and 2 when the user declined.
        return facade.executar({q(arquivo), comando});
    }

    // Each document's bytes include its name, so every file's content differs and assinaturaValida
    // can compare the extracted content byte for byte.
    fs::path documento(const std::string& nome) {
        const fs::path p = docs / nome;
        gravarTudo(p, "Documento " + nome + "\n");
        return p;
    }

    // What a command is given: the document itself, or for stamping ("2")
    // its signature, made here beside it.
    fs::path alvoDoComando(const fs::path& doc, const char* comando) {
        // Commands "1" and "3" are given the document itself.
        if (std::string(comando) != "2") return doc;
        // For "2" the signature is made directly with TOrvAssinadora, outside the facade. The
        // stamp run then starts from a .p7s with no token, and the TSA's request count reflects
        // only the facade's runs.
        const fs::path p7s = doc.string() + ".p7s";
        TOrvAssinadora a;
        // assineArquivo returning 1 is taken as success; EXPECT rather than ASSERT because this
        // helper returns a value.
        EXPECT_EQ(a.assineArquivo(doc.string(), p7s.string(), "", certificado.get()), 1);
        return p7s;
    }

    // The tree's root holds docs, trabalho, the ini and tmp, and it supplies the signer
    // certificate.
    orv::desktop::testes::ArvoreIcp arvore;
    std::unique_ptr<LoopbackTsa> tsa;
    CaixaMensagemRoteirizada caixa;
    // Shared so that every chooser a run creates hands back the same certificate.
    std::shared_ptr<TOrvCertificado> certificado;
    fs::path docs, trabalho, ini;
    int resultadoSeletor = orv::ui::mrOk;
    int seletoresFeitos = 0;
};

// arquivos is the number of separate runs, each on a new document.
struct CasoComando {
    const char* nome;
    const char* comando;
    int arquivos;
};

class FacadeComando : public Facade, public ::testing::WithParamInterface<CasoComando> {};

TEST_P(FacadeComando, OneFilePerRunAndOneMessage) {
    const CasoComando& c = GetParam();
    for (int i = 1; i <= c.arquivos; ++i) {
        const fs::path doc = documento("doc" + std::to_string(i) + ".pdf");
        const fs::path p7s = doc.string() + ".p7s";
        const fs::path alvo = alvoDoComando(doc, c.comando);
        // Cleared on each pass, so the one-message check applies to that run alone and not to
        // earlier ones.
        caixa.chamadas.clear();
        ASSERT_EQ(executar(alvo, QString::fromLatin1(c.comando)), 0);
        ASSERT_EQ(caixa.chamadas.size(), 1u);
        const auto& m = caixa.chamadas[0];
        EXPECT_EQ(m.tipo, orv::ui::mtInformation) << m.mensagem.toStdString();
        EXPECT_TRUE(assinaturaValida(p7s, doc, trabalho));
        // Commands that sign ("1" and "3") end their message with this date line; stamping an
        // existing signature ("2") does not.
        const QString data = "\n" + t(idioma::txtAssinaturaGeradaDataHora) + ": 15/03/2026 14:30\n";
        if (std::string(c.comando) == "1") {
            EXPECT_EQ(m.mensagem, t(idioma::txtDocumentoAssinadoCorretamente) + data);
            EXPECT_FALSE(temCarimbo(p7s));
        } else if (std::string(c.comando) == "2") {
            EXPECT_EQ(m.mensagem, t(idioma::txtArquivosCarimbados) + q(p7s));
            EXPECT_TRUE(carimbosValidos(p7s, trabalho));
        } else {
            EXPECT_EQ(m.mensagem, t(idioma::txtArquivosCarimbados) + q(p7s) + data);
            EXPECT_TRUE(carimbosValidos(p7s, trabalho));
        }
    }
    // Each stamping run sends exactly one request, so StampTen expects 10. The direct signing done
    // in alvoDoComando sends none.
    if (std::string(c.comando) != "1") {
        EXPECT_EQ(tsa->requestCount(), static_cast<std::size_t>(c.arquivos));
    }
}

// The third argument names the cases after nome, so they appear as, for example,
// Table/FacadeComando.SignTen.
INSTANTIATE_TEST_SUITE_P(Table, FacadeComando,
                         ::testing::Values(CasoComando{"SignOne", "1", 1}, CasoComando{"SignTen", "1", 10},
                                           CasoComando{"StampOne", "2", 1}, CasoComando{"StampTen", "2", 10},
                                           CasoComando{"SignThenStampOne", "3", 1},
                                           CasoComando{"SignThenStampTen", "3", 10}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The command-line run stamps with the digest saved in the configuration
// window, read as the window reads it.
struct CasoDigestoFacade {
    const char* nome;
    const char* linha;    // the AlgoritmoHash line of [ServidorTSPK], or ""
    const char* comando;  // "2" stamp, "3" sign then stamp
    const char* openssl;  // the token's imprint digest as openssl names it
};

class FacadeDigesto : public Facade, public ::testing::WithParamInterface<CasoDigestoFacade> {};

// Checks that the digest named in [ServidorTSPK] is the one the token's message imprint uses, as
// openssl reports it.
TEST_P(FacadeDigesto, TheTokenImprintsWithTheSavedDigest) {
    const CasoDigestoFacade& c = GetParam();
    // Rewritten before the run, because the facade reads the ini at each run.
    escreverIni("", c.linha);
    const fs::path doc = documento("contrato.pdf");
    const fs::path p7s = doc.string() + ".p7s";
    const fs::path alvo = alvoDoComando(doc, c.comando);
    ASSERT_EQ(executar(alvo, QString::fromLatin1(c.comando)), 0);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtInformation) << caixa.chamadas[0].mensagem.toStdString();
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
    // For "AlgoritmoHash=512\n", openssl's "Hash Algorithm:" line must read sha512. With no key
    // (Carimbar_SemChave) it must read sha1.
    EXPECT_EQ(algoritmoDoCarimbo(p7s, trabalho), c.openssl);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FacadeDigesto,
    ::testing::Values(CasoDigestoFacade{"Carimbar_SHA256", "AlgoritmoHash=256\n", "2", "sha256"},
                      CasoDigestoFacade{"Carimbar_SHA512", "AlgoritmoHash=512\n", "2", "sha512"},
                      CasoDigestoFacade{"Carimbar_SemChave", "", "2", "sha1"},
                      CasoDigestoFacade{"AssinarECarimbar_SHA256", "AlgoritmoHash=256\n", "3", "sha256"},
                      CasoDigestoFacade{"AssinarECarimbar_SHA512", "AlgoritmoHash=512\n", "3", "sha512"}),
    [](const auto& i) { return std::string(i.param.nome); });

// The first run creates the .p7s with one signer. Running "1" on that .p7s adds a second signer to
// the same file, and "3" adds a third. carimbosValidos demands a token on every signer, so the
// last run must leave all three stamped.
TEST_F(Facade, CoSigningASignatureRewritesIt) {
    const fs::path doc = documento("contrato.pdf");
    const fs::path p7s = doc.string() + ".p7s";
    ASSERT_EQ(executar(doc, "1"), 0);
    ASSERT_EQ(executar(p7s, "1"), 0);
    EXPECT_EQ(contarAssinantes(p7s), 2u);
    EXPECT_TRUE(assinaturaValida(p7s, doc, trabalho));
    ASSERT_EQ(executar(p7s, "3"), 0);
    EXPECT_EQ(contarAssinantes(p7s), 3u);
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
}

// Answering No gives exit code 2 with the old file untouched, no chooser and no TSA request, so
// the question comes before any signing or stamping. Answering Yes then replaces the placeholder.
TEST_F(Facade, SignThenStampAsksBeforeReplacingAnExistingSignature) {
    const fs::path doc = documento("contrato.pdf");
    const fs::path p7s = doc.string() + ".p7s";
    gravarTudo(p7s, "assinatura anterior");
    caixa.responder({orv::ui::mrNo});
    EXPECT_EQ(executar(doc, "3"), 2);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    // The question names the path, then CRLF, then the text.
    EXPECT_EQ(caixa.chamadas[0].mensagem, q(p7s) + "\r\n" + t(idioma::txtArquivoAssinadoJaExiste));
    EXPECT_EQ(lerTudo(p7s), "assinatura anterior");
    EXPECT_EQ(seletoresFeitos, 0);
    EXPECT_EQ(tsa->requestCount(), 0u);

    caixa.chamadas.clear();
    caixa.responder({orv::ui::mrYes});
    EXPECT_EQ(executar(doc, "3"), 0);
    EXPECT_TRUE(assinaturaValida(p7s, doc, trabalho));
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
}

// With DeixarDocAssinadoDirCorrente=1, the .p7s goes to DirDocumentoAssinado, nothing is written
// beside the document, and the message names the copy's path.
TEST_F(Facade, SignThenStampIntoTheOutputFolderStampsTheCopyAndNamesIt) {
    const fs::path saida = arvore.arvore().root() / "assinados";
    fs::create_directories(saida);
    escreverIni("DeixarDocAssinadoDirCorrente=1\nDirDocumentoAssinado=" + saida.string() + "\n");
    const fs::path doc = documento("laudo.pdf");
    ASSERT_EQ(executar(doc, "3"), 0);
    const fs::path p7s = saida / "laudo.pdf.p7s";
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_TRUE(caixa.chamadas[0].mensagem.startsWith(t(idioma::txtArquivosCarimbados) + q(p7s) + "\n"))
        << caixa.chamadas[0].mensagem.toStdString();
    EXPECT_TRUE(assinaturaValida(p7s, doc, trabalho));
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));
    // No regular file may remain inside any tmp folder whose name starts with "orvassinatura-".
    // rfind with position 0 is a prefix test.
    for (const auto& e : fs::recursive_directory_iterator(arvore.arvore().root() / "tmp"))
        EXPECT_FALSE(e.is_regular_file() && e.path().parent_path().filename().string().rfind("orvassinatura-", 0) == 0)
            << e.path();
}

// Stopping the TSA makes "3" fail as a whole with exit code 1, leaving no .p7s even though signing
// alone could have succeeded.
TEST_F(Facade, AnAuthorityThatIsDownLeavesNoOutput) {
    const fs::path doc = documento("peticao.pdf");
    tsa->stop();
    EXPECT_EQ(executar(doc, "3"), 1);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtError);
    // The stamp's error with the file, then that nothing was signed either.
    const QStringList linhas = caixa.chamadas[0].mensagem.split(QLatin1Char('\n'));
    // Exactly two lines: the stamp error ending in ": " and the document path, then
    // txtNaoAssinadoNemCarimbado.
    ASSERT_EQ(linhas.size(), 2) << caixa.chamadas[0].mensagem.toStdString();
    EXPECT_TRUE(linhas[0].endsWith(QStringLiteral(": ") + q(doc))) << linhas[0].toStdString();
    EXPECT_EQ(linhas[1], t(idioma::txtNaoAssinadoNemCarimbado));
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));
}

// Cancelling the chooser gives exit code 2 for both signing commands, with no message box at all
// and no output.
TEST_F(Facade, ACancelledChooserShowsNothing) {
    resultadoSeletor = orv::ui::mrCancel;
    const fs::path doc = documento("a.pdf");
    EXPECT_EQ(executar(doc, "1"), 2);
    EXPECT_EQ(executar(doc, "3"), 2);
    EXPECT_TRUE(caixa.chamadas.empty());
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));
}

// A file that is missing, or a folder, named with a command: said in one
// error naming it; no dialog, no output.
TEST_F(Facade, AMissingFileOrAFolderIsSaidAndNothingRuns) {
    // There are six runs, each command on a missing path and on a folder. Each must exit with 1
    // and show one error that starts with the matching text and ends with a newline and the path.
    for (const char* comando : {"1", "2", "3"}) {
        for (const fs::path& alvo : {docs / "nao existe.pdf", docs}) {
            caixa.chamadas.clear();
            EXPECT_EQ(executar(alvo, QString::fromLatin1(comando)), 1) << comando << ' ' << alvo;
            ASSERT_EQ(caixa.chamadas.size(), 1u) << comando << ' ' << alvo;
            EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtError);
            EXPECT_TRUE(caixa.chamadas[0].mensagem.endsWith(QLatin1Char('\n') + q(alvo)))
                << caixa.chamadas[0].mensagem.toStdString();
            EXPECT_TRUE(caixa.chamadas[0].mensagem.startsWith(
                t(alvo == docs ? idioma::txtNaoEArquivoComum : idioma::txtArquivoInexistente)));
        }
    }
    // Checked after all six runs: none of them reached the chooser or the TSA.
    EXPECT_EQ(seletoresFeitos, 0);
    EXPECT_EQ(tsa->requestCount(), 0u);
}

// codigo is the expected exit code; mensagem is whether exactly one error box is expected.
struct CasoArgumento {
    const char* nome;
    const char* comando;
    int codigo;
    bool mensagem;
};

class FacadeArgumento : public Facade, public ::testing::WithParamInterface<CasoArgumento> {};

TEST_P(FacadeArgumento, CommandsOutsideTheThreeShowNothingOrTheConversionError) {
    const fs::path doc = documento("a.pdf");
    // "4" and "0" are valid numbers outside 1 to 3, so they exit with 0 silently. "abc" exits with
    // 1, and its error contains the argument.
    EXPECT_EQ(executar(doc, QString::fromLatin1(GetParam().comando)), GetParam().codigo);
    EXPECT_EQ(caixa.chamadas.size(), GetParam().mensagem ? 1u : 0u);
    if (GetParam().mensagem) {
        EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtError);
        EXPECT_TRUE(caixa.chamadas[0].mensagem.contains(QString::fromLatin1(GetParam().comando)));
    }
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));
}

INSTANTIATE_TEST_SUITE_P(Table, FacadeArgumento,
                         ::testing::Values(CasoArgumento{"Four", "4", 0, false}, CasoArgumento{"Zero", "0", 0, false},
                                           CasoArgumento{"NotANumber", "abc", 1, true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// For -50400 the facade's table gives its own fallback text, which differs from
// getMensagemErroCarimbo's. For -50001 the two agree.
TEST(FacadeMensagens, TheFacadesStampTableReadsMinus50400WithTheFallback) {
    idioma::IdiomaAtual = idioma::Portugues;
    EXPECT_EQ(mensagemErroCarimboFacade(-50400), "FALHA em funções internas. Erro-50400");
    EXPECT_EQ(mensagemErroCarimboFacade(-50001), getMensagemErroCarimbo(-50001));
    EXPECT_NE(getMensagemErroCarimbo(-50400), mensagemErroCarimboFacade(-50400));
}

}  // namespace
}  // namespace orv::desktop::ui::testes
