// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"

#include "desktop/ui/pasta/FluxosPasta.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {

using orv::ui::mbNo;
using orv::ui::mbOK;
using orv::ui::mbYes;

std::string ts(const idioma::TTextoIdioma& e) { return idioma::texto(e); }
// The few texts these runs show in Portuguese whatever the language.
QString emPortugues(const idioma::TTextoIdioma& e) { return QString::fromUtf8(e[idioma::Portugues]); }

QString agoraCurto() { return QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat); }

class ProgressoLoteQt final : public ProgressoLote {
public:
    explicit ProgressoLoteQt(QWidget* dono) : dono_(dono) {}
    ~ProgressoLoteQt() override { concluir(); }

    void iniciar(int total) override {
        total_ = total;
        if (total < 2) return;
        dialogo_ = criarDialogoProgresso(dono_, total);
        dialogo_->setMinimumDuration(0);
        dialogo_->setValue(0);
    }

    bool antesDoArquivo(int indice, const QString& caminho) override {
        if (!dialogo_) return true;
        if (dialogo_->wasCanceled()) return false;
        // setValue lets the dialog paint and take the Cancel click; the
        // dialog is application-modal, so no other window can act meanwhile.
        mostrarProgresso(*dialogo_, indice, total_, caminho);
        return !dialogo_->wasCanceled();
    }

    void concluir() override {
        if (dialogo_) dialogo_->hide();
        dialogo_.reset();
    }

private:
    QPointer<QWidget> dono_;
    std::unique_ptr<QProgressDialog> dialogo_;
    int total_ = 0;
};

}  // namespace

std::unique_ptr<QProgressDialog> criarDialogoProgresso(QWidget* dono, int total) {
    auto dialogo = std::make_unique<QProgressDialog>(dono);
    dialogo->setObjectName(QStringLiteral("dlgProgressoLote"));
    dialogo->setWindowTitle(QStringLiteral("Orv Signer"));
    dialogo->setCancelButtonText(t(idioma::txtCancelar));
    dialogo->setRange(0, total);
    dialogo->setAutoClose(false);
    dialogo->setAutoReset(false);
    dialogo->setWindowModality(Qt::ApplicationModal);
    dialogo->setMinimumWidth(420);
    return dialogo;
}

void mostrarProgresso(QProgressDialog& dialogo, int indice, int total, const QString& caminho) {
    dialogo.setLabelText(t(idioma::txtPastaProcessandoArquivo).arg(indice + 1).arg(total) + QLatin1Char('\n') +
                         QFileInfo(caminho).fileName());
    dialogo.setValue(indice);
}

std::unique_ptr<ProgressoLote> criarProgressoLoteQt(QWidget* dono) { return std::make_unique<ProgressoLoteQt>(dono); }

OpcoesFluxo OpcoesFluxo::de(const IConfiguracao* c) {
    OpcoesFluxo o;
    if (c == nullptr) return o;
    o.certificadoFixo = c->isCertificadoFixo();
    o.atualizarLCR = c->isAtualizarLCR();
    o.pastaSaida.ativa = c->isDiretorioDocumento();
    o.pastaSaida.pasta = c->getDiretorioDocumento();
    o.modoAutenticacao = c->getModoAutenticacao();
    o.servidorPadrao = c->isServidorPadrao();
    o.hostPadrao = c->getHostServidorPadrao();
    o.portaPadrao = c->getPortaServidorPadrao();
    o.algoritmo = c->getAlgoritmoHash();
    return o;
}

void atualizarLCRs(TOrvCertificado& certificado) {
    for (const auto& elemento : certificado.getCadeia()) {
        const int r = elemento->existeCRL();
        if (r == -705 || r == -704 || r == -703) elemento->baixarCRL();
    }
}

FluxosPasta::FluxosPasta(IJanelaPrincipal& principal, orv::ui::CaixaMensagem& caixa, FabricaProgresso progresso)
    : agora(agoraCurto), principal_(principal), caixa_(caixa), progresso_(std::move(progresso)) {}

void FluxosPasta::executar(OperacaoArquivo operacao) {
    switch (operacao) {
        case OperacaoArquivo::Assinar: assinarSelecionados(); break;
        case OperacaoArquivo::Carimbar: carimbarSelecionados(); break;
        case OperacaoArquivo::AssinarECarimbar: assinarECarimbarSelecionados(); break;
    }
}

QStringList FluxosPasta::selecionados() const {
    IAbaPasta* aba = principal_.abaPasta();
    return aba != nullptr ? aba->arquivosSelecionados() : QStringList{};
}

void FluxosPasta::mostrarResumo(const QString& resumo) { caixa_.MessageDlg(resumo, orv::ui::mtInformation, {mbOK}); }

void FluxosPasta::mostrarErro(const QString& mensagem) { caixa_.MessageDlg(mensagem, orv::ui::mtError, {mbOK}); }

std::shared_ptr<TOrvCertificado> FluxosPasta::escolherCertificadoAssinatura(const OpcoesFluxo& opcoes) {
    std::shared_ptr<TOrvCertificado> certificado;
    bool perguntar = false;
    if (!opcoes.certificadoFixo) {
        ISeletorCertificado* seletor = principal_.getFormSelCertificado();
        if (seletor == nullptr) throw ErroDesktop(emPortugues(idioma::txtErroIniciarFormularioRepositorio).toStdString());
        const int r = seletor->exibir(1);
        if (r == orv::ui::mrOk) {
            certificado = seletor->getCertificadoSelecionado();
            perguntar = !certificado;
        } else if (r == orv::ui::mrCancel) {
            throw ProcessoCancelado::assinatura();
        } else {
            certificado = principal_.getCertificadoAssinatura();
            // Nothing chosen now nor before: there is nothing to sign with.
            if (!certificado) throw ProcessoCancelado::assinatura();
        }
    } else {
        const IConfiguracao* configuracao = principal_.getConfiguracao();
        certificado = configuracao != nullptr ? configuracao->getCertificadoAssinatura() : nullptr;
        perguntar = !certificado;
    }
    if (perguntar) {
        const int r = caixa_.MessageDlg(emPortugues(idioma::txtCertificadoPreSelecionadoNaoEncontrado), orv::ui::mtConfirmation,
                                        {mbYes, mbNo});
        IConfiguracao* configuracao = principal_.getConfiguracao();
        if (r != orv::ui::mrYes || configuracao == nullptr)
            throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
        if (configuracao->exibir(1) == orv::ui::mrOk) certificado = configuracao->getCertificadoAssinatura();
        if (!certificado) throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
    }
    principal_.setCertificadoAssinatura(certificado);
    return certificado;
}

std::string FluxosPasta::pedirComentario() {
    IComentario* comentario = principal_.getFormComentario();
    if (comentario == nullptr) return {};
    const int r = comentario->exibir();
    if (r == orv::ui::mrOk) return comentario->getComentario();
    if (r == orv::ui::mrCancel) throw ProcessoCancelado::assinatura();
    return {};
}

void FluxosPasta::configurarCarimbadora(const OpcoesFluxo& opcoes, bool fluxoCarimbo) {
    TOrvCarimbadora& carimbadora = *principal_.carimbadora();
    ISelecaoCarimbo* selecao = principal_.getFormSelecaoCarimbo();
    auto autenticarCom = [&](const std::shared_ptr<TOrvCertificado>& c) {
        carimbadora.setCertificadoAutenticacao(c.get());
        if (selecao != nullptr) selecao->setCertificadoAutenticacao(c);
        carimbadora.setReqAutenticada(true);
    };
    switch (opcoes.modoAutenticacao) {
        case 1: {
            std::shared_ptr<TOrvCertificado> c = principal_.getCertificadoAssinatura();
            if (!c && fluxoCarimbo) {
                ISeletorCertificado* seletor = principal_.getFormSelCertificado();
                if (seletor == nullptr) throw ErroDesktop(emPortugues(idioma::txtErroIniciarFormularioRepositorio).toStdString());
                const int r = seletor->exibir(2);
                if (r != orv::ui::mrOk) throw ProcessoCancelado::carimbo();
                c = seletor->getCertificadoSelecionado();
                if (!c) throw ErroDesktop(ts(idioma::txtStatusAssinatura30005));
                principal_.setCertificadoAssinatura(c);
            }
            if (c) autenticarCom(c);
            else carimbadora.setReqAutenticada(true);
            break;
        }
        case 2: {
            const IConfiguracao* configuracao = principal_.getConfiguracao();
            std::shared_ptr<TOrvCertificado> c = configuracao != nullptr ? configuracao->getCertificadoAutenticacao() : nullptr;
            if (!c) throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
            autenticarCom(c);
            break;
        }
        default:
            // "Não se autenticar": nothing of an earlier stamp's certificate goes out.
            carimbadora.limparCertificadoAutenticacao();
            carimbadora.setReqAutenticada(false);
            break;
    }

    if (opcoes.servidorPadrao && !opcoes.hostPadrao.trimmed().isEmpty()) {
        carimbadora.setServidor(opcoes.hostPadrao.toStdString());
        if (opcoes.portaPadrao < 1) throw ErroDesktop(ts(idioma::txtConfigurePortaServidor) + opcoes.hostPadrao.toStdString());
        carimbadora.setPorta(opcoes.portaPadrao);
    } else {
        if (selecao == nullptr) throw ErroDesktop(ts(idioma::txtNaoExisteACTHabilitada));
        if (selecao->exibir() != orv::ui::mrOk) throw ProcessoCancelado::carimbo();
        const QString host = selecao->getHost();
        if (host.trimmed().isEmpty()) throw ErroDesktop(ts(idioma::txtNaoExisteACTHabilitada));
        carimbadora.setServidor(host.toStdString());
        if (selecao->getPorta() < 1) throw ErroDesktop(ts(idioma::txtConfigurePortaServidor) + host.toStdString());
        carimbadora.setPorta(selecao->getPorta());
        if (selecao->isRequisicaoAutenticada()) {
            if (auto c = selecao->getCertificadoAutenticacao()) {
                carimbadora.setCertificadoAutenticacao(c.get());
                carimbadora.setReqAutenticada(true);
            }
        }
    }
    carimbadora.setAlgoritmo(opcoes.algoritmo);
}

void FluxosPasta::confirmarSobrescrita(const QString& saida) {
    if (!QFileInfo::exists(saida)) return;
    const int r = caixa_.MessageDlg(saida + QStringLiteral("\r\n") + t(idioma::txtArquivoAssinadoJaExiste),
                                    orv::ui::mtConfirmation, {mbYes, mbNo});
    if (r != orv::ui::mrYes) throw ProcessoCancelado::assinatura();
}

int FluxosPasta::assinarArquivo(const QString& caminho, const std::string& comentario,
                                const TOrvCertificado& certificado, const OpcoesFluxo& opcoes) {
    if (opcoes.atualizarLCR) atualizarLCRs(const_cast<TOrvCertificado&>(certificado));
    TOrvAssinadora& assinadora = *principal_.assinadora();
    if (!isAssinaturaP7s(caminho)) {
        const QString saida = saidaAssinatura(caminho, opcoes.pastaSaida);
        confirmarSobrescrita(saida);
        return assinadora.assineArquivo(caminho.toStdString(), saida.toStdString(), comentario, &certificado);
    }
    return assinadora.coAssineArquivo(caminho.toStdString(), saidaCoAssinatura(caminho, opcoes.pastaSaida).toStdString(),
                                      comentario, &certificado);
}

int FluxosPasta::carimbarArquivo(const QString& caminho) {
    TOrvCarimbadora& carimbadora = *principal_.carimbadora();
    carimbadora.setCaminhoArqSaida(caminho.toStdString());
    return carimbadora.CarimbarArquivoPkcs7(caminho.toStdString());
}

bool FluxosPasta::percorrer(const QStringList& arquivos, const std::function<void(const QString&)>& arquivo) {
    std::unique_ptr<ProgressoLote> progresso = progresso_ ? progresso_() : nullptr;
    if (progresso) progresso->iniciar(static_cast<int>(arquivos.size()));
    for (int i = 0; i < arquivos.size(); ++i) {
        if (progresso && !progresso->antesDoArquivo(i, arquivos[i])) {
            progresso->concluir();
            return false;
        }
        arquivo(arquivos[i]);
    }
    if (progresso) progresso->concluir();
    return true;
}

void FluxosPasta::assinarSelecionados() {
    try {
        const QStringList arquivos = selecionados();
        if (arquivos.isEmpty()) {
            mostrarResumo(t(idioma::txtVoceNaoSelecionouArquivo));
            return;
        }
        if (principal_.assinadora() == nullptr) return;
        const OpcoesFluxo opcoes = OpcoesFluxo::de(principal_.getConfiguracao());
        if (!prepararPastaSaida(opcoes.pastaSaida)) throw ErroDesktop(ts(idioma::txtProblemaSalvarArquivoPasta));
        const std::shared_ptr<TOrvCertificado> certificado = escolherCertificadoAssinatura(opcoes);
        const std::string comentario = pedirComentario();

        QString resumo;
        const bool completo = percorrer(arquivos, [&](const QString& caminho) {
            const int status = assinarArquivo(caminho, comentario, *certificado, opcoes);
            if (desfechoAssinatura(status) == Desfecho::Sucesso) {
                resumo += t(idioma::txtDocumentoAssinadoCorretamente) + QStringLiteral(": ") + caminho +
                          QLatin1Char('\n') + t(idioma::txtAssinaturaGeradaDataHora) + QStringLiteral(": ") + agora() +
                          QLatin1Char('\n');
            } else {
                resumo += QString::fromStdString(getMensagemErroAssinatura(status)) + QStringLiteral(": ") + caminho +
                          QLatin1Char('\n');
            }
        });
        if (!completo) resumo += t(idioma::txtProcessoAssinaturaCancelado) + QLatin1Char('\n');
        mostrarResumo(resumo);
    } catch (const ProcessoCancelado&) {
        principal_.setCertificadoAssinatura(nullptr);
    } catch (const std::exception& e) {
        mostrarErro(QString::fromUtf8(e.what()));
    } catch (...) {
    }
}

void FluxosPasta::carimbarSelecionados() {
    try {
        const QStringList arquivos = selecionados();
        if (arquivos.isEmpty()) {
            mostrarResumo(t(idioma::txtVoceNaoSelecionouArquivo));
            return;
        }
        if (principal_.carimbadora() == nullptr) return;
        const OpcoesFluxo opcoes = OpcoesFluxo::de(principal_.getConfiguracao());
        configurarCarimbadora(opcoes, true);

        QString resumo;
        const bool completo = percorrer(arquivos, [&](const QString& caminho) {
            if (!isAssinaturaP7s(caminho)) {
                resumo += t(idioma::txtExtensaoInvalidaNaoP7s) + QStringLiteral(": ") + caminho + QLatin1Char('\n');
                return;
            }
            const int r = carimbarArquivo(caminho);
            if (desfechoCarimbo(r) == Desfecho::Sucesso) {
                resumo += t(idioma::txtArquivosCarimbados) + caminho + QLatin1Char('\n');
            } else {
                resumo += QString::fromStdString(getMensagemErroCarimbo(r)) + QStringLiteral(": ") + caminho +
                          QLatin1Char('\n');
            }
        });
        if (!completo) resumo += t(idioma::txtProcessoCarimboCancelado) + QLatin1Char('\n');
        mostrarResumo(resumo);
    } catch (const ProcessoCancelado&) {
    } catch (const std::exception& e) {
        mostrarErro(QString::fromUtf8(e.what()));
    } catch (...) {
    }
}

void FluxosPasta::assinarECarimbarSelecionados() {
    try {
        const QStringList arquivos = selecionados();
        if (arquivos.isEmpty()) {
            mostrarResumo(t(idioma::txtVoceNaoSelecionouArquivo));
            return;
        }
        if (principal_.assinadora() == nullptr || principal_.carimbadora() == nullptr) return;
        const OpcoesFluxo opcoes = OpcoesFluxo::de(principal_.getConfiguracao());
        if (!prepararPastaSaida(opcoes.pastaSaida)) throw ErroDesktop(ts(idioma::txtProblemaSalvarArquivoPasta));
        const std::shared_ptr<TOrvCertificado> certificado = escolherCertificadoAssinatura(opcoes);
        const std::string comentario = pedirComentario();
        configurarCarimbadora(opcoes, false);
        TOrvAssinadora& assinadora = *principal_.assinadora();

        QString resumo;
        const bool completo = percorrer(arquivos, [&](const QString& caminho) {
            const bool p7s = isAssinaturaP7s(caminho);
            const QString saida = saidaAssinarECarimbar(caminho, opcoes.pastaSaida);
            // A co-signature replaces its own input by design; any other
            // existing signature file is the user's to keep.
            if (saida != caminho) confirmarSobrescrita(saida);
            // The intermediate signature lives in a folder of its own that
            // only this user can open.
            const QString nome = QFileInfo(caminho).fileName() + (p7s ? QString() : QStringLiteral(".p7s"));
            const QString temporario =
                QString::fromStdString((novaPastaPrivada() / nome.toStdString()).string());
            if (opcoes.atualizarLCR) atualizarLCRs(*certificado);
            const int status = p7s ? assinadora.coAssineArquivo(caminho.toStdString(), temporario.toStdString(),
                                                                comentario, certificado.get())
                                   : assinadora.assineArquivo(caminho.toStdString(), temporario.toStdString(),
                                                              comentario, certificado.get());
            if (desfechoAssinatura(status) != Desfecho::Sucesso) {
                removerIntermediario(temporario);
                resumo += QString::fromStdString(getMensagemErroAssinatura(status)) + QStringLiteral(": ") + caminho +
                          QLatin1Char('\n');
                return;
            }
            const int r = carimbarArquivo(temporario);
            if (desfechoCarimbo(r) != Desfecho::Sucesso) {
                resumo += QString::fromStdString(getMensagemErroCarimbo(r)) + QStringLiteral(": ") + caminho +
                          QLatin1Char('\n');
                return;
            }
            if (!substituirPorCopia(temporario, saida)) throw ErroDesktop(ts(idioma::txtProblemaSalvarArquivoPasta));
            removerIntermediario(temporario);
            resumo += t(idioma::txtArquivosCarimbados) + saida + QLatin1Char('\n') + t(idioma::txtAssinaturaGeradaDataHora) +
                      QStringLiteral(": ") + agora() + QLatin1Char('\n');
        });
        if (!completo) resumo += t(idioma::txtProcessoAssinaturaCancelado) + QLatin1Char('\n');
        mostrarResumo(resumo);
    } catch (const ProcessoCancelado&) {
    } catch (const std::exception& e) {
        mostrarErro(QString::fromUtf8(e.what()));
    } catch (...) {
    }
}

}  // namespace orv::desktop::ui
