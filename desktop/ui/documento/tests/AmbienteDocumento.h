#pragma once
// The state tree of the document tests: the two servers and the viewer
// module registered, the ICP-Brasil test PKI in the stores with two signers
// holding keys (icp-a1-valido, whose A1 validity is too long: an invalid
// certificate; icp-t3-conforme, conforming), and fakes of the main window's
// seams that answer from fields.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "ArvoreIcp.h"
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"
#include "desktop/ui/comum/Janelas.h"

namespace orv::desktop::ui::testes {

using orv::desktop::testes::ArvoreIcp;
namespace fs = std::filesystem;

class AmbienteDocumento {
public:
    AmbienteDocumento() {
        const auto r = orv::testing::executarProcesso({ORV_REGSVR, "/s", ORV_IMAGING_MODULE});
        if (r.codigo != 0) throw std::runtime_error("orv-regsvr failed: " + r.saida);
        using namespace orv::crypt;
        std::ifstream in(orv::desktop::testes::icp("icp-t3-conforme.p12"), std::ios::binary);
        const std::vector<std::uint8_t> pfx((std::istreambuf_iterator<char>(in)), {});
        std::string senha = "teste123";
        conforme_ = Pkcs12Importer::import(pfx, Secret(std::move(senha)), StoreScope::CurrentUser, "MY")
                        .certificate.thumbprint();
    }
    // The servers' context under a catalogue that names the test root an
    // ICP-Brasil root.
    static std::shared_ptr<const ContextoCom> contextoIcp() {
        return ContextoCom::comCatalogo(
            CatalogoRaizes({orv::desktop::testes::thumbprintIcp("icp-root")}, ""));
    }
    const std::string& conforme() const { return conforme_; }
    const std::string& a1LongoDemais() const { return arvore_.signatario(); }
    fs::path pasta() const { return arvore_.pasta(); }
    const ArvoreIcp& arvore() const { return arvore_; }

private:
    ArvoreIcp arvore_;
    std::string conforme_;
};

class ComentarioFalso final : public IComentario {
public:
    int resposta = 1;
    std::string comentario = "Comentário de teste";
    int chamadas = 0;
    int exibir() override {
        ++chamadas;
        return resposta;
    }
    std::string getComentario() const override { return comentario; }
    void setComentario(const std::string& c) override { comentario = c; }
    void recarregarSincronizacao() override {}
};

class SeletorFalso final : public ISeletorCertificado {
public:
    int resposta = 1;
    std::shared_ptr<TOrvCertificado> certificado;
    std::vector<int> modos;
    int exibir(int modo) override {
        modos.push_back(modo);
        return resposta;
    }
    std::shared_ptr<TOrvCertificado> getCertificadoSelecionado() const override { return certificado; }
    void setCertificadoSelecionado(std::shared_ptr<TOrvCertificado> c) override { certificado = std::move(c); }
};

class ConfiguracaoFalsa final : public IConfiguracao {
public:
    QString pasta;
    bool usarPasta = false;
    bool atualizarLcr = false;
    int exibir(int) override { return 2; }
    QString getDiretorioDocumento() const override { return pasta; }
    bool isDiretorioDocumento() const override { return usarPasta; }
    bool isCertificadoFixo() const override { return false; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return nullptr; }
    bool isAtualizarLCR() const override { return atualizarLcr; }
    int getModoAutenticacao() const override { return 0; }
    std::shared_ptr<TOrvCertificado> getCertificadoAutenticacao() const override { return nullptr; }
    bool isServidorPadrao() const override { return true; }
    QString getHostServidorPadrao() const override { return host; }
    int getPortaServidorPadrao() const override { return porta; }
    int getAlgoritmoHash() const override { return 256; }
    QString host;
    int porta = 0;
};

// The main window as the tab sees it; wrappers made on first use.
class JanelaFalsa final : public IJanelaPrincipal {
public:
    QWidget janelaQt;
    ComentarioFalso comentario;
    SeletorFalso seletor;
    ConfiguracaoFalsa configuracao;
    int abasFechadas = 0;
    std::unique_ptr<TOrvAssinadora> assinadora_;
    std::unique_ptr<TOrvCarimbadora> carimbadora_;
    std::shared_ptr<TOrvCertificado> ultimo;

    QWidget* janela() override { return &janelaQt; }
    void abrirArquivo(const QString&) override {}
    void abrirSelecionado() override {}
    void fecharAba() override { ++abasFechadas; }
    void aplicarConfiguracao() override {}
    void setProxy(const ProxyPrincipal&) override {}
    ProxyPrincipal getProxy() const override { return {}; }
    IComentario* getFormComentario() override { return &comentario; }
    ISeletorCertificado* getFormSelCertificado() override { return &seletor; }
    IConfiguracao* getConfiguracao() override { return &configuracao; }
    ISelecaoCarimbo* getFormSelecaoCarimbo() override { return nullptr; }
    IAbaPasta* abaPasta() override { return nullptr; }
    std::shared_ptr<TOrvCertificado> getCertificadoAssinatura() const override { return ultimo; }
    void setCertificadoAssinatura(std::shared_ptr<TOrvCertificado> c) override { ultimo = std::move(c); }
    TOrvAssinadora* assinadora() override {
        if (!assinadora_) assinadora_ = std::make_unique<TOrvAssinadora>();
        return assinadora_.get();
    }
    TOrvCarimbadora* carimbadora() override {
        if (!carimbadora_) carimbadora_ = std::make_unique<TOrvCarimbadora>();
        return carimbadora_.get();
    }
    TOrvVerificadora* verificadora() override { return nullptr; }
    void executarOperacao(OperacaoArquivo) override {}
    void verificarSelecionado() override {}
};

}  // namespace orv::desktop::ui::testes
