/*
 * Tests set the public fields of a Cenario (flags, arguments, the documents' result and state, the
 * update type) and then call abrir. abrir builds TfPrincipal from dependencias(), shows it, runs
 * its first activation, drains pending Qt events and then empties the event list, so each test
 * sees only what its own actions cause. Every fake holds a reference to that one list and pushes a
 * short text per call, such as "modo:1" or "seletor:2", so expectations compare strings in order.
 * The constructor sets process-wide state (language, settings path, modal runner), and the
 * destructor undoes it after freeing the window.
 */
#pragma once
// The main window's test scenario: fakes of the other groups' windows, of the
// servers (recording COM fakes), of the updater and of the modal runner,
// each writing what it was asked into one list of events, and the window
// built over them in a state tree of its own.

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
#include <QImage>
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
#include "desktop/ui/comum/EstadoAssinatura.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {
namespace {

namespace fs = std::filesystem;
namespace txt = orv::idioma;
using orv::ui::testing::CaixaMensagemRoteirizada;

using Eventos = std::vector<std::string>;


// The two panel flags hold whatever the window last set, so the getters report it back; the
// folder, the selection and the focus are plain fields a test fills in before acting.
class AbaPastaFalsa final : public IAbaPasta {
public:
    explicit AbaPastaFalsa(Eventos& e) : e_(e), w_(std::make_unique<QWidget>()) {
        // Named so that a lookup by the name "fDiretorio" finds the fake's widget.
        w_->setObjectName(QStringLiteral("fDiretorio"));
    }
    QWidget* widget() override { return w_.get(); }
    void mudeIdioma() override { e_.push_back("pasta:idioma"); }
    // The mode is recorded as its integer value, so expectations name modes by number.
    void setModoExibicao(ModoExibicao m) override { e_.push_back("modo:" + std::to_string(static_cast<int>(m))); }
    void setFiltro(const QString& f, const QString& r) override {
        // The filter and the second text are joined with "|" into one event, so one string checks
        // both.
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

    // Both panels start visible, so the first hide the window asks for shows up as an event.
    bool repositorio = true, explorar = true, comFoco = false;
    QString pasta = QStringLiteral("/tmp");
    QStringList selecionados;

private:
    Eventos& e_;
    std::unique_ptr<QWidget> w_;
};

class DocumentoFalso final : public IDocumento {
public:
    int estado = 1;  // the signatures' state it reports
    // resultado is what every abrirArquivo call returns, whatever the path.
    DocumentoFalso(Eventos& e, int resultado) : e_(e), resultado_(resultado), w_(std::make_unique<QWidget>()) {}
    QWidget* widget() override { return w_.get(); }
    int abrirArquivo(const QString& c) override {
        // Only the file name is recorded, so expectations do not depend on the temporary tree's
        // root.
        e_.push_back("doc:abrir:" + QFileInfo(c).fileName().toStdString());
        return resultado_;
    }
    void atualizarPaginas() override {}
    void esconderIconeAssinado() override { e_.push_back("doc:semIcone"); }
    int getEstado() const override { return estado; }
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
    // Always answers 1 and records the mode it was asked for; no certificate is ever selected,
    // since the getter gives nullptr.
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
    // Records the page asked for and answers 1; every setting reads as empty, false or zero,
    // except the hash algorithm, which is 256.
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
    AtualizadorFalso(Eventos& e, int tipo, int resultado, bool instalado = true)
        : e_(e), tipo_(tipo), resultado_(resultado), instalado_(instalado) {}
    // The type and the installed flag are fixed at construction; checkForUpdates records the call
    // and returns the fixed result.
    int getUpdateType() const override { return tipo_; }
    bool isInstalado() const override { return instalado_; }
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
    bool instalado_;
};

// Records every modal dialog instead of showing it.
class ExecutorGravador final : public orv::ui::ExecutorModal {
public:
    explicit ExecutorGravador(Eventos& e) : e_(e) {}
    // The dialog never runs: it is recorded by object name and answered mrOk, so a dialog without
    // a name records just "modal:".
    int executar(QDialog& d) override {
        e_.push_back("modal:" + d.objectName().toStdString());
        return orv::ui::mrOk;
    }

private:
    Eventos& e_;
};

struct Cenario {
    Cenario() {
        // Points the runtime directory into the temporary tree, so whatever is created there stays
        // inside it and goes with it.
        arvore.set("ORVSIGNER_RUNTIME_DIR", arvore.root() / "run");
        fs::create_directories(arvore.root() / "programa");
        fs::create_directories(arvore.root() / "docs");
        // The language is fixed at 1 both in memory and in the settings file, so captions the
        // tests compare all come from one language.
        txt::IdiomaAtual = 1;
        inicio::CaminhoIniPrograma = arvore.root() / "OrvSigner.ini";
        std::ofstream(inicio::CaminhoIniPrograma) << "[Geral]\nIdioma=1\n";
        // A message box the test has not scripted answers Yes.
        caixa.padrao = orv::ui::mrYes;
        // From here on, every modal dialog goes to the recorder, which never blocks.
        orv::ui::definirExecutorModal(&executor);
    }
    ~Cenario() {
        // The window is freed first, while the recorder is still installed and the tree still
        // exists, so a dialog it opens while closing is still recorded.
        janela.reset();
        orv::ui::definirExecutorModal(nullptr);
        inicio::CaminhoIniPrograma.clear();
        txt::IdiomaAtual = 1;
    }

    // When a flag is false, its factories are left unset, so a test can see how the window behaves
    // without them.
    DependenciasPrincipal dependencias() {
        DependenciasPrincipal d;
        d.caixa = &caixa;
        d.pastaPrograma = arvore.root() / "programa";
        d.argumentos = argumentos;
        if (comPasta)
            d.fabricas.abaPasta = [this](IJanelaPrincipal&, QWidget*) {
                auto p = std::make_unique<AbaPastaFalsa>(eventos);
                // Keeps a non-owning pointer to the last folder tab made; the window owns the tab,
                // so pasta is dangling once janela is reset.
                pasta = p.get();
                return p;
            };
        if (comDocumento)
            d.fabricas.documento = [this](IJanelaPrincipal&, QWidget*) {
                auto doc = std::make_unique<DocumentoFalso>(eventos, resultadoDocumento);
                // The state is copied when a document is created, so changing estadoDocumento
                // later affects only documents created after that.
                doc->estado = estadoDocumento;
                return doc;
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
            // The updater's checkForUpdates always returns 0 here; its type and installed flag
            // come from the fields.
            d.criarAtualizador = [this] { return std::make_unique<AtualizadorFalso>(eventos, tipoAtualizacao, 0, updaterInstalado); };
            d.instalarRaiz = [this](bool icp) {
                eventos.push_back(icp ? "raiz:icp" : "raiz:orv");
                // Records which root was asked for and always reports a completed installation.
                return inicio::InstalacaoRaiz{inicio::ResultadoInstalacao::Concluida, "ok", 2};
            };
        }
        d.abrirUrl = [this](const QUrl& u) {
            eventos.push_back("url:" + u.toString().toStdString());
            // Records the address and gives urlAbre, so a test can make opening fail.
            return urlAbre;
        };
        // All three server wrappers share the one context from mundo, so their calls land in the
        // same recording world.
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
        // The first activation is called directly instead of waiting for the window system to
        // activate the window.
        janela->primeiraAtivacao();
        QApplication::processEvents();
        // Cleared after the events are drained, so what start-up recorded (language, panels,
        // update check) is dropped.
        eventos.clear();
        return *janela;
    }

    // Both lookups go by object name and give null when no child of the window has that name.
    QAction* acao(const char* nome) { return janela->findChild<QAction*>(QString::fromLatin1(nome)); }
    QToolButton* botao(const char* nome) { return janela->findChild<QToolButton*>(QString::fromLatin1(nome)); }

    // Writes a one-byte file under docs and returns its path; whether the open succeeds is not
    // checked.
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
    bool updaterInstalado = true;
    bool urlAbre = true;  // false: no program on the machine opens an address
    CaixaMensagemRoteirizada caixa;
    ExecutorGravador executor{eventos};
    QStringList argumentos;
    bool comPasta = true, comDocumento = true, comJanelas = true;
    int resultadoDocumento = 1;
    int estadoDocumento = 1;  // the signatures' state the documents report
    int tipoAtualizacao = 2;
    TUnicaInstancia* unica = nullptr;
    AbaPastaFalsa* pasta = nullptr;
    std::unique_ptr<TfPrincipal> janela;
};

}  // namespace
}  // namespace orv::desktop::ui
