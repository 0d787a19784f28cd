// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvCertificado.h"

#include "desktop/ui/pasta/FluxosPasta.h"

#include <QDateTime>
#include <QLocale>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "platform/ui/CaixaMensagem.h"
#include "desktop/ui/comum/DataTexto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {

// The current date and time in textoDataHora's format. It is the default for `agora`, which tests
// replace.
QString agoraCurto() { return textoDataHora(QDateTime::currentDateTime()); }

// The folder tab signs with the main window's objects: its servers, its
// kept dialogs and its kept certificate.
class ContextoJanelaPrincipal final : public ContextoAssinatura {
public:
    // Holds only a reference, so the main window must outlive the context. Each accessor forwards
    // to the main window at call time, so the command sees the dialogs and certificate the main
    // window holds at that moment.
    explicit ContextoJanelaPrincipal(IJanelaPrincipal& principal) : principal_(principal) {}
    TOrvAssinadora* assinadora() override { return principal_.assinadora(); }
    TOrvCarimbadora* carimbadora() override { return principal_.carimbadora(); }
    ISeletorCertificado* seletor() override { return principal_.getFormSelCertificado(); }
    IComentario* comentario() override { return principal_.getFormComentario(); }
    ISelecaoCarimbo* selecao() override { return principal_.getFormSelecaoCarimbo(); }
    IConfiguracao* configuracao() override { return principal_.getConfiguracao(); }
    std::shared_ptr<TOrvCertificado> getCertificado() const override { return principal_.getCertificadoAssinatura(); }
    // The chosen certificate is written back to the main window, so a later run starts from it.
    void setCertificado(std::shared_ptr<TOrvCertificado> c) override { principal_.setCertificadoAssinatura(std::move(c)); }

private:
    IJanelaPrincipal& principal_;
};

}  // namespace

// `agora` starts as agoraCurto. `progresso` may be empty.
FluxosPasta::FluxosPasta(IJanelaPrincipal& principal, orv::ui::CaixaMensagem& caixa, FabricaProgresso progresso)
    : agora(agoraCurto), principal_(principal), caixa_(caixa), progresso_(std::move(progresso)) {}

void FluxosPasta::executar(OperacaoArquivo operacao) {
    try {
        IAbaPasta* aba = principal_.abaPasta();
        // A missing folder tab is treated the same as an empty selection: an information box, and
        // no command is built.
        const QStringList arquivos = aba != nullptr ? aba->arquivosSelecionados() : QStringList{};
        if (arquivos.isEmpty()) {
            mostrar(t(idioma::txtVoceNaoSelecionouArquivo), orv::ui::mtInformation);
            return;
        }
        ContextoJanelaPrincipal contexto(principal_);
        // Options are read from the main window's configuration on every run, so settings changed
        // between runs take effect.
        ComandoAssinatura comando(contexto, caixa_, OpcoesAssinatura::de(principal_.getConfiguracao()), progresso_);
        const ResultadoComando resultado = comando.executar(operacao, arquivos);
        // A cancelled dialog ends the run with no box at all. A failure shows only its message and
        // none of the partial summary.
        if (resultado.desfecho == Desfecho::Cancelado) return;
        if (resultado.desfecho == Desfecho::Falha) {
            mostrar(resultado.mensagem, orv::ui::mtError);
            return;
        }
        mostrar(resumo(operacao, resultado), orv::ui::mtInformation);
    } catch (const std::exception& e) {
        mostrar(QString::fromUtf8(e.what()), orv::ui::mtError);
    } catch (...) {
    }
}

void FluxosPasta::assinarSelecionados() { executar(OperacaoArquivo::Assinar); }
void FluxosPasta::carimbarSelecionados() { executar(OperacaoArquivo::Carimbar); }
void FluxosPasta::assinarECarimbarSelecionados() { executar(OperacaoArquivo::AssinarECarimbar); }

// Builds one line group per file, in the order of resultado.arquivos. A failed file uses
// textoFalha whatever the operation. `agora` is called once per signed file, so each line carries
// its own time.
QString FluxosPasta::resumo(OperacaoArquivo operacao, const ResultadoComando& resultado) const {
    QString texto;
    for (const ResultadoArquivo& r : resultado.arquivos) {
        if (!r.ok()) {
            texto += textoFalha(r) + QLatin1Char('\n');
        } else if (operacao == OperacaoArquivo::Assinar) {
            texto += t(idioma::txtDocumentoAssinadoCorretamente) + QStringLiteral(": ") + r.arquivo + QLatin1Char('\n') +
                     t(idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ") + agora() + QLatin1Char('\n');
        } else if (operacao == OperacaoArquivo::Carimbar) {
            texto += textoCarimbado(r) + QLatin1Char('\n');
        } else {
            // This branch covers AssinarECarimbar: it lists the output path r.saida rather than
            // r.arquivo, followed by the time.
            texto += t(idioma::txtArquivosCarimbados) + r.saida + QLatin1Char('\n') +
                     t(idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ") + agora() + QLatin1Char('\n');
        }
    }
    // The cancellation text comes after the lines of the files already done. Only Carimbar uses
    // the stamping text; both signing operations use the signing text.
    if (resultado.interrompido)
        texto += t(operacao == OperacaoArquivo::Carimbar ? idioma::txtProcessoCarimboCancelado
                                                          : idioma::txtProcessoAssinaturaCancelado) +
                 QLatin1Char('\n');
    return texto;
}

void FluxosPasta::mostrar(const QString& texto, orv::ui::TMsgDlgType tipo) {
    // Every box has only an OK button, and its answer is not used.
    caixa_.MessageDlg(texto, tipo, {orv::ui::mbOK});
}

}  // namespace orv::desktop::ui
