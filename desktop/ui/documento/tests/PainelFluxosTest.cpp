// The signatures panel's verdicts over real signatures (two signers, an
// altered document, a file that is not a signature), its state rules over
// fixed results, and the tab's commands: sign, sign-then-stamp cancelled,
// the stamps' digest,
// save, open a copy, the zoom steps at their ends, close, details.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <fstream>

#include "AmbienteDocumento.h"
#include "DocumentosTeste.h"
#include "ServicosTeste.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/documento/TfAssinante.h"
#include "desktop/ui/documento/TfDocumento.h"
#include "desktop/ui/documento/TfDocumentoGenerico.h"
#include "platform/cms/SignedDataMessage.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/StateLocations.h"
#include "platform/os/TempFolders.h"
#include "platform/crypt/testing/PkiDeTeste.h"
#include "timestamp-server/testing/LoopbackTsa.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui::testes {
namespace {

using namespace orv::idioma;
using orv::ui::mrNo;
using orv::ui::mrYes;
using orv::ui::mtError;
using orv::ui::mtInformation;


// Reads the whole file as raw bytes, so newlines and zero bytes are kept exactly. If the file
// cannot be opened, the stream fails at once and the result is an empty string.
std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Returns a factory rather than a verifier. Each call builds a fresh TOrvVerificadora bound to the
// ICP context from AmbienteDocumento, so every panel or tab given this factory verifies with a
// verifier of its own.
TfAssinante::CriarVerificadora verificadoraIcp() {
    return [] { return std::make_unique<TOrvVerificadora>(AmbienteDocumento::contextoIcp()); };
}

// Each test gets its own AmbienteDocumento (the folder and certificates the signatures use) and
// its own ServicosTeste. ServicosTeste supplies s.servicos to the panel or tab and records in
// s.caixa every message box shown, answering from a script.
class Painel : public ::testing::Test {
protected:
    // IdiomaAtual is read whenever t() looks up a text, and several cases below change it. Setting
    // it to 1 before every test keeps a language left by an earlier case from carrying over.
    void SetUp() override { IdiomaAtual = 1; }
    // Writes `conteudo` to `nome` in the test's folder and signs it with the
    // conforming ICP-Brasil certificate; the signature's path.
    void assinarComConforme(const char* nome, const std::string& conteudo, fs::path& p7s) {
        // The document is written fresh inside the test's folder, and the signature goes beside it
        // under the document's name plus ".p7s".
        const fs::path doc = ambiente.pasta() / nome;
        escreverBytes(doc, conteudo);
        p7s = ambiente.pasta() / (std::string(nome) + ".p7s");
        TOrvCertificado conforme(ambiente.conforme());
        TOrvAssinadora assinadora;
        // An ASSERT inside a void helper only leaves the helper, not the test. That is why every
        // caller wraps this call in ASSERT_NO_FATAL_FAILURE, so that a failed signing stops the
        // test.
        ASSERT_EQ(assinadora.assineArquivo(doc.string(), p7s.string(), "", &conforme), 1);
    }
    AmbienteDocumento ambiente;
    ServicosTeste s;
};

// One file carries two signers: index 0 signed with the a1LongoDemais certificate, index 1
// co-signed with the conforming one. The panel's state must be the worst of the two (3), even
// though the second signer alone is 1.
TEST_F(Painel, FirstSignerInvalidSecondValidIsInvalid) {
    const fs::path doc = ambiente.pasta() / "contrato.txt";
    escreverBytes(doc, "contrato");
    const fs::path p7s = ambiente.pasta() / "contrato.txt.p7s";
    TOrvCertificado a1(ambiente.a1LongoDemais());
    TOrvCertificado conforme(ambiente.conforme());
    TOrvAssinadora assinadora;
    ASSERT_EQ(assinadora.assineArquivo(doc.string(), p7s.string(), "1", &a1), 1);
    // Co-signing appends to the same .p7s, which is why the signer order in resumos() and in the
    // tree is fixed: the a1 signer first, the conforming signer second.
    ASSERT_EQ(assinadora.coAssineArquivo(p7s.string(), "", "2", &conforme), 1);

    TfAssinante painel(s.servicos, {}, nullptr, verificadoraIcp());
    // A return of 1 only means the file was read as a signature. The verdict itself is read from
    // getEstado() and from the tree below.
    EXPECT_EQ(painel.verificar(QString::fromStdString(p7s.string())), 1);
    EXPECT_EQ(painel.getEstado(), 3);
    ASSERT_EQ(painel.resumos().size(), 2u);
    EXPECT_EQ(painel.resumos()[0].estado(), 3);
    EXPECT_EQ(painel.resumos()[1].estado(), 1);
    // The tree is walked by kind: assinatura(i) is the node of signer i, and filho(parent, kind)
    // finds the child of that kind under the parent.
    const ModeloAssinantes& m = painel.modelo();
    const QModelIndex primeira = m.assinatura(0);
    const QModelIndex veredito = m.filho(primeira, ModeloAssinantes::TipoVeredito);
    // Integrity and certificate are judged apart: the document is reported unaltered, while the
    // certificate below is reported invalid.
    EXPECT_EQ(m.filho(veredito, ModeloAssinantes::TipoIntegridade).data().toString(), t(txtDocumentoNaoAlterado));
    const QModelIndex certificado = m.filho(veredito, ModeloAssinantes::TipoCertificado);
    EXPECT_EQ(certificado.data().toString(), t(txtCertificadoSignatarioInvalido));
    EXPECT_EQ(certificado.data(ModeloAssinantes::PapelImagem).toInt(), ModeloAssinantes::ImgReprovado);
    EXPECT_EQ(veredito.data().toString(), t(txtCaminhoCertificacaoInvalido));
    // The failing certificate marks the whole first signature as rejected, while the second
    // signature keeps its own approved image.
    EXPECT_EQ(primeira.data(ModeloAssinantes::PapelImagem).toInt(), ModeloAssinantes::ImgReprovado);
    EXPECT_EQ(m.assinatura(1).data(ModeloAssinantes::PapelImagem).toInt(), ModeloAssinantes::ImgAprovado);
    // No time stamp: the signer's clock.
    const QModelIndex tempo = m.filho(primeira, ModeloAssinantes::TipoTempo);
    EXPECT_EQ(m.textosFilhos(tempo).value(0), t(txtDataRelogioAssinante));
    EXPECT_FALSE(painel.isCarregando());
    // Reading a file whose verdict is invalid shows no message box at all. The verdict lives only
    // in the panel.
    EXPECT_TRUE(s.caixa.chamadas.empty());
}

// While the panel verifies and builds its tree the notice "Carregando
// Assinantes" is on and the tree not yet filled; afterwards it is off. In
// every language.
class Carregamento : public Painel, public ::testing::WithParamInterface<int> {};
// The document is signed while the language is still 1. The language is switched just before the
// panel is built, so the notice's text is checked in each language.
TEST_P(Carregamento, NoticeIsOnWhileTheTreeIsBuilt) {
    fs::path p7s;
    ASSERT_NO_FATAL_FAILURE(assinarComConforme("contrato.txt", "contrato", p7s));
    IdiomaAtual = GetParam();
    TfAssinante painel(s.servicos, {}, nullptr, verificadoraIcp());
    painel.resize(320, 400);
    painel.show();
    auto* aviso = painel.findChild<QLabel*>(QStringLiteral("lblCarregando"));
    ASSERT_NE(aviso, nullptr);
    EXPECT_FALSE(painel.isCarregando());
    std::vector<std::pair<bool, QString>> vistos;
    // At each emission the lambda records two things. The first is whether the notice was switched
    // on, visible and over an empty tree, all at the same moment. The second is the notice's text
    // at that moment.
    QObject::connect(&painel, &TfAssinante::carregandoMudou, [&](bool ligado) {
        vistos.emplace_back(ligado && aviso->isVisible() && painel.modelo().rowCount() == 0, aviso->text());
    });
    EXPECT_EQ(painel.verificar(QString::fromStdString(p7s.string())), 1);
    // Exactly two emissions are expected: one turning the notice on before the tree is filled, and
    // one turning it off afterwards.
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_TRUE(vistos[0].first);
    EXPECT_EQ(vistos[0].second, t(txtCarregandoAssinantes));
    // This first field is false because ligado is false on the second emission, whatever the
    // notice and the tree show at that moment.
    EXPECT_FALSE(vistos[1].first);
    EXPECT_FALSE(painel.isCarregando());
    EXPECT_FALSE(aviso->isVisible());
    // After the notice goes off, the tree holds the one signature under its root.
    EXPECT_EQ(painel.modelo().rowCount(painel.modelo().raiz()), 1);
    // If an assertion above stopped the test, this line is skipped. The fixture's SetUp still
    // resets the language for the next case.
    IdiomaAtual = Portugues;
}
// Each case is named by the numeric value of its language.
INSTANTIATE_TEST_SUITE_P(Idiomas, Carregamento, ::testing::Values(Portugues, Ingles, Espanhol),
                         [](const auto& i) { return std::to_string(i.param); });

// The document cannot be extracted (a folder stands where it goes): the
// panel still shows the verdict the verification gave, says why there is no
// document, and names none.
TEST_F(Painel, FailedExtractionKeepsTheVerdictAndSaysWhy) {
    fs::path p7s;
    ASSERT_NO_FATAL_FAILURE(assinarComConforme("contrato.txt", "contrato", p7s));
    // The factory makes a non-empty folder named contrato.txt inside the verifier's temporary
    // directory, where the extracted document would be written. Extracting into that path fails,
    // while verification itself goes ahead.
    TfAssinante painel(s.servicos, {}, nullptr, [] {
        auto v = std::make_unique<TOrvVerificadora>(AmbienteDocumento::contextoIcp());
        fs::create_directories(fs::path(v->getDiretorioTemporario()) / "contrato.txt" / "ocupado");
        return v;
    });
    // This scripts the one answer for the error box the failed extraction shows.
    s.caixa.responder({1});
    EXPECT_EQ(painel.verificar(QString::fromStdString(p7s.string())), 1);
    // State 1 is the verification's verdict, kept despite the failed extraction.
    // getArquivoExtraido() then returns an empty string, meaning no document is named.
    EXPECT_EQ(painel.getEstado(), 1);
    EXPECT_EQ(painel.getArquivoExtraido(), QString());
    const ModeloAssinantes& m = painel.modelo();
    EXPECT_EQ(m.filho(m.assinatura(0), ModeloAssinantes::TipoVeredito).data().toString(),
              t(txtCaminhoCertificacaoValido));
    ASSERT_EQ(s.caixa.chamadas.size(), 1u);
    EXPECT_EQ(s.caixa.chamadas[0].tipo, mtError);
    // The error box must carry a reason of its own, not the text used for a file that is not a
    // signature.
    EXPECT_NE(s.caixa.chamadas[0].mensagem, t(txtStatusAssinatura30018));
}

TEST_F(Painel, AlteredDocumentIsAcceptedAndShownInvalid) {
    fs::path p7s;
    ASSERT_NO_FATAL_FAILURE(assinarComConforme("nota.txt", "VALOR A PAGAR: 100,00", p7s));
    std::string bytes = ler(p7s);
    // The signed text is found as plain bytes inside the .p7s, so the content is carried in the
    // signature. Changing one digit keeps the file readable while breaking the digest.
    const auto at = bytes.find("100,00");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = '9';
    escreverBytes(p7s, bytes);

    JanelaPrincipalFalsa janela;
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    // The server reads the signature (1); the verdict is in its status.
    const int r = aba.abrirArquivo(QString::fromStdString(p7s.string()));
    // Either return is accepted. What matters is the state, the status button's tooltip and the
    // integrity node below.
    EXPECT_TRUE(r == 1 || r == -30011) << r;
    EXPECT_EQ(aba.getEstado(), 3);
    EXPECT_EQ(aba.findChild<QToolButton*>(QStringLiteral("btnStatus"))->toolTip(), t(txtAssinaturasInvalidas));
    const ModeloAssinantes& m = aba.painelAssinaturas()->modelo();
    const QModelIndex veredito = m.filho(m.assinatura(0), ModeloAssinantes::TipoVeredito);
    const QModelIndex integridade = m.filho(veredito, ModeloAssinantes::TipoIntegridade);
    EXPECT_EQ(integridade.data().toString(), t(txtDocumentoAlterado));
    EXPECT_EQ(integridade.data(ModeloAssinantes::PapelImagem).toInt(), ModeloAssinantes::ImgReprovado);
}

// The holder's personal-data lines follow the language: read in Portuguese,
// then shown again in the language of the case.
class DadosPessoais : public Painel, public ::testing::WithParamInterface<int> {};

// The panel verifies while the language is still 1, then the case's language is set and
// mudeIdioma() relabels the tree that was already built.
TEST_P(DadosPessoais, LabelsComeFromTheTranslatedTable) {
    fs::path p7s;
    ASSERT_NO_FATAL_FAILURE(assinarComConforme("contrato.txt", "contrato", p7s));
    TfAssinante painel(s.servicos, {}, nullptr, verificadoraIcp());
    EXPECT_EQ(painel.verificar(QString::fromStdString(p7s.string())), 1);

    IdiomaAtual = GetParam();
    painel.mudeIdioma();
    const ModeloAssinantes& m = painel.modelo();
    const QModelIndex info = m.filho(m.assinatura(0), ModeloAssinantes::TipoInformacoes);
    const QModelIndex dados = m.filho(info, ModeloAssinantes::TipoGrupoDados);
    EXPECT_EQ(dados.data().toString(), t(txtDadosPessoais));
    const QStringList linhas = m.textosFilhos(dados);
    // comeca reports whether any line under the personal-data group starts with the translated
    // label.
    const auto comeca = [&](const TTextoIdioma& rotulo) {
        return std::any_of(linhas.begin(), linhas.end(), [&](const QString& l) { return l.startsWith(t(rotulo)); });
    };
    EXPECT_TRUE(comeca(txtRotuloNome)) << linhas.join('|').toStdString();
    EXPECT_TRUE(comeca(txtRotuloDataNascimento)) << linhas.join('|').toStdString();
    EXPECT_TRUE(comeca(txtRotuloCPF)) << linhas.join('|').toStdString();
    // In the other languages, no line may start with the Portuguese label either, so a line left
    // untranslated would fail here.
    if (GetParam() != Portugues) {
        for (const QString& l : linhas) {
            EXPECT_FALSE(l.startsWith(QStringLiteral("Nome"))) << l.toStdString();
            EXPECT_FALSE(l.startsWith(QStringLiteral("Data de Nascimento"))) << l.toStdString();
        }
    }
    // So does the date line of a signature without a time stamp.
    const QStringList ramos = m.textosFilhos(m.assinatura(0));
    EXPECT_TRUE(std::any_of(ramos.begin(), ramos.end(), [&](const QString& l) { return l.startsWith(t(txtDataRotulo)); }))
        << ramos.join('|').toStdString();
    if (GetParam() != Portugues) {
        for (const QString& l : ramos) EXPECT_FALSE(l.startsWith(QStringLiteral("Data: "))) << l.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Idiomas, DadosPessoais, ::testing::Values(Portugues, Ingles, Espanhol),
                         [](const auto& i) { return std::to_string(i.param); });

// A text file given a .p7s name cannot be read as a signature. One error box with the 30018 status
// text is expected (its single answer is scripted just above). The tab then has no signatures
// panel, state 0, and shows the file itself in the text viewer.
TEST_F(Painel, NotASignatureClosesThePanelAndShowsTheFile) {
    const fs::path falso = ambiente.pasta() / "falso.p7s";
    escreverBytes(falso, "isto nao e uma assinatura");
    s.caixa.responder({1});
    JanelaPrincipalFalsa janela;
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    EXPECT_LT(aba.abrirArquivo(QString::fromStdString(falso.string())), 0);
    ASSERT_EQ(s.caixa.chamadas.size(), 1u);
    EXPECT_EQ(s.caixa.chamadas[0].tipo, mtError);
    EXPECT_EQ(s.caixa.chamadas[0].mensagem, t(txtStatusAssinatura30018));
    EXPECT_EQ(aba.painelAssinaturas(), nullptr);
    EXPECT_EQ(aba.getEstado(), 0);
    EXPECT_EQ(aba.getTipoVisualizador(), TfDocumento::Texto);
    EXPECT_EQ(aba.getCaminhoDocumento().toStdString(), falso.string());
}

// The chooser of the signed document, answering from a script and noting
// whether a loading window was on screen when it opened.
class DialogosObservados final : public orv::ui::DialogosArquivo {
public:
    // The chooser returns this value; when it is left unset the result is empty, which the panel
    // treats as a cancelled chooser.
    std::optional<QString> resposta;
    std::vector<orv::ui::PedidoArquivo> pedidos;
    // For each request, records whether the loading window was visible at that moment; with no
    // loading window set, false is recorded.
    std::vector<bool> carregandoVisivel;
    const TfrmCarregando* carregando = nullptr;

    std::optional<QString> abrirArquivo(QWidget*, const orv::ui::PedidoArquivo& p) override {
        pedidos.push_back(p);
        carregandoVisivel.push_back(carregando != nullptr && carregando->isVisible());
        return resposta;
    }
    // The other choosers are not expected to be used here and always return empty, that is,
    // cancelled.
    std::optional<QStringList> abrirArquivos(QWidget*, const orv::ui::PedidoArquivo&) override { return {}; }
    std::optional<QString> salvarArquivo(QWidget*, const orv::ui::PedidoArquivo&) override { return {}; }
    std::optional<QString> escolherPasta(QWidget*, const orv::ui::PedidoArquivo&) override { return {}; }
};

// One row per detached-signature case: the files laid out beforehand, the answer the chooser
// gives, and what the panel should report.
struct CasoDestacada {
    const char* nome;
    bool documentoAoLado;   // contrato.txt lies beside contrato.txt.p7s
    bool alterado;          // ...changed after signing
    bool escolher;          // without it, the user picks the document
    int perguntas;          // choosers opened
    int status;             // the panel's verification status
    int estado;             // the tab's state (0 none)
};

// gtest prints a parameter with PrintTo in failure messages, so a case shows as its name instead
// of raw bytes.
void PrintTo(const CasoDestacada& c, std::ostream* os) { *os << c.nome; }

class Destacada : public Painel, public ::testing::WithParamInterface<CasoDestacada> {};

// A detached signature: the document beside it is verified without a
// question, its verdict shown also when it is not the document signed; only
// without it is the user asked, in the signature's folder, with the loading
// window out of the way.
TEST_P(Destacada, TheDocumentBesideItIsUsedElseAskedForInItsFolder) {
    const CasoDestacada& c = GetParam();
    const fs::path outra = ambiente.pasta() / "outra";
    fs::create_directories(outra);
    const fs::path original = outra / "original.txt";
    escreverBytes(original, "contrato de locacao\n");
    const fs::path doc = ambiente.pasta() / "contrato.txt";
    const fs::path p7s = ambiente.pasta() / "contrato.txt.p7s";
    // openssl cms -sign without -nodetach writes a detached signature over original.txt, which
    // lies in another folder. -binary keeps the bytes, "\n" included, exactly as signed.
    const auto r = orv::desktop::testes::executar(
        {"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-in", original.string(), "-out", p7s.string(),
         "-signer", orv::desktop::testes::icp("icp-a1-valido.pem").string(), "-inkey",
         orv::desktop::testes::icp("icp-a1-valido.key").string()});
    ASSERT_EQ(r.codigo, 0) << r.saida;
    // The document placed beside the signature is either identical to what was signed or has extra
    // text.
    if (c.documentoAoLado) escreverBytes(doc, c.alterado ? "contrato de locacao alterado\n" : "contrato de locacao\n");

    DialogosObservados dialogos;
    // Only cases that choose answer the chooser with original.txt's path; the others leave
    // resposta empty, which cancels.
    if (c.escolher) dialogos.resposta = QString::fromStdString(original.string());
    s.servicos.dialogos = &dialogos;
    QWidget janela;
    janela.resize(400, 300);
    janela.show();
    TfrmCarregando carregando(&janela);
    dialogos.carregando = &carregando;
    // The loading window is shown before verifying. The checks below require that it was hidden
    // while the chooser was open and visible again afterwards.
    carregando.mostrar();  // as the main window shows it while a tab opens
    TfAssinante painel(s.servicos, {}, nullptr, verificadoraIcp());
    // Any message box without a scripted answer gets OK.
    s.caixa.padrao = orv::ui::mrOk;
    EXPECT_EQ(painel.verificar(QString::fromStdString(p7s.string())), c.status);
    EXPECT_EQ(painel.getEstado(), c.estado);
    ASSERT_EQ(static_cast<int>(dialogos.pedidos.size()), c.perguntas);
    if (c.perguntas > 0) {
        // The chooser opens in the signature's own folder, not in the folder where original.txt
        // lies.
        EXPECT_EQ(dialogos.pedidos[0].pasta.toStdString(), ambiente.pasta().string());
        EXPECT_FALSE(dialogos.carregandoVisivel[0]) << "the loading window covered the chooser";
    }
    EXPECT_TRUE(carregando.isVisible()) << "the loading window is back once the chooser closed";
    if (c.estado != 0) {
        ASSERT_EQ(painel.resumos().size(), 1u);
        // Every readable case expects state 3, whether or not the document matched. The integrity
        // flag is therefore what tells the altered document apart from the unaltered one.
        EXPECT_EQ(painel.resumos()[0].integra, !c.alterado);
        const QString usado = QString::fromStdString((c.documentoAoLado ? doc : original).string());
        EXPECT_EQ(painel.getArquivoExtraido(), usado);
    }
}

// Only the cancelled case ends with status 0 and state 0; every other case reads the signature
// (status 1) and opens no chooser when a document lies beside it.
INSTANTIATE_TEST_SUITE_P(
    Casos, Destacada,
    ::testing::Values(CasoDestacada{"Beside", true, false, false, 0, 1, 3},
                      CasoDestacada{"BesideButChanged", true, true, false, 0, 1, 3},
                      CasoDestacada{"NoneBesideChosen", false, false, true, 1, 1, 3},
                      CasoDestacada{"NoneBesideCancelled", false, false, false, 1, 0, 0}),
    [](const auto& i) { return std::string(i.param.nome); });

struct CasoEstado {
    const char* nome;
    std::vector<ResumoAssinatura> resumos;
    int estado;
};

// Builds a summary holding only the fields the state rule reads: the integrity flag and the
// certificate and path levels. The name is fixed, and the other fields keep their defaults.
ResumoAssinatura resumo(bool integra, TNivelConformidade cert, TNivelConformidade caminho) {
    ResumoAssinatura r;
    r.nome = "FULANO";
    r.integra = integra;
    r.nivelCertificado = cert;
    r.nivelCaminho = caminho;
    return r;
}

void PrintTo(const CasoEstado& c, std::ostream* os) { *os << c.nome; }

class EstadoPainel : public ::testing::TestWithParam<CasoEstado> {};

// exibirResumos takes the summaries directly, so no verifier or file is involved. The path given
// is only a name. arvore is declared first, so it is destroyed after the services and the panel.
TEST_P(EstadoPainel, WorstOfEverySignature) {
    orv::testing::TempStateTree arvore;
    ServicosTeste s;
    TfAssinante painel(s.servicos, {});
    painel.exibirResumos(GetParam().resumos, QStringLiteral("/x.p7s"));
    EXPECT_EQ(painel.getEstado(), GetParam().estado);
}

// The panel takes the worst level over all signatures. For example, AlertaDepoisErro has a first
// signature at alert (2) and a second whose path is an error (3), giving 3. A failed integrity
// flag also gives 3, and an empty list gives 3, not 1.
INSTANTIATE_TEST_SUITE_P(
    Estados, EstadoPainel,
    ::testing::Values(
        CasoEstado{"TudoConforme", {resumo(true, ncConforme, ncConforme)}, 1},
        CasoEstado{"CaminhoDesconhecido", {resumo(true, ncConforme, ncAlerta)}, 2},
        CasoEstado{"AlertaDepoisErro", {resumo(true, ncAlerta, ncAlerta), resumo(true, ncConforme, ncErro)}, 3},
        CasoEstado{"ErroDepoisValida", {resumo(false, ncConforme, ncConforme), resumo(true, ncConforme, ncConforme)}, 3},
        CasoEstado{"NenhumaAssinatura", {}, 3}),
    [](const auto& i) { return std::string(i.param.nome); });

// Each level of the checker names itself in the panel and, below the
// certificate and path verdicts, gives the checker's reasons; a warning is a
// restriction (never "could not be determined"). In every language.
struct CasoNivel {
    const char* nome;
    TNivelConformidade nivel;
    const TTextoIdioma* certificado;
    const TTextoIdioma* caminho;
    int imagem;
    int estado;
};

void PrintTo(const CasoNivel& c, std::ostream* os) { *os << c.nome; }

class NivelPainel : public ::testing::TestWithParam<std::tuple<CasoNivel, int>> {};

TEST_P(NivelPainel, LevelAndReasonInTheTree) {
    const auto& [c, idioma] = GetParam();
    IdiomaAtual = idioma;
    orv::testing::TempStateTree arvore;
    ServicosTeste s;
    TfAssinante painel(s.servicos, {});
    // The certificate and the path are given the same level and the same reasons, so both nodes
    // must show the same labels.
    ResumoAssinatura r = resumo(true, c.nivel, c.nivel);
    // A conforming level carries no reasons. The other levels carry two, and the second has a CR
    // LF inside it.
    const std::vector<std::string> motivos =
        c.nivel == ncConforme ? std::vector<std::string>{}
                              : std::vector<std::string>{"Certificado n\xC3\xA3o \xC3\xA9 emitido por uma AC ICP-Brasil",
                                                         "A LCR instalada est\xC3\xA1 expirada e\r\nn\xC3\xA3o \xC3\xA9 adequada"};
    r.motivosCertificado = motivos;
    r.motivosCaminho = motivos;
    painel.exibirResumos({r}, QStringLiteral("/x.p7s"));
    EXPECT_EQ(painel.getEstado(), c.estado);

    const ModeloAssinantes& m = painel.modelo();
    const QModelIndex veredito = m.filho(m.assinatura(0), ModeloAssinantes::TipoVeredito);
    const QModelIndex certificado = m.filho(veredito, ModeloAssinantes::TipoCertificado);
    const QModelIndex caminho = m.filho(veredito, ModeloAssinantes::TipoCaminho);
    EXPECT_EQ(certificado.data().toString(), t(*c.certificado));
    EXPECT_EQ(caminho.data().toString(), t(*c.caminho));
    EXPECT_EQ(certificado.data(ModeloAssinantes::PapelImagem).toInt(), c.imagem);
    EXPECT_EQ(caminho.data(ModeloAssinantes::PapelImagem).toInt(), c.imagem);
    EXPECT_EQ(veredito.data(ModeloAssinantes::PapelImagem).toInt(), c.imagem);
    // The reasons, each on one line of its own.
    QStringList esperados;
    // simplified() turns the CR LF and the whitespace around it into one space, so each reason is
    // expected as a single line in the tree.
    for (const std::string& l : motivos) esperados << QString::fromStdString(l).simplified();
    EXPECT_EQ(m.textosFilhos(certificado), esperados);
    EXPECT_EQ(m.textosFilhos(caminho), esperados);
    // This reset is skipped if an assertion above stops the test; TempStateTree and the panel are
    // still destroyed normally.
    IdiomaAtual = 1;
}

// Every level is run in every language, each case named by its level plus "_" and the language
// number.
INSTANTIATE_TEST_SUITE_P(
    Niveis, NivelPainel,
    ::testing::Combine(
        ::testing::Values(
            CasoNivel{"Conforme", ncConforme, &txtCertificadoSignatarioValido, &txtCaminhoCertificacaoValido,
                      ModeloAssinantes::ImgAprovado, 1},
            CasoNivel{"Erro", ncErro, &txtCertificadoSignatarioInvalido, &txtCaminhoCertificacaoInvalido,
                      ModeloAssinantes::ImgReprovado, 3},
            CasoNivel{"Alerta", ncAlerta, &txtCertificadoSignatarioRestricoes, &txtCaminhoCertificacaoRestricoes,
                      ModeloAssinantes::ImgRestricao, 2}),
        ::testing::Values(Portugues, Ingles, Espanhol)),
    [](const auto& i) { return std::string(std::get<0>(i.param).nome) + "_" + std::to_string(std::get<1>(i.param)); });

class Fluxos : public ::testing::Test {
protected:
    // contrato.pdf is written before every test. The tab's chooser is given the conforming
    // certificate for every signing in these tests.
    void SetUp() override {
        IdiomaAtual = 1;
        escreverPdf(ambiente.pasta() / "contrato.pdf", 2);
        seletor.certificado = std::make_shared<TOrvCertificado>(ambiente.conforme());
        // The tab's own dialogs, read through the fakes the test keeps.
        s.servicos.janelas.seletor = [this](IJanelaPrincipal&) { return std::make_unique<SeletorEncaminhado>(seletor); };
        s.servicos.janelas.comentario = [this](IJanelaPrincipal&) {
            return std::make_unique<ComentarioEncaminhado>(comentario);
        };
        s.servicos.janelas.selecao = [this](IJanelaPrincipal&) {
            return std::make_unique<SelecaoCarimboEncaminhada>(selecao);
        };
    }
    // Builds the path of a file in the test's folder, as the QString the tab's commands take.
    QString caminho(const char* nome) const { return QString::fromStdString((ambiente.pasta() / nome).string()); }
    AmbienteDocumento ambiente;
    ServicosTeste s;
    // The fake main window holds the configuration the tab reads (TSA host and port, digest,
    // authentication mode, output folder). It also has a chooser, a comment dialog and a stamper
    // of its own, and it records the signatures and closed tabs it is told about.
    JanelaPrincipalFalsa janela;
    SeletorFalso seletor;
    ComentarioFalso comentario;
    SelecaoCarimboFalsa selecao;
};

TEST_F(Fluxos, SignReopensTheTabOnAValidSignature) {
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(caminho("contrato.pdf"));
    // This scripts the answer for the information box that reports the signature.
    s.caixa.responder({1});
    aba.assinar();
    ASSERT_EQ(s.caixa.chamadas.size(), 1u);
    EXPECT_EQ(s.caixa.chamadas[0].tipo, mtInformation);
    EXPECT_EQ(s.caixa.chamadas[0].mensagem, t(txtDocumentoAssinado) + "\n\r" + t(txtAssinaturaGeradaDataHora) +
                                                ": 15/03/2026 14:30:00\n\r");
    EXPECT_EQ(comentario.chamadas, 1);
    // The tab's own chooser was opened once, in mode 1.
    EXPECT_EQ(seletor.modos, std::vector<int>{1});
    // The tab's own chooser and comment dialog; the main window's were not
    // asked, and the certificate chosen here is not the main window's.
    EXPECT_TRUE(janela.seletor.modos.empty());
    EXPECT_EQ(janela.comentario.chamadas, 0);
    EXPECT_FALSE(janela.ultimo);
    const fs::path p7s = ambiente.pasta() / "contrato.pdf.p7s";
    // The tab is now the signature's: the main window is told its path.
    EXPECT_EQ(janela.assinados, QStringList{QString::fromStdString(p7s.string())});
    EXPECT_EQ(aba.getCaminhoAssinatura().toStdString(), p7s.string());
    EXPECT_EQ(aba.getEstado(), 1);
    // -noverify skips the certificate chain but still checks the signature, and -out writes the
    // content carried inside. Matching it against contrato.pdf shows the signature is attached and
    // holds the exact document bytes.
    const auto r = orv::desktop::testes::executar(
        {"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-noverify", "-out",
         (ambiente.pasta() / "saida.pdf").string()});
    EXPECT_EQ(r.codigo, 0) << r.saida;
    EXPECT_EQ(ler(ambiente.pasta() / "saida.pdf"), ler(ambiente.pasta() / "contrato.pdf"));
}

TEST_F(Fluxos, SignThenStampReopensOnAStampedSignature) {
    // The stamp needs the test PKI trusted and a loopback TSA, and the configuration is pointed at
    // the TSA's URL and port.
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
    orv::tspk::testing::LoopbackTsa tsa(orv::tspk::testing::TsaOptions::defaults(ORV_TEST_PKI_DIR));
    janela.configuracao.host = QString::fromStdString(tsa.httpUrl());
    janela.configuracao.porta = tsa.httpPort();
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(caminho("contrato.pdf"));
    s.caixa.responder({1});
    aba.assinarECarimbar();
    const fs::path p7s = ambiente.pasta() / "contrato.pdf.p7s";
    ASSERT_EQ(s.caixa.chamadas.size(), 1u);
    EXPECT_EQ(s.caixa.chamadas[0].tipo, mtInformation) << s.caixa.chamadas[0].mensagem.toStdString();
    EXPECT_EQ(s.caixa.chamadas[0].mensagem,
              t(txtArquivosCarimbados) + QString::fromStdString(p7s.string()) + "\n\r" +
                  t(txtAssinaturaGeradaDataHora) + ": 15/03/2026 14:30:00\n\r");
    EXPECT_EQ(aba.getEstado(), 1);
    const ModeloAssinantes& m = aba.painelAssinaturas()->modelo();
    const QModelIndex tempo = m.filho(m.assinatura(0), ModeloAssinantes::TipoTempo);
    EXPECT_EQ(tempo.data().toString(), t(txtCarimboDoTempo));
    EXPECT_EQ(tempo.data(ModeloAssinantes::PapelImagem).toInt(), ModeloAssinantes::ImgCarimbo);
    // Under the stamp node, the first line names the TSA and starts with "ACT: ".
    EXPECT_EQ(m.textosFilhos(tempo).value(0).left(5), QStringLiteral("ACT: "));
    // Nothing is left of the intermediate signature.
    for (const auto& e : fs::directory_iterator(orv::os::privateTempDir())) {
        // rfind(prefix, 0) can only match at position 0, so npos means the name does not start
        // with that prefix.
        EXPECT_EQ(e.path().filename().string().rfind("assinatura-", 0), std::string::npos) << e.path();
        EXPECT_EQ(e.path().filename().string().rfind("orvassinatura-", 0), std::string::npos) << e.path();
    }
    const auto r = orv::desktop::testes::executar(
        {"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", p7s.string(), "-noverify", "-out",
         "/dev/null"});
    EXPECT_EQ(r.codigo, 0) << r.saida;
}

// A setting changed in the configuration window holds for the next stamp of
// the same session: after a stamp authenticated with the signing
// certificate, "Não se autenticar" sends a plain request, although the tab's
// stamper still holds that certificate from the first stamp.
TEST_F(Fluxos, NoAuthenticationChosenAfterAnAuthenticatedStampSendsAPlainRequest) {
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
    orv::tspk::testing::LoopbackTsa tsa(orv::tspk::testing::TsaOptions::defaults(ORV_TEST_PKI_DIR));
    janela.configuracao.host = QString::fromStdString(tsa.httpUrl());
    janela.configuracao.porta = tsa.httpPort();
    // These answers are consumed in order by the boxes the three commands below show.
    s.caixa.responder({1, 6, 1, 1, 1});
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(caminho("contrato.pdf"));
    // Set only for the first command: the sign-then-stamp authenticates with the signing
    // certificate.
    janela.configuracao.modoAutenticacao = 1;  // "Utilizar o mesmo certificado da assinatura"
    aba.assinarECarimbar();
    janela.configuracao.modoAutenticacao = 0;  // "Não se autenticar perante a ACT"
    // A second signer, without a token yet (the stamp goes only to signers
    // that have none), stamped under the new setting.
    aba.assinar();
    // carimbar stamps only the signer added by assinar, so exactly two requests reach the TSA over
    // the whole test.
    aba.carimbar();
    const auto pedidos = tsa.requests();
    std::string mensagens;
    // The message texts and each request's flag are gathered only to explain a failure of the
    // count below.
    for (const auto& c : s.caixa.chamadas) mensagens += c.mensagem.toStdString() + "\n";
    for (const auto& p : pedidos) mensagens += std::string("pedido autenticado=") + (p.authenticated ? "1" : "0") + "\n";
    ASSERT_EQ(pedidos.size(), 2u) << mensagens;
    EXPECT_TRUE(pedidos[0].authenticated);
    EXPECT_FALSE(pedidos[1].authenticated) << pedidos[1].signerSubject;
    // Nor does it name the certificate in the identity extension
    // 1.3.6.1.4.1.13579.2.3.0 the engine adds for an authentication certificate.
    const std::vector<std::uint8_t> identidade{0x2B, 0x06, 0x01, 0x04, 0x01, 0xEA, 0x0B, 0x02, 0x03, 0x00};
    // The byte sequence must be found in the authenticated request and absent from the plain one.
    EXPECT_NE(std::search(pedidos[0].query.begin(), pedidos[0].query.end(), identidade.begin(), identidade.end()),
              pedidos[0].query.end());
    EXPECT_EQ(std::search(pedidos[1].query.begin(), pedidos[1].query.end(), identidade.begin(), identidade.end()),
              pedidos[1].query.end());
    for (const auto& c : s.caixa.chamadas) EXPECT_NE(c.tipo, mtError) << c.mensagem.toStdString();
}

// A folder-tab run that set the main window's stamper to SHA-512 does not
// reach a tab: its own stamper asks with the digest the configuration window
// holds (SHA-256 here), and authenticates with the certificate chosen in the
// tab.
TEST_F(Fluxos, StampingFromATabUsesTheTabsOwnStamper) {
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
    orv::tspk::testing::LoopbackTsa tsa(orv::tspk::testing::TsaOptions::defaults(ORV_TEST_PKI_DIR));
    janela.configuracao.host = QString::fromStdString(tsa.httpUrl());
    janela.configuracao.porta = tsa.httpPort();
    // The tab's configuration asks for 256, while the main window's stamper is set to 512. Only
    // the tab's own stamper decides which digest the request uses.
    janela.configuracao.algoritmo = 256;
    janela.carimbadora()->setAlgoritmo(512);
    const fs::path p7s = ambiente.pasta() / "contrato.pdf.p7s";
    TOrvCertificado conforme(ambiente.conforme());
    TOrvAssinadora assinadora;
    // The signature is made outside the tab, so the tab's carimbar only stamps.
    ASSERT_EQ(assinadora.assineArquivo((ambiente.pasta() / "contrato.pdf").string(), p7s.string(), "", &conforme), 1);

    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(QString::fromStdString(p7s.string()));
    s.caixa.responder({1});
    aba.carimbar();
    ASSERT_EQ(s.caixa.chamadas.size(), 1u);
    EXPECT_EQ(s.caixa.chamadas[0].tipo, mtInformation) << s.caixa.chamadas[0].mensagem.toStdString();
    ASSERT_EQ(tsa.requestCount(), 1u);
    const auto pedidos = tsa.requests();
    const auto& consulta = pedidos[0].query;
    // The raw request is searched for the two sequences the test names sha256 and sha512: the
    // first must be present and the second absent.
    const std::string bytes(consulta.begin(), consulta.end());
    const std::string sha256("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);
    const std::string sha512("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x03", 11);
    EXPECT_NE(bytes.find(sha256), std::string::npos);
    EXPECT_EQ(bytes.find(sha512), std::string::npos);
    const auto r = orv::desktop::testes::executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                                   p7s.string(), "-noverify", "-out", "/dev/null"});
    EXPECT_EQ(r.codigo, 0) << r.saida;
}

// The tab's stamp and sign-then-stamp take the digest saved in the
// configuration window, as the folder tab's runs do: the token each signer
// of the written signature carries imprints its signature value with that
// digest, as `openssl ts` reads and verifies it.
struct CasoDigestoAba {
    const char* nome;
    int algoritmo;          // the saved digest
    const char* openssl;    // its name in openssl
    OperacaoArquivo operacao;
};

void PrintTo(const CasoDigestoAba& c, std::ostream* os) { *os << c.nome; }

class DigestoAba : public Fluxos, public ::testing::WithParamInterface<CasoDigestoAba> {};

TEST_P(DigestoAba, TheTokenImprintsWithTheSavedDigest) {
    const CasoDigestoAba& caso = GetParam();
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);
    orv::tspk::testing::LoopbackTsa tsa(orv::tspk::testing::TsaOptions::defaults(ORV_TEST_PKI_DIR));
    janela.configuracao.host = QString::fromStdString(tsa.httpUrl());
    janela.configuracao.porta = tsa.httpPort();
    janela.configuracao.algoritmo = caso.algoritmo;
    const fs::path doc = ambiente.pasta() / "contrato.pdf";
    const fs::path p7s = ambiente.pasta() / "contrato.pdf.p7s";

    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    // For Carimbar, the signature is made outside the tab and then opened and stamped. Otherwise
    // the tab signs and stamps the PDF in one command. Either way exactly one request reaches the
    // TSA.
    if (caso.operacao == OperacaoArquivo::Carimbar) {
        TOrvCertificado conforme(ambiente.conforme());
        TOrvAssinadora assinadora;
        ASSERT_EQ(assinadora.assineArquivo(doc.string(), p7s.string(), "", &conforme), 1);
        aba.abrirArquivo(QString::fromStdString(p7s.string()));
        s.caixa.responder({1});
        aba.carimbar();
    } else {
        aba.abrirArquivo(QString::fromStdString(doc.string()));
        s.caixa.responder({1});
        aba.assinarECarimbar();
    }
    ASSERT_EQ(s.caixa.chamadas.size(), 1u);
    ASSERT_EQ(s.caixa.chamadas[0].tipo, mtInformation) << s.caixa.chamadas[0].mensagem.toStdString();
    ASSERT_EQ(tsa.requestCount(), 1u);

    const auto m = orv::cms::SignedDataMessage::decodeFile(p7s);
    ASSERT_EQ(m.signerCount(), 1u);
    // Looks up the standard signature time-stamp token, which is kept among the signer's unsigned
    // attributes.
    const auto* atributo = m.signer(0).findUnsignedAttribute("1.2.840.113549.1.9.16.2.14");
    ASSERT_NE(atributo, nullptr) << "no time-stamp token";
    ASSERT_FALSE(atributo->values.empty());
    const fs::path token = ambiente.pasta() / "token.der";
    const fs::path valor = ambiente.pasta() / "valor.bin";
    // The token and the signer's signature value are written to files, so that openssl can read
    // them below.
    escreverBytes(token, std::string(atributo->values.front().begin(), atributo->values.front().end()));
    escreverBytes(valor, std::string(m.signer(0).signature().begin(), m.signer(0).signature().end()));

    const auto texto =
        orv::desktop::testes::executar({"openssl", "ts", "-reply", "-token_in", "-in", token.string(), "-text"});
    ASSERT_EQ(texto.codigo, 0) << texto.saida;
    EXPECT_NE(texto.saida.find(std::string("Hash Algorithm: ") + caso.openssl), std::string::npos) << texto.saida;

    // The imprint is the saved digest of the signature value: openssl
    // verifies the token against that digest given as hex.
    const auto dgst =
        orv::desktop::testes::executar({"openssl", "dgst", std::string("-") + caso.openssl, "-r", valor.string()});
    ASSERT_EQ(dgst.codigo, 0) << dgst.saida;
    // dgst -r prints the hex digest, a space, then the file name, so everything before the first
    // space is the digest.
    const std::string hex = dgst.saida.substr(0, dgst.saida.find(' '));
    // The hex length is the digest's bit count divided by 4: 256 gives 64 characters, 512 gives
    // 128.
    ASSERT_EQ(hex.size(), static_cast<std::size_t>(caso.algoritmo / 4)) << dgst.saida;
    const fs::path pki(ORV_TEST_PKI_DIR);
    // openssl ts -verify checks that the token's imprint equals the given digest and that the
    // token's signature chains to root-ca.pem, with chain.pem supplying the intermediates.
    const auto v = orv::desktop::testes::executar(
        {"openssl", "ts", "-verify", "-token_in", "-in", token.string(), "-digest", hex, "-CAfile",
         (pki / "root-ca.pem").string(), "-untrusted", (pki / "chain.pem").string()});
    EXPECT_NE(v.saida.find("Verification: OK"), std::string::npos) << v.saida;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DigestoAba,
    ::testing::Values(CasoDigestoAba{"Carimbar_SHA256", 256, "sha256", OperacaoArquivo::Carimbar},
                      CasoDigestoAba{"Carimbar_SHA512", 512, "sha512", OperacaoArquivo::Carimbar},
                      CasoDigestoAba{"AssinarECarimbar_SHA256", 256, "sha256", OperacaoArquivo::AssinarECarimbar},
                      CasoDigestoAba{"AssinarECarimbar_SHA512", 512, "sha512", OperacaoArquivo::AssinarECarimbar}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Fluxos, CancelledCommentShowsNothingAndWritesNothing) {
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(caminho("contrato.pdf"));
    // Answer 2 from the comment fake. The checks below show that it stops both commands before any
    // box is shown or any signature is written.
    comentario.resposta = 2;
    aba.assinarECarimbar();
    aba.assinar();
    EXPECT_TRUE(s.caixa.chamadas.empty());
    EXPECT_FALSE(fs::exists(ambiente.pasta() / "contrato.pdf.p7s"));
}

// A signature written into the output folder over a file already there asks
// first; "no" leaves that file as it was and shows nothing more.
struct CasoSobrescrita {
    const char* nome;
    bool assinarECarimbar;  // else co-sign
    bool pastaDoProprioArquivo;  // the output folder is the signature's own
    int resposta;
    bool pergunta;
    bool substituido;
};

void PrintTo(const CasoSobrescrita& c, std::ostream* os) { *os << c.nome; }

class Sobrescrita : public Fluxos, public ::testing::WithParamInterface<CasoSobrescrita> {};

TEST_P(Sobrescrita, AsksBeforeReplacingAFileInTheOutputFolder) {
    const CasoSobrescrita& caso = GetParam();
    // The signature opened in every case lies in the test's folder.
    const fs::path origem = ambiente.pasta() / "contrato.pdf.p7s";
    TOrvCertificado conforme(ambiente.conforme());
    TOrvAssinadora assinadora;
    ASSERT_EQ(assinadora.assineArquivo((ambiente.pasta() / "contrato.pdf").string(), origem.string(), "", &conforme),
              1);
    const fs::path saida = caso.pastaDoProprioArquivo ? ambiente.pasta() : ambiente.pasta() / "saida";
    fs::create_directories(saida);
    const fs::path destino = saida / "contrato.pdf.p7s";
    // When the output folder is the signature's own folder, the file at the destination is the
    // opened signature itself. Otherwise a user file with other bytes is placed there first.
    const std::string antes = caso.pastaDoProprioArquivo ? ler(origem) : "o arquivo do usuario";
    if (!caso.pastaDoProprioArquivo) escreverBytes(destino, antes);
    janela.configuracao.usarPasta = true;
    janela.configuracao.pasta = QString::fromStdString(saida.string());

    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(QString::fromStdString(origem.string()));
    // The first answer goes to the replace question when one is asked. The second, or the first
    // when no question is asked, goes to the information box.
    s.caixa.responder({caso.resposta, 1});
    if (caso.assinarECarimbar)
        aba.assinarECarimbar();
    else
        aba.assinar();

    ASSERT_FALSE(s.caixa.chamadas.empty());
    EXPECT_EQ(s.caixa.chamadas[0].tipo == orv::ui::mtConfirmation, caso.pergunta);
    if (caso.pergunta) {
        EXPECT_EQ(s.caixa.chamadas[0].tipo, orv::ui::mtConfirmation);
        EXPECT_EQ(s.caixa.chamadas[0].mensagem,
                  QString::fromStdString(destino.string()) + "\r\n" + t(txtArquivoAssinadoJaExiste));
    }
    // When nothing is replaced, only the question was shown, and the certificate chooser never
    // opened. So the question comes before any signing step.
    if (!caso.substituido) {
        EXPECT_EQ(ler(destino), antes);
        EXPECT_EQ(s.caixa.chamadas.size(), 1u);
        EXPECT_TRUE(seletor.modos.empty());
        return;
    }
    EXPECT_NE(ler(destino), antes);
    // After a replacement, the last box reports success, and the written file must verify with
    // openssl as a signature.
    ASSERT_EQ(s.caixa.chamadas.size(), caso.pergunta ? 2u : 1u);
    EXPECT_EQ(s.caixa.chamadas.back().tipo, mtInformation) << s.caixa.chamadas.back().mensagem.toStdString();
    const auto r = orv::desktop::testes::executar({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                                   destino.string(), "-noverify", "-out", "/dev/null"});
    EXPECT_EQ(r.codigo, 0) << r.saida;
}

// In the last case the output folder is the signature's own, so no question is asked and the
// single answer 1 goes to the information box.
INSTANTIATE_TEST_SUITE_P(
    Casos, Sobrescrita,
    ::testing::Values(CasoSobrescrita{"CoAssinarNaoMantem", false, false, mrNo, true, false},
                      CasoSobrescrita{"CoAssinarSimSubstitui", false, false, mrYes, true, true},
                      CasoSobrescrita{"AssinarECarimbarNaoMantem", true, false, mrNo, true, false},
                      CasoSobrescrita{"CoAssinarNaPropriaPastaNaoPergunta", false, true, 1, false, true}),
    [](const auto& i) { return std::string(i.param.nome); });

// No temporary file of a replacement is left in `pasta`.
::testing::AssertionResult semTemporarios(const fs::path& pasta) {
    for (const auto& e : fs::directory_iterator(pasta))
        if (orv::os::isReplacementTemporary(e.path().filename().string()))
            return ::testing::AssertionFailure() << "left behind: " << e.path();
    return ::testing::AssertionSuccess();
}

// Saving starts in the document's own folder with its name; a file the
// chooser gives back after the user confirmed replacing it is replaced
// whole, keeping its permissions; a new name is written; the document itself
// is left alone.
TEST_F(Fluxos, SaveStartsBesideTheDocumentAndReplacesAConfirmedFile) {
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(caminho("contrato.pdf"));
    const fs::path existe = ambiente.pasta() / "existe.pdf";
    escreverBytes(existe, "antigo");
    // Permissions are set to owner read-write and group read, so the check below can show that
    // replacing keeps them.
    fs::permissions(existe, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string original = ler(ambiente.pasta() / "contrato.pdf");
    // Each save takes the next scripted chooser answer in order: an existing file, a new name,
    // then the document itself.
    s.dialogos.respostas.push_back(QStringList{caminho("existe.pdf")});
    s.dialogos.respostas.push_back(QStringList{caminho("copia.pdf")});
    s.dialogos.respostas.push_back(QStringList{caminho("contrato.pdf")});
    s.caixa.responder({1, 1, 1});
    aba.salvar();
    aba.salvar();
    aba.salvar();
    ASSERT_EQ(s.dialogos.pedidos.size(), 3u);
    // The chooser starts with the document's full path, that is, its folder together with its
    // name.
    EXPECT_EQ(s.dialogos.pedidos[0].pasta, caminho("contrato.pdf"));
    ASSERT_EQ(s.caixa.chamadas.size(), 3u);
    for (const auto& c : s.caixa.chamadas) {
        EXPECT_EQ(c.mensagem, t(txtArquivoSalvoSucesso));
        EXPECT_EQ(c.tipo, mtInformation);
    }
    EXPECT_EQ(ler(existe), original);
    // Masking with perms::all compares only the permission bits, which must still be the three set
    // above.
    EXPECT_EQ(fs::status(existe).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(ler(ambiente.pasta() / "copia.pdf"), original);
    EXPECT_EQ(ler(ambiente.pasta() / "contrato.pdf"), original);
    EXPECT_TRUE(semTemporarios(ambiente.pasta()));
}

// A document extracted from a signature lies in the private temporary
// folder: the chooser starts in the signature's folder instead, under the
// document's name.
TEST_F(Fluxos, SavingAnExtractedDocumentStartsInTheSignaturesFolder) {
    const fs::path p7s = ambiente.pasta() / "contrato.pdf.p7s";
    TOrvCertificado conforme(ambiente.conforme());
    TOrvAssinadora assinadora;
    ASSERT_EQ(assinadora.assineArquivo((ambiente.pasta() / "contrato.pdf").string(), p7s.string(), "", &conforme), 1);
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(QString::fromStdString(p7s.string()));
    // The boxes shown while opening are cleared, so that only what saving shows is counted.
    s.caixa.chamadas.clear();
    // No chooser answer is queued, so the chooser returns nothing and the save stops without a
    // message.
    aba.salvar();  // cancelled
    ASSERT_EQ(s.dialogos.pedidos.size(), 1u);
    EXPECT_EQ(s.dialogos.pedidos[0].pasta, caminho("contrato.pdf"));
    EXPECT_TRUE(s.caixa.chamadas.empty());
}

// A copy that fails leaves the file it was to replace as it was.
TEST_F(Fluxos, AFailedSaveKeepsTheExistingFile) {
    const fs::path doc = ambiente.pasta() / "rascunho.txt";
    escreverBytes(doc, "rascunho");
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(QString::fromStdString(doc.string()));
    const fs::path existe = ambiente.pasta() / "existe.txt";
    escreverBytes(existe, "antigo");
    // Removing the document after it was opened makes the copy fail at the moment of saving.
    fs::remove(doc);  // the document is gone before it could be copied
    s.dialogos.respostas.push_back(QStringList{caminho("existe.txt")});
    s.caixa.chamadas.clear();
    s.caixa.responder({1});
    aba.salvar();
    ASSERT_EQ(s.caixa.chamadas.size(), 1u);
    EXPECT_EQ(s.caixa.chamadas[0].tipo, mtError);
    EXPECT_EQ(s.caixa.chamadas[0].mensagem, t(txtProblemaSalvarArquivoPasta));
    EXPECT_EQ(ler(existe), "antigo");
    EXPECT_TRUE(semTemporarios(ambiente.pasta()));
}

// An extracted document saved over the signature it came from (the
// signature's own name chosen and confirmed, or a hard link to it) is
// refused with its reason: the signature stays as it was.
TEST_F(Fluxos, SavingAnExtractedDocumentNeverReplacesItsSignature) {
    const fs::path p7s = ambiente.pasta() / "contrato.pdf.p7s";
    TOrvCertificado conforme(ambiente.conforme());
    TOrvAssinadora assinadora;
    ASSERT_EQ(assinadora.assineArquivo((ambiente.pasta() / "contrato.pdf").string(), p7s.string(), "", &conforme), 1);
    const std::string assinatura = ler(p7s);
    // The hard link shares the signature's file, so writing through the other name would change
    // the signature too. Both names must be refused.
    fs::create_hard_link(p7s, ambiente.pasta() / "outro-nome.p7s");
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(QString::fromStdString(p7s.string()));
    for (const char* nome : {"contrato.pdf.p7s", "outro-nome.p7s"}) {
        // SCOPED_TRACE tags each failure with the name that produced it.
        SCOPED_TRACE(nome);
        s.dialogos.respostas.push_back(QStringList{caminho(nome)});
        s.caixa.chamadas.clear();
        s.caixa.responder({1});
        aba.salvar();
        ASSERT_EQ(s.caixa.chamadas.size(), 1u);
        EXPECT_EQ(s.caixa.chamadas[0].tipo, mtError);
        EXPECT_EQ(s.caixa.chamadas[0].mensagem, t(txtSalvarSobreAAssinatura));
        EXPECT_EQ(ler(p7s), assinatura);
        EXPECT_TRUE(semTemporarios(ambiente.pasta()));
    }
}

TEST_F(Fluxos, OpenCopyGoesToAPrivateFolder) {
    TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
    aba.abrirArquivo(caminho("contrato.pdf"));
    // The first question is answered No, so nothing is opened. The second is answered Yes, so one
    // copy is handed over.
    s.caixa.responder({mrNo, mrYes});
    aba.abrirEmProgramaAssociado();
    EXPECT_TRUE(s.abertos.empty());
    aba.abrirEmProgramaAssociado();
    ASSERT_EQ(s.abertos.size(), 1u);
    const fs::path copia = s.abertos[0];
    EXPECT_EQ(copia.filename(), "contrato.pdf");
    // Handed to another program: kept after the program ends.
    EXPECT_EQ(copia.parent_path().parent_path(), orv::os::handedOverTempDir());
    EXPECT_EQ(s.caixa.chamadas[0].mensagem, t(txtAbrirDocumentoProgramaAssociado) + "?");
}

struct CasoZoom {
    const char* nome;
    int inicial;       // entry selected first; -1 after a fit from "100%"
    bool maior;
    const char* esperado;
};

void PrintTo(const CasoZoom& c, std::ostream* os) { *os << c.nome; }

class ZoomPassos : public ::testing::TestWithParam<CasoZoom> {};

TEST_P(ZoomPassos, StepsStopAtTheEnds) {
    AmbienteDocumento ambiente;
    escreverPdf(ambiente.pasta() / "a.pdf", 1);
    ServicosTeste s;
    JanelaPrincipalFalsa janela;
    // No verifier factory is given, since only a PDF is opened here.
    TfDocumento aba(janela, s.servicos, {});
    aba.abrirArquivo(QString::fromStdString((ambiente.pasta() / "a.pdf").string()));
    auto* zoom = aba.findChild<QComboBox*>(QStringLiteral("bsZoom"));
    if (GetParam().inicial < 0) {
        // Entry 3 is selected, then zoomAjustar fits the page, which leaves no entry selected
        // (index -1).
        zoom->setCurrentIndex(3);
        aba.zoomAjustar();
        EXPECT_EQ(zoom->currentIndex(), -1);
    } else {
        zoom->setCurrentIndex(GetParam().inicial);
    }
    // Exactly one step is taken, up or down according to the case.
    GetParam().maior ? aba.zoomMaior() : aba.zoomMenor();
    EXPECT_EQ(zoom->currentText(), QString::fromLatin1(GetParam().esperado));
}

// Entry 0 is 200% and entry 12 is 10%, so stepping past either end keeps the same entry. After a
// fit from 100%, one step lands on 120% or on 90%.
INSTANTIATE_TEST_SUITE_P(Zoom, ZoomPassos,
                         ::testing::Values(CasoZoom{"MaiorEm200", 0, true, "200%"},
                                           CasoZoom{"MenorEm10", 12, false, "10%"},
                                           CasoZoom{"MaiorDepoisDeAjustar", -1, true, "120%"},
                                           CasoZoom{"MenorDepoisDeAjustar", -1, false, "90%"}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Fluxos, CloseTellsTheMainWindowAndDetailsNeedTheirSlot) {
    const fs::path p7s = ambiente.pasta() / "contrato.pdf.p7s";
    TOrvCertificado cert(ambiente.conforme());
    TOrvAssinadora assinadora;
    ASSERT_EQ(assinadora.assineArquivo((ambiente.pasta() / "contrato.pdf").string(), p7s.string(), "", &cert), 1);
    {
        TfDocumento aba(janela, s.servicos, {}, nullptr, verificadoraIcp());
        aba.abrirArquivo(QString::fromStdString(p7s.string()));
        EXPECT_FALSE(aba.findChild<QToolButton*>(QStringLiteral("btnDetalhes"))->isEnabled());
        aba.fechar();
        EXPECT_EQ(janela.abasFechadas, 1);
    }
    int aberturas = 0;
    // The callback counts how often the details open and checks that the verifier holds the one
    // signature. It returns false the first time and true the second, so only the second click
    // makes the panel verify again.
    TfDocumento aba(
        janela, s.servicos,
        [&](TOrvVerificadora& v) {
            ++aberturas;
            EXPECT_NE(v.getAssinaturas(), nullptr);
            if (v.getAssinaturas()) {
                EXPECT_EQ(v.getAssinaturas()->size(), 1u);
            }
            // The second time CRLs "were installed": the panel verifies again.
            return aberturas == 2;
        },
        nullptr, verificadoraIcp());
    aba.abrirArquivo(QString::fromStdString(p7s.string()));
    auto* detalhes = aba.findChild<QToolButton*>(QStringLiteral("btnDetalhes"));
    ASSERT_TRUE(detalhes->isEnabled());
    detalhes->click();
    // On the first click the callback returned false: nothing is read again, and the state stays
    // 1.
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(aba.getEstado(), 1);
    // The signature is read again after the details reported new CRLs; its
    // verdict and the file are the same.
    detalhes->click();
    EXPECT_EQ(aberturas, 2);
    EXPECT_EQ(aba.getEstado(), 1);
    EXPECT_EQ(aba.painelAssinaturas()->getArquivoAssinatura().toStdString(), p7s.string());
    // Neither the details nor the second verification show any message box.
    EXPECT_TRUE(s.caixa.chamadas.empty());
}

}  // namespace
}  // namespace orv::desktop::ui::testes
