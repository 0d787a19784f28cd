// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"

#include "desktop/ui/pasta/TOrvSignerFacade.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include "desktop/core/settings/ArquivosConfiguracao.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "desktop/ui/comum/ArquivoRecebido.h"
#include "desktop/ui/comum/DataTexto.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/comum/ComandoAssinatura.h"
#include "platform/ini/Conversions.h"
#include "platform/ui/CaixaMensagem.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {

// Shorthand for a language entry's text, in the language in force, as a std::string.
std::string ts(const idioma::TTextoIdioma& e) { return idioma::texto(e); }

}  // namespace

// Only CERTIFICADO_AUTENTICACAO_AUSENTE is worded here: its status text, then the error word, then
// the code. Every other code goes to the shared table.
std::string mensagemErroCarimboFacade(int codigo) {
    if (codigo != CodigosCarimbo::CERTIFICADO_AUTENTICACAO_AUSENTE) return getMensagemErroCarimbo(codigo);
    return ts(idioma::txtStatusCarimbo50001) + ". " + ts(idioma::txtErro) + std::to_string(codigo);
}

// agora formats the clock at each call in the program's one date form. The signer and the stamper
// are made here, so a failure to make them throws out of the constructor before any dialog
// appears.
TOrvSignerFacade::TOrvSignerFacade(DialogosFacade dialogos, orv::ui::CaixaMensagem& caixa, std::filesystem::path ini,
                                   std::shared_ptr<const ContextoCom> contexto)
    : agora([] { return textoDataHora(QDateTime::currentDateTime()); }),
      dialogos_(std::move(dialogos)),
      caixa_(caixa),
      caminhoIni_(std::move(ini)),
      contexto_(std::move(contexto)) {
    assinadora_ = std::make_unique<TOrvAssinadora>(contexto_);
    carimbadora_ = std::make_unique<TOrvCarimbadora>(contexto_);
}

TOrvSignerFacade::~TOrvSignerFacade() = default;

// Made on first use, from the given path or, when that is empty, from localizarOrvSignerIni. Later
// calls return the same object.
orv::configuracao::TOrvConfiguracaoGeral& TOrvSignerFacade::getConfiguracaoGeral() {
    if (!configuracao_) {
        const std::filesystem::path ini =
            caminhoIni_.empty() ? orv::configuracao::localizarOrvSignerIni() : caminhoIni_;
        configuracao_ = std::make_unique<orv::configuracao::TOrvConfiguracaoGeral>(ini);
    }
    return *configuracao_;
}

// Each dialog getter makes its dialog once through its DialogosFacade hook and keeps it. A missing
// hook or a null result gives null, and the hook is asked again on the next call.
ISeletorCertificado* TOrvSignerFacade::getFormSelCertificado() {
    if (!seletor_ && dialogos_.seletor) seletor_ = dialogos_.seletor();
    return seletor_.get();
}

IComentario* TOrvSignerFacade::getFormComentario() {
    if (!comentario_ && dialogos_.comentario) comentario_ = dialogos_.comentario();
    return comentario_.get();
}

ISelecaoCarimbo* TOrvSignerFacade::getFormSelecaoCarimbo() {
    if (!selecao_ && dialogos_.selecao) selecao_ = dialogos_.selecao();
    return selecao_.get();
}

// An empty thumbprint, as when the settings hold none, gives null without opening a certificate
// object.
std::shared_ptr<TOrvCertificado> TOrvSignerFacade::abrirCertificado(const std::string& thumbprint) const {
    if (thumbprint.empty()) return nullptr;
    auto c = std::make_shared<TOrvCertificado>(thumbprint, contexto_);
    // A thumbprint the stores do not hold gives an object with nothing loaded.
    if (c->getIdCertificado().empty()) return nullptr;
    return c;
}

// The command-line run signs with its own objects and the settings file's
// options; there is no configuration window to pick another certificate in.
class TOrvSignerFacade::Contexto final : public ContextoAssinatura {
public:
    // Holds a reference to the facade, so it must not outlive it. executar keeps it on the stack
    // for the one command.
    explicit Contexto(TOrvSignerFacade& f) : f_(f) {}
    TOrvAssinadora* assinadora() override { return f_.assinadora_.get(); }
    TOrvCarimbadora* carimbadora() override { return f_.carimbadora_.get(); }
    ISeletorCertificado* seletor() override { return f_.getFormSelCertificado(); }
    IComentario* comentario() override { return f_.getFormComentario(); }
    ISelecaoCarimbo* selecao() override { return f_.getFormSelecaoCarimbo(); }
    IConfiguracao* configuracao() override { return nullptr; }
    std::shared_ptr<TOrvCertificado> certificadoAssinaturaConfigurado() override {
        return f_.abrirCertificado(f_.getConfiguracaoGeral().getHashCertificado());
    }
    std::shared_ptr<TOrvCertificado> certificadoAutenticacaoConfigurado() override {
        return f_.abrirCertificado(
            f_.getConfiguracaoGeral().getConfiguracaoProtocolacao().getHashCertificadoAutenticacao());
    }
    // The chosen certificate is stored in the facade, not here, so it lasts for the whole run.
    std::shared_ptr<TOrvCertificado> getCertificado() const override { return f_.certificado_; }
    void setCertificado(std::shared_ptr<TOrvCertificado> c) override { f_.certificado_ = std::move(c); }

private:
    TOrvSignerFacade& f_;
};

OpcoesAssinatura TOrvSignerFacade::opcoes() {
    auto& configuracao = getConfiguracaoGeral();
    // Read again on each call, so settings saved since the last read apply to this command.
    configuracao.recarregar();
    const auto& protocolacao = configuracao.getConfiguracaoProtocolacao();
    const auto diretorio = configuracao.getConfigDiretorioDocumento();
    const auto padrao = protocolacao.getServidorPadrao();
    OpcoesAssinatura o;
    o.certificadoFixo = configuracao.isCertificadoFixo();
    o.atualizarLCR = !configuracao.isNaoBaixarLCR();
    o.pastaSaida.ativa = diretorio.Modo == 1;
    o.pastaSaida.pasta = QString::fromStdString(diretorio.Diretorio);
    o.modoAutenticacao = protocolacao.getEscolherCertificado();
    o.servidorPadrao = protocolacao.isServidorPadrao();
    o.hostPadrao = QString::fromStdString(padrao.HostName);
    o.portaPadrao = padrao.PortNumber;
    // The digest saved in the configuration window.
    o.algoritmo = protocolacao.getAlgoritmoHash();
    return o;
}

int TOrvSignerFacade::executar(const QStringList& argumentos) {
    try {
        // Fewer than two arguments, or a command outside 1 to 3, ends quietly with 0 (nothing to
        // do).
        if (argumentos.size() < 2) return 0;
        const QString arquivo = argumentos.at(0);
        const int comando = orv::ini::strToInt(argumentos.at(1).toStdString());
        if (comando < 1 || comando > 3) return 0;
        // A file that is missing, or no file (a folder), is said: the person
        // asked for a signature and must not take silence for one.
        if (const QString problema = problemaArquivoRecebido(arquivo); !problema.isEmpty()) {
            caixa_.MessageDlg(problema, orv::ui::mtError, {orv::ui::mbOK});
            return 1;
        }
        // A direct cast: values 1 to 3 must keep meaning Assinar, Carimbar and AssinarECarimbar,
        // in the order the switch below handles them.
        const auto operacao = static_cast<OperacaoArquivo>(comando);

        Contexto contexto(*this);
        // The progress window has no parent because there is no main window. The options are read
        // from the file just before the run.
        ComandoAssinatura assinatura(contexto, caixa_, opcoes(), [] { return criarProgressoLoteQt(nullptr); });
        const ResultadoComando resultado = assinatura.executar(operacao, {arquivo});
        // A cancel or an interruption returns 2 with no message, since the user chose it.
        if (resultado.desfecho == Desfecho::Cancelado || resultado.interrompido) return 2;
        // An empty file list counts as a failure too, so front() below is reached only when there
        // is a result.
        if (resultado.desfecho == Desfecho::Falha || resultado.arquivos.empty()) {
            caixa_.MessageDlg(resultado.mensagem, orv::ui::mtError, {orv::ui::mbOK});
            return 1;
        }
        const ResultadoArquivo& r = resultado.arquivos.front();
        if (!r.ok()) {
            // A per-file failure is worded with the facade's own stamp texts, so the missing
            // authentication certificate reads with its fallback text.
            caixa_.MessageDlg(textoFalha(r, mensagemErroCarimboFacade), orv::ui::mtError, {orv::ui::mbOK});
            return 1;
        }
        // The date line is built once from agora and used by the sign and sign-then-stamp
        // messages; the stamp message uses textoCarimbado instead.
        const QString dataHora =
            QStringLiteral("\n") + t(idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ") + agora() + QLatin1Char('\n');
        QString texto;
        switch (operacao) {
            case OperacaoArquivo::Assinar: texto = t(idioma::txtDocumentoAssinadoCorretamente) + dataHora; break;
            case OperacaoArquivo::Carimbar: texto = textoCarimbado(r); break;
            case OperacaoArquivo::AssinarECarimbar: texto = t(idioma::txtArquivosCarimbados) + r.saida + dataHora; break;
        }
        caixa_.MessageDlg(texto, orv::ui::mtInformation, {orv::ui::mbOK});
        return 0;
    } catch (const std::exception& e) {
        caixa_.MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
        return 1;
    }
}

}  // namespace orv::desktop::ui
