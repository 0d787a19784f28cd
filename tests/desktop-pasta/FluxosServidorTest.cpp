// The folder tab's signing, stamping and sign-then-stamp runs against the
// real servers (registered into the test's own state tree, the ICP test PKI
// in its stores) and the loopback time-stamping authority, with fakes of the
// chooser, the comment dialog, the configuration window and the server
// selection. Every output is judged by openssl.

// The servers' headers before Qt's (its `slots` macro meets their names).
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/testing/FakesJanelas.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include "ConferirSaidas.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/pasta/FluxosPasta.h"
#include "platform/ui/Tarefa.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::desktop::ui::testes {
namespace {

using namespace orv::desktop::ui::falsos;

using orv::tspk::testing::LoopbackTsa;
using orv::tspk::testing::TsaOptions;
using orv::ui::testing::CaixaMensagemRoteirizada;
using orv::ui::testing::ChamadaMensagem;

// Converts the UTF-8 text that idioma::texto gives for an entry into a QString, so expected
// messages are built from the same text tables the flows use rather than from copied literals.
QString t(const idioma::TTextoIdioma& e) { return QString::fromUtf8(idioma::texto(e)); }
// Paths become QStrings through their native string form, so they compare character for character
// with the paths the flows write into their summaries and questions.
QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// Stops before file `parar` (0 based), as a user pressing Cancel then would.
class ProgressoQueCancela final : public ProgressoLote {
public:
    // Keeps a reference to the caller's vector, so that vector must outlive this progress object
    // and every run that uses it.
    explicit ProgressoQueCancela(int parar, std::vector<int>& vistos) : parar_(parar), vistos_(vistos) {}
    // The total is logged negated so it cannot be confused with a file index in the same log; a
    // run over ten files starts the log with -10.
    void iniciar(int total) override { vistos_.push_back(-total); }
    // Every index asked about is logged, including the one that stops the run, and only parar
    // returns false; with parar 3 the log ends 0, 1, 2, 3 and files 0 to 2 are the only ones
    // processed.
    bool antesDoArquivo(int indice, const QString&) override {
        vistos_.push_back(indice);
        return indice != parar_;
    }
    void concluir() override {}

private:
    int parar_;
    std::vector<int>& vistos_;
};

class Fluxos : public ::testing::Test {
protected:
    // Each test gets a fresh state tree, loopback authority and flows object; the clock string is
    // fixed so summaries can be matched literally. Ok is the message box's default answer, so any
    // question a test does not script lets the run go on.
    void SetUp() override {
        // Resetting the language here means a test that switches it cannot leak the switch into
        // the next test, even if it stops early.
        idioma::IdiomaAtual = idioma::Portugues;
        confiarNaPkiDaAutoridade();
        tsa = std::make_unique<LoopbackTsa>(TsaOptions::defaults(ORV_TEST_PKI_DIR));
        certificado = std::make_shared<TOrvCertificado>(arvore.signatario());
        principal.seletor.certificado = certificado;
        principal.configuracao.servidorPadrao = false;  // the stamps go to the chosen server
        // The server selection points at the loopback authority's HTTP URL and port; the
        // silent-authority cases over TCP replace both.
        principal.selecao.host = QString::fromStdString(tsa->httpUrl());
        principal.selecao.porta = tsa->httpPort();
        docs = arvore.pasta();
        principal.aba.pasta = q(docs);
        trabalho = arvore.arvore().root() / "trabalho";
        fs::create_directories(trabalho);
        // Built without a progress factory; the tests that need the progress dialog or a
        // cancelling progress build their own FluxosPasta.
        fluxos = std::make_unique<FluxosPasta>(principal, caixa);
        // The fixed date and time is what the summary's date line must carry, as the batch test
        // checks.
        fluxos->agora = [] { return QStringLiteral("15/03/2026 14:30"); };
        caixa.padrao = orv::ui::mrOk;
    }

    // Writes, or overwrites, a file in the folder under test whose text differs per name and is
    // padded with 2000 'x' so no document is empty.
    fs::path documento(const std::string& nome) {
        const fs::path p = docs / nome;
        gravarTudo(p, "Documento " + nome + "\n" + std::string(2000, 'x'));
        return p;
    }

    // Names run doc01, doc02 and so on; the two-digit padding keeps name order equal to number
    // order up to 99 files.
    QStringList documentos(int n, const char* extensao = ".txt") {
        QStringList lista;
        for (int i = 1; i <= n; ++i) {
            char nome[32];
            std::snprintf(nome, sizeof nome, "doc%02d%s", i, extensao);
            lista << q(documento(nome));
        }
        return lista;
    }

    // Signs with the main window's signer directly, outside the flows, with the comment "Antes"; a
    // result of 1 counts as success. EXPECT rather than ASSERT lets the path be returned and the
    // later checks report too.
    fs::path assinarAntes(const fs::path& doc) {
        const fs::path p7s = doc.string() + ".p7s";
        EXPECT_EQ(principal.assinadora()->assineArquivo(doc.string(), p7s.string(), "Antes", certificado.get()), 1);
        return p7s;
    }

    // No signature file is left in the private temporary folder.
    ::testing::AssertionResult semIntermediarios() {
        // The private temporary folder lives under the tree's root; if it was never created,
        // nothing can be left behind.
        const fs::path tmp = arvore.arvore().root() / "tmp";
        if (!fs::exists(tmp)) return ::testing::AssertionSuccess();
        // Only regular files whose direct parent folder name starts with "orvassinatura-" count;
        // rfind with position 0 is a prefix test, and empty folders of that name do not fail.
        for (const auto& e : fs::recursive_directory_iterator(tmp))
            if (e.is_regular_file() && e.path().parent_path().filename().string().rfind("orvassinatura-", 0) == 0)
                return ::testing::AssertionFailure() << "left behind: " << e.path();
        return ::testing::AssertionSuccess();
    }

    // Expects exactly one message box of the given type and returns it. When there was none, an
    // empty call is pushed so the returned reference stays valid and the test fails instead of
    // crashing; when there were several, the last one is returned.
    const ChamadaMensagem& unicaCaixa(orv::ui::TMsgDlgType tipo) {
        EXPECT_EQ(caixa.chamadas.size(), 1u);
        if (caixa.chamadas.empty()) caixa.chamadas.push_back({});
        EXPECT_EQ(caixa.chamadas.back().tipo, tipo) << caixa.chamadas.back().mensagem.toStdString();
        return caixa.chamadas.back();
    }

    orv::desktop::testes::ArvoreIcp arvore;
    std::unique_ptr<LoopbackTsa> tsa;
    JanelaPrincipalFalsa principal;
    CaixaMensagemRoteirizada caixa;
    std::shared_ptr<TOrvCertificado> certificado;
    // Declared after principal and caixa, so it is destroyed before the two objects it was built
    // from.
    std::unique_ptr<FluxosPasta> fluxos;
    fs::path docs;
    fs::path trabalho;
};

// One row of the batch table: the suffix of the test's name, the operation run and how many
// documents it covers.
struct CasoLote {
    const char* nome;
    OperacaoArquivo operacao;
    int arquivos;
};

class FluxosLote : public Fluxos, public ::testing::WithParamInterface<CasoLote> {};

TEST_P(FluxosLote, EveryFileSignedOrStampedAndOneSummary) {
    const CasoLote& c = GetParam();
    const QStringList docsLista = documentos(c.arquivos);
    QStringList selecionados;
    for (const QString& d : docsLista)
        selecionados << (c.operacao == OperacaoArquivo::Carimbar ? q(assinarAntes(d.toStdString())) : d);
    principal.aba.selecionados = selecionados;

    fluxos->executar(c.operacao);

    const QString resumo = unicaCaixa(orv::ui::mtInformation).mensagem;
    SCOPED_TRACE(resumo.toStdString());
    const QStringList linhas = resumo.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Stamping yields one line per file; signing and sign-then-stamp yield two, the file's line
    // and the date line. Ten files signed give 20 non-empty lines.
    EXPECT_EQ(linhas.size(), c.operacao == OperacaoArquivo::Carimbar ? c.arquivos : 2 * c.arquivos) << resumo.toStdString();
    for (const QString& d : docsLista) {
        const fs::path p7s = d.toStdString() + ".p7s";
        ASSERT_TRUE(fs::exists(p7s)) << p7s;
        EXPECT_TRUE(assinaturaValida(p7s, d.toStdString(), trabalho));
        switch (c.operacao) {
            case OperacaoArquivo::Assinar:
                // Signing's pair of lines: the success text, the document's path, then the date
                // line with the fixed clock.
                EXPECT_TRUE(resumo.contains(t(idioma::txtDocumentoAssinadoCorretamente) + QStringLiteral(": ") + d + "\n" +
                                            t(idioma::txtAssinaturaGeradaDataHora) + ": 15/03/2026 14:30"));
                EXPECT_FALSE(temCarimbo(p7s));
                break;
            case OperacaoArquivo::Carimbar:
                // The stamped text is followed by the .p7s path with no separator between them.
                EXPECT_TRUE(resumo.contains(t(idioma::txtArquivosCarimbados) + d + ".p7s"));
                EXPECT_TRUE(carimbosValidos(p7s, trabalho));
                break;
            case OperacaoArquivo::AssinarECarimbar:
                EXPECT_TRUE(resumo.contains(t(idioma::txtArquivosCarimbados) + d + ".p7s\n" +
                                            t(idioma::txtAssinaturaGeradaDataHora)));
                EXPECT_TRUE(carimbosValidos(p7s, trabalho));
                break;
        }
    }
    if (c.operacao != OperacaoArquivo::Assinar) {
        // Exactly one request reaches the authority per file; plain signing sends none, so it is
        // not checked.
        EXPECT_EQ(tsa->requestCount(), static_cast<std::size_t>(c.arquivos));
    }
    // The dialogs were asked once per run, not per file.
    if (c.operacao != OperacaoArquivo::Carimbar) {
        // The chooser opened once, in mode 1, and the comment dialog once, even for ten files.
        EXPECT_EQ(principal.seletor.modos, std::vector<int>{1});
        EXPECT_EQ(principal.comentario.chamadas, 1);
    }
    EXPECT_TRUE(semIntermediarios());
}

// Each row's nome becomes the test's name suffix, so it must be a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, FluxosLote,
    ::testing::Values(CasoLote{"SignOne", OperacaoArquivo::Assinar, 1}, CasoLote{"SignTen", OperacaoArquivo::Assinar, 10},
                      CasoLote{"StampOne", OperacaoArquivo::Carimbar, 1},
                      CasoLote{"StampTen", OperacaoArquivo::Carimbar, 10},
                      CasoLote{"SignThenStampOne", OperacaoArquivo::AssinarECarimbar, 1},
                      CasoLote{"SignThenStampTen", OperacaoArquivo::AssinarECarimbar, 10}),
    [](const auto& info) { return std::string(info.param.nome); });

// Selecting a .p7s co-signs it: the signer count goes from 1 to 2, then to 3 when sign-then-stamp
// runs on the same file, which is also stamped.
TEST_F(Fluxos, CoSigningAndCoSignThenStampRewriteTheSignatureInPlace) {
    const fs::path doc = documento("contrato.pdf");
    const fs::path p7s = assinarAntes(doc);
    principal.aba.selecionados = {q(p7s)};
    fluxos->assinarSelecionados();
    unicaCaixa(orv::ui::mtInformation);
    EXPECT_EQ(contarAssinantes(p7s), 2u);
    EXPECT_TRUE(assinaturaValida(p7s, doc, trabalho));

    caixa.chamadas.clear();
    fluxos->assinarECarimbarSelecionados();
    // The co-signature replaces its own input: nothing to confirm.
    EXPECT_TRUE(unicaCaixa(orv::ui::mtInformation).mensagem.contains(t(idioma::txtArquivosCarimbados) + q(p7s)));
    EXPECT_EQ(contarAssinantes(p7s), 3u);
    EXPECT_TRUE(assinaturaValida(p7s, doc, trabalho));
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
    EXPECT_TRUE(semIntermediarios());
}

TEST_F(Fluxos, StampingRefusesADocumentInItsLine) {
    const fs::path doc = documento("nota.txt");
    const fs::path p7s = assinarAntes(doc);
    principal.aba.selecionados = {q(doc), q(p7s)};
    fluxos->carimbarSelecionados();
    const QString resumo = unicaCaixa(orv::ui::mtInformation).mensagem;
    EXPECT_TRUE(resumo.contains(t(idioma::txtExtensaoInvalidaNaoP7s) + QStringLiteral(": ") + q(doc)));
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
}

struct CasoExistente {
    const char* nome;
    OperacaoArquivo operacao;
};

class FluxosExistente : public Fluxos, public ::testing::WithParamInterface<CasoExistente> {};

// Plain signing asked before overwriting an existing signature file; the
// sign-then-stamp run now asks too, before any dialog.
TEST_P(FluxosExistente, AnExistingSignatureIsReplacedOnlyWhenTheUserSaysYes) {
    const fs::path doc = documento("contrato.txt");
    const fs::path p7s = doc.string() + ".p7s";
    // The existing file holds plain text, not a signature, so any overwrite is detectable byte for
    // byte.
    gravarTudo(p7s, "assinatura anterior");
    principal.aba.selecionados = {q(doc)};

    // No to the overwrite question ends the run with that question as its only box: the file keeps
    // its text and the authority gets no request.
    caixa.responder({orv::ui::mrNo});
    fluxos->executar(GetParam().operacao);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtConfirmation);
    // The question is the .p7s path, a CRLF, then the already-exists text.
    EXPECT_EQ(caixa.chamadas[0].mensagem, q(p7s) + QStringLiteral("\r\n") + t(idioma::txtArquivoAssinadoJaExiste));
    EXPECT_EQ(lerTudo(p7s), "assinatura anterior");
    EXPECT_EQ(tsa->requestCount(), 0u);

    caixa.chamadas.clear();
    // Yes gives two boxes, the question and then the summary, and the file becomes a valid
    // signature, also stamped for sign-then-stamp.
    caixa.responder({orv::ui::mrYes});
    fluxos->executar(GetParam().operacao);
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_EQ(caixa.chamadas[1].tipo, orv::ui::mtInformation);
    EXPECT_TRUE(assinaturaValida(p7s, doc, trabalho));
    if (GetParam().operacao == OperacaoArquivo::AssinarECarimbar) {
        EXPECT_TRUE(carimbosValidos(p7s, trabalho));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FluxosExistente,
                         ::testing::Values(CasoExistente{"Sign", OperacaoArquivo::Assinar},
                                           CasoExistente{"SignThenStamp", OperacaoArquivo::AssinarECarimbar}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Fluxos, SignThenStampIntoTheOutputFolderStampsTheCopyAndNamesIt) {
    const fs::path saida = arvore.arvore().root() / "assinados";
    fs::create_directories(saida);
    principal.configuracao.usarPasta = true;
    // The output folder is given without a trailing separator; the expected path below still has
    // one between the folder and the file name.
    principal.configuracao.pasta = q(saida);  // no trailing separator
    const fs::path doc = documento("laudo.txt");
    principal.aba.selecionados = {q(doc)};
    fluxos->assinarECarimbarSelecionados();

    const fs::path p7s = saida / "laudo.txt.p7s";
    EXPECT_TRUE(unicaCaixa(orv::ui::mtInformation).mensagem.startsWith(t(idioma::txtArquivosCarimbados) + q(p7s) + "\n"));
    EXPECT_TRUE(assinaturaValida(p7s, doc, trabalho));
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
    // Writing into the output folder leaves nothing beside the original document.
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));
    EXPECT_TRUE(semIntermediarios());
}

TEST_F(Fluxos, TheDefaultOutputFolderIsUnderTheHome) {
    const fs::path casa = arvore.arvore().root() / "casa";
    // HOME points into the test tree, so the default folder resolves to its Repositorio subfolder
    // instead of the real home.
    VariavelAmbiente home("HOME", casa.string());
    principal.configuracao.usarPasta = true;
    principal.configuracao.pasta.clear();
    const fs::path doc = documento("recibo.txt");
    principal.aba.selecionados = {q(doc)};
    fluxos->assinarSelecionados();
    unicaCaixa(orv::ui::mtInformation);
    EXPECT_TRUE(assinaturaValida(casa / "Repositorio" / "recibo.txt.p7s", doc, trabalho));
}

TEST_F(Fluxos, AnOutputFolderThatCannotBeWrittenLosesNothing) {
    fs::path saida = arvore.arvore().root() / "somente-leitura";
    fs::create_directories(saida);
    // 0555 removes write permission from the output folder for everyone but root.
    chmod(saida.c_str(), 0555);
    // Root writes into a read-only folder; a folder under a file refuses
    // everyone.
    if (geteuid() == 0) {
        gravarTudo(arvore.arvore().root() / "arquivo", "x");
        // A folder path under a regular file, which no user can create or write.
        saida = arvore.arvore().root() / "arquivo" / "pasta";
    }
    principal.configuracao.usarPasta = true;
    principal.configuracao.pasta = q(saida);
    const fs::path doc = documento("ata.txt");
    const std::string original = lerTudo(doc);
    principal.aba.selecionados = {q(doc)};

    // The signature is made in the private folder; only its final
    // replacement fails, and the file's line says so.
    const QString falha = t(idioma::txtProblemaSalvarArquivoPasta) + QStringLiteral(": ") + q(doc) + "\n";
    fluxos->assinarSelecionados();
    EXPECT_EQ(unicaCaixa(orv::ui::mtInformation).mensagem, falha);

    // Sign then stamp: the same line, and that the file was neither signed
    // nor stamped.
    caixa.chamadas.clear();
    fluxos->assinarECarimbarSelecionados();
    EXPECT_EQ(unicaCaixa(orv::ui::mtInformation).mensagem,
              falha.chopped(1) + "\n" + t(idioma::txtNaoAssinadoNemCarimbado) + "\n");
    EXPECT_TRUE(semIntermediarios());
    // The document itself is untouched, and no signature appears beside it either.
    EXPECT_EQ(lerTudo(doc), original);
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));
    // Write permission is restored on the folder by its original path, since saida may have been
    // redirected under root, so the tree can be removed.
    chmod((arvore.arvore().root() / "somente-leitura").c_str(), 0755);
}

// Three cancel points in turn: the chooser, the comment dialog and the server selection. None of
// them shows a message box or writes a signature.
TEST_F(Fluxos, ACancelledDialogSignsNothingShowsNothingAndForgetsTheCertificate) {
    const fs::path doc = documento("contrato.txt");
    principal.aba.selecionados = {q(doc)};
    principal.ultimo = certificado;

    principal.seletor.resposta = orv::ui::mrCancel;
    fluxos->assinarSelecionados();
    EXPECT_TRUE(caixa.chamadas.empty());
    // Cancelling the chooser also clears the certificate the main window remembered from an
    // earlier run.
    EXPECT_FALSE(principal.ultimo);
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));

    principal.seletor.resposta = orv::ui::mrOk;
    principal.comentario.resposta = orv::ui::mrCancel;
    fluxos->assinarECarimbarSelecionados();
    EXPECT_TRUE(caixa.chamadas.empty());
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));

    principal.comentario.resposta = orv::ui::mrOk;
    principal.selecao.resposta = orv::ui::mrCancel;
    fluxos->assinarECarimbarSelecionados();
    EXPECT_TRUE(caixa.chamadas.empty());
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));
    // No cancelled run reached the authority.
    EXPECT_EQ(tsa->requestCount(), 0u);
}

TEST_F(Fluxos, AnAuthorityThatIsDownGivesEachFileItsStampErrorLine) {
    const fs::path doc = documento("peticao.txt");
    const fs::path p7s = assinarAntes(doc);
    const std::string antes = lerTudo(p7s);
    const fs::path outro = documento("outro.txt");
    // The authority is stopped before any run, so every stamp request fails.
    tsa->stop();

    principal.aba.selecionados = {q(p7s)};
    fluxos->carimbarSelecionados();
    const QString resumo = unicaCaixa(orv::ui::mtInformation).mensagem;
    EXPECT_FALSE(resumo.contains(t(idioma::txtArquivosCarimbados))) << resumo.toStdString();
    // With the authority down, the summary ends with the file's error line, whose text is followed
    // by ": " and the path.
    EXPECT_TRUE(resumo.endsWith(QStringLiteral(": ") + q(p7s) + "\n")) << resumo.toStdString();
    EXPECT_EQ(lerTudo(p7s), antes);

    caixa.chamadas.clear();
    principal.aba.selecionados = {q(outro)};
    fluxos->assinarECarimbarSelecionados();
    const QString resumo2 = unicaCaixa(orv::ui::mtInformation).mensagem;
    EXPECT_FALSE(resumo2.contains(t(idioma::txtArquivosCarimbados))) << resumo2.toStdString();
    // Sign-then-stamp adds the not-signed-nor-stamped line, and no .p7s is kept beside the
    // document.
    EXPECT_TRUE(resumo2.endsWith(QStringLiteral(": ") + q(outro) + "\n" + t(idioma::txtNaoAssinadoNemCarimbado) + "\n"))
        << resumo2.toStdString();
    EXPECT_FALSE(fs::exists(outro.string() + ".p7s"));
}

TEST_F(Fluxos, ALongRunStopsBetweenFilesWhenCancelled) {
    std::vector<int> vistos;
    // This flows object gets a factory that builds a progress stopping at index 3 and logging into
    // vistos.
    FluxosPasta comProgresso(principal, caixa, [&] { return std::make_unique<ProgressoQueCancela>(3, vistos); });
    const QStringList lista = documentos(10);
    principal.aba.selecionados = lista;
    comProgresso.assinarSelecionados();
    // The log holds the total negated, then the indices asked about, ending at the one that
    // stopped the run.
    EXPECT_EQ(vistos, (std::vector<int>{-10, 0, 1, 2, 3}));
    const QString resumo = unicaCaixa(orv::ui::mtInformation).mensagem;
    EXPECT_TRUE(resumo.endsWith(t(idioma::txtProcessoAssinaturaCancelado) + "\n")) << resumo.toStdString();
    for (int i = 0; i < lista.size(); ++i)
        EXPECT_EQ(fs::exists(lista[i].toStdString() + ".p7s"), i < 3) << i;
}

// An authority that takes the request and never answers: the wait runs off
// the screen thread behind the progress dialog, whose Cancel ends it at once;
// the file is not listed as stamped and its signature stays as it was, in
// the run with the stamp alone and in the one that signs first.
struct CasoSilencio {
    const char* nome;
    OperacaoArquivo operacao;
    bool tcp;  // the authority over raw TCP; else over HTTP
};

class FluxosSilencio : public Fluxos, public ::testing::WithParamInterface<CasoSilencio> {};

TEST_P(FluxosSilencio, TheWindowKeepsWorkingAndCancelEndsTheWaitAtOnce) {
    const CasoSilencio& c = GetParam();
    const fs::path doc = documento("contrato.pdf");
    const fs::path p7s = assinarAntes(doc);
    const std::string antes = lerTudo(p7s);
    // The responder takes each request and never answers.
    tsa->setResponder([](const orv::tspk::testing::TsaRequest&) { return orv::tspk::testing::TsaAnswer::silent(); });
    if (c.tcp) {
        // Over TCP the selection names the loopback address and the authority's TCP port instead
        // of its HTTP URL.
        principal.selecao.host = QStringLiteral("127.0.0.1");
        principal.selecao.porta = tsa->tcpPort();
    }
    // Stamping selects the .p7s; sign-then-stamp selects the document, whose .p7s already exists,
    // so it first asks to replace it.
    principal.aba.selecionados = {q(c.operacao == OperacaoArquivo::Carimbar ? p7s : doc)};
    caixa.padrao = orv::ui::mrYes;  // the existing signature may be replaced
    // The real Qt progress dialog with no parent window, so its Cancel button can be clicked.
    FluxosPasta comProgresso(principal, caixa, [] { return criarProgressoLoteQt(nullptr); });

    // A timer of the screen thread keeps firing while the authority is
    // awaited; once the request has arrived and the timer has fired a few
    // times, Cancel is clicked on the progress dialog.
    int tiques = 0;
    // Counts the screen thread's timer ticks, proving the event loop keeps running while the
    // authority is awaited.
    QTimer relogio;
    relogio.setInterval(10);
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++tiques; });
    QElapsedTimer decorrido;
    qint64 canceladoEm = -1;
    int tiquesAntesDoPedido = -1;
    QTimer vigia;
    vigia.setInterval(10);
    // Clicks Cancel once, after the request has arrived and the screen timer has ticked ten more
    // times (about 100 ms at 10 ms each); canceladoEm being set keeps it from clicking twice.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (tsa->requestCount() == 0 || canceladoEm >= 0) return;
        if (tiquesAntesDoPedido < 0) tiquesAntesDoPedido = tiques;
        if (tiques < tiquesAntesDoPedido + 10) return;
        auto* dialogo = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // The progress dialog may not be modal yet; the next tick tries again.
        if (dialogo == nullptr) return;
        // The dialog's first push button is taken as its Cancel button.
        auto* cancelar = dialogo->findChild<QPushButton*>();
        // An ASSERT inside the lambda only returns from the lambda; the failure is still recorded
        // for the test.
        ASSERT_NE(cancelar, nullptr);
        canceladoEm = decorrido.elapsed();
        cancelar->click();
    });
    relogio.start();
    vigia.start();
    decorrido.start();
    if (c.operacao == OperacaoArquivo::Carimbar) comProgresso.carimbarSelecionados();
    else comProgresso.assinarECarimbarSelecionados();
    const qint64 fim = decorrido.elapsed();
    vigia.stop();
    relogio.stop();

    // canceladoEm stays -1 when no click happened, which means the run returned without ever
    // waiting behind the dialog.
    ASSERT_GE(canceladoEm, 0) << "the progress dialog never waited for the authority";
    EXPECT_GE(tiques, tiquesAntesDoPedido + 10);
    // The run must return within 2000 ms of the click.
    EXPECT_LT(fim - canceladoEm, 2000) << "cancel did not end the wait";
    // Sign-then-stamp first asked to replace the existing signature.
    ASSERT_EQ(caixa.chamadas.size(), c.operacao == OperacaoArquivo::Carimbar ? 1u : 2u);
    EXPECT_EQ(caixa.chamadas.back().tipo, orv::ui::mtInformation);
    const QString resumo = caixa.chamadas.back().mensagem;
    const auto& cancelado = c.operacao == OperacaoArquivo::Carimbar ? idioma::txtProcessoCarimboCancelado
                                                                     : idioma::txtProcessoAssinaturaCancelado;
    // The summary is exactly the cancelled line for the operation, with no line for the file.
    EXPECT_EQ(resumo, t(cancelado) + QLatin1Char('\n'));
    EXPECT_FALSE(resumo.contains(t(idioma::txtArquivosCarimbados)));

    // The dropped work ends at once, with the authority still silent and
    // its network deadline far away: the cancellation reached the request
    // itself. Nothing it did reaches the signature.
    orv::ui::aguardarTarefasPendentes();
    EXPECT_LT(decorrido.elapsed() - canceladoEm, 2000) << "the dropped work went on waiting for the authority";
    tsa->stop();
    // The signature keeps its earlier bytes and gains no stamp.
    EXPECT_EQ(lerTudo(p7s), antes);
    EXPECT_FALSE(temCarimbo(p7s));
    EXPECT_TRUE(semIntermediarios());
}

// Three rows: stamping and sign-then-stamp over HTTP, and stamping alone over TCP.
INSTANTIATE_TEST_SUITE_P(Table, FluxosSilencio,
                         ::testing::Values(CasoSilencio{"Stamp", OperacaoArquivo::Carimbar, false},
                                           CasoSilencio{"SignThenStamp", OperacaoArquivo::AssinarECarimbar, false},
                                           CasoSilencio{"StampOverTcp", OperacaoArquivo::Carimbar, true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// The same runs with the progress dialog and an authority that answers: the
// stamp made on the worker's own stamper carries the run's options.
TEST_F(Fluxos, StampingBehindTheProgressDialogStampsWithTheRunsOptions) {
    const fs::path doc = documento("contrato.pdf");
    const fs::path p7s = assinarAntes(doc);
    principal.aba.selecionados = {q(p7s)};
    // Authentication mode 1 with the signing certificate, and algoritmo 256; the checks below find
    // both in the request the worker sent.
    principal.configuracao.modoAutenticacao = 1;
    principal.setCertificadoAssinatura(certificado);
    principal.configuracao.algoritmo = 256;
    FluxosPasta comProgresso(principal, caixa, [] { return criarProgressoLoteQt(nullptr); });
    comProgresso.carimbarSelecionados();
    const QString resumo = unicaCaixa(orv::ui::mtInformation).mensagem;
    EXPECT_EQ(resumo, t(idioma::txtArquivosCarimbados) + q(p7s) + QLatin1Char('\n'));
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
    const auto pedidos = tsa->requests();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_TRUE(pedidos[0].authenticated);
    const std::string consulta(pedidos[0].query.begin(), pedidos[0].query.end());
    // The request's encoded query must contain this fixed 11-byte sequence once algoritmo is 256.
    const std::string sha256("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);
    EXPECT_NE(consulta.find(sha256), std::string::npos);
    // Pending background tasks are drained first, so the check of the temporary folder sees the
    // state after the worker has finished.
    orv::ui::aguardarTarefasPendentes();
    EXPECT_TRUE(semIntermediarios());
}

// A pre-selected certificate is required but none is configured, and the language is English.
TEST_F(Fluxos, AMissingPreSelectedCertificateAsksInPortugueseWhateverTheLanguage) {
    idioma::IdiomaAtual = idioma::Ingles;
    principal.configuracao.certificadoFixo = true;
    const fs::path doc = documento("contrato.txt");
    principal.aba.selecionados = {q(doc)};

    caixa.responder({orv::ui::mrNo});
    fluxos->assinarSelecionados();
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtConfirmation);
    // The question's text comes straight from the Portuguese slot of its entry, not through the
    // current language.
    EXPECT_EQ(caixa.chamadas[0].mensagem,
              QString::fromUtf8(idioma::txtCertificadoPreSelecionadoNaoEncontrado[idioma::Portugues]));
    EXPECT_EQ(caixa.chamadas[1].tipo, orv::ui::mtError);
    // Answering No ends the run with an error box and no signature.
    EXPECT_EQ(caixa.chamadas[1].mensagem, t(idioma::txtStatusAssinatura30019));
    EXPECT_FALSE(fs::exists(doc.string() + ".p7s"));

    // Yes opens the configuration window on its certificate page; the
    // certificate chosen there signs.
    caixa.chamadas.clear();
    caixa.responder({orv::ui::mrYes});
    principal.configuracao.resposta = orv::ui::mrOk;
    // When the configuration window is shown it sets the certificate, as a user choosing one there
    // would.
    principal.configuracao.aoExibir = [this] { principal.configuracao.certificadoAssinatura = certificado; };
    fluxos->assinarSelecionados();
    // The configuration window opened once, on page 1.
    EXPECT_EQ(principal.configuracao.paginas, (std::vector<int>{1}));
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_EQ(caixa.chamadas[1].tipo, orv::ui::mtInformation);
    EXPECT_TRUE(assinaturaValida(doc.string() + ".p7s", doc, trabalho));
    // Put back for the rest of this test; SetUp resets the language anyway for the next test.
    idioma::IdiomaAtual = idioma::Portugues;
}

TEST_F(Fluxos, NothingSelected) {
    fluxos->assinarSelecionados();
    // An empty selection gives a single information box and no dialog.
    EXPECT_EQ(unicaCaixa(orv::ui::mtInformation).mensagem, t(idioma::txtVoceNaoSelecionouArquivo));
}

TEST_F(Fluxos, StampingWithTheSigningCertificateAuthenticatesTheRequest) {
    const fs::path p7s = assinarAntes(documento("a.txt"));
    principal.configuracao.modoAutenticacao = 1;
    // A certificate remembered from a signing run lets stamping authenticate without opening the
    // chooser, as the empty list of modes confirms.
    principal.ultimo = certificado;  // kept from a signing run
    principal.aba.selecionados = {q(p7s)};
    fluxos->carimbarSelecionados();
    unicaCaixa(orv::ui::mtInformation);
    EXPECT_TRUE(principal.seletor.modos.empty());
    ASSERT_EQ(tsa->requestCount(), 1u);
    EXPECT_TRUE(tsa->requests()[0].authenticated);
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
}

}  // namespace
}  // namespace orv::desktop::ui::testes
