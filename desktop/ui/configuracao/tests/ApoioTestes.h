#pragma once
// What the configuration group's window tests share: a modal runner that
// answers each dialog with a scripted action (the dialog never shows), a
// fake main window, the settings files of a fresh state tree, a fixture that
// gives a window its scripted services, a control found by name, and a read
// of one key.

#include <gtest/gtest.h>

#include <QDialog>
#include <QTreeView>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/ui/comum/Janelas.h"
#include "desktop/ui/configuracao/DependenciasConfiguracao.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "desktop/ui/configuracao/ServidoresCarimbo.h"
#include "platform/ini/ProfileFile.h"
#include "platform/os/StateLocations.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "platform/ui/testing/DialogosArquivoRoteirizados.h"

namespace orv::desktop::ui::testes {

namespace fs = std::filesystem;

// Each modal run pops the next action; the action works the dialog (clicks,
// calls its handlers) and the run answers the dialog's result. A run with
// no action left is a test failure.
class ExecutorRoteirizado final : public orv::ui::ExecutorModal {
public:
    using Acao = std::function<void(QDialog&)>;
    ExecutorRoteirizado() { orv::ui::definirExecutorModal(this); }
    ~ExecutorRoteirizado() override { orv::ui::definirExecutorModal(nullptr); }

    void depois(Acao acao) { acoes_.push_back(std::move(acao)); }
    int executar(QDialog& dialogo) override {
        nomes.push_back(dialogo.objectName());
        if (acoes_.empty()) throw std::logic_error("unexpected modal dialog: " + dialogo.objectName().toStdString());
        Acao a = std::move(acoes_.front());
        acoes_.pop_front();
        dialogo.setResult(0);
        a(dialogo);
        return dialogo.result();
    }
    bool esgotado() const { return acoes_.empty(); }
    std::vector<QString> nomes;

private:
    std::deque<Acao> acoes_;
};

template <class T>
T& como(QDialog& d) {
    auto* p = dynamic_cast<T*>(&d);
    if (p == nullptr) throw std::logic_error("another dialog than expected: " + d.objectName().toStdString());
    return *p;
}

class FakeComentario final : public IComentario {
public:
    int exibir() override { return 2; }
    std::string getComentario() const override { return {}; }
    void setComentario(const std::string&) override {}
    void recarregarSincronizacao() override { ++recargas; }
    int recargas = 0;
};

class FakeJanelaPrincipal final : public IJanelaPrincipal {
public:
    QWidget* janela() override { return nullptr; }
    void abrirArquivo(const QString&) override {}
    void abrirSelecionado() override {}
    void fecharAba() override {}
    void aplicarConfiguracao() override { ++aplicacoes; }
    void setProxy(const ProxyPrincipal& p) override {
        proxy = p;
        ++proxies;
    }
    ProxyPrincipal getProxy() const override { return proxy; }
    IComentario* getFormComentario() override { return &comentario; }
    ISeletorCertificado* getFormSelCertificado() override { return nullptr; }
    IConfiguracao* getConfiguracao() override { return nullptr; }
    ISelecaoCarimbo* getFormSelecaoCarimbo() override { return nullptr; }
    IAbaPasta* abaPasta() override { return nullptr; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return nullptr; }
    void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado>) override {}
    TOrvAssinadora* assinadora() override { return nullptr; }
    TOrvCarimbadora* carimbadora() override { return nullptr; }
    TOrvVerificadora* verificadora() override { return nullptr; }
    void executarOperacao(OperacaoArquivo) override {}
    void verificarSelecionado() override {}

    ProxyPrincipal proxy;
    int proxies = 0;
    int aplicacoes = 0;
    FakeComentario comentario;
};

// The program folder of a state tree with the shipped default settings, and
// the start-up values at their defaults, in Portuguese.
class ArquivosPrograma {
public:
    explicit ArquivosPrograma(const orv::testing::TempStateTree& arvore) : programa_(arvore.root() / "programa") {
        fs::create_directories(programa_);
        for (const char* nome : {"OrvSigner.ini", "OrvSincronizer.ini"})
            fs::copy_file(fs::path(ORV_PADRAO_DIR) / nome, programa_ / nome);
        if (const char* antes = std::getenv("ORVSIGNER_PROGRAM_DIR")) anterior_ = antes;
        setenv("ORVSIGNER_PROGRAM_DIR", programa_.c_str(), 1);
        orv::inicio::ConfiguracaoInicial = {};
        orv::inicio::CaminhoIniPrograma.clear();
        orv::idioma::IdiomaAtual = 1;
    }
    ~ArquivosPrograma() {
        if (anterior_) setenv("ORVSIGNER_PROGRAM_DIR", anterior_->c_str(), 1);
        else unsetenv("ORVSIGNER_PROGRAM_DIR");
        orv::inicio::ConfiguracaoInicial = {};
        orv::inicio::CaminhoIniPrograma.clear();
    }
    const fs::path& programa() const { return programa_; }
    fs::path iniPrograma() const { return programa_ / "OrvSigner.ini"; }

private:
    fs::path programa_;
    std::optional<std::string> anterior_;
};

// A control of the window by its component name; a missing one fails the test.
template <class W>
W* achar(QWidget& janela, const char* nome) {
    auto* w = janela.findChild<W*>(QString::fromLatin1(nome));
    if (w == nullptr) throw std::logic_error(std::string("no control ") + nome);
    return w;
}

// The time-stamping servers a window's grid named `nome` shows.
inline ModeloServidoresCarimbo& servidores(QWidget& janela, const char* nome = "lstServidorCarimbo") {
    auto* grade = achar<QTreeView>(janela, nome);
    auto* modelo = qobject_cast<ModeloServidoresCarimbo*>(grade->model());
    if (!modelo) throw std::logic_error(std::string("no server model behind ") + nome);
    return *modelo;
}

// A window test over a fresh state tree with the shipped settings: the
// window gets the scripted message box and file choosers, and its modal
// runs are scripted.
class JanelaConfiguracaoTeste : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore;
    ArquivosPrograma programa{arvore};
    orv::ui::testing::CaixaMensagemRoteirizada caixa;
    orv::ui::testing::DialogosArquivoRoteirizados dialogos;
    ExecutorRoteirizado executor;

    DependenciasConfiguracao deps() {
        DependenciasConfiguracao d;
        d.caixa = &caixa;
        d.dialogos = &dialogos;
        return d;
    }
    fs::path iniUsuario() const { return orv::os::settingsDir() / "OrvSigner.ini"; }
    fs::path sincUsuario() const { return orv::os::settingsDir() / "OrvSincronizer.ini"; }
};

inline std::string ler(const fs::path& arquivo, const std::string& secao, const std::string& chave,
                       const std::string& padrao = "<none>") {
    return orv::ini::ProfileFile(arquivo).readString(secao, chave, padrao);
}

inline std::string conteudo(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace orv::desktop::ui::testes
