// The one signing command that the folder tab, the document tab and the
// command-line run share, against the real servers (registered into the
// test's own state tree) and the loopback time-stamping authority: one table
// of runs (single file, batch, co-signature, stamp, sign then stamp), a
// cancellation at each question and a failure at each step. Every output is
// judged by openssl; a cancelled or failed run leaves the final files as
// they were and nothing in the private temporary folder.

// The servers' headers before Qt's (its `slots` macro meets their names).
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/testing/FakesJanelas.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include "ConferirSaidas.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "desktop/ui/comum/ComandoAssinatura.h"
#include "platform/ui/EncerramentoPorSinal.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::desktop::ui::testes {
namespace {

using namespace orv::desktop::ui::falsos;

using orv::tspk::testing::LoopbackTsa;
using orv::tspk::testing::TsaOptions;
using orv::ui::testing::CaixaMensagemRoteirizada;

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

// What a caller hands the command: fakes of the dialogs, the real servers.
class ContextoTeste final : public ContextoAssinatura {
public:
    TOrvAssinadora* assinadora() override { return &assinadora_; }
    TOrvCarimbadora* carimbadora() override { return &carimbadora_; }
    ISeletorCertificado* seletor() override { return &seletorFalso; }
    IComentario* comentario() override { return &comentarioFalso; }
    ISelecaoCarimbo* selecao() override { return &selecaoFalsa; }
    IConfiguracao* configuracao() override { return &configuracaoFalsa; }
    std::shared_ptr<TOrvCertificado> getCertificado() const override { return guardado; }
    void setCertificado(std::shared_ptr<TOrvCertificado> c) override { guardado = std::move(c); }

    SeletorFalso seletorFalso;
    ComentarioFalso comentarioFalso;
    SelecaoCarimboFalsa selecaoFalsa;
    ConfiguracaoFalsa configuracaoFalsa;
    std::shared_ptr<TOrvCertificado> guardado;

private:
    TOrvAssinadora assinadora_;
    TOrvCarimbadora carimbadora_;
};

// Where a run is stopped, or which step is made to fail.
enum class Interrupcao {
    Nenhuma,
    NaoSobrescrever,     // "no" to the overwrite question
    CancelaSeletor,      // the certificate chooser cancelled
    CancelaComentario,   // the comment dialog cancelled
    FechaSeletor,        // the chooser closed without an answer (close button), a certificate kept from before
    FechaComentario,     // the comment dialog closed without an answer
    SemComentario,       // "Não" in the comment dialog: sign without a comment
    CancelaSelecao,      // the time-stamp server selection cancelled
    FalhaAssinatura,     // the signing server refuses the file (empty)
    FalhaCarimbo,        // the authority is down
    FalhaGravacao,       // the output folder cannot be written
};

struct Caso {
    const char* nome;
    OperacaoArquivo operacao;
    int arquivos;
    bool coAssinar;  // the inputs are signatures already
    Interrupcao interrupcao;
    Desfecho desfecho;
    EtapaFalha falha;  // of every file, when the run went on
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class Comando : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override {
        idioma::IdiomaAtual = idioma::Portugues;
        confiarNaPkiDaAutoridade();
        tsa = std::make_unique<LoopbackTsa>(TsaOptions::defaults(ORV_TEST_PKI_DIR));
        certificado = std::make_shared<TOrvCertificado>(arvore.signatario());
        contexto.seletorFalso.certificado = certificado;
        contexto.selecaoFalsa.host = QString::fromStdString(tsa->httpUrl());
        contexto.selecaoFalsa.porta = tsa->httpPort();
        opcoes.servidorPadrao = false;  // the server is chosen in the selection window
        trabalho = arvore.arvore().root() / "trabalho";
        fs::create_directories(trabalho);
        caixa.padrao = orv::ui::mrYes;
    }

    // No intermediate file or folder is left in the private temporary folder.
    ::testing::AssertionResult semIntermediarios() {
        const fs::path tmp = arvore.arvore().root() / "tmp";
        if (!fs::exists(tmp)) return ::testing::AssertionSuccess();
        for (const auto& e : fs::recursive_directory_iterator(tmp))
            if (e.path().filename().string().rfind("orvassinatura-", 0) == 0 ||
                e.path().parent_path().filename().string().rfind("orvassinatura-", 0) == 0)
                return ::testing::AssertionFailure() << "left behind: " << e.path();
        return ::testing::AssertionSuccess();
    }

    orv::desktop::testes::ArvoreIcp arvore;
    std::unique_ptr<LoopbackTsa> tsa;
    ContextoTeste contexto;
    CaixaMensagemRoteirizada caixa;
    OpcoesAssinatura opcoes;
    std::shared_ptr<TOrvCertificado> certificado;
    fs::path trabalho;
};

TEST_P(Comando, EveryStepOnceForEveryCaller) {
    const Caso& c = GetParam();
    const bool assina = c.operacao != OperacaoArquivo::Carimbar;
    const bool carimba = c.operacao != OperacaoArquivo::Assinar;

    // The inputs, and what each final file holds before the run.
    std::vector<fs::path> documentos, entradas, saidas;
    for (int i = 1; i <= c.arquivos; ++i) {
        const fs::path doc = arvore.pasta() / ("doc" + std::to_string(i) + ".txt");
        gravarTudo(doc, c.interrupcao == Interrupcao::FalhaAssinatura ? std::string()
                                                                        : "Documento " + std::to_string(i) + "\n");
        documentos.push_back(doc);
        const fs::path p7s = doc.string() + ".p7s";
        if (c.coAssinar || c.operacao == OperacaoArquivo::Carimbar) {
            ASSERT_EQ(contexto.assinadora()->assineArquivo(doc.string(), p7s.string(), "Antes", certificado.get()), 1);
            entradas.push_back(p7s);
        } else {
            entradas.push_back(doc);
        }
        saidas.push_back(p7s);
    }
    if (c.interrupcao == Interrupcao::NaoSobrescrever) {
        // An unrelated file where the signature would go.
        for (const fs::path& s : saidas) gravarTudo(s, "arquivo do usuario");
        caixa.padrao = orv::ui::mrNo;
    }
    if (c.interrupcao == Interrupcao::CancelaSeletor) contexto.seletorFalso.resposta = orv::ui::mrCancel;
    if (c.interrupcao == Interrupcao::CancelaComentario) contexto.comentarioFalso.resposta = orv::ui::mrCancel;
    if (c.interrupcao == Interrupcao::FechaSeletor) {
        contexto.guardado = certificado;
        contexto.seletorFalso.resposta = orv::ui::mrNone;
    }
    if (c.interrupcao == Interrupcao::FechaComentario) contexto.comentarioFalso.resposta = orv::ui::mrNone;
    if (c.interrupcao == Interrupcao::SemComentario) contexto.comentarioFalso.resposta = orv::ui::mrNo;
    if (c.interrupcao == Interrupcao::CancelaSelecao) contexto.selecaoFalsa.resposta = orv::ui::mrCancel;
    if (c.interrupcao == Interrupcao::FalhaCarimbo) tsa->stop();
    if (c.interrupcao == Interrupcao::FalhaGravacao) {
        // A folder under a file: nobody can write there, root included.
        gravarTudo(arvore.arvore().root() / "arquivo", "x");
        opcoes.pastaSaida.ativa = true;
        opcoes.pastaSaida.pasta = q(arvore.arvore().root() / "arquivo" / "pasta");
    }
    std::vector<std::string> antes;
    for (const fs::path& s : saidas) antes.push_back(fs::exists(s) ? lerTudo(s) : std::string());

    QStringList lista;
    for (const fs::path& e : entradas) lista << q(e);
    ComandoAssinatura comando(contexto, caixa, opcoes);
    const ResultadoComando r = comando.executar(c.operacao, lista);

    EXPECT_EQ(r.desfecho, c.desfecho) << r.mensagem.toStdString();
    EXPECT_TRUE(semIntermediarios());
    // The questions come once per run, never once per file.
    if (assina && c.interrupcao != Interrupcao::NaoSobrescrever) {
        EXPECT_EQ(contexto.seletorFalso.modos, std::vector<int>{1});
    }
    if (carimba && c.desfecho != Desfecho::Cancelado) {
        EXPECT_EQ(contexto.selecaoFalsa.chamadas, 1);
    }

    if (c.desfecho == Desfecho::Cancelado) {
        // Nothing asked of the servers, nothing written, the certificate
        // forgotten after a cancelled signing question.
        EXPECT_TRUE(r.arquivos.empty());
        EXPECT_EQ(tsa->requestCount(), 0u);
        for (std::size_t i = 0; i < saidas.size(); ++i) {
            if (antes[i].empty()) EXPECT_FALSE(fs::exists(saidas[i])) << saidas[i];
            else EXPECT_EQ(lerTudo(saidas[i]), antes[i]) << saidas[i];
        }
        EXPECT_EQ(r.canceladoNoCarimbo, c.interrupcao == Interrupcao::CancelaSelecao);
        if (assina && !r.canceladoNoCarimbo) {
            EXPECT_FALSE(contexto.guardado);
        }
        return;
    }

    ASSERT_EQ(r.arquivos.size(), static_cast<std::size_t>(c.arquivos));
    for (int i = 0; i < c.arquivos; ++i) {
        const ResultadoArquivo& a = r.arquivos[static_cast<std::size_t>(i)];
        SCOPED_TRACE(a.arquivo.toStdString());
        EXPECT_EQ(a.falha, c.falha) << textoFalha(a).toStdString();
        EXPECT_EQ(a.arquivo, lista[i]);
        if (c.falha != EtapaFalha::Nenhuma) {
            // The final file is as it was: missing, or the earlier signature.
            if (antes[static_cast<std::size_t>(i)].empty()) EXPECT_FALSE(fs::exists(saidas[static_cast<std::size_t>(i)]));
            else EXPECT_EQ(lerTudo(saidas[static_cast<std::size_t>(i)]), antes[static_cast<std::size_t>(i)]);
            // The step's text and the file; after sign-then-stamp, that
            // the file was neither signed nor stamped.
            const QStringList linhas = textoFalha(a).split(QLatin1Char('\n'));
            EXPECT_TRUE(linhas.value(0).endsWith(QStringLiteral(": ") + lista[i])) << linhas.value(0).toStdString();
            if (c.operacao == OperacaoArquivo::AssinarECarimbar) {
                EXPECT_EQ(linhas, (QStringList{linhas.value(0), t(idioma::txtNaoAssinadoNemCarimbado)}));
            } else {
                EXPECT_EQ(linhas.size(), 1);
            }
            continue;
        }
        const fs::path saida = saidas[static_cast<std::size_t>(i)];
        EXPECT_EQ(a.saida, q(saida));
        EXPECT_FALSE(a.jaCarimbado);
        if (c.operacao == OperacaoArquivo::Carimbar) {
            EXPECT_EQ(textoCarimbado(a), t(idioma::txtArquivosCarimbados) + q(saida));
        }
        EXPECT_TRUE(assinaturaValida(saida, documentos[static_cast<std::size_t>(i)], trabalho));
        const std::size_t assinantes = c.coAssinar ? 2u : 1u;
        EXPECT_EQ(contarAssinantes(saida), assinantes);
        if (carimba) EXPECT_TRUE(carimbosValidos(saida, trabalho));
        else EXPECT_FALSE(temCarimbo(saida));
    }
    // Every signature of a file is stamped: one request per signer.
    if (carimba && c.interrupcao != Interrupcao::FalhaCarimbo && c.falha != EtapaFalha::Assinatura) {
        EXPECT_EQ(tsa->requestCount(), static_cast<std::size_t>(c.arquivos) * (c.coAssinar ? 2u : 1u));
    }
}

using O = OperacaoArquivo;
using I = Interrupcao;
using E = EtapaFalha;
constexpr Desfecho Ok = Desfecho::Sucesso;
constexpr Desfecho Cancelado = Desfecho::Cancelado;

INSTANTIATE_TEST_SUITE_P(
    Table, Comando,
    ::testing::Values(
        // Single files and batches of each kind of run.
        Caso{"SignOne", O::Assinar, 1, false, I::Nenhuma, Ok, E::Nenhuma},
        Caso{"SignBatch", O::Assinar, 4, false, I::Nenhuma, Ok, E::Nenhuma},
        Caso{"CoSignOne", O::Assinar, 1, true, I::Nenhuma, Ok, E::Nenhuma},
        Caso{"StampOne", O::Carimbar, 1, false, I::Nenhuma, Ok, E::Nenhuma},
        Caso{"StampBatch", O::Carimbar, 4, false, I::Nenhuma, Ok, E::Nenhuma},
        Caso{"SignThenStampOne", O::AssinarECarimbar, 1, false, I::Nenhuma, Ok, E::Nenhuma},
        Caso{"SignThenStampBatch", O::AssinarECarimbar, 4, false, I::Nenhuma, Ok, E::Nenhuma},
        Caso{"CoSignThenStamp", O::AssinarECarimbar, 2, true, I::Nenhuma, Ok, E::Nenhuma},
        // A cancellation at each question.
        Caso{"SignNoToOverwrite", O::Assinar, 2, false, I::NaoSobrescrever, Cancelado, E::Nenhuma},
        Caso{"SignThenStampNoToOverwrite", O::AssinarECarimbar, 1, false, I::NaoSobrescrever, Cancelado, E::Nenhuma},
        Caso{"SignCancelChooser", O::Assinar, 1, false, I::CancelaSeletor, Cancelado, E::Nenhuma},
        Caso{"SignCancelComment", O::Assinar, 2, false, I::CancelaComentario, Cancelado, E::Nenhuma},
        Caso{"SignThenStampCancelComment", O::AssinarECarimbar, 1, false, I::CancelaComentario, Cancelado, E::Nenhuma},
        // A dialog closed without an answer is a cancel, never consent: not
        // "go on with the kept certificate", not "no comment, sign".
        Caso{"SignChooserClosedWithAKeptCertificate", O::Assinar, 2, false, I::FechaSeletor, Cancelado, E::Nenhuma},
        Caso{"SignThenStampChooserClosed", O::AssinarECarimbar, 1, false, I::FechaSeletor, Cancelado, E::Nenhuma},
        Caso{"SignCommentClosed", O::Assinar, 2, false, I::FechaComentario, Cancelado, E::Nenhuma},
        Caso{"SignThenStampCommentClosed", O::AssinarECarimbar, 1, false, I::FechaComentario, Cancelado, E::Nenhuma},
        // "Não" is an answer: sign without a comment.
        Caso{"SignWithoutAComment", O::Assinar, 2, false, I::SemComentario, Ok, E::Nenhuma},
        Caso{"StampCancelServer", O::Carimbar, 1, false, I::CancelaSelecao, Cancelado, E::Nenhuma},
        Caso{"SignThenStampCancelServer", O::AssinarECarimbar, 2, false, I::CancelaSelecao, Cancelado, E::Nenhuma},
        // A failure at each step: the file's result names it.
        Caso{"SignFails", O::Assinar, 2, false, I::FalhaAssinatura, Ok, E::Assinatura},
        Caso{"SignThenStampSignFails", O::AssinarECarimbar, 1, false, I::FalhaAssinatura, Ok, E::Assinatura},
        Caso{"StampFails", O::Carimbar, 2, false, I::FalhaCarimbo, Ok, E::Carimbo},
        Caso{"SignThenStampStampFails", O::AssinarECarimbar, 2, false, I::FalhaCarimbo, Ok, E::Carimbo},
        Caso{"CoSignThenStampStampFails", O::AssinarECarimbar, 1, true, I::FalhaCarimbo, Ok, E::Carimbo},
        Caso{"SignSaveFails", O::Assinar, 2, false, I::FalhaGravacao, Ok, E::Gravacao},
        Caso{"SignThenStampSaveFails", O::AssinarECarimbar, 1, false, I::FalhaGravacao, Ok, E::Gravacao}),
    [](const auto& info) { return std::string(info.param.nome); });

// Stamping a document is refused in its own result; the .p7s beside it is
// stamped.
TEST_F(Comando, StampingRefusesADocument) {
    const fs::path doc = arvore.pasta() / "nota.txt";
    gravarTudo(doc, "nota\n");
    const fs::path p7s = doc.string() + ".p7s";
    ASSERT_EQ(contexto.assinadora()->assineArquivo(doc.string(), p7s.string(), "", certificado.get()), 1);
    ComandoAssinatura comando(contexto, caixa, opcoes);
    const ResultadoComando r = comando.executar(OperacaoArquivo::Carimbar, {q(doc), q(p7s)});
    ASSERT_EQ(r.arquivos.size(), 2u);
    EXPECT_EQ(r.arquivos[0].falha, EtapaFalha::Extensao);
    EXPECT_TRUE(r.arquivos[1].ok());
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
    EXPECT_EQ(tsa->requestCount(), 1u);
}

// Stamping a signature whose every signer carries a token already: the
// server asks no authority and says success; the run says that nothing was
// stamped and leaves the file as it was (the same bytes, never rewritten).
// A signature with one signer stamped and one not gets the missing token and
// is reported stamped.
TEST_F(Comando, StampingWhatIsStampedSaysSoAndTouchesNothing) {
    const fs::path doc = arvore.pasta() / "ata.txt";
    gravarTudo(doc, "ata\n");
    const fs::path p7s = doc.string() + ".p7s";
    ASSERT_EQ(contexto.assinadora()->assineArquivo(doc.string(), p7s.string(), "", certificado.get()), 1);
    ComandoAssinatura primeiro(contexto, caixa, opcoes);
    ASSERT_TRUE(primeiro.executar(OperacaoArquivo::Carimbar, {q(p7s)}).arquivos.at(0).ok());
    ASSERT_EQ(tsa->requestCount(), 1u);

    const std::string antes = lerTudo(p7s);
    struct stat st{};
    ASSERT_EQ(::stat(p7s.c_str(), &st), 0);
    const ino_t inode = st.st_ino;
    ComandoAssinatura segundo(contexto, caixa, opcoes);
    const ResultadoComando r = segundo.executar(OperacaoArquivo::Carimbar, {q(p7s)});
    ASSERT_EQ(r.arquivos.size(), 1u);
    const ResultadoArquivo& a = r.arquivos[0];
    EXPECT_TRUE(a.ok()) << textoFalha(a).toStdString();
    EXPECT_TRUE(a.jaCarimbado);
    EXPECT_EQ(textoCarimbado(a), t(idioma::txtNadaACarimbar) + q(p7s));
    EXPECT_EQ(tsa->requestCount(), 1u);
    EXPECT_EQ(lerTudo(p7s), antes);
    ASSERT_EQ(::stat(p7s.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode) << "the file was replaced";
    EXPECT_TRUE(semIntermediarios());

    // A second signer without a token: only it is stamped.
    ASSERT_EQ(contexto.assinadora()->coAssineArquivo(p7s.string(), "", "", certificado.get()), 1);
    ComandoAssinatura terceiro(contexto, caixa, opcoes);
    const ResultadoComando r3 = terceiro.executar(OperacaoArquivo::Carimbar, {q(p7s)});
    ASSERT_EQ(r3.arquivos.size(), 1u);
    EXPECT_TRUE(r3.arquivos[0].ok());
    EXPECT_FALSE(r3.arquivos[0].jaCarimbado);
    EXPECT_EQ(tsa->requestCount(), 2u);
    EXPECT_EQ(contarAssinantes(p7s), 2u);
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
}

// A co-signature into the output folder over a file already there asks
// first, as a new signature does; one that replaces its own input does not.
TEST_F(Comando, CoSigningIntoTheOutputFolderAsksBeforeReplacingAFile) {
    const fs::path doc = arvore.pasta() / "contrato.txt";
    gravarTudo(doc, "contrato\n");
    const fs::path p7s = doc.string() + ".p7s";
    ASSERT_EQ(contexto.assinadora()->assineArquivo(doc.string(), p7s.string(), "", certificado.get()), 1);
    const fs::path pasta = arvore.arvore().root() / "assinados";
    fs::create_directories(pasta);
    gravarTudo(pasta / "contrato.txt.p7s", "arquivo do usuario");
    opcoes.pastaSaida = {true, q(pasta)};
    caixa.padrao = orv::ui::mrNo;
    ComandoAssinatura comando(contexto, caixa, opcoes);
    EXPECT_EQ(comando.executar(OperacaoArquivo::Assinar, {q(p7s)}).desfecho, Desfecho::Cancelado);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtConfirmation);
    EXPECT_EQ(lerTudo(pasta / "contrato.txt.p7s"), "arquivo do usuario");

    caixa.chamadas.clear();
    opcoes.pastaSaida = {};
    ComandoAssinatura emSiMesma(contexto, caixa, opcoes);
    EXPECT_TRUE(emSiMesma.executar(OperacaoArquivo::Assinar, {q(p7s)}).arquivos.at(0).ok());
    EXPECT_TRUE(caixa.chamadas.empty());
    EXPECT_EQ(contarAssinantes(p7s), 2u);
}

// A signature whose name leads to the document itself (a link beside it, a
// link in the output folder, a hard link) is never written: the run refuses
// that file before asking anything about it, says why, and leaves the
// document, the link and every other file as they were; a file of the same
// batch with a sound output is signed.
TEST_F(Comando, AnOutputThatLeadsToTheDocumentIsRefusedAndTouchesNothing) {
    const fs::path pasta = arvore.arvore().root() / "assinados";
    fs::create_directories(pasta);
    struct CasoLigacao {
        const char* nome;
        OperacaoArquivo operacao;
        bool naPasta;      // the output folder option on
        bool ligacaoDura;  // a hard link instead of a symbolic one
    } casos[] = {
        {"assinar_ligacao_ao_lado", OperacaoArquivo::Assinar, false, false},
        {"assinar_ligacao_na_pasta", OperacaoArquivo::Assinar, true, false},
        {"assinar_ligacao_dura", OperacaoArquivo::Assinar, false, true},
        {"assinar_e_carimbar_ligacao", OperacaoArquivo::AssinarECarimbar, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const fs::path doc = arvore.pasta() / (std::string(c.nome) + ".pdf");
        gravarTudo(doc, std::string("%PDF-1.4 documento ") + c.nome + "\n");
        const fs::path ligacao = (c.naPasta ? pasta : arvore.pasta()) / (doc.filename().string() + ".p7s");
        if (c.ligacaoDura) fs::create_hard_link(doc, ligacao);
        else fs::create_symlink(doc, ligacao);
        const fs::path outro = arvore.pasta() / (std::string(c.nome) + "-outro.txt");
        gravarTudo(outro, "outro\n");
        const std::string antes = lerTudo(doc);

        opcoes.pastaSaida = c.naPasta ? PastaSaida{true, q(pasta)} : PastaSaida{};
        caixa.chamadas.clear();
        const std::size_t pedidos = tsa->requestCount();
        ComandoAssinatura comando(contexto, caixa, opcoes);
        const ResultadoComando r = comando.executar(c.operacao, {q(doc), q(outro)});
        ASSERT_EQ(r.arquivos.size(), 2u);
        EXPECT_EQ(r.arquivos[0].falha, EtapaFalha::SaidaEntrada);
        EXPECT_TRUE(textoFalha(r.arquivos[0]).startsWith(t(idioma::txtSaidaSobreODocumento)));
        EXPECT_TRUE(r.arquivos[1].ok()) << textoFalha(r.arquivos[1]).toStdString();
        // No "replace it?" question for the refused file.
        EXPECT_TRUE(caixa.chamadas.empty());
        EXPECT_EQ(lerTudo(doc), antes);
        EXPECT_EQ(fs::is_symlink(ligacao), !c.ligacaoDura);
        EXPECT_TRUE(fs::equivalent(ligacao, doc));
        const fs::path saidaOutro = (c.naPasta ? pasta : arvore.pasta()) / (outro.filename().string() + ".p7s");
        EXPECT_TRUE(assinaturaValida(saidaOutro, outro, trabalho));
        if (c.operacao == OperacaoArquivo::AssinarECarimbar) {
            EXPECT_TRUE(carimbosValidos(saidaOutro, trabalho));
            EXPECT_EQ(tsa->requestCount(), pedidos + 1);
        }
        EXPECT_TRUE(semIntermediarios());
    }

    // Only refused files: nothing is asked at all (no certificate, no comment).
    const fs::path so = arvore.pasta() / "so.pdf";
    gravarTudo(so, "%PDF-1.4 so\n");
    fs::create_symlink(so, so.string() + ".p7s");
    opcoes.pastaSaida = {};
    contexto.seletorFalso.modos.clear();
    ComandoAssinatura sozinho(contexto, caixa, opcoes);
    const ResultadoComando r = sozinho.executar(OperacaoArquivo::Assinar, {q(so)});
    ASSERT_EQ(r.arquivos.size(), 1u);
    EXPECT_EQ(r.arquivos[0].falha, EtapaFalha::SaidaEntrada);
    EXPECT_TRUE(contexto.seletorFalso.modos.empty());
    EXPECT_EQ(lerTudo(so), "%PDF-1.4 so\n");
}

// One run never writes over another of its documents: an output that leads
// (by a link beside it or in the output folder, or a hard link) to another
// file of the same run is refused before any question about it, says so,
// and leaves both files as they were; the other file is then worked on as
// itself. A .p7s of the run still takes its own co-signature or stamp.
TEST_F(Comando, AnOutputThatLeadsToAnotherDocumentOfTheRunIsRefused) {
    const fs::path pasta = arvore.arvore().root() / "assinados";
    fs::create_directories(pasta);
    enum class Ligacao { Simbolica, Dura, Assinatura };
    struct CasoRun {
        const char* nome;
        OperacaoArquivo operacao;
        bool naPasta;
        Ligacao ligacao;
    } casos[] = {
        {"assinar_ligacao_ao_lado", OperacaoArquivo::Assinar, false, Ligacao::Simbolica},
        {"assinar_ligacao_na_pasta", OperacaoArquivo::Assinar, true, Ligacao::Simbolica},
        {"assinar_ligacao_dura", OperacaoArquivo::Assinar, false, Ligacao::Dura},
        {"assinar_e_carimbar_ligacao", OperacaoArquivo::AssinarECarimbar, false, Ligacao::Simbolica},
        // a.pdf.p7s is itself a document of the run (to be co-signed): a.pdf's
        // new signature would take its place.
        {"assinar_sobre_assinatura_da_operacao", OperacaoArquivo::Assinar, false, Ligacao::Assinatura},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const fs::path a = arvore.pasta() / (std::string(c.nome) + "-a.pdf");
        fs::path b = arvore.pasta() / (std::string(c.nome) + "-b.pdf");
        gravarTudo(a, std::string("%PDF-1.4 a ") + c.nome + "\n");
        gravarTudo(b, std::string("%PDF-1.4 b ") + c.nome + "\n");
        const fs::path saidaA = (c.naPasta ? pasta : arvore.pasta()) / (a.filename().string() + ".p7s");
        switch (c.ligacao) {
            case Ligacao::Simbolica: fs::create_symlink(b, saidaA); break;
            case Ligacao::Dura: fs::create_hard_link(b, saidaA); break;
            case Ligacao::Assinatura:
                ASSERT_EQ(contexto.assinadora()->assineArquivo(b.string(), saidaA.string(), "", certificado.get()), 1);
                b = saidaA;
                break;
        }
        const std::string antesA = lerTudo(a), antesB = lerTudo(b);
        opcoes.pastaSaida = c.naPasta ? PastaSaida{true, q(pasta)} : PastaSaida{};
        caixa.chamadas.clear();
        ComandoAssinatura comando(contexto, caixa, opcoes);
        const ResultadoComando r = comando.executar(c.operacao, {q(a), q(b)});
        ASSERT_EQ(r.arquivos.size(), 2u) << r.mensagem.toStdString();
        EXPECT_EQ(r.arquivos[0].falha, EtapaFalha::SaidaOutroDocumento) << textoFalha(r.arquivos[0]).toStdString();
        EXPECT_TRUE(textoFalha(r.arquivos[0]).startsWith(t(idioma::txtSaidaSobreOutroDocumento) + QStringLiteral(": ") + q(a)));
        // No "replace it?" question for the refused file.
        EXPECT_TRUE(caixa.chamadas.empty());
        EXPECT_EQ(lerTudo(a), antesA);
        EXPECT_TRUE(r.arquivos[1].ok()) << textoFalha(r.arquivos[1]).toStdString();
        if (c.ligacao == Ligacao::Assinatura) {
            // The signature of the run took its own co-signature, over b's
            // document as before.
            EXPECT_EQ(contarAssinantes(b), 2u);
        } else {
            // b was never replaced by a's signature: it is b, and its own
            // signature signs b's bytes.
            EXPECT_EQ(lerTudo(b), antesB);
            const fs::path saidaB = (c.naPasta ? pasta : arvore.pasta()) / (b.filename().string() + ".p7s");
            EXPECT_TRUE(assinaturaValida(saidaB, b, trabalho));
            EXPECT_EQ(contarAssinantes(saidaB), 1u);
        }
        EXPECT_TRUE(semIntermediarios());
    }
}

// Two outputs of one run never land on one file. With an output folder, a
// document changed since its signature and that signature, in one run, both
// go to <folder>/a.txt.p7s: the first of the run is written, once; the
// second is refused before any question, its line names the output and the
// file it belongs to, and nothing is written for it. Every road that writes
// several outputs: signing, sign-then-stamp, and stamping two names of one
// .p7s (one request to the authority, not two).
TEST_F(Comando, TwoOutputsOfOneRunNeverLandOnOneFile) {
    const fs::path pasta = arvore.arvore().root() / "assinados";
    fs::create_directories(pasta);
    struct CasoDuasSaidas {
        const char* nome;
        OperacaoArquivo operacao;
        bool assinaturaPrimeiro;  // the .p7s before the document in the run's order
    } casos[] = {
        {"assinar", OperacaoArquivo::Assinar, false},
        {"assinar_assinatura_primeiro", OperacaoArquivo::Assinar, true},
        {"assinar_e_carimbar", OperacaoArquivo::AssinarECarimbar, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const fs::path doc = arvore.pasta() / (std::string(c.nome) + ".txt");
        const fs::path antiga = doc.string() + ".p7s";
        gravarTudo(doc, "versao antiga\n");
        ASSERT_EQ(contexto.assinadora()->assineArquivo(doc.string(), antiga.string(), "", certificado.get()), 1);
        gravarTudo(doc, "versao nova\n");
        const std::string antigaAntes = lerTudo(antiga);
        const fs::path saida = pasta / antiga.filename();

        opcoes.pastaSaida = {true, q(pasta)};
        caixa.chamadas.clear();
        const std::size_t pedidos = tsa->requestCount();
        const QStringList lista = c.assinaturaPrimeiro ? QStringList{q(antiga), q(doc)} : QStringList{q(doc), q(antiga)};
        ComandoAssinatura comando(contexto, caixa, opcoes);
        const ResultadoComando r = comando.executar(c.operacao, lista);
        ASSERT_EQ(r.arquivos.size(), 2u) << r.mensagem.toStdString();
        EXPECT_TRUE(r.arquivos[0].ok()) << textoFalha(r.arquivos[0]).toStdString();
        const ResultadoArquivo& recusado = r.arquivos[1];
        EXPECT_EQ(recusado.falha, EtapaFalha::SaidaOutraSaida);
        EXPECT_TRUE(textoFalha(recusado).startsWith(t(idioma::txtSaidaSobreOutraSaida).arg(q(saida), lista[0]) +
                                                    QStringLiteral(": ") + lista[1]))
            << textoFalha(recusado).toStdString();
        // Nothing was asked: the output did not exist before the run.
        EXPECT_TRUE(caixa.chamadas.empty());
        // The output holds the first file's work, whole.
        if (c.assinaturaPrimeiro) {
            EXPECT_EQ(contarAssinantes(saida), 2u);
        } else {
            EXPECT_TRUE(assinaturaValida(saida, doc, trabalho));
            EXPECT_EQ(contarAssinantes(saida), 1u);
        }
        if (c.operacao == OperacaoArquivo::AssinarECarimbar) {
            EXPECT_TRUE(carimbosValidos(saida, trabalho));
            EXPECT_EQ(tsa->requestCount(), pedidos + 1);
        }
        EXPECT_EQ(lerTudo(antiga), antigaAntes);
        EXPECT_TRUE(semIntermediarios());
        fs::remove(saida);
    }

    // Stamping a .p7s and a hard link to it: one stamp, one request.
    const fs::path doc = arvore.pasta() / "ata.txt";
    gravarTudo(doc, "ata\n");
    const fs::path p7s = doc.string() + ".p7s";
    ASSERT_EQ(contexto.assinadora()->assineArquivo(doc.string(), p7s.string(), "", certificado.get()), 1);
    const fs::path outroNome = arvore.pasta() / "ata-copia.p7s";
    fs::create_hard_link(p7s, outroNome);
    const std::size_t pedidos = tsa->requestCount();
    ComandoAssinatura carimbo(contexto, caixa, opcoes);
    const ResultadoComando r = carimbo.executar(OperacaoArquivo::Carimbar, {q(p7s), q(outroNome)});
    ASSERT_EQ(r.arquivos.size(), 2u) << r.mensagem.toStdString();
    EXPECT_TRUE(r.arquivos[0].ok()) << textoFalha(r.arquivos[0]).toStdString();
    EXPECT_EQ(r.arquivos[1].falha, EtapaFalha::SaidaOutraSaida);
    EXPECT_EQ(r.arquivos[1].arquivoAnterior, q(p7s));
    EXPECT_EQ(tsa->requestCount(), pedidos + 1);
    EXPECT_TRUE(carimbosValidos(p7s, trabalho));
}

// The replace question for an output that is a link names the file the link
// leads to: "Sim" replaces that file, and the person reads which.
TEST_F(Comando, TheReplaceQuestionNamesTheFileALinkLeadsTo) {
    const fs::path doc = arvore.pasta() / "peticao.pdf";
    gravarTudo(doc, "%PDF-1.4 peticao\n");
    const fs::path alheio = arvore.arvore().root() / "outra-pasta" / "planilha.ods";
    fs::create_directories(alheio.parent_path());
    gravarTudo(alheio, "planilha do usuario");
    fs::create_symlink(alheio, doc.string() + ".p7s");
    caixa.responder({orv::ui::mrNo});
    ComandoAssinatura comando(contexto, caixa, opcoes);
    EXPECT_EQ(comando.executar(OperacaoArquivo::Assinar, {q(doc)}).desfecho, Desfecho::Cancelado);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    const QString pergunta = caixa.chamadas[0].mensagem;
    EXPECT_TRUE(pergunta.contains(t(idioma::txtSaidaLigacaoPara) + q(alheio))) << pergunta.toStdString();
    EXPECT_TRUE(pergunta.contains(t(idioma::txtArquivoAssinadoJaExiste)));
    EXPECT_EQ(lerTudo(alheio), "planilha do usuario");

    // A link to nothing is asked about too: the signature would be made there.
    fs::remove(alheio);
    caixa.chamadas.clear();
    caixa.responder({orv::ui::mrNo});
    ComandoAssinatura denovo(contexto, caixa, opcoes);
    EXPECT_EQ(denovo.executar(OperacaoArquivo::Assinar, {q(doc)}).desfecho, Desfecho::Cancelado);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_TRUE(caixa.chamadas[0].mensagem.contains(t(idioma::txtSaidaLigacaoPara) + q(alheio)))
        << caixa.chamadas[0].mensagem.toStdString();
    EXPECT_FALSE(fs::exists(alheio));
}

// A signal is never consent. Whatever dialog was open and whatever it
// answered as the signal came, once a signal has come nothing more is
// signed, stamped or written, and the program ends with 128 + the signal.
// Each case runs in a process of its own (the end it asks for is final).
class ComandoDeathTest : public Comando {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Comando::SetUp();
    }
};

// The signal as the given step runs; the step then answers as if the person
// had said yes at that very moment.
enum class MomentoSinal { Seletor, Comentario, EntreArquivos, DuranteAAssinatura, AntesDeGravar };

class SeletorQueRecebeSinal final : public ISeletorCertificado {
public:
    SeletorQueRecebeSinal(std::shared_ptr<TOrvCertificado> c, int sinal) : certificado_(std::move(c)), sinal_(sinal) {}
    int exibir(int) override {
        ::raise(sinal_);
        return orv::ui::mrOk;
    }
    std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const override { return certificado_; }
    void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado>) override {}

private:
    std::shared_ptr<TOrvCertificado> certificado_;
    int sinal_;
};

class ComentarioQueRecebeSinal final : public IComentario {
public:
    explicit ComentarioQueRecebeSinal(int sinal) : sinal_(sinal) {}
    int exibir() override {
        ::raise(sinal_);
        return orv::ui::mrNo;
    }
    std::string getComentario() const override { return {}; }
    void setComentario(const std::string&) override {}
    void recarregarSincronizacao() override {}

private:
    int sinal_;
};

// A progress that lets the run go on, and takes the signal before file
// `antesDe` or, for the stamp of the first file, just after it returned.
class ProgressoQueRecebeSinal final : public ProgressoLote {
public:
    ProgressoQueRecebeSinal(int sinal, int antesDe, bool aposCarimbo)
        : sinal_(sinal), antesDe_(antesDe), aposCarimbo_(aposCarimbo) {}
    void iniciar(int) override {}
    bool antesDoArquivo(int indice, const QString&) override {
        if (indice == antesDe_) ::raise(sinal_);
        return true;
    }
    std::optional<int> aguardar(Trabalho trabalho, const QString&) override {
        const int r = trabalho([] { return false; });
        if (aposCarimbo_) ::raise(sinal_);
        return r;
    }
    void concluir() override {}

private:
    int sinal_;
    int antesDe_;
    bool aposCarimbo_;
};

// With `naAssinatura`, the signal comes as the signing server is reached for
// the first file's signature (after the run's last look before signing):
// the signature is made while no event is read, as with a large file.
class ContextoComSinal final : public ContextoAssinatura {
public:
    ContextoComSinal(ContextoTeste& base, ISeletorCertificado* seletor, IComentario* comentario, int naAssinatura = 0)
        : base_(base), seletor_(seletor), comentario_(comentario), naAssinatura_(naAssinatura) {}
    TOrvAssinadora* assinadora() override {
        // The first call is the run's check that a signer exists.
        if (naAssinatura_ != 0 && ++chamadasAssinadora_ == 2) ::raise(naAssinatura_);
        return base_.assinadora();
    }
    TOrvCarimbadora* carimbadora() override { return base_.carimbadora(); }
    ISeletorCertificado* seletor() override { return seletor_ ? seletor_ : base_.seletor(); }
    IComentario* comentario() override { return comentario_ ? comentario_ : base_.comentario(); }
    ISelecaoCarimbo* selecao() override { return base_.selecao(); }
    IConfiguracao* configuracao() override { return base_.configuracao(); }
    std::shared_ptr<TOrvCertificado> getCertificado() const override { return base_.getCertificado(); }
    void setCertificado(std::shared_ptr<TOrvCertificado> c) override { base_.setCertificado(std::move(c)); }

private:
    ContextoTeste& base_;
    ISeletorCertificado* seletor_;
    IComentario* comentario_;
    int naAssinatura_;
    int chamadasAssinadora_ = 0;
};

[[noreturn]] void falharNoFilho(const std::string& motivo) {
    std::cerr << motivo << '\n';
    std::_Exit(1);
}

TEST_F(ComandoDeathTest, ASignalDuringTheRunSignsNothingMore) {
    struct CasoSinal {
        const char* nome;
        MomentoSinal momento;
        int sinal;
        OperacaoArquivo operacao;
        int assinados;  // files whose signature is written before the signal
    } casos[] = {
        {"sighup_no_seletor", MomentoSinal::Seletor, SIGHUP, OperacaoArquivo::Assinar, 0},
        {"sigterm_no_comentario", MomentoSinal::Comentario, SIGTERM, OperacaoArquivo::Assinar, 0},
        {"sigint_entre_arquivos", MomentoSinal::EntreArquivos, SIGINT, OperacaoArquivo::Assinar, 1},
        {"sigterm_antes_de_gravar", MomentoSinal::AntesDeGravar, SIGTERM, OperacaoArquivo::AssinarECarimbar, 0},
        // Nothing is sent to the authority after the signal: its check
        // below counts the requests that reached it.
        {"sigterm_durante_a_assinatura", MomentoSinal::DuranteAAssinatura, SIGTERM, OperacaoArquivo::AssinarECarimbar,
         0},
        {"sighup_durante_a_assinatura", MomentoSinal::DuranteAAssinatura, SIGHUP, OperacaoArquivo::AssinarECarimbar, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::vector<fs::path> docs;
        for (int i = 1; i <= 3; ++i) {
            docs.push_back(arvore.pasta() / (std::string(c.nome) + "-" + std::to_string(i) + ".txt"));
            gravarTudo(docs.back(), "documento " + std::to_string(i) + "\n");
        }
        EXPECT_EXIT(
            {
                orv::ui::EncerramentoPorSinal encerramento;
                SeletorQueRecebeSinal seletor(certificado, c.sinal);
                ComentarioQueRecebeSinal comentario(c.sinal);
                ContextoComSinal ctx(contexto, c.momento == MomentoSinal::Seletor ? &seletor : nullptr,
                                     c.momento == MomentoSinal::Comentario ? &comentario : nullptr,
                                     c.momento == MomentoSinal::DuranteAAssinatura ? c.sinal : 0);
                ComandoAssinatura::FabricaProgresso progresso = [&c]() -> std::unique_ptr<ProgressoLote> {
                    return std::make_unique<ProgressoQueRecebeSinal>(
                        c.sinal, c.momento == MomentoSinal::EntreArquivos ? 1 : -1,
                        c.momento == MomentoSinal::AntesDeGravar);
                };
                ComandoAssinatura comando(ctx, caixa, opcoes, progresso);
                const ResultadoComando r = comando.executar(c.operacao, {q(docs[0]), q(docs[1]), q(docs[2])});
                for (int i = 0; i < 3; ++i) {
                    const fs::path saida = docs[static_cast<std::size_t>(i)].string() + ".p7s";
                    if (fs::exists(saida) != (i < c.assinados)) falharNoFilho("wrong output state: " + saida.string());
                }
                if (c.assinados > 0 && !assinaturaValida(docs[0].string() + ".p7s", docs[0], trabalho))
                    falharNoFilho("the file before the signal is not whole");
                if (r.desfecho == Desfecho::Sucesso && !r.interrompido) falharNoFilho("the run says it finished");
                if (!semIntermediarios()) falharNoFilho("intermediate files left");
                if (c.operacao != OperacaoArquivo::Assinar && c.momento != MomentoSinal::AntesDeGravar &&
                    tsa->requestCount() != 0)
                    falharNoFilho("a stamp request reached the authority after the signal");
                std::_Exit(encerramento.status(0));
            },
            ::testing::ExitedWithCode(128 + c.sinal), "");
    }
}

}  // namespace
}  // namespace orv::desktop::ui::testes
