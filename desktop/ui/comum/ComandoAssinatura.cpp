// The servers' interface headers come before any Qt header: Qt's `slots`
// keyword macro would otherwise meet their identifiers.
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/core/wrappers/TOrvCertificado.h"

#include "desktop/ui/comum/ComandoAssinatura.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/ExcecaoDesktop.h"
#include "desktop/ui/comum/AtualizacaoLCR.h"
#include "desktop/ui/comum/MensagensStatus.h"
#include "desktop/ui/comum/PlanoSaidas.h"
#include "desktop/ui/comum/Texto.h"
#include "platform/com/Runtime.h"
#include "platform/net/Cancellation.h"
#include "platform/os/AtomicFile.h"
#include "platform/ui/Tarefa.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/EncerramentoPorSinal.h"

namespace orv::desktop::ui {

namespace {

using orv::ui::mbNo;
using orv::ui::mbYes;

std::string ts(const idioma::TTextoIdioma& e) { return idioma::texto(e); }
// The few texts these runs show in Portuguese whatever the language.
std::string emPortugues(const idioma::TTextoIdioma& e) { return e[idioma::Portugues]; }

class ProgressoLoteQt final : public ProgressoLote {
public:
    explicit ProgressoLoteQt(QWidget* dono) : dono_(dono) {}
    ~ProgressoLoteQt() override { concluir(); }

    void iniciar(int total) override {
        total_ = total;
        if (total < 1) return;
        dialogo_ = criarDialogoProgresso(dono_, total);
        dialogo_->setMinimumDuration(0);
        dialogo_->setValue(0);
    }

    bool antesDoArquivo(int indice, const QString& caminho) override {
        if (!dialogo_) return true;
        if (dialogo_->wasCanceled()) return false;
        // Shown again after a wait that ended (done() hides it).
        if (!dialogo_->isVisible()) dialogo_->show();
        // setValue lets the dialog paint and take the Cancel click; the
        // dialog is application-modal, so no other window can act meanwhile.
        mostrarProgresso(*dialogo_, indice, total_, caminho);
        return !dialogo_->wasCanceled();
    }

    std::optional<int> aguardar(Trabalho trabalho, const QString& espera) override {
        if (!dialogo_) return trabalho([] { return false; });
        if (dialogo_->wasCanceled()) return std::nullopt;
        // The task's control outlives the task (its thread keeps it), so the
        // work may ask it until it returns. Every network wait of the work
        // asks the cancel (a wait given up ends at once rather than at the
        // network's deadline, and no further request goes out), and a step
        // it must not take once given up (a CRL written into a store) either
        // ends before the cancel returns or never begins.
        orv::ui::Tarefa tarefa([trabalho = std::move(trabalho)](orv::ui::ControleTarefa& controle) {
            const orv::net::CancelScope desistencia([&controle] { return controle.cancelado(); },
                                                    controle.travaCancelamento());
            const int r = trabalho([&controle] { return controle.cancelado(); });
            return orv::ui::ResultadoTarefa{orv::ui::DesfechoTarefa::Sucesso, r, {}};
        });
        std::optional<int> resultado;
        QProgressDialog* dialogo = dialogo_.get();
        const QMetaObject::Connection ligacao =
            QObject::connect(&tarefa, &orv::ui::Tarefa::finished, dialogo,
                             [dialogo, &resultado](const orv::ui::ResultadoTarefa& r) {
                                 // A work that raised gives -1, as the wrapper does.
                                 resultado = r.desfecho == orv::ui::DesfechoTarefa::Falha ? -1 : r.codigo;
                                 dialogo->done(QDialog::Accepted);
                             });
        const int valor = dialogo->value();
        const QString rotulo = dialogo->labelText();
        mostrarAguardando(*dialogo, espera);
        tarefa.start();
        // This wait is no question: it ends by itself when the work returns,
        // or at once by Cancel (which hides the dialog), Escape or the
        // window's close button. So it runs the dialog's own loop rather
        // than the modal runner, which answers questions (and, scripted,
        // would answer this one before the work is done). The timers and
        // the painting of every window go on meanwhile.
        dialogo->exec();
        // Not delivered when the loop ended: the user ended the wait, and a
        // result that comes after that counts for nothing. The task is
        // cancelled, which ends the work's network wait within a moment,
        // and dropped with this scope, never waited for here.
        const bool entregue = resultado.has_value();
        QObject::disconnect(ligacao);
        if (!entregue) tarefa.cancel();
        dialogo->setLabelText(rotulo);
        dialogo->setRange(0, total_);
        dialogo->setValue(valor);
        return entregue ? resultado : std::nullopt;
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

// The busy cursor while the servers work on the screen thread; given back
// before any box shows the outcome.
class CursorOcupado {
public:
    explicit CursorOcupado(bool ativo) : ativo_(ativo && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (ativo_) QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CursorOcupado() {
        if (ativo_) QApplication::restoreOverrideCursor();
    }
    CursorOcupado(const CursorOcupado&) = delete;
    CursorOcupado& operator=(const CursorOcupado&) = delete;

private:
    bool ativo_;
};

bool isSignatureOperation(OperacaoArquivo o) { return o != OperacaoArquivo::Carimbar; }
bool isStampOperation(OperacaoArquivo o) { return o != OperacaoArquivo::Assinar; }

// Why an output is refused, as the run reports it.
EtapaFalha recusaDe(DestinoSaida destino) {
    switch (destino) {
        case DestinoSaida::Livre: return EtapaFalha::Nenhuma;
        case DestinoSaida::SobreOProprio: return EtapaFalha::SaidaEntrada;
        case DestinoSaida::SobreOutroDocumento: return EtapaFalha::SaidaOutroDocumento;
        case DestinoSaida::SobreOutraSaida: return EtapaFalha::SaidaOutraSaida;
    }
    return EtapaFalha::SaidaOutroDocumento;
}

// The length of the server's per-signer stamp results; -1 when it cannot be read.
int entradasCarimbo(TOrvCarimbadora& carimbadora) {
    try {
        return carimbadora.getCountAssinaturas();
    } catch (const ErroDesktop&) {
        return -1;
    }
}

// The run that grew the list past `antes` stamped no signer: no entry of its
// own says stamped. A list that cannot be read says nothing, and the file is
// taken for stamped as the server answered.
bool nenhumCarimboNovo(TOrvCarimbadora& carimbadora, int antes) {
    if (antes < 0) return false;
    try {
        const int depois = carimbadora.getCountAssinaturas();
        for (int k = antes; k < depois; ++k)
            if (isCarimboConcluido(carimbadora.getStatusCarimbo(k))) return false;
        return true;
    } catch (const ErroDesktop&) {
        return false;
    }
}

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

void mostrarAguardando(QProgressDialog& dialogo, const QString& espera) {
    if (!espera.isEmpty()) dialogo.setLabelText(dialogo.labelText() + QStringLiteral("\n\n") + espera);
    // Nothing tells how far the authority or the distribution point has got.
    dialogo.setRange(0, 0);
}

QString textoAguardandoLCR(const QString& certificado, const QString& arquivo) {
    return t(idioma::txtAguardandoLCRAssinatura).arg(certificado, QFileInfo(arquivo).fileName());
}

std::unique_ptr<ProgressoLote> criarProgressoLoteQt(QWidget* dono) { return std::make_unique<ProgressoLoteQt>(dono); }

OpcoesAssinatura OpcoesAssinatura::de(const IConfiguracao* c) {
    OpcoesAssinatura o;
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

void atualizarLCRs(TOrvCertificado& certificado) { atualizarLCRs(certificado, QString(), nullptr); }

bool atualizarLCRs(TOrvCertificado& certificado, const QString& arquivo, ProgressoLote* progresso) {
    // Without a progress the downloads run on the calling (window's) thread,
    // where no loop reads a signal meanwhile: their network waits ask for
    // one, so that a signal ends a slow download within a moment, and
    // nothing more is downloaded. (An awaited download runs on a thread of
    // its own, under the wait's cancel.)
    const orv::net::CancelScope sinal([] { return orv::ui::encerramentoPendente(); });
    for (const auto& elemento : certificado.getCadeia()) {
        if (orv::ui::encerramentoPendente()) return false;
        std::function<int()> baixar;
        QString nome;
        try {
            // Whether the CRL is there and current is read from the stores
            // here; only the download waits on the network.
            if (!precisaBaixarLCR(elemento->existeCRL())) continue;
            if (progresso == nullptr) {
                elemento->baixarCRL();
                continue;
            }
            baixar = baixarLCRNoTrabalhador(*elemento);
            nome = QString::fromStdString(elemento->getAssuntoCN());
        } catch (const ErroDesktop&) {
            // One certificate whose CRL cannot be looked at does not stop
            // the others; the signing itself reports what matters.
            continue;
        }
        // The download's result is not reported.
        const std::optional<int> baixada =
            progresso->aguardar([baixar](const ProgressoLote::Desistencia&) { return baixar(); },
                                textoAguardandoLCR(nome, arquivo));
        if (!baixada) return false;
    }
    return !orv::ui::encerramentoPendente();
}

QString textoFalha(const ResultadoArquivo& r, const std::function<std::string(int)>& tabelaCarimbo) {
    QString texto;
    switch (r.falha) {
        case EtapaFalha::Nenhuma: return {};
        case EtapaFalha::Extensao: texto = t(idioma::txtExtensaoInvalidaNaoP7s); break;
        case EtapaFalha::Assinatura: texto = QString::fromStdString(getMensagemErroAssinatura(r.status)); break;
        case EtapaFalha::Carimbo:
            texto = QString::fromStdString(tabelaCarimbo ? tabelaCarimbo(r.status) : getMensagemErroCarimbo(r.status));
            break;
        case EtapaFalha::Gravacao: texto = t(idioma::txtProblemaSalvarArquivoPasta); break;
        case EtapaFalha::SaidaEntrada: texto = t(idioma::txtSaidaSobreODocumento); break;
        case EtapaFalha::SaidaOutroDocumento: texto = t(idioma::txtSaidaSobreOutroDocumento); break;
        case EtapaFalha::SaidaOutraSaida:
            texto = t(idioma::txtSaidaSobreOutraSaida).arg(r.saida, r.arquivoAnterior);
            break;
    }
    texto += QStringLiteral(": ") + r.arquivo;
    // The signature made on the way is discarded with the failed stamp: the
    // user must not take the file for signed.
    if (r.operacao == OperacaoArquivo::AssinarECarimbar) texto += QLatin1Char('\n') + t(idioma::txtNaoAssinadoNemCarimbado);
    return texto;
}

QString textoSobrescrita(const QString& saida, const QString& alvoLigacao) {
    QString texto = saida + QStringLiteral("\r\n");
    if (!alvoLigacao.isEmpty()) texto += t(idioma::txtSaidaLigacaoPara) + alvoLigacao + QStringLiteral("\r\n");
    return texto + t(idioma::txtArquivoAssinadoJaExiste);
}

QString textoCarimbado(const ResultadoArquivo& r) {
    return t(r.jaCarimbado ? idioma::txtNadaACarimbar : idioma::txtArquivosCarimbados) + r.saida;
}

std::shared_ptr<TOrvCertificado> ContextoAssinatura::certificadoAssinaturaConfigurado() {
    IConfiguracao* c = configuracao();
    return c != nullptr ? c->getCertificadoAssinatura() : nullptr;
}

std::shared_ptr<TOrvCertificado> ContextoAssinatura::certificadoAutenticacaoConfigurado() {
    IConfiguracao* c = configuracao();
    return c != nullptr ? c->getCertificadoAutenticacao() : nullptr;
}

ComandoAssinatura::ComandoAssinatura(ContextoAssinatura& contexto, orv::ui::CaixaMensagem& caixa,
                                     OpcoesAssinatura opcoes, FabricaProgresso progresso)
    : contexto_(contexto), caixa_(caixa), opcoes_(std::move(opcoes)), progresso_(std::move(progresso)) {}

std::shared_ptr<TOrvCertificado> ComandoAssinatura::escolherCertificado() {
    std::shared_ptr<TOrvCertificado> certificado;
    bool perguntar = false;
    if (!opcoes_.certificadoFixo) {
        ISeletorCertificado* seletor = contexto_.seletor();
        if (seletor == nullptr) throw ErroDesktop(emPortugues(idioma::txtErroIniciarFormularioRepositorio));
        const int r = seletor->exibir(1);
        if (r == orv::ui::mrOk) {
            certificado = seletor->getCertificadoSelecionado();
            perguntar = !certificado;
        } else if (r == orv::ui::mrCancel || r == orv::ui::mrNone) {
            // Closed without an answer (its close button, Escape, a signal)
            // is a cancel, never "go on with the kept certificate".
            throw ProcessoCancelado::assinatura();
        } else {
            certificado = contexto_.getCertificado();
            // Nothing chosen now nor before: there is nothing to sign with.
            if (!certificado) throw ProcessoCancelado::assinatura();
        }
    } else {
        certificado = contexto_.certificadoAssinaturaConfigurado();
        perguntar = !certificado;
    }
    if (perguntar) {
        IConfiguracao* configuracao = contexto_.configuracao();
        // Without a configuration window there is nowhere to pick another.
        if (configuracao == nullptr) throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
        const int r = caixa_.MessageDlg(QString::fromStdString(emPortugues(idioma::txtCertificadoPreSelecionadoNaoEncontrado)),
                                        orv::ui::mtConfirmation, {mbYes, mbNo});
        if (r != orv::ui::mrYes) throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
        if (configuracao->exibir(1) == orv::ui::mrOk) certificado = configuracao->getCertificadoAssinatura();
        if (!certificado) throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
    }
    contexto_.setCertificado(certificado);
    return certificado;
}

std::string ComandoAssinatura::pedirComentario() {
    IComentario* comentario = contexto_.comentario();
    if (comentario == nullptr) return {};
    const int r = comentario->exibir();
    if (r == orv::ui::mrOk) return comentario->getComentario();
    // "Não": sign without a comment. Anything else (Cancel, the close
    // button, a signal) is no consent to sign.
    if (r == orv::ui::mrNo) return {};
    throw ProcessoCancelado::assinatura();
}

void ComandoAssinatura::confirmarSobrescrita(const QString& arquivo, const QString& saida) {
    // A co-signature or a stamp replacing its own .p7s is what the user
    // asked for; any other file there is the user's, and goes only when the
    // user says so.
    const QFileInfo info(saida);
    // A link counts even when what it leads to is missing: the signature
    // would be written there.
    if (!info.exists() && !info.isSymLink()) return;
    if (info.absoluteFilePath() == QFileInfo(arquivo).absoluteFilePath()) return;
    // "Sim" replaces the file the link leads to: the question names it.
    QString alvo;
    if (info.isSymLink())
        alvo = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();  // (an absolute path)
    const int r = caixa_.MessageDlg(textoSobrescrita(saida, alvo), orv::ui::mtConfirmation, {mbYes, mbNo});
    if (r != orv::ui::mrYes) throw ProcessoCancelado::assinatura();
}

bool ComandoAssinatura::parar(ProgressoLote* progresso, int indice, const QString& arquivo) {
    if (orv::ui::encerramentoPendente()) return true;
    if (progresso && !progresso->antesDoArquivo(indice, arquivo)) return true;
    // The progress let the events run: a signal may have come meanwhile.
    return orv::ui::encerramentoPendente();
}

void AjustesCarimbo::aplicar(TOrvCarimbadora& carimbadora) const {
    if (certificadoAutenticacao.empty()) carimbadora.limparCertificadoAutenticacao();
    else carimbadora.setCertificadoAutenticacao(certificadoAutenticacao);
    carimbadora.setReqAutenticada(autenticada);
    carimbadora.setServidor(servidor);
    carimbadora.setPorta(porta);
    if (algoritmo != 0) carimbadora.setAlgoritmo(algoritmo);
}

void ComandoAssinatura::configurarCarimbadora(bool perguntarCertificado) {
    AjustesCarimbo ajustes;
    ISelecaoCarimbo* selecao = contexto_.selecao();
    auto autenticarCom = [&](const std::shared_ptr<TOrvCertificado>& c) {
        ajustes.certificadoAutenticacao = c->getIdCertificado();
        if (selecao != nullptr) selecao->setCertificadoAutenticacao(c);
        ajustes.autenticada = true;
    };
    switch (opcoes_.modoAutenticacao) {
        case 1: {
            std::shared_ptr<TOrvCertificado> c = contexto_.getCertificado();
            if (!c && perguntarCertificado) {
                ISeletorCertificado* seletor = contexto_.seletor();
                if (seletor == nullptr) throw ErroDesktop(emPortugues(idioma::txtErroIniciarFormularioRepositorio));
                if (seletor->exibir(2) != orv::ui::mrOk) throw ProcessoCancelado::carimbo();
                c = seletor->getCertificadoSelecionado();
                if (!c) throw ErroDesktop(ts(idioma::txtStatusAssinatura30005));
                contexto_.setCertificado(c);
            }
            if (c) autenticarCom(c);
            else ajustes.autenticada = true;
            break;
        }
        case 2: {
            std::shared_ptr<TOrvCertificado> c = contexto_.certificadoAutenticacaoConfigurado();
            if (!c) throw ErroDesktop(ts(idioma::txtStatusAssinatura30019));
            autenticarCom(c);
            break;
        }
        default:
            // "Não se autenticar": nothing of an earlier stamp's certificate
            // goes out (the certificate is left empty).
            ajustes.autenticada = false;
            break;
    }

    if (opcoes_.servidorPadrao && !opcoes_.hostPadrao.trimmed().isEmpty()) {
        ajustes.servidor = opcoes_.hostPadrao.toStdString();
        if (opcoes_.portaPadrao < 1)
            throw ErroDesktop(ts(idioma::txtConfigurePortaServidor) + opcoes_.hostPadrao.toStdString());
        ajustes.porta = opcoes_.portaPadrao;
    } else {
        if (selecao == nullptr) throw ErroDesktop(ts(idioma::txtNaoExisteACTHabilitada));
        if (selecao->exibir() != orv::ui::mrOk) throw ProcessoCancelado::carimbo();
        const QString host = selecao->getHost();
        if (host.trimmed().isEmpty()) throw ErroDesktop(ts(idioma::txtNaoExisteACTHabilitada));
        ajustes.servidor = host.toStdString();
        if (selecao->getPorta() < 1) throw ErroDesktop(ts(idioma::txtConfigurePortaServidor) + host.toStdString());
        ajustes.porta = selecao->getPorta();
        if (selecao->isRequisicaoAutenticada()) {
            if (auto c = selecao->getCertificadoAutenticacao()) {
                ajustes.certificadoAutenticacao = c->getIdCertificado();
                ajustes.autenticada = true;
            }
        }
    }
    ajustes.algoritmo = opcoes_.algoritmo;
    // The run's stamper keeps them, as it always did between runs.
    ajustes.aplicar(*contexto_.carimbadora());
    ajustes_ = std::move(ajustes);
}

std::optional<int> ComandoAssinatura::carimbar(const QString& arquivo, std::shared_ptr<const void> dono,
                                              ProgressoLote* progresso, bool& nenhumNovo) {
    nenhumNovo = false;
    // One stamp on `carimbadora`, and whether it stamped no signer (the
    // server answers success also when every signer carried a token already).
    auto carimbarCom = [](TOrvCarimbadora& carimbadora, const std::string& caminho, bool& nada) -> int {
        carimbadora.setCaminhoArqSaida(caminho);
        const int antes = entradasCarimbo(carimbadora);
        const int r = carimbadora.CarimbarArquivoPkcs7(caminho);
        nada = desfechoCarimbo(r) == Desfecho::Sucesso && nenhumCarimboNovo(carimbadora, antes);
        return r;
    };
    if (progresso == nullptr) return carimbarCom(*contexto_.carimbadora(), arquivo.toStdString(), nenhumNovo);
    // The server's objects belong to the thread that made them: the work
    // makes a stamper of its own, with the run's options, and gets only
    // values. It keeps the intermediate folder (`dono`) until it returns.
    auto nada = std::make_shared<std::atomic<bool>>(false);
    const std::optional<int> r =
        progresso->aguardar([contexto = contexto_.carimbadora()->getContexto(), ajustes = ajustes_,
                             caminho = arquivo.toStdString(), dono = std::move(dono), nada,
                             carimbarCom](const ProgressoLote::Desistencia&) -> int {
            // The server's exchange with the authority runs on this thread
            // and sees the wait's cancel: a wait given up ends it at once,
            // and the program can end without waiting for a silent
            // authority.
            orv::com::CoInitialize(nullptr);
            int status = -1;
            try {
                TOrvCarimbadora carimbadora(contexto);
                ajustes.aplicar(carimbadora);
                bool semNovo = false;
                status = carimbarCom(carimbadora, caminho, semNovo);
                nada->store(semNovo);
            } catch (const std::exception&) {
                status = -1;
            }
            orv::com::CoUninitialize();
            return status;
        },
        QString());
    // A wait that returned a value saw the work end.
    if (r) nenhumNovo = nada->load();
    return r;
}

std::optional<ResultadoArquivo> ComandoAssinatura::trabalhar(OperacaoArquivo operacao, const QString& arquivo,
                                                             PlanoSaidas& plano, int indice,
                                                             TOrvCertificado* certificado,
                                                             const std::string& comentario, ProgressoLote* progresso) {
    const QString& saida = plano.saida(indice);
    ResultadoArquivo r;
    r.operacao = operacao;
    r.arquivo = arquivo;
    r.saida = saida;
    const bool p7s = isAssinaturaP7s(arquivo);
    if (operacao == OperacaoArquivo::Carimbar && !p7s) {
        r.falha = EtapaFalha::Extensao;
        return r;
    }
    if (!QFileInfo(arquivo).isFile()) {
        r.falha = isSignatureOperation(operacao) ? EtapaFalha::Assinatura : EtapaFalha::Carimbo;
        r.status = isSignatureOperation(operacao) ? codigos::ERRO_ARQUIVO_INEXISTENTE
                                                  : CodigosCarimbo::ARQUIVO_INEXISTENTE;
        return r;
    }

    // Everything is written in a folder of its own that only this user can
    // open; the final file is touched only by the last step.
    QString intermediario;
    try {
        intermediario = QString::fromStdString((novaPastaPrivada() / QFileInfo(saida).fileName().toStdString()).string());
    } catch (const std::exception&) {
        r.falha = EtapaFalha::Gravacao;
        return r;
    }
    // Shared with a stamp that runs on another thread: the folder goes when
    // both are done with it.
    class Limpeza {
    public:
        explicit Limpeza(QString arquivo) : arquivo_(std::move(arquivo)) {}
        ~Limpeza() { removerIntermediario(arquivo_); }
        Limpeza(const Limpeza&) = delete;
        Limpeza& operator=(const Limpeza&) = delete;

    private:
        QString arquivo_;
    };
    auto limpeza = std::make_shared<const Limpeza>(intermediario);

    if (isSignatureOperation(operacao)) {
        // The CRLs may take long: a cancel while they are awaited, or a
        // signal that came meanwhile, ends the run before anything is signed.
        if (opcoes_.atualizarLCR && !atualizarLCRs(*certificado, arquivo, progresso)) return std::nullopt;
        if (orv::ui::encerramentoPendente()) return std::nullopt;
        TOrvAssinadora& assinadora = *contexto_.assinadora();
        r.status = p7s ? assinadora.coAssineArquivo(arquivo.toStdString(), intermediario.toStdString(), comentario,
                                                    certificado)
                       : assinadora.assineArquivo(arquivo.toStdString(), intermediario.toStdString(), comentario,
                                                  certificado);
        if (desfechoAssinatura(r.status) != Desfecho::Sucesso) {
            r.falha = EtapaFalha::Assinatura;
            return r;
        }
    } else if (!orv::os::replaceFileWithCopy(intermediario.toStdString(), arquivo.toStdString(),
                                             std::numeric_limits<std::uint64_t>::max(),
                                             {.mode = 0600, .mustNotExist = true})
                    .ok()) {
        r.falha = EtapaFalha::Gravacao;
        return r;
    }

    if (isStampOperation(operacao)) {
        // No events were read while a large file was signed: a signal that
        // came meanwhile ends the run before any request leaves for the
        // authority (which may charge for each stamp).
        if (orv::ui::encerramentoPendente()) return std::nullopt;
        bool nenhumNovo = false;
        const std::optional<int> status = carimbar(intermediario, limpeza, progresso, nenhumNovo);
        // Cancelled while waiting: the final file stays as it was.
        if (!status) return std::nullopt;
        r.status = *status;
        if (desfechoCarimbo(r.status) != Desfecho::Sucesso) {
            r.falha = EtapaFalha::Carimbo;
            return r;
        }
        // The server answers success also when every signer carried a token
        // already; then it asked no authority and changed nothing, and the
        // file stays untouched.
        if (operacao == OperacaoArquivo::Carimbar && nenhumNovo) {
            r.jaCarimbado = true;
            return r;
        }
    }

    // Nothing is written once a signal has come, whatever dialog was open.
    if (orv::ui::encerramentoPendente()) return std::nullopt;
    // A signature never takes the place of a document of the run (the
    // replacement checks again at its last step); a co-signature or a stamp
    // replacing its own .p7s is what was asked for.
    const orv::os::ReplaceResult gravado = substituirPorCopia(
        intermediario, saida,
        [&plano, indice](const orv::os::FileIdentity& alvo) { return plano.conferir(indice, alvo) != DestinoSaida::Livre; });
    if (gravado.ok()) {
        plano.gravada(indice);
    } else if (gravado.failedAt == orv::os::ReplaceStep::TargetIsInput) {
        r.falha = recusaDe(plano.destino(indice));
        if (r.falha == EtapaFalha::Nenhuma) r.falha = EtapaFalha::SaidaOutroDocumento;
    } else {
        r.falha = EtapaFalha::Gravacao;
    }
    return r;
}

ResultadoComando ComandoAssinatura::executar(OperacaoArquivo operacao, const QStringList& arquivos) {
    ResultadoComando resultado;
    try {
        if (isSignatureOperation(operacao) && contexto_.assinadora() == nullptr)
            throw ErroDesktop(ts(idioma::txtComponenteAssinaturaNaoEncontrado));
        if (isStampOperation(operacao) && contexto_.carimbadora() == nullptr)
            throw ErroDesktop(ts(idioma::txtComponenteCarimboNaoEncontrado));
        if (!prepararPastaSaida(opcoes_.pastaSaida)) throw ErroDesktop(ts(idioma::txtProblemaSalvarArquivoPasta));

        // Every question first: the work that follows asks nothing. A file
        // whose output would be the document itself, another document of
        // the run, or the file an earlier output of the run lands on, is
        // refused here, before any question about replacing it: one run
        // never writes over a file it was given, nor twice on one file.
        PlanoSaidas plano(operacao, arquivos, opcoes_.pastaSaida);
        std::vector<EtapaFalha> recusa;
        recusa.reserve(static_cast<std::size_t>(arquivos.size()));
        for (int i = 0; i < arquivos.size(); ++i) {
            recusa.push_back(recusaDe(plano.destino(i)));
            if (isSignatureOperation(operacao) && recusa.back() == EtapaFalha::Nenhuma)
                confirmarSobrescrita(arquivos[i], plano.saida(i));
        }
        // Nothing to ask for when no file is left to work on.
        const bool algumArquivo = std::find(recusa.begin(), recusa.end(), EtapaFalha::Nenhuma) != recusa.end();
        std::shared_ptr<TOrvCertificado> certificado;
        std::string comentario;
        if (isSignatureOperation(operacao) && algumArquivo) {
            certificado = escolherCertificado();
            comentario = pedirComentario();
        }
        if (isStampOperation(operacao) && algumArquivo) configurarCarimbadora(operacao == OperacaoArquivo::Carimbar);
        // A signal that came as the last question was answered: nothing
        // starts.
        if (orv::ui::encerramentoPendente())
            throw isSignatureOperation(operacao) ? ProcessoCancelado::assinatura() : ProcessoCancelado::carimbo();

        std::unique_ptr<ProgressoLote> progresso = progresso_ ? progresso_() : nullptr;
        CursorOcupado cursor(progresso != nullptr);
        if (progresso) progresso->iniciar(static_cast<int>(arquivos.size()));
        for (int i = 0; i < arquivos.size(); ++i) {
            if (parar(progresso.get(), i, arquivos[i])) {
                resultado.interrompido = true;
                break;
            }
            std::optional<ResultadoArquivo> r;
            if (recusa[i] != EtapaFalha::Nenhuma) {
                r.emplace();
                r->operacao = operacao;
                r->arquivo = arquivos[i];
                r->saida = plano.saida(i);
                r->falha = recusa[i];
            } else {
                r = trabalhar(operacao, arquivos[i], plano, i, certificado.get(), comentario, progresso.get());
            }
            if (!r) {
                resultado.interrompido = true;
                break;
            }
            if (r->falha == EtapaFalha::SaidaOutraSaida && plano.anterior(i) >= 0)
                r->arquivoAnterior = arquivos[plano.anterior(i)];
            resultado.arquivos.push_back(std::move(*r));
        }
        if (progresso) progresso->concluir();
    } catch (const ProcessoCancelado& e) {
        resultado.desfecho = Desfecho::Cancelado;
        resultado.mensagem = QString::fromUtf8(e.what());
        resultado.canceladoNoCarimbo = e.isCarimbo();
        // A cancelled signing forgets the certificate: the next run asks again.
        if (!resultado.canceladoNoCarimbo) contexto_.setCertificado(nullptr);
        resultado.arquivos.clear();
    } catch (const std::exception& e) {
        // The files finished before stay listed with their results.
        resultado.desfecho = Desfecho::Falha;
        resultado.mensagem = QString::fromUtf8(e.what());
    }
    return resultado;
}

}  // namespace orv::desktop::ui
