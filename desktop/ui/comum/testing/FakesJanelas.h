#pragma once
// Fakes of the windows behind the seams of Janelas.h, for the tests of every
// group of windows and for the gallery: each answers from public fields and
// records what it was asked. The main window hands out its fakes of the kept
// windows and of the folder tab; a test makes a window missing by setting
// its pointer to null, and a main window without a Qt parent by setting
// `pai` to null.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui::falsos {

class ComentarioFalso final : public IComentario {
public:
    int exibir() override {
        ++chamadas;
        return resposta;
    }
    std::string getComentario() const override { return comentario; }
    void setComentario(const std::string& c) override { comentario = c; }
    void recarregarSincronizacao() override { ++recargas; }

    int resposta = 1;
    std::string comentario = "Comentário de teste";
    int chamadas = 0;
    int recargas = 0;
};

class SeletorFalso final : public ISeletorCertificado {
public:
    int exibir(int modo) override {
        modos.push_back(modo);
        return resposta;
    }
    std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const override { return certificado; }
    void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado> c) override { certificado = std::move(c); }

    int resposta = 1;
    std::shared_ptr<TOrvCertificado> certificado;
    std::vector<int> modos;
};

class ConfiguracaoFalsa final : public IConfiguracao {
public:
    int exibir(int pagina) override {
        paginas.push_back(pagina);
        if (aoExibir) aoExibir();
        return resposta;
    }
    QString getDiretorioDocumento() const override { return pasta; }
    bool isDiretorioDocumento() const override { return usarPasta; }
    bool isCertificadoFixo() const override { return certificadoFixo; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return certificadoAssinatura; }
    bool isAtualizarLCR() const override { return atualizarLcr; }
    int getModoAutenticacao() const override { return modoAutenticacao; }
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override { return certificadoAutenticacao; }
    bool isServidorPadrao() const override { return servidorPadrao; }
    QString getHostServidorPadrao() const override { return host; }
    int getPortaServidorPadrao() const override { return porta; }
    int getAlgoritmoHash() const override { return algoritmo; }

    int resposta = 2;
    std::function<void()> aoExibir;  // what the user does in the window
    std::vector<int> paginas;
    QString pasta;
    bool usarPasta = false;
    bool certificadoFixo = false;
    std::shared_ptr<TOrvCertificado> certificadoAssinatura;
    bool atualizarLcr = false;
    int modoAutenticacao = 0;
    std::shared_ptr<TOrvCertificado> certificadoAutenticacao;
    bool servidorPadrao = true;
    QString host;
    int porta = 0;
    int algoritmo = 256;
};

class SelecaoCarimboFalsa final : public ISelecaoCarimbo {
public:
    int exibir() override {
        ++chamadas;
        return resposta;
    }
    QString getHost() const override { return host; }
    int getPorta() const override { return porta; }
    bool isRequisicaoAutenticada() const override { return autenticada; }
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override { return certificado; }
    void setCertificadoAutenticacao(std::shared_ptr<TOrvCertificado> c) override { certificado = std::move(c); }

    int resposta = 1;
    QString host;
    int porta = 0;
    bool autenticada = false;
    std::shared_ptr<TOrvCertificado> certificado;
    int chamadas = 0;
};

// Windows a window makes for itself (a document tab's own dialogs) that
// answer with a fake the test keeps: the test scripts and reads the fake, the
// window owns the forwarder.
class ComentarioEncaminhado final : public IComentario {
public:
    explicit ComentarioEncaminhado(IComentario& alvo) : alvo_(alvo) {}
    int exibir() override { return alvo_.exibir(); }
    std::string getComentario() const override { return alvo_.getComentario(); }
    void setComentario(const std::string& c) override { alvo_.setComentario(c); }
    void recarregarSincronizacao() override { alvo_.recarregarSincronizacao(); }

private:
    IComentario& alvo_;
};

class SeletorEncaminhado final : public ISeletorCertificado {
public:
    explicit SeletorEncaminhado(ISeletorCertificado& alvo) : alvo_(alvo) {}
    int exibir(int modo) override { return alvo_.exibir(modo); }
    std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const override {
        return alvo_.getCertificadoSelecionado();
    }
    void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado> c) override {
        alvo_.setCertificadoSelecionado(std::move(c));
    }

private:
    ISeletorCertificado& alvo_;
};

class SelecaoCarimboEncaminhada final : public ISelecaoCarimbo {
public:
    explicit SelecaoCarimboEncaminhada(ISelecaoCarimbo& alvo) : alvo_(alvo) {}
    int exibir() override { return alvo_.exibir(); }
    QString getHost() const override { return alvo_.getHost(); }
    int getPorta() const override { return alvo_.getPorta(); }
    bool isRequisicaoAutenticada() const override { return alvo_.isRequisicaoAutenticada(); }
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override {
        return alvo_.getCertificadoAutenticacao();
    }
    void setCertificadoAutenticacao(std::shared_ptr<TOrvCertificado> c) override {
        alvo_.setCertificadoAutenticacao(std::move(c));
    }

private:
    ISelecaoCarimbo& alvo_;
};

// The folder tab as the flows see it: a folder, the selected files and
// where the focus is.
class AbaPastaFalsa final : public IAbaPasta {
public:
    QWidget* widget() override { return nullptr; }
    void mudeIdioma() override {}
    void setModoExibicao(ModoExibicao m) override { modo = m; }
    void setFiltro(const QString& f, const QString&) override { filtro = f; }
    void setPainelRepositorioVisivel(bool v) override { repositorio = v; }
    bool isPainelRepositorioVisivel() const override { return repositorio; }
    void setPainelExplorarVisivel(bool v) override { explorar = v; }
    bool isPainelExplorarVisivel() const override { return explorar; }
    QString pastaAtual() const override { return pasta; }
    QStringList arquivosSelecionados() const override { return selecionados; }
    bool haSelecao() const override { return !selecionados.isEmpty() || pastaSelecionada; }
    bool listaComFoco() const override { return foco; }
    void executarPadrao() override {}
    void mostrarPropriedades() override {}

    QString pasta;
    QStringList selecionados;  // files only, as the real tab gives them
    bool pastaSelecionada = false;  // a folder of the list selected too
    bool foco = true;
    bool repositorio = true;
    bool explorar = true;
    ModoExibicao modo = ModoExibicao::Detalhes;
    QString filtro;
};

// The main window: its kept windows, its servers' wrappers (the real ones,
// made on first use: the servers must be registered in the test's state
// tree) or the verifier it was given, and a record of the calls the other
// windows make.
class JanelaPrincipalFalsa final : public IJanelaPrincipal {
public:
    explicit JanelaPrincipalFalsa(TOrvVerificadora* verificadora = nullptr);
    ~JanelaPrincipalFalsa() override;
    JanelaPrincipalFalsa(const JanelaPrincipalFalsa&) = delete;
    JanelaPrincipalFalsa& operator=(const JanelaPrincipalFalsa&) = delete;

    QWidget* janela() override { return pai; }
    void abrirArquivo(const QString& c) override { abertos << c; }
    void abrirSelecionado() override { ++abrirSelecionadoVezes; }
    void fecharAba() override { ++abasFechadas; }
    void aplicarConfiguracao() override { ++aplicacoes; }
    void setProxy(const ProxyPrincipal& p) override {
        proxy = p;
        ++proxies;
    }
    ProxyPrincipal getProxy() const override { return proxy; }
    IComentario* getFormComentario() override { return formComentario; }
    ISeletorCertificado* getFormSelCertificado() override { return formSeletor; }
    IConfiguracao* getConfiguracao() override { return formConfiguracao; }
    ISelecaoCarimbo* getFormSelecaoCarimbo() override { return formSelecao; }
    IAbaPasta* abaPasta() override { return formAba; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return ultimo; }
    void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado> c) override { ultimo = std::move(c); }
    TOrvAssinadora* assinadora() override;
    TOrvCarimbadora* carimbadora() override;
    TOrvVerificadora* verificadora() override { return verificadora_; }
    void executarOperacao(OperacaoArquivo o) override { operacoes.push_back(o); }
    void verificarSelecionado() override { ++verificarVezes; }
    void selecaoPastaMudou(bool soAssinaturas) override { selecoes.push_back(soAssinaturas); }
    void documentoAssinado(IDocumento&, const QString& assinatura) override { assinados << assinatura; }

    QWidget janelaQt;
    ComentarioFalso comentario;
    SeletorFalso seletor;
    ConfiguracaoFalsa configuracao;
    SelecaoCarimboFalsa selecao;
    AbaPastaFalsa aba;

    // What the window hands out.
    QWidget* pai = &janelaQt;
    IComentario* formComentario = &comentario;
    ISeletorCertificado* formSeletor = &seletor;
    IConfiguracao* formConfiguracao = &configuracao;
    ISelecaoCarimbo* formSelecao = &selecao;
    IAbaPasta* formAba = &aba;
    // False: the servers failed to start (assinadora() and carimbadora()
    // answer null).
    bool comServidores = true;

    std::shared_ptr<TOrvCertificado> ultimo;
    ProxyPrincipal proxy;
    int proxies = 0;
    int aplicacoes = 0;
    int abasFechadas = 0;
    QStringList abertos;
    int abrirSelecionadoVezes = 0;
    int verificarVezes = 0;
    std::vector<OperacaoArquivo> operacoes;
    std::vector<bool> selecoes;
    QStringList assinados;

private:
    TOrvVerificadora* verificadora_;
    std::unique_ptr<TOrvAssinadora> assinadora_;
    std::unique_ptr<TOrvCarimbadora> carimbadora_;
};

}  // namespace orv::desktop::ui::falsos
