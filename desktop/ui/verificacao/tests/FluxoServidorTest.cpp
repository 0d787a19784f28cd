// The verification flow over the real servers, offscreen: signatures made by
// `openssl cms -sign` (one and several signers; valid, tampered, revoked,
// expired, under an untrusted root; ICP-Brasil and not; one stamped through
// the loopback time-stamping authority) are picked in a fake folder tab and
// verified through FluxoVerificacao; the details window that opens is read
// (signatures tree, verdict tree, path tree, memos, buttons) and its report
// is written as a PDF whose text Poppler reads back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <poppler-qt6.h>

#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ArvoreIcp.h"
#include "desktop/ui/comum/testing/FakesJanelas.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/verificacao/FluxoVerificacao.h"
#include "desktop/ui/verificacao/TfVerificaDetalhesTSPK.h"
#include "desktop/ui/verificacao/TfrmDetalhesVerificacao.h"
#include "desktop/ui/verificacao/TfrmRelatorio.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/crypt/testing/PkiDeTeste.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "platform/ui/testing/DialogosArquivoRoteirizados.h"
#include "timestamp-server/testing/LoopbackTsa.h"

namespace orv::desktop::ui {
namespace {

using orv::desktop::testes::ArvoreIcp;
using orv::desktop::testes::executar;
namespace fs = std::filesystem;

fs::path pki(const std::string& nome) { return fs::path(ORV_TEST_PKI_DIR) / nome; }
fs::path icpPki(const std::string& nome) { return fs::path(ORV_TEST_ICP_PKI_DIR) / nome; }

// A signer that conforms to every ICP-Brasil rule, with its key: the test
// PKI's icp-t3-conforme (a type without a validity limit) issued again by
// icp-ac for a fresh key, with the same subject and extensions. Gives the
// path without extension (".pem", ".key").
fs::path emitirConforme(const fs::path& pasta) {
    const fs::path base = pasta / "conforme";
    const std::string chave = base.string() + ".key", pedido = base.string() + ".csr", cert = base.string() + ".pem";
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"openssl", "genrsa", "-out", chave, "2048"},
          {"openssl", "x509", "-x509toreq", "-in", icpPki("icp-t3-conforme.pem").string(), "-signkey", chave,
           "-copy_extensions", "copyall", "-out", pedido},
          {"openssl", "x509", "-req", "-in", pedido, "-CA", icpPki("icp-ac.pem").string(), "-CAkey",
           icpPki("icp-ac.key").string(), "-copy_extensions", "copyall", "-days", "3650", "-set_serial", "0x7A01",
           "-out", cert}}) {
        const auto r = executar(argv);
        if (r.codigo != 0) throw std::runtime_error(r.saida);
    }
    return base;
}

// What the details window showed for one signature.
struct Instantaneo {
    QString nome;
    int imagem = -1;
    std::vector<int> veredictos;
    QStringList caminho;        // root first
    std::vector<int> imagensCaminho;
    QString status;             // mmStatus of the signer (the last path node)
    QString detalhes;
    QString datas;
    bool carimboVisivel = false;
    bool instalaLCRVisivel = false;
};

struct Observado {
    int janelas = 0;
    std::vector<ModeloCarimbo> carimbos;
    QStringList numerosRecibo;  // what each time-stamp window's serial number field showed
    std::vector<Instantaneo> assinaturas;
    int selecionadaAoAbrir = -1;
    QStringList paginasPdf;
};

// Reads the details window when the flow runs it, asks for the report, and
// closes it with the cancel result.
class ExecutorLeitor final : public orv::ui::ExecutorModal {
public:
    explicit ExecutorLeitor(Observado& o) : o_(o) {}
    int executar(QDialog& d) override {
        if (auto* carimbo = qobject_cast<TfVerificaDetalhesTSPK*>(&d)) {
            o_.carimbos.push_back(carimbo->modelo());
            o_.numerosRecibo << carimbo->findChild<QLineEdit*>(QStringLiteral("edNumRecibo"))->text();
            return 1;
        }
        auto* janela = qobject_cast<TfrmDetalhesVerificacao*>(&d);
        if (janela == nullptr) return 2;
        ++o_.janelas;
        o_.selecionadaAoAbrir = janela->assinaturaSelecionada();
        auto* tvCertificados = janela->findChild<QTreeWidget*>(QStringLiteral("tvCertificados"));
        auto* tree = janela->findChild<QTreeWidget*>(QStringLiteral("treeAssinatura"));
        auto* tvCaminho = janela->findChild<QTreeWidget*>(QStringLiteral("tvCaminho"));
        const int n = tvCertificados->topLevelItem(0)->childCount();
        for (int i = 0; i < n; ++i) {
            janela->selecionarAssinatura(i);
            Instantaneo s;
            QTreeWidgetItem* filho = tvCertificados->topLevelItem(0)->child(i);
            s.nome = filho->text(0);
            s.imagem = filho->data(0, TfrmDetalhesVerificacao::kPapelImagem).toInt();
            for (int v = 0; v < tree->topLevelItemCount(); ++v)
                s.veredictos.push_back(tree->topLevelItem(v)->data(0, TfrmDetalhesVerificacao::kPapelImagem).toInt());
            for (QTreeWidgetItem* no = tvCaminho->topLevelItem(0); no != nullptr; no = no->child(0)) {
                s.caminho << no->text(0);
                s.imagensCaminho.push_back(no->data(0, TfrmDetalhesVerificacao::kPapelImagem).toInt());
            }
            s.status = janela->findChild<QPlainTextEdit*>(QStringLiteral("mmStatus"))->toPlainText();
            s.detalhes = janela->findChild<QTextEdit*>(QStringLiteral("mmDetalhesAss"))->toPlainText();
            s.datas = janela->findChild<QPlainTextEdit*>(QStringLiteral("mmDataHora"))->toPlainText();
            s.carimboVisivel = !janela->findChild<QPushButton*>(QStringLiteral("btnCarimbo"))->isHidden();
            s.instalaLCRVisivel = !janela->findChild<QPushButton*>(QStringLiteral("btnInstalaCRL"))->isHidden();
            o_.assinaturas.push_back(s);
            if (s.carimboVisivel) janela->mostrarCarimbo();
        }
        janela->relatorio();
        return 2;
    }

private:
    Observado& o_;
};

struct Caso {
    const char* nome;
    // Signers (stems): "icp:<stem>" from the ICP-Brasil test PKI, else the main test PKI.
    std::vector<std::string> signatarios;
    bool destacada = false;
    bool adulterada = false;  // the document changed after signing (detached only)
    bool carimbar = false;
    // Expected per signer, in order.
    std::vector<QString> nomes;
    std::vector<int> imagens;
    std::vector<std::vector<int>> veredictos;
    std::vector<QStringList> caminhos;
};

std::ostream& operator<<(std::ostream& os, const Caso& c) { return os << c.nome; }

constexpr int P = imgPassou, F = imgFalhou, A = imgAlerta;

// The loopback authority's tokens carry the 64-bit serial number
// 0x3FD492FFA57D2701 (its serial file's value plus one), whose low 32 bits
// alone would read 2776442625.
const char* const kPrimeiroSerialTsa = "3FD492FFA57D2700";
const QString kSerialToken = QStringLiteral("4599462746142877441");

const QString kFulano = QStringLiteral("FULANO CONFORME:12345678909");
const QString kRaizIcp = QStringLiteral("AC Raiz ICP Teste Orv");
const QString kAcIcp = QStringLiteral("AC ICP Teste Orv");
const QString kRaiz = QStringLiteral("AC Raiz Teste Orv");
const QString kIntermediaria = QStringLiteral("AC Intermediaria Teste Orv");

class FluxoServidor : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override { orv::idioma::IdiomaAtual = orv::idioma::Portugues; }
    void TearDown() override { orv::ui::definirExecutorModal(nullptr); }
};

// The document signed by openssl with the case's signers (attached or detached).
void assinarComOpenssl(const Caso& caso, const fs::path& pasta, const fs::path& doc, const fs::path& p7s) {
    std::vector<std::string> argv{"openssl", "cms", "-sign", "-binary", "-md", "sha256", "-outform", "DER",
                                  "-in", doc.string(), "-out", p7s.string()};
    if (!caso.destacada) argv.push_back("-nodetach");
    for (const std::string& s : caso.signatarios) {
        const bool icp = s.rfind("icp:", 0) == 0;
        const std::string stem = icp ? s.substr(4) : s;
        const fs::path base = s == "conforme" ? emitirConforme(pasta) : icp ? icpPki(stem) : pki(stem);
        argv.insert(argv.end(), {"-signer", base.string() + ".pem", "-inkey", base.string() + ".key"});
    }
    const auto assinado = executar(argv);
    ASSERT_EQ(assinado.codigo, 0) << assinado.saida;
}

// What the details window showed of each signature.
void conferirJanelas(const Caso& caso, const Observado& o) {
    ASSERT_EQ(o.janelas, 1);
    ASSERT_EQ(o.assinaturas.size(), caso.nomes.size());
    EXPECT_EQ(o.selecionadaAoAbrir, static_cast<int>(caso.nomes.size()) - 1) << "the last signature is selected";
    for (std::size_t i = 0; i < caso.nomes.size(); ++i) {
        SCOPED_TRACE("signature " + std::to_string(i));
        const Instantaneo& s = o.assinaturas[i];
        EXPECT_EQ(s.nome, caso.nomes[i]);
        EXPECT_EQ(s.imagem, caso.imagens[i]);
        EXPECT_EQ(s.veredictos, caso.veredictos[i]) << s.status.toStdString();
        EXPECT_EQ(s.caminho, caso.caminhos[i]);
        EXPECT_EQ(s.imagensCaminho.size(), static_cast<std::size_t>(caso.caminhos[i].size()));
        const bool carimbada = caso.veredictos[i][vCarimbo] == P;
        EXPECT_EQ(s.carimboVisivel, carimbada);
        EXPECT_EQ(s.instalaLCRVisivel, !carimbada);
        if (carimbada) {
            EXPECT_TRUE(s.datas.startsWith(QStringLiteral("Data do carimbo do tempo da assinatura\nData local:")))
                << s.datas.toStdString();
        } else {
            EXPECT_TRUE(s.datas.startsWith(
                QStringLiteral("Foi utilizada a data e hora do relógio\ndo computador do assinante\nData UTC:")))
                << s.datas.toStdString();
        }
        EXPECT_TRUE(s.detalhes.contains(QStringLiteral("Dados Pessoais")) ||
                    s.detalhes.contains(QStringLiteral("Dados Pessoa Jurídica")))
            << s.detalhes.toStdString();
        // The heading names the type when the path ends at an ICP-Brasil root.
        EXPECT_TRUE(s.detalhes.startsWith(caso.caminhos[i].front() == kRaizIcp ? QStringLiteral("ICP Brasil - Tipo")
                                                                        : QStringLiteral("Certificado - Tipo desconhecido")))
            << s.detalhes.toStdString();
    }
}

// The time-stamp window of each stamped signature.
void conferirCarimbos(const Caso& caso, const Observado& o) {
    std::size_t carimbadas = 0;
    for (const auto& v : caso.veredictos) carimbadas += v[vCarimbo] == P ? 1 : 0;
    ASSERT_EQ(o.carimbos.size(), carimbadas);
    for (const QString& numero : o.numerosRecibo) EXPECT_EQ(numero, kSerialToken);
    for (const ModeloCarimbo& c : o.carimbos) {
        EXPECT_TRUE(c.certificadoValido);
        EXPECT_TRUE(c.carimboValido);
        EXPECT_EQ(c.numeroSerial, kSerialToken) << "the token's whole serial number";
        bool serial = false;
        for (const CampoCarimbo& f : c.campos)
            if (f.legenda == QStringLiteral("Número serial: : ")) {
                serial = true;
                EXPECT_EQ(f.valor, kSerialToken);
            }
        EXPECT_TRUE(serial);
        EXPECT_EQ(c.emitidoPor, QStringLiteral("Testes")) << "the authority's organisational unit";
        ASSERT_GE(c.campos.size(), 3u);
        bool tipo = false;
        for (const CampoCarimbo& f : c.campos)
            if (f.legenda == QStringLiteral("Tipo Resumo criptográfico: ")) {
                tipo = true;
                // The stamper keeps the server's default digest, SHA-1: 40 hexadecimal digits.
                EXPECT_EQ(f.valor, QStringLiteral("SHA1"));
            }
        EXPECT_TRUE(tipo);
        EXPECT_EQ(c.campos.back().legenda, QStringLiteral("Emitido por: "));
        EXPECT_TRUE(c.campos.back().valor.startsWith(QStringLiteral("ACT Carimbo do Tempo Teste Orv")));
    }
}

// The report: one page per signature, each naming its own signer.
void conferirRelatorio(const Caso& caso, const QString& pdf) {
    std::unique_ptr<Poppler::Document> documento = Poppler::Document::load(pdf);
    ASSERT_TRUE(documento) << "no PDF written";
    ASSERT_EQ(documento->numPages(), static_cast<int>(caso.nomes.size()));
    for (int k = 0; k < documento->numPages(); ++k) {
        SCOPED_TRACE("page " + std::to_string(k + 1));
        const QString texto = documento->page(k)->text(QRectF()).simplified();
        EXPECT_FALSE(texto.contains(QChar(0xFB01))) << "no ligature: the report's text reads back as written";
        EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de Conferência de Assinatura Digital"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Nome: contrato.txt"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Assinante: ") + caso.nomes[k])) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Data do relatório: 15/03/2026"))) << texto.toStdString();
        const bool carimbada = caso.veredictos[k][vCarimbo] == P;
        EXPECT_EQ(texto.contains(QStringLiteral("não consta")), !carimbada) << texto.toStdString();
        // The token's serial number stands under the token, the authority's
        // certificate after it with only its name.
        const qsizetype token = texto.indexOf(QStringLiteral("Informações do carimbo do tempo: Número de Serial: ") +
                                              (carimbada ? kSerialToken : QStringLiteral("não consta")) +
                                              QStringLiteral(" Data e hora (local):"));
        EXPECT_GE(token, 0) << texto.toStdString();
        EXPECT_GT(texto.indexOf(QStringLiteral("Informações do certificado do carimbo do tempo: Emitido por: ")), token)
            << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("A assinatura não possui um carimbo do tempo")),
                  caso.veredictos[k][vCarimbo] == A)
            << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("O documento foi alterado")), caso.veredictos[k][vIntegridade] == F)
            << texto.toStdString();
        EXPECT_EQ(texto.contains(QStringLiteral("O certificado da assinatura não é ICP-Brasil")),
                  caso.veredictos[k][vICPBrasil] != P)
            << texto.toStdString();
        EXPECT_TRUE(texto.endsWith(QString::number(k + 1))) << texto.toStdString();
    }
}

TEST_P(FluxoServidor, DetailsWindowShowsTheVerdictsAndTheReportReadsBack) {
    const Caso& caso = GetParam();
    ArvoreIcp arvore;
    orv::crypt::testing::confiarNaPkiDeTeste(ORV_TEST_PKI_DIR);

    const fs::path doc = arvore.pasta() / "contrato.txt";
    std::ofstream(doc, std::ios::binary) << "Contrato de prestacao de servicos\n";
    const fs::path p7s = arvore.pasta() / (caso.destacada ? "contrato.txt.p7d" : "contrato.txt.p7s");
    ASSERT_NO_FATAL_FAILURE(assinarComOpenssl(caso, arvore.pasta(), doc, p7s));

    std::unique_ptr<orv::tspk::testing::LoopbackTsa> tsa;
    if (caso.carimbar) {
        auto opcoes = orv::tspk::testing::TsaOptions::defaults(ORV_TEST_PKI_DIR);
        opcoes.firstSerial = kPrimeiroSerialTsa;
        tsa = std::make_unique<orv::tspk::testing::LoopbackTsa>(opcoes);
        TOrvCarimbadora carimbadora;
        carimbadora.setServidor(tsa->httpUrl());
        carimbadora.setReqAutenticada(false);
        ASSERT_GT(carimbadora.CarimbarArquivoPkcs7(p7s.string()), 0);
    }
    if (caso.adulterada) std::ofstream(doc, std::ios::binary | std::ios::app) << "clausula acrescentada\n";

    const std::string raizIcp = orv::desktop::testes::thumbprintIcp("icp-root");
    TOrvVerificadora verificadora(ContextoCom::comCatalogo(CatalogoRaizes({raizIcp}, "")));
    falsos::JanelaPrincipalFalsa janela(&verificadora);
    janela.aba.pasta = QString::fromStdString(arvore.pasta().string());
    janela.aba.selecionados = {QString::fromStdString(p7s.string())};
    janela.aba.foco = true;

    Observado o;
    ExecutorLeitor leitor(o);
    orv::ui::definirExecutorModal(&leitor);
    auto caixa = std::make_shared<orv::ui::testing::CaixaMensagemRoteirizada>();
    caixa->padrao = orv::ui::mrOk;
    auto dialogos = std::make_shared<orv::ui::testing::DialogosArquivoRoteirizados>();
    if (caso.destacada) dialogos->respostas.push_back(QStringList{QString::fromStdString(doc.string())});
    const QString pdf = QString::fromStdString((arvore.pasta() / "relatorio.pdf").string());
    ServicosVerificacao servicos;
    servicos.caixa = caixa;
    servicos.dialogos = dialogos;
    servicos.agora = [] { return QDateTime(QDate(2026, 3, 15), QTime(14, 30), Qt::UTC); };
    servicos.exibirRelatorio = [&](QWidget*, const TRelatorio& r) {
        TfrmRelatorio relatorio(montarDadosRelatorio(r, servicos.agora()));
        ASSERT_TRUE(relatorio.salvarPdf(pdf));
    };
    FluxoVerificacao fluxo(servicos);
    fluxo.verificar(janela);

    EXPECT_TRUE(caixa->chamadas.empty()) << caixa->chamadas.front().mensagem.toStdString();
    ASSERT_NO_FATAL_FAILURE(conferirJanelas(caso, o));
    ASSERT_NO_FATAL_FAILURE(conferirCarimbos(caso, o));
    conferirRelatorio(caso, pdf);
}

const QStringList kCaminhoIcp{kRaizIcp, kAcIcp, kFulano};
const QString kCiclano = QStringLiteral("CICLANO CONFORME:12345678909");
const QStringList kCaminhoConforme{kRaizIcp, kAcIcp, kCiclano};
const QString kPessoa = QStringLiteral("FULANO DE TAL DA SILVA:12345678909");
const QString kRevogado = QStringLiteral("CERTIFICADO REVOGADO TESTE");
const QString kExpirado = QStringLiteral("CERTIFICADO EXPIRADO TESTE");
const QString kAlheio = QStringLiteral("CERTIFICADO ALHEIO TESTE");
QStringList kCaminhoTeste(const QString& folha) { return {kRaiz, kIntermediaria, folha}; }

INSTANTIATE_TEST_SUITE_P(
    Casos, FluxoServidor,
    ::testing::Values(
        Caso{"IcpValid", {"conforme"}, false, false, false, {kCiclano}, {P}, {{P, P, P, P, A}}, {kCaminhoConforme}},
        Caso{"IcpValidStamped", {"conforme"}, false, false, true, {kCiclano}, {P}, {{P, P, P, P, P}},
             {kCaminhoConforme}},
        Caso{"IcpDetachedTampered", {"conforme"}, true, true, false, {kCiclano}, {F}, {{F, P, P, P, A}},
             {kCaminhoConforme}},
        // An A1 certificate valid for more than a year breaks an ICP-Brasil rule.
        Caso{"IcpA1BreaksAPolicyRule", {"icp:icp-a1-valido"}, false, false, false, {kFulano}, {F},
             {{P, F, F, A, A}}, {kCaminhoIcp}},
        // Not issued under ICP-Brasil: a warning on the certificate and the path.
        Caso{"NotIcpValid", {"ee-person"}, false, false, false, {kPessoa}, {A}, {{P, A, A, A, A}}, {kCaminhoTeste(kPessoa)}},
        Caso{"Revoked", {"ee-revoked"}, false, false, false, {kRevogado}, {F}, {{P, F, F, A, A}},
             {kCaminhoTeste(kRevogado)}},
        Caso{"Expired", {"ee-expired"}, false, false, false, {kExpirado}, {F}, {{P, F, F, A, A}},
             {kCaminhoTeste(kExpirado)}},
        // Under a root no store trusts (nor holds): the path stops at the signer.
        Caso{"UntrustedRoot", {"ee-unrelated"}, false, false, false, {kAlheio}, {F}, {{P, F, F, A, A}},
             {QStringList{kAlheio}}},
        Caso{"SeveralSignersIcpNotIcpAndRevoked",
             {"conforme", "ee-person", "ee-revoked"},
             false, false, false,
             {kCiclano, kPessoa, kRevogado}, {P, A, F}, {{P, P, P, P, A}, {P, A, A, A, A}, {P, F, F, A, A}},
             {kCaminhoConforme, kCaminhoTeste(kPessoa), kCaminhoTeste(kRevogado)}}),
    [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// The flow's refusals, each with its message (or none).
struct CasoRecusa {
    const char* nome;
    bool selecionar;        // a file is selected
    const char* conteudo;   // the selected file's content; null: the folder itself (no file)
    bool escolherDocumento; // the detached signature's document is chosen
    const char* mensagem;   // the error box, or "" for none
};

std::ostream& operator<<(std::ostream& os, const CasoRecusa& c) { return os << c.nome; }

class FluxoRecusa : public ::testing::TestWithParam<CasoRecusa> {
protected:
    void TearDown() override { orv::ui::definirExecutorModal(nullptr); }
};

class ExecutorContador final : public orv::ui::ExecutorModal {
public:
    int executar(QDialog&) override {
        ++vezes;
        return 2;
    }
    int vezes = 0;
};

TEST_P(FluxoRecusa, ShowsItsMessageAndNoWindow) {
    const CasoRecusa& c = GetParam();
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
    ArvoreIcp arvore;
    TOrvVerificadora verificadora;
    falsos::JanelaPrincipalFalsa janela(&verificadora);
    janela.aba.pasta = QString::fromStdString(arvore.pasta().string());
    if (c.selecionar) {
        if (c.conteudo != nullptr) {
            const fs::path f = arvore.pasta() / "arquivo.p7s";
            std::ofstream(f, std::ios::binary) << c.conteudo;
            janela.aba.selecionados = {QString::fromStdString(f.string())};
        } else {
            // A folder of the list selected: the tab gives no file for it.
            janela.aba.pastaSelecionada = true;
        }
    }
    ExecutorContador contador;
    orv::ui::definirExecutorModal(&contador);
    auto caixa = std::make_shared<orv::ui::testing::CaixaMensagemRoteirizada>();
    caixa->padrao = orv::ui::mrOk;
    auto dialogos = std::make_shared<orv::ui::testing::DialogosArquivoRoteirizados>();
    ServicosVerificacao s;
    s.caixa = caixa;
    s.dialogos = dialogos;
    FluxoVerificacao(s).verificar(janela);
    EXPECT_EQ(contador.vezes, 0);
    if (*c.mensagem == '\0') {
        EXPECT_TRUE(caixa->chamadas.empty());
    } else {
        ASSERT_EQ(caixa->chamadas.size(), 1u);
        EXPECT_EQ(caixa->chamadas[0].mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(caixa->chamadas[0].tipo, orv::ui::mtError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FluxoRecusa,
    ::testing::Values(
        CasoRecusa{"NothingSelected", false, nullptr, false,
                   "Caminho do arquivo inválido. Verifique se você possui acesso a pasta corrente."},
        CasoRecusa{"AFolderSelectedIsSilent", true, nullptr, false, ""},
        CasoRecusa{"NotASignature", true, "isto nao e uma assinatura", false,
                   "O arquivo selecionado não possui um formato de verificação válido"}),
    [](const ::testing::TestParamInfo<CasoRecusa>& i) { return std::string(i.param.nome); });

// A detached signature of `doc` made by openssl with the ICP test A1 key.
void assinarDestacadaComOpenssl(const fs::path& doc, const fs::path& saida) {
    const auto r = executar({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-in", doc.string(), "-out",
                             saida.string(), "-signer", icpPki("icp-a1-valido").string() + ".pem", "-inkey",
                             icpPki("icp-a1-valido").string() + ".key"});
    ASSERT_EQ(r.codigo, 0) << r.saida;
}

// The verification flow over `arquivo`, selected in the folder tab, with a
// scripted message box and file dialogs; counts the details windows shown.
struct VerificacaoRoteirizada {
    ExecutorContador contador;
    std::shared_ptr<orv::ui::testing::CaixaMensagemRoteirizada> caixa =
        std::make_shared<orv::ui::testing::CaixaMensagemRoteirizada>();
    std::shared_ptr<orv::ui::testing::DialogosArquivoRoteirizados> dialogos =
        std::make_shared<orv::ui::testing::DialogosArquivoRoteirizados>();

    void verificar(TOrvVerificadora& verificadora, const fs::path& arquivo) {
        falsos::JanelaPrincipalFalsa janela(&verificadora);
        janela.aba.selecionados = {QString::fromStdString(arquivo.string())};
        orv::ui::definirExecutorModal(&contador);
        caixa->padrao = orv::ui::mrOk;
        ServicosVerificacao s;
        s.caixa = caixa;
        s.dialogos = dialogos;
        FluxoVerificacao(s).verificar(janela);
        orv::ui::definirExecutorModal(nullptr);
    }
};

// A detached signature whose document the user does not pick: nothing at all.
TEST(FluxoDestacada, CancelledDocumentChoiceShowsNothing) {
    ArvoreIcp arvore;
    const fs::path doc = arvore.pasta() / "nota.txt";
    std::ofstream(doc) << "nota fiscal\n";
    const fs::path p7d = arvore.pasta() / "nota.txt.p7d";
    ASSERT_NO_FATAL_FAILURE(assinarDestacadaComOpenssl(doc, p7d));
    TOrvVerificadora verificadora;
    VerificacaoRoteirizada v;
    v.verificar(verificadora, p7d);
    EXPECT_EQ(v.dialogos->pedidos.size(), 1u) << "the document was asked for";
    EXPECT_EQ(v.dialogos->pedidos[0].titulo, QStringLiteral("Abrir Arquivo original"));
    EXPECT_EQ(v.contador.vezes, 0);
    EXPECT_TRUE(v.caixa->chamadas.empty());
}

// A detached signature named after its document plus ".p7s": the document
// beside it is verified without a question, and the details window shows its
// verdict also when that document was changed after signing.
class FluxoDestacadaAoLado : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { orv::ui::definirExecutorModal(nullptr); }
};

TEST_P(FluxoDestacadaAoLado, TheDocumentBesideItIsVerifiedWithoutAsking) {
    const bool alterado = GetParam();
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
    ArvoreIcp arvore;
    const fs::path doc = arvore.pasta() / "nota.txt";
    std::ofstream(doc) << "nota fiscal\n";
    const fs::path p7s = arvore.pasta() / "nota.txt.p7s";
    ASSERT_NO_FATAL_FAILURE(assinarDestacadaComOpenssl(doc, p7s));
    if (alterado) std::ofstream(doc, std::ios::app) << "acrescimo\n";
    TOrvVerificadora verificadora;
    VerificacaoRoteirizada v;
    v.verificar(verificadora, p7s);
    EXPECT_TRUE(v.dialogos->pedidos.empty()) << "the document was asked for";
    EXPECT_EQ(v.contador.vezes, 1) << "the details window";
    EXPECT_TRUE(v.caixa->chamadas.empty());
    const auto* lista = verificadora.getAssinaturas();
    ASSERT_TRUE(lista != nullptr && lista->size() == 1u);
    EXPECT_EQ(lista->front()->getArquivoExtraido(), doc.string());
    EXPECT_EQ(lista->front()->getStatusAssinatura() == 1, !alterado);
}

INSTANTIATE_TEST_SUITE_P(Casos, FluxoDestacadaAoLado, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Changed" : "Intact"; });

// While the details window runs its modal loop, a second verification
// command (the main window's shortcut reaching the loop) is ignored, and the
// window's download of CRLs reports its outcome: every CRL of the ICP path is
// installed, so no download runs and the success message shows.
class ExecutorReentrante final : public orv::ui::ExecutorModal {
public:
    std::function<void(TfrmDetalhesVerificacao&)> dentro;
    int vezes = 0;
    int executar(QDialog& d) override {
        ++vezes;
        if (auto* j = qobject_cast<TfrmDetalhesVerificacao*>(&d); j && dentro) dentro(*j);
        return 2;
    }
};

TEST(FluxoReentrada, ASecondCommandWhileTheWindowIsOpenIsIgnored) {
    orv::idioma::IdiomaAtual = orv::idioma::Portugues;
    ArvoreIcp arvore;
    const fs::path doc = arvore.pasta() / "a.txt";
    std::ofstream(doc) << "a\n";
    const fs::path p7s = arvore.pasta() / "a.txt.p7s";
    ASSERT_EQ(executar({"openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER", "-in", doc.string(),
                        "-out", p7s.string(), "-signer", icpPki("icp-a1-valido").string() + ".pem", "-inkey",
                        icpPki("icp-a1-valido").string() + ".key"})
                  .codigo,
              0);
    TOrvVerificadora verificadora(
        ContextoCom::comCatalogo(CatalogoRaizes({testes::thumbprintIcp("icp-root")}, "")));
    falsos::JanelaPrincipalFalsa janela(&verificadora);
    janela.aba.selecionados = {QString::fromStdString(p7s.string())};
    auto caixa = std::make_shared<orv::ui::testing::CaixaMensagemRoteirizada>();
    caixa->padrao = orv::ui::mrOk;
    int downloads = 0;
    ServicosVerificacao s;
    s.caixa = caixa;
    s.conectado = [] { return true; };
    s.baixarLCR = [&](QWidget*, TOrvCertificado&) {
        ++downloads;
        return 2;
    };
    FluxoVerificacao fluxo(s);
    ExecutorReentrante executor;
    bool alterado = false;
    executor.dentro = [&](TfrmDetalhesVerificacao& j) {
        EXPECT_TRUE(fluxo.emExecucao());
        fluxo.verificar(janela);  // ignored: the window stays the only one
        j.baixarLCRs();
        alterado = j.isAlterado();
    };
    orv::ui::definirExecutorModal(&executor);
    fluxo.verificar(janela);
    orv::ui::definirExecutorModal(nullptr);
    EXPECT_EQ(executor.vezes, 1);
    EXPECT_FALSE(fluxo.emExecucao());
    EXPECT_EQ(downloads, 0);
    ASSERT_EQ(caixa->chamadas.size(), 1u);
    // Every CRL of the path is there: nothing was downloaded, and nothing is
    // claimed installed; the stores did not change.
    EXPECT_EQ(caixa->chamadas[0].mensagem,
              QStringLiteral("Nenhuma LCR foi baixada: nenhum certificado do caminho precisava de uma LCR nova."));
    EXPECT_FALSE(alterado);
}

}  // namespace
}  // namespace orv::desktop::ui
