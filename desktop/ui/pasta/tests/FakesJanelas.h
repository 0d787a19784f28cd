/*
 * Test doubles for the windows and the main window that the folder group calls. Each fake answers
 * from public fields that the test sets beforehand, and records what it was asked in counters or
 * vectors the test reads afterwards. PrincipalFalsa owns one fake of each dialog and one fake
 * folder tab, and its getters hand out raw pointers to them, so those pointers stay valid only
 * while the PrincipalFalsa lives. Its signer and stamper are null until criarServidores is called,
 * and its verifier is always null.
 */
#pragma once
// Fakes of the windows the folder group uses but others build: the main
// window, the chooser, the comment dialog, the configuration window and the
// server selection, each answering from a script and recording what it was
// asked.

// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui::testes {

class SeletorFalso final : public ISeletorCertificado {
public:
    // Each call appends the requested mode and returns the same scripted resultado, so a test can
    // check both how often the chooser was shown and in which modes.
    int exibir(int modo) override {
        modos.push_back(modo);
        return resultado;
    }
    std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const override { return certificado; }
    // The setter and getter share one field, so a certificate stored by the code under test is
    // what it reads back later.
    void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado> c) override { certificado = std::move(c); }

    int resultado = 1;
    std::shared_ptr<TOrvCertificado> certificado;
    std::vector<int> modos;
};

class ComentarioFalso final : public IComentario {
public:
    // Counts how often the dialog was shown and returns resultado every time. The comment text is
    // not touched, so a test must set comentario itself to vary it.
    int exibir() override {
        ++vezes;
        return resultado;
    }
    std::string getComentario() const override { return comentario; }
    void setComentario(const std::string& c) override { comentario = c; }
    // Does nothing here, so calls to it leave no record.
    void recarregarSincronizacao() override {}

    int resultado = 1;
    std::string comentario = "Comentario de teste";
    int vezes = 0;
};

class ConfiguracaoFalsa final : public IConfiguracao {
public:
    // Records the page, then runs aoExibir before returning. The script can therefore change the
    // fields below, such as diretorio or usarDiretorio, and the code reading the getters right
    // after the window closes sees the new values.
    int exibir(int pagina) override {
        paginas.push_back(pagina);
        if (aoExibir) aoExibir();
        return resultadoExibir;
    }
    QString getDiretorioDocumento() const override { return diretorio; }
    bool isDiretorioDocumento() const override { return usarDiretorio; }
    bool isCertificadoFixo() const override { return certificadoFixo; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return certificadoAssinatura; }
    bool isAtualizarLCR() const override { return atualizarLCR; }
    int getModoAutenticacao() const override { return modoAutenticacao; }
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override { return certificadoAutenticacao; }
    bool isServidorPadrao() const override { return servidorPadrao; }
    QString getHostServidorPadrao() const override { return host; }
    int getPortaServidorPadrao() const override { return porta; }
    int getAlgoritmoHash() const override { return algoritmo; }

    // Default answers: exibir returns 2 unless a test changes it, and the other getters return
    // these values until a test overwrites them.
    int resultadoExibir = 2;
    std::function<void()> aoExibir;  // what the user does in the window
    std::vector<int> paginas;
    QString diretorio;
    bool usarDiretorio = false;
    bool certificadoFixo = false;
    std::shared_ptr<TOrvCertificado> certificadoAssinatura;
    bool atualizarLCR = false;
    int modoAutenticacao = 0;
    std::shared_ptr<TOrvCertificado> certificadoAutenticacao;
    bool servidorPadrao = false;
    QString host;
    int porta = 0;
    int algoritmo = 256;
};

class SelecaoFalsa final : public ISelecaoCarimbo {
public:
    // Counts how often the dialog was shown and returns the scripted resultado every time. Host,
    // port and authentication come straight from the fields below.
    int exibir() override {
        ++vezes;
        return resultado;
    }
    QString getHost() const override { return host; }
    int getPorta() const override { return porta; }
    bool isRequisicaoAutenticada() const override { return autenticada; }
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override { return certificado; }
    void setCertificadoAutenticacao(std::shared_ptr<TOrvCertificado> c) override { certificado = std::move(c); }

    int resultado = 1;
    QString host;
    int porta = 0;
    bool autenticada = false;
    std::shared_ptr<TOrvCertificado> certificado;
    int vezes = 0;
};

// The folder tab as the runs see it: the selected files.
class AbaPastaFalsa final : public IAbaPasta {
public:
    // There is no real widget, so callers get null here. Panels always report visible and the list
    // always reports focus, so only pasta and selecionados vary between tests.
    QWidget* widget() override { return nullptr; }
    void mudeIdioma() override {}
    void setModoExibicao(ModoExibicao) override {}
    void setFiltro(const QString&, const QString&) override {}
    void setPainelRepositorioVisivel(bool) override {}
    bool isPainelRepositorioVisivel() const override { return true; }
    void setPainelExplorarVisivel(bool) override {}
    bool isPainelExplorarVisivel() const override { return true; }
    QString pastaAtual() const override { return pasta; }
    QStringList arquivosSelecionados() const override { return selecionados; }
    bool listaComFoco() const override { return true; }
    void executarPadrao() override {}
    void mostrarPropriedades() override {}

    QString pasta;
    QStringList selecionados;
};

// The main window: its kept windows and wrappers, and a record of the calls
// the folder tab makes.
class PrincipalFalsa final : public IJanelaPrincipal {
public:
    QWidget* janela() override { return nullptr; }
    // Each requested path is appended in call order, so a test can compare the whole sequence of
    // opened files.
    void abrirArquivo(const QString& c) override { abertos << c; }
    void abrirSelecionado() override { ++abrirSelecionadoVezes; }
    void fecharAba() override {}
    void aplicarConfiguracao() override {}
    void setProxy(const ProxyPrincipal&) override {}
    ProxyPrincipal getProxy() const override { return {}; }
    // The four dialog getters return pointers owned by the unique_ptr fields below. Resetting one
    // of those fields during a test invalidates a pointer the code under test may still hold.
    IComentario* getFormComentario() override { return comentario.get(); }
    ISeletorCertificado* getFormSelCertificado() override { return seletor.get(); }
    IConfiguracao* getConfiguracao() override { return configuracao.get(); }
    ISelecaoCarimbo* getFormSelecaoCarimbo() override { return selecao.get(); }
    IAbaPasta* abaPasta() override { return aba.get(); }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return certificado; }
    void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado> c) override { certificado = std::move(c); }
    // Null until criarServidores runs, so code that needs a signer or stamper gets null otherwise.
    // verificadora is always null.
    TOrvAssinadora* assinadora() override { return assinadora_.get(); }
    TOrvCarimbadora* carimbadora() override { return carimbadora_.get(); }
    TOrvVerificadora* verificadora() override { return nullptr; }
    // Operations are recorded in order and not carried out.
    void executarOperacao(OperacaoArquivo o) override { operacoes.push_back(o); }
    void verificarSelecionado() override { ++verificarVezes; }
    // Each soAssinaturas flag the folder tab reports is kept in call order.
    void selecaoPastaMudou(bool soAssinaturas) override { selecoes.push_back(soAssinaturas); }

    // Makes the real signer and stamper (the servers must be registered).
    void criarServidores() {
        // make_unique replaces, and so destroys, any signer and stamper made by an earlier call.
        assinadora_ = std::make_unique<TOrvAssinadora>();
        carimbadora_ = std::make_unique<TOrvCarimbadora>();
    }

    std::unique_ptr<ComentarioFalso> comentario = std::make_unique<ComentarioFalso>();
    std::unique_ptr<SeletorFalso> seletor = std::make_unique<SeletorFalso>();
    std::unique_ptr<ConfiguracaoFalsa> configuracao = std::make_unique<ConfiguracaoFalsa>();
    std::unique_ptr<SelecaoFalsa> selecao = std::make_unique<SelecaoFalsa>();
    std::unique_ptr<AbaPastaFalsa> aba = std::make_unique<AbaPastaFalsa>();
    std::shared_ptr<TOrvCertificado> certificado;
    std::unique_ptr<TOrvAssinadora> assinadora_;
    std::unique_ptr<TOrvCarimbadora> carimbadora_;

    // Call records: a test reads these after driving the code, and they start empty or at zero for
    // each new PrincipalFalsa.
    QStringList abertos;
    int abrirSelecionadoVezes = 0;
    int verificarVezes = 0;
    std::vector<OperacaoArquivo> operacoes;
    std::vector<bool> selecoes;
};

}  // namespace orv::desktop::ui::testes
