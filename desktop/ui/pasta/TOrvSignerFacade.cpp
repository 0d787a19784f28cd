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
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/pasta/FluxosPasta.h"
#include "platform/ini/Conversions.h"
#include "platform/ui/CaixaMensagem.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {

std::string ts(const idioma::TTextoIdioma& e) { return idioma::texto(e); }

}  // namespace

std::string mensagemErroCarimboFacade(int codigo) {
    if (codigo != -50400) return getMensagemErroCarimbo(codigo);
    return ts(idioma::txtStatusCarimbo50001) + ". " + ts(idioma::txtErro) + std::to_string(codigo);
}

TOrvSignerFacade::TOrvSignerFacade(DialogosFacade dialogos, orv::ui::CaixaMensagem& caixa, std::filesystem::path ini,
                                   std::shared_ptr<const ContextoCom> contexto)
    : agora([] { return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat); }),
      dialogos_(std::move(dialogos)),
      caixa_(caixa),
      caminhoIni_(std::move(ini)),
      contexto_(std::move(contexto)) {
    assinadora_ = std::make_unique<TOrvAssinadora>(contexto_);
    carimbadora_ = std::make_unique<TOrvCarimbadora>(contexto_);
}

TOrvSignerFacade::~TOrvSignerFacade() = default;

orv::configuracao::TOrvConfiguracaoGeral& TOrvSignerFacade::getConfiguracaoGeral() {
    if (!configuracao_) {
        const std::filesystem::path ini =
            caminhoIni_.empty() ? orv::configuracao::localizarOrvSignerIni() : caminhoIni_;
        configuracao_ = std::make_unique<orv::configuracao::TOrvConfiguracaoGeral>(ini);
    }
    return *configuracao_;
}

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

PastaSaida TOrvSignerFacade::pastaSaida() {
    const auto d = getConfiguracaoGeral().getConfigDiretorioDocumento();
    PastaSaida p;
    p.ativa = d.Modo == 1;
    p.pasta = QString::fromStdString(d.Diretorio);
    return p;
}

std::shared_ptr<TOrvCertificado> TOrvSignerFacade::abrirCertificado(const std::string& thumbprint) const {
    if (thumbprint.empty()) return nullptr;
    auto c = std::make_shared<TOrvCertificado>(thumbprint, contexto_);
    // A thumbprint the stores do not hold gives an object with nothing loaded.
    if (c->getIdCertificado().empty()) return nullptr;
    return c;
}

void TOrvSignerFacade::escolherCertificadoEComentario() {
    auto& configuracao = getConfiguracaoGeral();
    if (configuracao.isCertificadoFixo()) {
        certificado_ = abrirCertificado(configuracao.getHashCertificado());
        if (!certificado_) throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
    } else {
        ISeletorCertificado* seletor = getFormSelCertificado();
        if (seletor == nullptr) throw ErroDesktop(idioma::txtErroIniciarFormularioRepositorio[idioma::Portugues]);
        const int r = seletor->exibir(1);
        if (r == orv::ui::mrOk) {
            certificado_ = seletor->getCertificadoSelecionado();
            if (!certificado_) throw ErroDesktop(ts(idioma::txtStatusAssinatura607));
        } else if (r == orv::ui::mrCancel) {
            throw ProcessoCancelado::assinatura();
        }
        // Closed any other way with nothing chosen: there is nothing to sign with.
        if (!certificado_) throw ProcessoCancelado::assinatura();
    }
    textoComentario_.clear();
    if (IComentario* comentario = getFormComentario()) {
        const int r = comentario->exibir();
        if (r == orv::ui::mrOk) textoComentario_ = comentario->getComentario();
        else if (r == orv::ui::mrCancel) throw ProcessoCancelado::assinatura();
    }
}

void TOrvSignerFacade::confirmarSobrescrita(const QString& saida) {
    if (!QFileInfo::exists(saida)) return;
    const int r = caixa_.MessageDlg(saida + QStringLiteral("\r\n") + t(idioma::txtArquivoAssinadoJaExiste),
                                    orv::ui::mtConfirmation, {orv::ui::mbYes, orv::ui::mbNo});
    if (r != orv::ui::mrYes) throw ProcessoCancelado::assinatura();
}

int TOrvSignerFacade::assinar(const QString& arquivo) {
    auto& configuracao = getConfiguracaoGeral();
    const PastaSaida pasta = pastaSaida();
    if (!prepararPastaSaida(pasta)) throw ErroDesktop(ts(idioma::txtProblemaSalvarArquivoPasta));
    if (!isAssinaturaP7s(arquivo)) {
        const QString saida = saidaAssinatura(arquivo, pasta);
        confirmarSobrescrita(saida);
        escolherCertificadoEComentario();
        if (!configuracao.isNaoBaixarLCR()) atualizarLCRs(*certificado_);
        return assinadora_->assineArquivo(arquivo.toStdString(), saida.toStdString(), textoComentario_,
                                          certificado_.get());
    }
    escolherCertificadoEComentario();
    // Empty: the server writes the co-signature over the input; with the
    // folder option, into the folder under the same name.
    const QString saida = saidaCoAssinatura(arquivo, pasta);
    if (!configuracao.isNaoBaixarLCR()) atualizarLCRs(*certificado_);
    return assinadora_->coAssineArquivo(arquivo.toStdString(), saida.toStdString(), textoComentario_,
                                        certificado_.get());
}

void TOrvSignerFacade::configurarCarimbadora() {
    const auto& protocolacao = getConfiguracaoGeral().getConfiguracaoProtocolacao();
    ISelecaoCarimbo* selecao = getFormSelecaoCarimbo();
    auto autenticarCom = [&](const std::shared_ptr<TOrvCertificado>& c) {
        carimbadora_->setCertificadoAutenticacao(c.get());
        if (selecao != nullptr) selecao->setCertificadoAutenticacao(c);
        carimbadora_->setReqAutenticada(true);
    };
    switch (protocolacao.getEscolherCertificado()) {
        case 1:
            if (certificado_) {
                carimbadora_->setCertificadoAutenticacao(certificado_.get());
                carimbadora_->setReqAutenticada(true);
            } else {
                ISeletorCertificado* seletor = getFormSelCertificado();
                if (seletor == nullptr) throw ErroDesktop(idioma::txtErroIniciarFormularioRepositorio[idioma::Portugues]);
                if (seletor->exibir(2) != orv::ui::mrOk) throw ProcessoCancelado::carimbo();
                std::shared_ptr<TOrvCertificado> c = seletor->getCertificadoSelecionado();
                if (!c) throw ErroDesktop(ts(idioma::txtStatusAssinatura30005));
                autenticarCom(c);
            }
            break;
        case 2: {
            std::shared_ptr<TOrvCertificado> c = abrirCertificado(protocolacao.getHashCertificadoAutenticacao());
            if (!c) throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
            autenticarCom(c);
            break;
        }
        default:
            carimbadora_->limparCertificadoAutenticacao();
            carimbadora_->setReqAutenticada(false);
            break;
    }

    const auto padrao = protocolacao.getServidorPadrao();
    if (protocolacao.isServidorPadrao() && !QString::fromStdString(padrao.HostName).trimmed().isEmpty()) {
        carimbadora_->setServidor(padrao.HostName);
        carimbadora_->setPorta(padrao.PortNumber);
    } else {
        if (selecao == nullptr) throw ErroDesktop(ts(idioma::txtNaoExisteACTHabilitada));
        if (selecao->exibir() != orv::ui::mrOk) throw ProcessoCancelado::carimbo();
        const std::string host = selecao->getHost().toStdString();
        carimbadora_->setServidor(host);
        if (selecao->getPorta() <= 0) throw ErroDesktop(ts(idioma::txtConfigurePortaServidor) + host);
        carimbadora_->setPorta(selecao->getPorta());
        if (selecao->isRequisicaoAutenticada()) {
            if (auto c = selecao->getCertificadoAutenticacao()) {
                carimbadora_->setCertificadoAutenticacao(c.get());
                carimbadora_->setReqAutenticada(true);
            }
        }
    }
    // The digest stays the time-stamp server's default.
}

int TOrvSignerFacade::carimbarCaminho(const QString& caminho) {
    carimbadora_->setCaminhoArqSaida(caminho.toStdString());
    return carimbadora_->CarimbarArquivoPkcs7(caminho.toStdString());
}

int TOrvSignerFacade::carimbar(const QString& arquivo) {
    getConfiguracaoGeral().recarregar();
    if (!QFileInfo::exists(arquivo)) return 0;
    configurarCarimbadora();
    const PastaSaida pasta = pastaSaida();
    const QString caminho = pasta.ativa ? juntarPasta(pasta.efetiva(), QFileInfo(arquivo).fileName()) : arquivo;
    return carimbarCaminho(caminho);
}

int TOrvSignerFacade::assinarECarimbar(const QString& arquivo) {
    getConfiguracaoGeral().recarregar();
    const bool p7s = isAssinaturaP7s(arquivo);
    const PastaSaida pasta = pastaSaida();
    if (!prepararPastaSaida(pasta)) throw ErroDesktop(ts(idioma::txtProblemaSalvarArquivoPasta));
    const QString saida = saidaAssinarECarimbar(arquivo, pasta);
    // As plain signing does: an existing signature file is not replaced
    // without asking (a co-signature replacing its own input is the command).
    if (saida != arquivo) confirmarSobrescrita(saida);

    escolherCertificadoEComentario();
    const QString nome = QFileInfo(arquivo).fileName() + (p7s ? QString() : QStringLiteral(".p7s"));
    const QString temporario = QString::fromStdString((novaPastaPrivada() / nome.toStdString()).string());
    const int status = p7s ? assinadora_->coAssineArquivo(arquivo.toStdString(), temporario.toStdString(),
                                                          textoComentario_, certificado_.get())
                           : assinadora_->assineArquivo(arquivo.toStdString(), temporario.toStdString(),
                                                        textoComentario_, certificado_.get());
    if (desfechoAssinatura(status) != Desfecho::Sucesso) {
        removerIntermediario(temporario);
        throw ErroDesktop(getMensagemErroAssinatura(status) + ": " + arquivo.toStdString());
    }
    // The temporary signature is the one stamped, whatever folder the
    // outputs go to: it is the file copied to the output afterwards.
    configurarCarimbadora();
    const int r = carimbarCaminho(temporario);
    if (desfechoCarimbo(r) != Desfecho::Sucesso)
        throw ErroDesktop(mensagemErroCarimboFacade(r) + ": " + arquivo.toStdString());
    if (!substituirPorCopia(temporario, saida)) throw ErroDesktop(ts(idioma::txtProblemaSalvarArquivoPasta));
    removerIntermediario(temporario);
    saidaAssinarECarimbar_ = saida;
    return r;
}

int TOrvSignerFacade::executar(const QStringList& argumentos) {
    try {
        if (argumentos.size() < 2) return 0;
        const QString arquivo = argumentos.at(0);
        const int comando = orv::ini::strToInt(argumentos.at(1).toStdString());
        if (comando < 1 || comando > 3 || !QFileInfo::exists(arquivo)) return 0;
        const QString dataHora = QStringLiteral("\n") + t(idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ");
        if (comando == 1) {
            const int status = assinar(arquivo);
            if (desfechoAssinatura(status) == Desfecho::Sucesso) {
                caixa_.MessageDlg(t(idioma::txtDocumentoAssinadoCorretamente) + dataHora + agora() + QLatin1Char('\n'),
                                  orv::ui::mtInformation, {orv::ui::mbOK});
                return 0;
            }
            caixa_.MessageDlg(QString::fromStdString(getMensagemErroAssinatura(status)) + QStringLiteral(": ") + arquivo,
                              orv::ui::mtError, {orv::ui::mbOK});
            return 1;
        }
        if (comando == 2) {
            const int r = carimbar(arquivo);
            if (desfechoCarimbo(r) == Desfecho::Sucesso) {
                caixa_.MessageDlg(t(idioma::txtArquivosCarimbados) + arquivo, orv::ui::mtInformation, {orv::ui::mbOK});
                return 0;
            }
            caixa_.MessageDlg(QString::fromStdString(mensagemErroCarimboFacade(r)) + QStringLiteral(": ") + arquivo,
                              orv::ui::mtError, {orv::ui::mbOK});
            return 1;
        }
        assinarECarimbar(arquivo);
        caixa_.MessageDlg(t(idioma::txtArquivosCarimbados) + saidaAssinarECarimbar_ + dataHora + agora() +
                              QLatin1Char('\n'),
                          orv::ui::mtInformation, {orv::ui::mbOK});
        return 0;
    } catch (const ProcessoCancelado&) {
        return 2;
    } catch (const std::exception& e) {
        caixa_.MessageDlg(QString::fromUtf8(e.what()), orv::ui::mtError, {orv::ui::mbOK});
        return 1;
    }
}

}  // namespace orv::desktop::ui
