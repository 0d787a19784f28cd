#pragma once
// A main window that holds nothing: no kept windows, no servers, no folder
// tab. The command-line run has no main window, and the dialogs it makes
// through the shared slots see this one; it only keeps the signing
// certificate chosen during the run, so that a stamp after a signature
// reuses it.

#include <memory>
#include <utility>

#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui {

class JanelaPrincipalVazia final : public IJanelaPrincipal {
public:
    QWidget* janela() override { return nullptr; }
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
    IAbaPasta* abaPasta() override { return nullptr; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return certificado_; }
    void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado> c) override { certificado_ = std::move(c); }
    TOrvAssinadora* assinadora() override { return nullptr; }
    TOrvCarimbadora* carimbadora() override { return nullptr; }
    TOrvVerificadora* verificadora() override { return nullptr; }
    void executarOperacao(OperacaoArquivo) override {}
    void verificarSelecionado() override {}

private:
    std::shared_ptr<TOrvCertificado> certificado_;
};

}  // namespace orv::desktop::ui
