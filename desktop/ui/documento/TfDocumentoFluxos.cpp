// TfDocumento's signing and stamping: the main window's sign, stamp and
// sign-then-stamp commands on the open tab, run by the one signing command
// with the tab's own signer, stamper and dialogs; the tab's part is its one
// file, one message, and reopening on the signature written.

// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"

#include <QFileInfo>

#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "desktop/ui/comum/DataTexto.h"
#include "desktop/ui/comum/ComandoAssinatura.h"
#include "desktop/ui/documento/TfDocumento.h"
#include "platform/ui/CaixaMensagem.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

using namespace orv::idioma;
namespace mu = orv::ui;
using orv::desktop::ProcessoCancelado;

// The tab's own objects, made on first use; the options are the saved
// settings the configuration window holds, the stamps' digest included (the
// same options the folder tab's runs read).
class TfDocumento::ContextoAba final : public ContextoAssinatura {
public:
    explicit ContextoAba(TfDocumento& d) : d_(d) {}

    TOrvAssinadora* assinadora() override {
        if (!d_.assinadora_) d_.assinadora_ = criar<TOrvAssinadora>(d_.servicos_.janelas.assinadora);
        return d_.assinadora_.get();
    }
    TOrvCarimbadora* carimbadora() override {
        if (!d_.carimbadora_) d_.carimbadora_ = criar<TOrvCarimbadora>(d_.servicos_.janelas.carimbadora);
        return d_.carimbadora_.get();
    }
    ISeletorCertificado* seletor() override { return obter(d_.seletor_, d_.servicos_.janelas.seletor); }
    IComentario* comentario() override { return obter(d_.comentario_, d_.servicos_.janelas.comentario); }
    ISelecaoCarimbo* selecao() override { return obter(d_.selecao_, d_.servicos_.janelas.selecao); }
    IConfiguracao* configuracao() override { return d_.janela_.getConfiguracao(); }
    std::shared_ptr<TOrvCertificado> getCertificado() const override { return d_.ultimoCertificado_; }
    void setCertificado(std::shared_ptr<TOrvCertificado> c) override { d_.ultimoCertificado_ = std::move(c); }

private:
    template <class T, class F>
    static std::unique_ptr<T> criar(const F& fabrica) {
        try {
            return fabrica ? fabrica() : std::make_unique<T>();
        } catch (const std::exception&) {
            // The server cannot be made: the command reports the missing
            // component.
            return nullptr;
        }
    }
    template <class T, class F>
    T* obter(std::unique_ptr<T>& campo, const F& fabrica) {
        if (!campo && fabrica) campo = fabrica(d_.janela_);
        return campo.get();
    }

    TfDocumento& d_;
};

QString TfDocumento::dataHoraAtual() const {
    return textoDataHora(servicos_.agora());
}

void TfDocumento::relatarExcecao(const std::exception& e) {
    if (dynamic_cast<const ProcessoCancelado*>(&e)) return;
    mensagem(QString::fromUtf8(e.what()), mu::mtError, {mu::mbOK});
}

QString TfDocumento::arquivoDaAba() const { return assinatura_.isEmpty() ? documento_ : assinatura_; }

const ResultadoArquivo* TfDocumento::executarComando(OperacaoArquivo operacao, const QString& arquivo,
                                                     ResultadoComando& resultado) {
    ContextoAba contexto(*this);
    QWidget* dono = janela_.janela();
    ComandoAssinatura comando(contexto, *servicos_.caixa, OpcoesAssinatura::de(janela_.getConfiguracao()),
                              [dono] { return criarProgressoLoteQt(dono); });
    resultado = comando.executar(operacao, {arquivo});
    if (resultado.desfecho == Desfecho::Cancelado || resultado.interrompido) return nullptr;
    if (resultado.desfecho == Desfecho::Falha || resultado.arquivos.empty()) {
        mensagem(resultado.mensagem, mu::mtError, {mu::mbOK});
        return nullptr;
    }
    const ResultadoArquivo& r = resultado.arquivos.front();
    if (!r.ok()) {
        mensagem(textoFalha(r), mu::mtError, {mu::mbOK});
        return nullptr;
    }
    return &r;
}

void TfDocumento::assinar() {
    const QString arquivo = arquivoDaAba();
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile()) {
        mensagem(t(txtArquivoInexistente), mu::mtError, {mu::mbOK});
        return;
    }
    ResultadoComando resultado;
    const ResultadoArquivo* r = executarComando(OperacaoArquivo::Assinar, arquivo, resultado);
    if (r == nullptr) return;
    mensagem(t(txtDocumentoAssinado) + QStringLiteral("\n\r") + t(txtAssinaturaGeradaDataHora) + QStringLiteral(": ") +
                 dataHoraAtual() + QStringLiteral("\n\r"),
             mu::mtInformation, {mu::mbOK});
    recarregar(r->saida);
}

void TfDocumento::carimbar() {
    const QString arquivo = arquivoDaAba();
    if (!isAssinaturaP7s(arquivo)) {
        mensagem(t(txtExtensaoInvalidaNaoP7s) + QStringLiteral(": ") + arquivo, mu::mtError, {mu::mbOK});
        return;
    }
    ResultadoComando resultado;
    const ResultadoArquivo* r = executarComando(OperacaoArquivo::Carimbar, arquivo, resultado);
    if (r == nullptr) return;
    mensagem(textoCarimbado(*r), mu::mtInformation, {mu::mbOK});
    // Nothing changed when every signature was stamped already.
    if (!r->jaCarimbado) recarregar(r->saida);
}

void TfDocumento::assinarECarimbar() {
    const QString arquivo = arquivoDaAba();
    if (arquivo.isEmpty() || !QFileInfo(arquivo).isFile()) {
        mensagem(t(txtStatusCarimbo50013), mu::mtError, {mu::mbOK});
        return;
    }
    ResultadoComando resultado;
    const ResultadoArquivo* r = executarComando(OperacaoArquivo::AssinarECarimbar, arquivo, resultado);
    if (r == nullptr) return;
    recarregar(r->saida);
    mensagem(t(txtArquivosCarimbados) + r->saida + QStringLiteral("\n\r") + t(txtAssinaturaGeradaDataHora) +
                 QStringLiteral(": ") + dataHoraAtual() + QStringLiteral("\n\r"),
             mu::mtInformation, {mu::mbOK});
}

}  // namespace orv::desktop::ui
