/*
 * Tests set the tab's public fields before handing the main window to the flow, which reaches the
 * tab through abaPasta and reads those fields back unchanged. Every other override does nothing or
 * returns null, false or an empty proxy.
 */
#pragma once
// Fakes of the main window and its folder tab for the verification flow's
// tests: the tab answers a fixed folder, selection and focus; the main window
// hands out the verifier it was given.

#include <QWidget>

#include <memory>

#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui::falsos {

class AbaFalsa final : public IAbaPasta {
public:
    // Returned as is by pastaAtual; stays empty unless a test sets it.
    QString pasta;
    QStringList selecionados;
    // Starts true, so the list counts as focused unless a test clears it.
    bool foco = true;

    QWidget* widget() override { return nullptr; }
    void mudeIdioma() override {}
    void setModoExibicao(ModoExibicao) override {}
    void setFiltro(const QString&, const QString&) override {}
    void setPainelRepositorioVisivel(bool) override {}
    bool isPainelRepositorioVisivel() const override { return false; }
    void setPainelExplorarVisivel(bool) override {}
    bool isPainelExplorarVisivel() const override { return false; }
    QString pastaAtual() const override { return pasta; }
    QStringList arquivosSelecionados() const override { return selecionados; }
    bool listaComFoco() const override { return foco; }
    void executarPadrao() override {}
    void mostrarPropriedades() override {}
};

class JanelaFalsa final : public IJanelaPrincipal {
public:
    // The verifier is not owned: it must outlive this fake. A null one makes verificadora return
    // null.
    explicit JanelaFalsa(TOrvVerificadora* v) : verificadora_(v) {}
    AbaFalsa aba;
    // A real widget member, so janela() always returns a live, non-null widget for the flow to
    // use.
    QWidget principal;

    QWidget* janela() override { return &principal; }
    void abrirArquivo(const QString&) override {}
    void abrirSelecionado() override {}
    void fecharAba() override {}
    void aplicarConfiguracao() override {}
    void setProxy(const ProxyPrincipal&) override {}
    ProxyPrincipal getProxy() const override { return {}; }
    IComentario* getFormComentario() override { return nullptr; }
    ISeletorCertificado* getFormSelCertificado() override { return nullptr; }
    IConfiguracao* getConfiguracao() override { return nullptr; }
    ISelecaoCarimbo* getFormSelecaoCarimbo() override { return nullptr; }
    // Hands out the same member on every call, so values a test writes into aba are what the flow
    // reads.
    IAbaPasta* abaPasta() override { return &aba; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return nullptr; }
    void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado>) override {}
    TOrvAssinadora* assinadora() override { return nullptr; }
    TOrvCarimbadora* carimbadora() override { return nullptr; }
    TOrvVerificadora* verificadora() override { return verificadora_; }
    void executarOperacao(OperacaoArquivo) override {}
    void verificarSelecionado() override {}

private:
    TOrvVerificadora* verificadora_;
};

}  // namespace orv::desktop::ui::falsos
