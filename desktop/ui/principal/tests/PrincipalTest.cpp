// The main window with fakes of the other groups' windows, of the servers
// (recording COM fakes), of the updater and of the shell: every menu item,
// toolbar button and shortcut reaching its action, commands disabled without
// their window or server, the tab rules, the view and filter cycles, the
// language switch and the hand-over from a second start.

// The servers' fakes come before any Qt header (their interfaces name a
// parameter "slots").
#include "MundoFake.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "desktop/core/services/UnicaInstancia.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/startup/InstalacaoCertificadoRaiz.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/principal/TfPrincipal.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"

namespace orv::desktop::ui {
namespace {

namespace fs = std::filesystem;
namespace id = orv::idioma;
using orv::ui::testing::CaixaMensagemRoteirizada;

using Eventos = std::vector<std::string>;

QString t(const id::TTextoIdioma& e) { return QString::fromUtf8(id::texto(e)); }

class AbaPastaFalsa final : public IAbaPasta {
public:
    explicit AbaPastaFalsa(Eventos& e) : e_(e), w_(std::make_unique<QWidget>()) {
        w_->setObjectName(QStringLiteral("fDiretorio"));
    }
    QWidget* widget() override { return w_.get(); }
    void mudeIdioma() override { e_.push_back("pasta:idioma"); }
    void setModoExibicao(ModoExibicao m) override { e_.push_back("modo:" + std::to_string(static_cast<int>(m))); }
    void setFiltro(const QString& f, const QString& r) override {
        e_.push_back("filtro:" + f.toStdString() + "|" + r.toStdString());
    }
    void setPainelRepositorioVisivel(bool v) override {
        repositorio = v;
        e_.push_back(std::string("repositorio:") + (v ? "1" : "0"));
    }
    bool isPainelRepositorioVisivel() const override { return repositorio; }
    void setPainelExplorarVisivel(bool v) override {
        explorar = v;
        e_.push_back(std::string("explorar:") + (v ? "1" : "0"));
    }
    bool isPainelExplorarVisivel() const override { return explorar; }
    QString pastaAtual() const override { return pasta; }
    QStringList arquivosSelecionados() const override { return selecionados; }
    bool listaComFoco() const override { return comFoco; }
    void executarPadrao() override { e_.push_back("padrao"); }
    void mostrarPropriedades() override { e_.push_back("propriedades"); }

    bool repositorio = true, explorar = true, comFoco = false;
    QString pasta = QStringLiteral("/tmp");
    QStringList selecionados;

private:
    Eventos& e_;
    std::unique_ptr<QWidget> w_;
};

class DocumentoFalso final : public IDocumento {
public:
    DocumentoFalso(Eventos& e, int resultado) : e_(e), resultado_(resultado), w_(std::make_unique<QWidget>()) {}
    QWidget* widget() override { return w_.get(); }
    int abrirArquivo(const QString& c) override {
        e_.push_back("doc:abrir:" + QFileInfo(c).fileName().toStdString());
        return resultado_;
    }
    void atualizarPaginas() override {}
    void esconderIconeAssinado() override { e_.push_back("doc:semIcone"); }
    void mudeIdioma() override { e_.push_back("doc:idioma"); }
    void recarregarSincronizacao() override { e_.push_back("doc:sincronizacao"); }
    void assinar() override { e_.push_back("doc:assinar"); }
    void carimbar() override { e_.push_back("doc:carimbar"); }
    void assinarECarimbar() override { e_.push_back("doc:assinarECarimbar"); }

private:
    Eventos& e_;
    int resultado_;
    std::unique_ptr<QWidget> w_;
};

class SeletorFalso final : public ISeletorCertificado {
public:
    explicit SeletorFalso(Eventos& e) : e_(e) {}
    int exibir(int modo) override {
        e_.push_back("seletor:" + std::to_string(modo));
        return 1;
    }
    std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const override { return nullptr; }
    void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado>) override {}

private:
    Eventos& e_;
};

class ConfiguracaoFalsa final : public IConfiguracao {
public:
    explicit ConfiguracaoFalsa(Eventos& e) : e_(e) {}
    int exibir(int pagina) override {
        e_.push_back("configuracao:" + std::to_string(pagina));
        return 1;
    }
    QString getDiretorioDocumento() const override { return {}; }
    bool isDiretorioDocumento() const override { return false; }
    bool isCertificadoFixo() const override { return false; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return nullptr; }
    bool isAtualizarLCR() const override { return false; }
    int getModoAutenticacao() const override { return 0; }
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override { return nullptr; }
    bool isServidorPadrao() const override { return false; }
    QString getHostServidorPadrao() const override { return {}; }
    int getPortaServidorPadrao() const override { return 0; }
    int getAlgoritmoHash() const override { return 256; }

private:
    Eventos& e_;
};

class AtualizadorFalso final : public AtualizadorPrograma {
public:
    AtualizadorFalso(Eventos& e, int tipo, int resultado) : e_(e), tipo_(tipo), resultado_(resultado) {}
    int getUpdateType() const override { return tipo_; }
    int checkForUpdates() override {
        e_.push_back("update:check");
        return resultado_;
    }
    void setLanguage(int i) override { e_.push_back("update:idioma:" + std::to_string(i)); }
    void setUpdateMode(int m) override { e_.push_back("update:modo:" + std::to_string(m)); }
    void runUpdate() override { e_.push_back("update:run"); }

private:
    Eventos& e_;
    int tipo_, resultado_;
};

// Records every modal dialog instead of showing it.
class ExecutorGravador final : public orv::ui::ExecutorModal {
public:
    explicit ExecutorGravador(Eventos& e) : e_(e) {}
    int executar(QDialog& d) override {
        e_.push_back("modal:" + d.objectName().toStdString());
        return orv::ui::mrOk;
    }

private:
    Eventos& e_;
};

struct Cenario {
    Cenario() {
        arvore.set("ORVSIGNER_RUNTIME_DIR", arvore.root() / "run");
        fs::create_directories(arvore.root() / "programa");
        fs::create_directories(arvore.root() / "docs");
        id::IdiomaAtual = 1;
        inicio::CaminhoIniPrograma = arvore.root() / "OrvSigner.ini";
        std::ofstream(inicio::CaminhoIniPrograma) << "[Geral]\nIdioma=1\n";
        caixa.padrao = orv::ui::mrYes;
        orv::ui::definirExecutorModal(&executor);
    }
    ~Cenario() {
        janela.reset();
        orv::ui::definirExecutorModal(nullptr);
        inicio::CaminhoIniPrograma.clear();
        id::IdiomaAtual = 1;
    }

    DependenciasPrincipal dependencias() {
        DependenciasPrincipal d;
        d.caixa = &caixa;
        d.pastaPrograma = arvore.root() / "programa";
        d.argumentos = argumentos;
        if (comPasta)
            d.fabricas.abaPasta = [this](IJanelaPrincipal&, QWidget*) {
                auto p = std::make_unique<AbaPastaFalsa>(eventos);
                pasta = p.get();
                return p;
            };
        if (comDocumento)
            d.fabricas.documento = [this](IJanelaPrincipal&, QWidget*) {
                return std::make_unique<DocumentoFalso>(eventos, resultadoDocumento);
            };
        if (comJanelas) {
            d.fabricas.seletorCertificado = [this](IJanelaPrincipal&) { return std::make_unique<SeletorFalso>(eventos); };
            d.fabricas.configuracao = [this](IJanelaPrincipal&) { return std::make_unique<ConfiguracaoFalsa>(eventos); };
            d.fabricas.assistente = [this](IJanelaPrincipal&) {
                eventos.push_back("assistente");
                return 1;
            };
            d.fabricas.operacaoPasta = [this](IJanelaPrincipal&, OperacaoArquivo op) {
                eventos.push_back("operacao:" + std::to_string(static_cast<int>(op)));
            };
            d.fabricas.verificar = [this](IJanelaPrincipal&) { eventos.push_back("verificar"); };
            d.criarAtualizador = [this] { return std::make_unique<AtualizadorFalso>(eventos, tipoAtualizacao, 0); };
            d.instalarRaiz = [this](bool icp) {
                eventos.push_back(icp ? "raiz:icp" : "raiz:orv");
                return inicio::InstalacaoRaiz{inicio::ResultadoInstalacao::Concluida, "ok", 2};
            };
        }
        d.abrirUrl = [this](const QUrl& u) {
            eventos.push_back("url:" + u.toString().toStdString());
            return true;
        };
        auto contexto = mundo.contexto();
        d.criarAssinadora = [contexto] { return std::make_unique<TOrvAssinadora>(contexto); };
        d.criarCarimbadora = [contexto] { return std::make_unique<TOrvCarimbadora>(contexto); };
        d.criarVerificadora = [contexto] { return std::make_unique<TOrvVerificadora>(contexto); };
        d.unicaInstancia = unica;
        return d;
    }

    TfPrincipal& abrir() {
        janela = std::make_unique<TfPrincipal>(dependencias());
        janela->show();
        janela->primeiraAtivacao();
        QApplication::processEvents();
        eventos.clear();
        return *janela;
    }

    QAction* acao(const char* nome) { return janela->findChild<QAction*>(QString::fromLatin1(nome)); }
    QToolButton* botao(const char* nome) { return janela->findChild<QToolButton*>(QString::fromLatin1(nome)); }

    QString arquivo(const QString& nome) {
        const QString c = QString::fromStdString((arvore.root() / "docs").string()) + QLatin1Char('/') + nome;
        QFile f(c);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return c;
    }

    orv::testing::TempStateTree arvore;
    testes::MundoFake mundo;
    Eventos eventos;
    CaixaMensagemRoteirizada caixa;
    ExecutorGravador executor{eventos};
    QStringList argumentos;
    bool comPasta = true, comDocumento = true, comJanelas = true;
    int resultadoDocumento = 1;
    int tipoAtualizacao = 2;
    TUnicaInstancia* unica = nullptr;
    AbaPastaFalsa* pasta = nullptr;
    std::unique_ptr<TfPrincipal> janela;
};

// ---- every menu item and button reaches its action ------------------------------

struct CasoAcao {
    const char* objeto;  // a QAction or a QToolButton
    Eventos esperado;
};

class AcoesPrincipal : public ::testing::TestWithParam<CasoAcao> {};

TEST_P(AcoesPrincipal, ItemChegaAAcao) {
    Cenario c;
    c.abrir();
    const QString nome = QString::fromLatin1(GetParam().objeto);
    if (QAction* a = c.acao(GetParam().objeto)) {
        ASSERT_TRUE(a->isEnabled()) << GetParam().objeto;
        a->trigger();
    } else {
        QToolButton* b = c.botao(GetParam().objeto);
        ASSERT_NE(b, nullptr) << GetParam().objeto;
        ASSERT_TRUE(b->isEnabled()) << GetParam().objeto;
        b->click();
    }
    EXPECT_EQ(c.eventos, GetParam().esperado) << GetParam().objeto;
}

const std::string kSite = std::string("url:") + kSiteFabricante;

INSTANTIATE_TEST_SUITE_P(
    Menus, AcoesPrincipal,
    ::testing::Values(
        CasoAcao{"Certificados1", {"seletor:0"}}, CasoAcao{"mn_assinar1", {"operacao:1"}},
        CasoAcao{"btnAssina", {"operacao:1"}}, CasoAcao{"mnuCarimbar", {"operacao:2"}},
        CasoAcao{"btnCarimba", {"operacao:2"}}, CasoAcao{"mnassinarcarimbar1", {"operacao:3"}},
        CasoAcao{"btnAssinarCarimbar", {"operacao:3"}}, CasoAcao{"mnPrVerificar", {"verificar"}},
        CasoAcao{"btnVerificar", {"verificar"}},
        // The folder is no file: its default action (enter it).
        CasoAcao{"mn_AbrirVerificar1", {"padrao"}}, CasoAcao{"btnAbrirVerificar", {"padrao"}},
        CasoAcao{"mn_propriedades1", {"propriedades"}}, CasoAcao{"mn_configuracao1", {"configuracao:0"}},
        CasoAcao{"btn_Configuracao", {"configuracao:0"}}, CasoAcao{"mnConfigurador", {"assistente"}},
        CasoAcao{"mnAtualizacao", {"update:idioma:1", "update:modo:1", "update:run"}},
        CasoAcao{"mn_Instala_Certificado1", {"raiz:orv"}},
        CasoAcao{"mn_Instala_CertificadoICPBrasil1", {"raiz:icp"}}, CasoAcao{"mn_site_orv1", {kSite}},
        CasoAcao{"mn_sobre1", {"modal:fsobre"}}, CasoAcao{"mn_icones_grandes1", {"modo:0"}},
        CasoAcao{"mn_icones_pequenos2", {"modo:1"}}, CasoAcao{"mn_lista1", {"modo:2"}},
        CasoAcao{"mn_detalhes2", {"modo:3"}},
        CasoAcao{"btn_modos", {"modo:0"}},  // details, then round to large icons
        CasoAcao{"mn_todos", {"filtro:*.*|Todos os arquivos(*.*)"}},
        CasoAcao{"mn_assinados", {"filtro:*.p7s;*.sig;*.orvsig;|Assinados(.p7s; .sig; .orvsig;)"}},
        CasoAcao{"mn_documentos",
                 {"filtro:*.doc;*.dot;*.txt;*.rtf;*.xls;*.xlw;*.ppt;*.pps;*.pdf|Documento(s)(.doc; .txt; .rtf; .xls; "
                  ".ppt; .pdf;)"}},
        CasoAcao{"mn_executaveis", {"filtro:*.exe;*.bat;*.com;*.dll;*.ocx|Executáveis(.exe; .bat; .com; .dll;)"}},
        CasoAcao{"mn_imagens", {"filtro:*.gif;*.jpg;*.bmp;*.cdr;*.jpeg;*.tif|Imagens(.gif; .jpg; .bmp; .cdr;)"}},
        CasoAcao{"btn_Filtros", {"filtro:*.p7s;*.sig;*.orvsig;|Assinados(.p7s; .sig; .orvsig;)"}},
        CasoAcao{"mn_documentos_assinados1", {"repositorio:0"}}, CasoAcao{"mn_pastas1", {"explorar:0"}},
        CasoAcao{"mn_ingles1", {"pasta:idioma"}}),
    [](const auto& info) { return std::string(info.param.objeto); });

TEST(Principal, FecharEncerraAJanela) {
    Cenario c;
    c.abrir();
    c.acao("mn_sair1")->trigger();
    EXPECT_FALSE(c.janela->isVisible());
    EXPECT_EQ(c.janela->paginas()->count(), 0);
}

TEST(Principal, AjudaAbreOArquivoDaPastaDoProgramaOuDizQueFalta) {
    Cenario c;
    c.abrir();
    c.caixa.padrao = orv::ui::mrOk;
    c.acao("mn_ajuda2")->trigger();
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_TRUE(c.caixa.chamadas[0].mensagem.startsWith(t(id::txtArquivoInexistente)));
    std::ofstream(c.arvore.root() / "programa" / kArquivoAjuda) << "help";
    c.acao("mn_ajuda2")->trigger();
    ASSERT_EQ(c.eventos.size(), 1u);
    EXPECT_NE(c.eventos[0].find("OrvSigner.chm"), std::string::npos);
}

TEST(Principal, SiteSoComConfirmacao) {
    Cenario c;
    c.abrir();
    c.caixa.responder({orv::ui::mrNo});
    c.acao("mn_site_orv1")->trigger();
    EXPECT_TRUE(c.eventos.empty());
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_EQ(c.caixa.chamadas[0].mensagem, t(id::txtNavegadorSeraAberto) + "\n\n\t\t" + t(id::txtDesejaContinuar));
    EXPECT_EQ(c.caixa.chamadas[0].tipo, orv::ui::mtConfirmation);
}

// ---- shortcuts --------------------------------------------------------------------

struct CasoAtalho {
    const char* nome;
    Qt::Key tecla;
    Eventos esperado;
};

class AtalhosPrincipal : public ::testing::TestWithParam<CasoAtalho> {};

TEST_P(AtalhosPrincipal, TeclaChegaAAcao) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    std::ofstream(c.arvore.root() / "programa" / kArquivoAjuda) << "help";
    j.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
    QTest::keyClick(&j, GetParam().tecla);
    QApplication::processEvents();
    ASSERT_FALSE(c.eventos.empty()) << GetParam().nome;
    // F1's event carries the help file's address: its beginning is enough.
    EXPECT_EQ(c.eventos.front().rfind(GetParam().esperado.front(), 0), 0u) << c.eventos.front();
}

INSTANTIATE_TEST_SUITE_P(Teclas, AtalhosPrincipal,
                         ::testing::Values(CasoAtalho{"F6", Qt::Key_F6, {"operacao:1"}},
                                           CasoAtalho{"F7", Qt::Key_F7, {"operacao:3"}},
                                           CasoAtalho{"F8", Qt::Key_F8, {"operacao:2"}},
                                           CasoAtalho{"F9", Qt::Key_F9, {"padrao"}},
                                           CasoAtalho{"F10", Qt::Key_F10, {"verificar"}},
                                           CasoAtalho{"F1", Qt::Key_F1, {"url:"}}),
                         [](const auto& info) { return std::string(info.param.nome); });

// F1's event names the help file's address: compare only its beginning.
TEST(Principal, AtalhosDosItens) {
    Cenario c;
    c.abrir();
    const std::pair<const char*, QKeySequence> kAtalhos[] = {
        {"mn_assinar1", QKeySequence(Qt::Key_F6)},  {"mnassinarcarimbar1", QKeySequence(Qt::Key_F7)},
        {"mnuCarimbar", QKeySequence(Qt::Key_F8)},  {"mn_AbrirVerificar1", QKeySequence(Qt::Key_F9)},
        {"mnPrVerificar", QKeySequence(Qt::Key_F10)}, {"mn_ajuda2", QKeySequence(Qt::Key_F1)}};
    for (const auto& [nome, tecla] : kAtalhos) EXPECT_EQ(c.acao(nome)->shortcut(), tecla) << nome;
}

// ---- commands without their window or server --------------------------------------

TEST(Principal, SemJanelasOsComandosFicamDesativados) {
    Cenario c;
    c.comPasta = c.comDocumento = c.comJanelas = false;
    c.abrir();
    for (const char* nome : {"Certificados1", "mn_assinar1", "mnuCarimbar", "mnassinarcarimbar1", "mn_AbrirVerificar1",
                             "mnPrVerificar", "mn_propriedades1", "mn_configuracao1", "mnConfigurador",
                             "mnAtualizacao", "mn_Instala_Certificado1", "mn_Instala_CertificadoICPBrasil1",
                             "mn_icones_grandes1", "mn_todos", "mn_documentos_assinados1", "mn_pastas1"})
        EXPECT_FALSE(c.acao(nome)->isEnabled()) << nome;
    for (const char* nome : {"btnAssina", "btnCarimba", "btnAssinarCarimbar", "btnAbrirVerificar", "btnVerificar",
                             "btn_Configuracao", "btn_modos", "btn_Filtros"})
        EXPECT_FALSE(c.botao(nome)->isEnabled()) << nome;
    for (const char* nome : {"mn_sair1", "mn_sobre1", "mn_site_orv1", "mn_ajuda2", "mn_portugues1"})
        EXPECT_TRUE(c.acao(nome)->isEnabled()) << nome;
    // A disabled command reached anyway (a shortcut from elsewhere) does nothing.
    c.janela->executarOperacao(OperacaoArquivo::Assinar);
    c.janela->verificarSelecionado();
    EXPECT_TRUE(c.eventos.empty());
    EXPECT_NE(c.janela->findChild<QLabel*>(QStringLiteral("lblPastaIndisponivel")), nullptr);
}

struct CasoServidor {
    const char* nome;
    orv::com::Guid clsid;
    const char* servidor;
    std::vector<const char*> desativados;
    std::vector<const char*> ativos;
};

class ServidorIndisponivel : public ::testing::TestWithParam<CasoServidor> {};

TEST_P(ServidorIndisponivel, ComandosDesativadosComUmAviso) {
    const CasoServidor& caso = GetParam();
    Cenario c;
    c.mundo.criacaoFalha[caso.clsid] = orv::com::REGDB_E_CLASSNOTREG;
    c.caixa.padrao = orv::ui::mrOk;
    c.janela = std::make_unique<TfPrincipal>(c.dependencias());
    c.janela->show();
    c.janela->primeiraAtivacao();
    c.janela->primeiraAtivacao();  // a second activation says nothing again
    QApplication::processEvents();
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_EQ(c.caixa.chamadas[0].tipo, orv::ui::mtWarning);
    EXPECT_TRUE(c.caixa.chamadas[0].mensagem.startsWith(t(id::txtServidoresIndisponiveis)));
    EXPECT_TRUE(c.caixa.chamadas[0].mensagem.contains(QString::fromLatin1(caso.servidor)));
    for (const char* n : caso.desativados) {
        QAction* a = c.acao(n);
        QToolButton* b = c.botao(n);
        EXPECT_FALSE(a ? a->isEnabled() : b->isEnabled()) << n;
    }
    for (const char* n : caso.ativos) {
        QAction* a = c.acao(n);
        QToolButton* b = c.botao(n);
        EXPECT_TRUE(a ? a->isEnabled() : b->isEnabled()) << n;
    }
    c.eventos.clear();
    c.janela->executarOperacao(OperacaoArquivo::AssinarECarimbar);
    const bool assinarECarimbarDesativado =
        std::find_if(caso.desativados.begin(), caso.desativados.end(), [](const char* n) {
            return std::string(n) == "mnassinarcarimbar1";
        }) != caso.desativados.end();
    EXPECT_EQ(c.eventos.empty(), assinarECarimbarDesativado);
}

INSTANTIATE_TEST_SUITE_P(
    Servidores, ServidorIndisponivel,
    ::testing::Values(
        CasoServidor{"Assinador", orv::signing::CLSID_Assinador, "OrvSignerCOM.Assinador",
                     {"mn_assinar1", "btnAssina", "mnassinarcarimbar1", "btnAssinarCarimbar"},
                     {"mnuCarimbar", "btnCarimba", "mnPrVerificar", "btnVerificar"}},
        CasoServidor{"TSPK", orv::tspk::CLSID_TSPK, "OrvTSPKCom.TSPK",
                     {"mnuCarimbar", "btnCarimba", "mnassinarcarimbar1", "btnAssinarCarimbar"},
                     {"mn_assinar1", "btnAssina", "mnPrVerificar"}},
        CasoServidor{"Verificador", orv::signing::CLSID_Verificador, "OrvSignerCOM.Verificador",
                     {"mnPrVerificar", "btnVerificar"},
                     {"mn_assinar1", "mnuCarimbar", "mn_AbrirVerificar1"}}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- tabs ---------------------------------------------------------------------------

TEST(Principal, DocumentoNaoAssinadoDuasVezesVoltaParaAAba) {
    Cenario c;
    c.caixa.padrao = orv::ui::mrOk;
    TfPrincipal& j = c.abrir();
    const QString pdf = c.arquivo(QStringLiteral("contrato.pdf"));
    j.abrirArquivo(pdf);
    ASSERT_EQ(j.paginas()->count(), 2);
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("contrato.pdf (Não assinado)"));
    j.paginas()->setCurrentIndex(0);
    j.abrirArquivo(pdf);
    EXPECT_EQ(j.paginas()->count(), 2);
    EXPECT_EQ(j.paginas()->currentIndex(), 1);
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_EQ(c.caixa.chamadas[0].mensagem, t(id::txtDocumentoJaAberto));
}

TEST(Principal, AssinaturaDuasVezesGanhaDuasAbasDeNomesDistintos) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    const QString p7s = c.arquivo(QStringLiteral("contrato.pdf.p7s"));
    j.abrirArquivo(p7s);
    j.abrirArquivo(p7s);
    ASSERT_EQ(j.paginas()->count(), 3);
    const QString a1 = j.paginas()->widget(1)->objectName(), a2 = j.paginas()->widget(2)->objectName();
    EXPECT_TRUE(a1.startsWith(QStringLiteral("aba"))) << a1.toStdString();
    EXPECT_NE(a1.compare(a2, Qt::CaseInsensitive), 0);
    EXPECT_NE(j.paginas()->widget(1)->findChild<QWidget*>(QStringLiteral("Doc") + a1), nullptr);
    EXPECT_EQ(j.paginas()->tabText(2), QStringLiteral("contrato.pdf.p7s"));
    EXPECT_EQ(std::count(c.eventos.begin(), c.eventos.end(), "doc:semIcone"), 0);
}

TEST(Principal, MuitasAbasNuncaRepetemONome) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    const QString p7s = c.arquivo(QStringLiteral("a.p7s"));
    for (int i = 0; i < 60; ++i) j.abrirArquivo(p7s);
    std::set<QString> nomes;
    for (int i = 1; i < j.paginas()->count(); ++i) nomes.insert(j.paginas()->widget(i)->objectName().toLower());
    EXPECT_EQ(nomes.size(), 60u);
}

struct CasoResultado {
    int resultado;
    bool abre;
};

class ResultadoAssinatura : public ::testing::TestWithParam<CasoResultado> {};

TEST_P(ResultadoAssinatura, AbaSoParaUmOuDocumentoAlterado) {
    Cenario c;
    c.resultadoDocumento = GetParam().resultado;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(c.arquivo(QStringLiteral("x.p7s")));
    EXPECT_EQ(j.paginas()->count(), GetParam().abre ? 2 : 1);
    EXPECT_EQ(j.paginas()->currentIndex(), GetParam().abre ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Resultados, ResultadoAssinatura,
                         ::testing::Values(CasoResultado{1, true}, CasoResultado{-30011, true},
                                           CasoResultado{-30002, false}, CasoResultado{-1, false}));

TEST(Principal, ArquivoInexistenteDizQueFalta) {
    Cenario c;
    c.caixa.padrao = orv::ui::mrOk;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(QStringLiteral("/nao/existe.pdf"));
    EXPECT_EQ(j.paginas()->count(), 1);
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_EQ(c.caixa.chamadas[0].mensagem, t(id::txtArquivoInexistente) + "\n\r/nao/existe.pdf");
}

TEST(Principal, AbrirSelecionadoAbreOArquivoFocado) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    c.pasta->comFoco = true;
    c.pasta->selecionados = {c.arquivo(QStringLiteral("nota.txt")), c.arquivo(QStringLiteral("outra.txt"))};
    c.acao("mn_AbrirVerificar1")->trigger();
    ASSERT_EQ(j.paginas()->count(), 2);
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("nota.txt (Não assinado)"));
}

TEST(Principal, NaAbaDeDocumentoAbrirVerificarModosEFiltrosDesativados) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(c.arquivo(QStringLiteral("nota.txt")));
    const char* kAlternados[] = {"btnAbrirVerificar", "btnVerificar", "btn_modos", "btn_Filtros"};
    for (const char* n : kAlternados) EXPECT_FALSE(c.botao(n)->isEnabled()) << n;
    EXPECT_FALSE(c.acao("mn_AbrirVerificar1")->isEnabled());
    EXPECT_FALSE(c.acao("mnPrVerificar")->isEnabled());
    // Signing acts on the open document.
    c.eventos.clear();
    c.acao("mn_assinar1")->trigger();
    c.botao("btnCarimba")->click();
    c.acao("mnassinarcarimbar1")->trigger();
    EXPECT_EQ(c.eventos, (Eventos{"doc:assinar", "doc:carimbar", "doc:assinarECarimbar"}));
    j.paginas()->setCurrentIndex(0);
    for (const char* n : kAlternados) EXPECT_TRUE(c.botao(n)->isEnabled()) << n;
    EXPECT_TRUE(c.acao("mn_AbrirVerificar1")->isEnabled());
    EXPECT_TRUE(c.acao("mnPrVerificar")->isEnabled());
}

TEST(Principal, SelecaoComNaoAssinaturaDesativaCarimboEVerificacao) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.selecaoPastaMudou(false);
    for (const char* n : {"mnuCarimbar", "mnPrVerificar"}) EXPECT_FALSE(c.acao(n)->isEnabled()) << n;
    for (const char* n : {"btnCarimba", "btnVerificar"}) EXPECT_FALSE(c.botao(n)->isEnabled()) << n;
    for (const char* n : {"mn_assinar1", "mnassinarcarimbar1", "mn_AbrirVerificar1"})
        EXPECT_TRUE(c.acao(n)->isEnabled()) << n;
    // A document tab stamps its own document whatever the folder holds.
    j.abrirArquivo(c.arquivo(QStringLiteral("a.p7s")));
    EXPECT_TRUE(c.acao("mnuCarimbar")->isEnabled());
    j.paginas()->setCurrentIndex(0);
    EXPECT_FALSE(c.acao("mnuCarimbar")->isEnabled());
    j.selecaoPastaMudou(true);
    for (const char* n : {"mnuCarimbar", "mnPrVerificar"}) EXPECT_TRUE(c.acao(n)->isEnabled()) << n;
}

TEST(Principal, FecharAbaVoltaParaAPasta) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(c.arquivo(QStringLiteral("nota.txt")));
    j.fecharAba();
    EXPECT_EQ(j.paginas()->count(), 1);
    EXPECT_TRUE(c.botao("btnVerificar")->isEnabled());
}

// ---- cycles -------------------------------------------------------------------------

TEST(Principal, FiltrosCincoVezesVoltamATodos) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    // All, signed, executables, documents, images, all.
    const TfPrincipal::Filtro kOrdem[] = {TfPrincipal::FiltroAssinados, TfPrincipal::FiltroExecutaveis,
                                          TfPrincipal::FiltroDocumentos, TfPrincipal::FiltroImagens,
                                          TfPrincipal::FiltroTodos};
    for (TfPrincipal::Filtro f : kOrdem) {
        c.botao("btn_Filtros")->click();
        EXPECT_EQ(j.filtro(), f);
        EXPECT_TRUE(c.acao(TfPrincipal::kFiltros[f].nomeObjeto)->isChecked());
    }
}

TEST(Principal, ModosEmCicloAPartirDoMarcado) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    c.acao("mn_lista1")->trigger();
    c.botao("btn_modos")->click();
    EXPECT_EQ(j.modoExibicao(), IAbaPasta::ModoExibicao::Detalhes);
    EXPECT_TRUE(c.acao("mn_detalhes1")->isChecked());
    EXPECT_TRUE(c.acao("mn_detalhes2")->isChecked());
    c.botao("btn_modos")->click();
    EXPECT_EQ(j.modoExibicao(), IAbaPasta::ModoExibicao::IconesGrandes);
    EXPECT_TRUE(c.acao("mn_icones_grandes2")->isChecked());
}

// ---- language -----------------------------------------------------------------------

// Every control with a caption, and the text it must show.
struct Rotulo {
    const char* objeto;
    const id::TTextoIdioma* texto;
};
const Rotulo kRotulos[] = {
    {"Certificados1", &id::txtCertificado},
    {"mn_arquivo1", &id::txtMenuArquivo},
    {"mn_sair1", &id::txtMenuFechar},
    {"mn_exibir1", &id::txtMenuExibir},
    {"mn_documentos_assinados1", &id::txtDocumentosAssinados},
    {"mn_pastas1", &id::txtDiretorio},
    {"mn_icones_grandes1", &id::txtIconesGrandes},
    {"mn_icones_grandes2", &id::txtIconesGrandes},
    {"mn_icones_pequenos1", &id::txtIconesPequenos},
    {"mn_icones_pequenos2", &id::txtIconesPequenos},
    {"mn_lista1", &id::txtLista},
    {"mn_lista2", &id::txtLista},
    {"mn_detalhes1", &id::txtDetalhes},
    {"mn_detalhes2", &id::txtDetalhes},
    {"mnConfigurador", &id::txtAssistenteConfiguracao},
    {"mnAtualizacao", &id::txtVerificarAtualizacoes},
    {"mn_signer1", &id::txtMenuSigner},
    {"mn_assinar1", &id::txtAssinar},
    {"mnuCarimbar", &id::txtCarimbar},
    {"mn_AbrirVerificar1", &id::txtAbrir},
    {"mnPrVerificar", &id::txtVerificar},
    {"mn_propriedades1", &id::txtPropriedades},
    {"mn_configuracao1", &id::txtConfiguracao},
    {"mn_idioma1", &id::txtIdioma},
    {"mn_portugues1", &id::txtPortugues},
    {"mn_espanhol1", &id::txtEspanhol},
    {"mn_ingles1", &id::txtIngles},
    {"mn_ajuda1", &id::txtMenuAjuda},
    {"mn_ajuda2", &id::txtMenuAjuda},
    {"mn_site_orv1", &id::txtSiteOrv},
    {"mn_sobre1", &id::txtSobre},
    {"mn_Instala_Certificado1", &id::txtInstalaCertificadoOrv},
    {"mn_Instala_CertificadoICPBrasil1", &id::txtInstalaCertificadoICPBrasil},
    {"btnVerificar", &id::txtVerificar},
    {"btn_Configuracao", &id::txtConfiguracao},
    {"btnAssina", &id::txtAssinar},
    {"btnCarimba", &id::txtCarimbar},
    {"btnAbrirVerificar", &id::txtAbrir},
};
// Captions built from a text: compared after the build.
const Rotulo kRotulosMontados[] = {
    {"btn_modos", &id::txtModosExibicao},
    {"btn_Filtros", &id::txtFiltrosExtensao},
    {"btnAssinarCarimbar", &id::txtAssinarCarimbar},
    {"mnassinarcarimbar1", &id::txtAssinarCarimbar},
};

QString textoDe(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    if (auto* b = qobject_cast<QToolButton*>(o)) return b->text();
    return {};
}

QString umaLinha(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return s;
}

class IdiomaPrincipal : public ::testing::TestWithParam<int> {};

TEST_P(IdiomaPrincipal, TrocaReescreveTodosOsControles) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(c.arquivo(QStringLiteral("contrato (v2).pdf")));
    const int idioma = GetParam();
    // Through the menu item, as the user does.
    const char* itens[] = {"", "mn_portugues1", "mn_ingles1", "mn_espanhol1"};
    c.acao(itens[idioma])->trigger();
    EXPECT_EQ(id::IdiomaAtual, idioma);

    std::set<QString> vistos;
    for (const Rotulo& r : kRotulos) {
        QObject* o = j.findChild<QObject*>(QString::fromLatin1(r.objeto));
        ASSERT_NE(o, nullptr) << r.objeto;
        EXPECT_EQ(textoDe(o), QString::fromUtf8((*r.texto)[idioma])) << r.objeto;
        vistos.insert(QString::fromLatin1(r.objeto));
    }
    for (const Rotulo& r : kRotulosMontados) {
        QObject* o = j.findChild<QObject*>(QString::fromLatin1(r.objeto));
        QString esperado = umaLinha(QString::fromUtf8((*r.texto)[idioma]));
        if (qobject_cast<QAction*>(o)) esperado.replace(QLatin1Char('\n'), QLatin1Char(' '));
        EXPECT_EQ(textoDe(o), esperado) << r.objeto;
        vistos.insert(QString::fromLatin1(r.objeto));
    }
    const id::TTextoIdioma* filtros[] = {&id::txtTodosArquivos, &id::txtAssinados, &id::txtDocumentos,
                                         &id::txtExecutaveis, &id::txtImagens};
    for (int i = 0; i < 5; ++i) {
        QAction* a = c.acao(TfPrincipal::kFiltros[i].nomeObjeto);
        EXPECT_EQ(a->text(), QString::fromUtf8((*filtros[i])[idioma]) +
                                 QString::fromLatin1(TfPrincipal::kFiltros[i].sufixoMenu));
        vistos.insert(a->objectName());
    }
    // Nothing with a caption was left out of the tables above.
    for (QAction* a : j.findChildren<QAction*>()) {
        if (a->isSeparator() || a->objectName().isEmpty() || a->objectName().endsWith(QStringLiteral("_acao")))
            continue;
        EXPECT_TRUE(vistos.count(a->objectName())) << a->objectName().toStdString();
    }
    for (QToolButton* b : c.janela->findChild<QToolBar*>(QStringLiteral("bsPanelBotao"))->findChildren<QToolButton*>())
        if (!b->objectName().isEmpty() && !b->objectName().startsWith(QStringLiteral("qt_")))
            EXPECT_TRUE(vistos.count(b->objectName())) << b->objectName().toStdString();

    // The tabs, from what they were opened with (the "(" of the name kept).
    EXPECT_EQ(j.paginas()->tabText(0), QString::fromUtf8(id::txtDiretorio[idioma]));
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("contrato (v2).pdf (") +
                                           QString::fromUtf8(id::txtNaoAssinado[idioma]) + QLatin1Char(')'));
    EXPECT_TRUE(c.acao(itens[idioma])->isChecked());
    EXPECT_EQ(c.botao("btnAssina")->toolTip(), QString::fromUtf8(id::txtHintAssinar[idioma]));
    EXPECT_EQ(c.botao("btn_modos")->toolTip(), QString::fromUtf8(id::txtHintModos[idioma]));

    // Written to the settings file.
    std::ifstream in(inicio::CaminhoIniPrograma);
    std::string ini((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(ini.find("Idioma=" + std::to_string(idioma)), std::string::npos) << ini;
    // The document of the active tab relabelled too.
    EXPECT_NE(std::find(c.eventos.begin(), c.eventos.end(), "doc:idioma"), c.eventos.end());
}

INSTANTIATE_TEST_SUITE_P(Idiomas, IdiomaPrincipal, ::testing::Values(1, 2, 3));

// ---- updates at the first activation ------------------------------------------------

struct CasoAtualizacao {
    const char* nome;
    int tipo;
    int resultado;
    int resposta;
    Eventos esperado;
};

class AtualizacaoInicial : public ::testing::TestWithParam<CasoAtualizacao> {};

TEST_P(AtualizacaoInicial, UmaVerificacao) {
    const CasoAtualizacao& caso = GetParam();
    Cenario c;
    c.caixa.padrao = caso.resposta;
    DependenciasPrincipal d = c.dependencias();
    d.criarAtualizador = [&] { return std::make_unique<AtualizadorFalso>(c.eventos, caso.tipo, caso.resultado); };
    c.janela = std::make_unique<TfPrincipal>(std::move(d));
    c.eventos.clear();
    c.janela->primeiraAtivacao();
    c.janela->primeiraAtivacao();  // checked once
    EXPECT_EQ(c.eventos, caso.esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, AtualizacaoInicial,
    ::testing::Values(CasoAtualizacao{"Nunca", 2, 1, orv::ui::mrYes, {}},
                      CasoAtualizacao{"AvisarSim", 1, 1, orv::ui::mrYes,
                                      {"update:check", "update:idioma:1", "update:modo:1", "update:run"}},
                      CasoAtualizacao{"AvisarNao", 1, 2, orv::ui::mrNo, {"update:check"}},
                      CasoAtualizacao{"AvisarSemNovidade", 1, 0, orv::ui::mrYes, {"update:check"}},
                      CasoAtualizacao{"Automatica", 0, 2, orv::ui::mrNone,
                                      {"update:check", "update:idioma:1", "update:modo:2", "update:run"}}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---- files from the command line and from a second start ------------------------------

TEST(Principal, LinhaDeComandoAbreOArquivo) {
    Cenario c;
    c.argumentos = {c.arquivo(QStringLiteral("contrato.pdf")), QStringLiteral("0")};
    TfPrincipal& j = c.abrir();
    EXPECT_EQ(j.paginas()->count(), 2);
    Cenario d;
    d.argumentos = {QStringLiteral("/nao/existe.pdf")};
    d.caixa.padrao = orv::ui::mrNone;  // no message at all
    EXPECT_EQ(d.abrir().paginas()->count(), 1);
}

TEST(Principal, ParametroSoAbreAssinaturaExistente) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.receberParametro(c.arquivo(QStringLiteral("contrato.pdf")));
    j.receberParametro(QStringLiteral("/nao/existe.p7s"));
    EXPECT_EQ(j.paginas()->count(), 1);
    j.receberParametro(c.arquivo(QStringLiteral("contrato.pdf.P7S")));
    EXPECT_EQ(j.paginas()->count(), 2);
}

TEST(Principal, SegundaExecucaoEntregaOsArgumentos) {
    Cenario c;
    TOrvSignerUnicaInstancia unica;
    ASSERT_TRUE(unica.isPrimeiraInstancia({}));
    c.unica = &unica;
    TfPrincipal& j = c.abrir();
    bool restaurada = false;
    QObject::connect(&unica, &TUnicaInstancia::restauracaoPedida, [&] { restaurada = true; });
    const QString p7s = c.arquivo(QStringLiteral("recebido.p7s"));
    const QString pdf = c.arquivo(QStringLiteral("recebido.pdf"));

    for (const QString& arquivo : {pdf, p7s}) {
        QProcess segunda;
        segunda.start(QStringLiteral(ORV_AUXILIAR_UNICA_INSTANCIA), {arquivo, QStringLiteral("1")});
        QElapsedTimer relogio;
        relogio.start();
        while (segunda.state() != QProcess::NotRunning && relogio.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            segunda.waitForFinished(10);
        }
        ASSERT_EQ(segunda.state(), QProcess::NotRunning);
        EXPECT_EQ(segunda.readAllStandardOutput().trimmed(), QByteArray("SEGUNDA"));
        for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The .pdf was handed over but not opened; the .p7s opened in a new tab.
    ASSERT_EQ(j.paginas()->count(), 2);
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("recebido.p7s"));
    EXPECT_TRUE(restaurada);
}

}  // namespace
}  // namespace orv::desktop::ui
