#include "platform/ui/hospedeiro/ChamadasHospedeiro.h"

#include <QApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/DistinguishedName.h"
#include "platform/crypt/KeyProvider.h"
#include "platform/crypt/Secret.h"
#include "platform/crypt/TrustGate.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/Tarefa.h"

namespace orv::ui {

namespace {

namespace crypt = orv::crypt;

QString q(const std::string& s) { return QString::fromStdString(s); }

QString nome(const crypt::DistinguishedName& n) {
    crypt::NameStringFlags f;
    f.separator = crypt::NameStringFlags::Separator::CrLf;
    f.reverse = true;
    return q(n.toString(crypt::NameStringType::X500, f)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString data(orv::os::FileTime t) {
    return QDateTime::fromSecsSinceEpoch(t.toUnix(), Qt::UTC).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString pares(const crypt::Sha1Hash& h) {
    QStringList p;
    for (std::uint8_t b : h) p << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return p.join(QLatin1Char(' '));
}

DadosConfirmacaoRaiz lerDados(const crypt::CertificateContext& c) {
    DadosConfirmacaoRaiz d;
    d.assunto = nome(c.subject());
    d.emissor = nome(c.issuer());
    d.thumbprint = pares(c.sha1());
    d.validoDe = data(c.notBefore());
    d.validoAte = data(c.notAfter());
    return d;
}

// What became of a question put to the person.
enum class Pergunta {
    Feita,      // its dialog ran on the main thread
    Cancelada,  // nobody waits for the answer or can give it: cancelled, no window
    SemJanela,  // there is no application to show a window in
};

// A question posted to the main thread from another one. Whoever moves it
// out of Esperando decides: the main thread asks (and the asker waits for
// the answer), or the asker gives up and the posted call does nothing.
struct Chamada {
    enum class Etapa { Esperando, Perguntando, Respondida, Cancelada };
    std::mutex trava;
    std::condition_variable mudou;
    Etapa etapa = Etapa::Esperando;
};

// How often an asker waiting for the main thread looks whether its answer is
// still wanted and can still come.
constexpr std::chrono::milliseconds kOlharDesistencia{50};

}  // namespace

struct ChamadasHospedeiro::Estado {
    TextosHospedeiro textos;
    // Set on the main thread when the application's loop has ended, and when
    // the callbacks are removed: nobody answers from then on.
    std::atomic<bool> encerrado{false};
    QMetaObject::Connection fimDoLaco;
};

namespace {

using Estado = ChamadasHospedeiro::Estado;

// Nobody waits for the answer (the asking work was given up) or nobody can
// give it (the loop has ended, or the main thread waits for given-up work).
bool semResposta(const Estado& estado) {
    return trabalhoDesistido() || estado.encerrado.load() || aguardandoTarefasPendentes();
}

// Runs `f` on the program's main thread and waits for it, as long as the
// answer is wanted and can come.
template <class F>
Pergunta naThreadPrincipal(const std::shared_ptr<Estado>& estado, F& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || qobject_cast<QApplication*>(app) == nullptr) return Pergunta::SemJanela;
    if (semResposta(*estado)) return Pergunta::Cancelada;
    if (QThread::currentThread() == app->thread()) {
        f();
        return Pergunta::Feita;
    }
    // Not a blocking call: a main thread that stops running events (the
    // program's end waiting for this very work) would hold both for ever.
    // `f` lives on this thread: the posted call reaches it only after taking
    // the question, and this thread then waits for the answer.
    auto chamada = std::make_shared<Chamada>();
    const bool postada = QMetaObject::invokeMethod(
        app,
        [chamada, estado, funcao = &f] {
            Chamada::Etapa etapa;
            {
                std::lock_guard<std::mutex> g(chamada->trava);
                if (chamada->etapa != Chamada::Etapa::Esperando) return;
                etapa = estado->encerrado.load() ? Chamada::Etapa::Cancelada : Chamada::Etapa::Perguntando;
                chamada->etapa = etapa;
            }
            if (etapa == Chamada::Etapa::Perguntando) {
                // A dialog that could not be shown gives no answer; the
                // asker must hear of it either way.
                try {
                    (*funcao)();
                } catch (...) {
                }
                std::lock_guard<std::mutex> g(chamada->trava);
                chamada->etapa = Chamada::Etapa::Respondida;
            }
            chamada->mudou.notify_all();
        },
        Qt::QueuedConnection);
    if (!postada) return Pergunta::SemJanela;
    std::unique_lock<std::mutex> l(chamada->trava);
    for (;;) {
        switch (chamada->etapa) {
            case Chamada::Etapa::Respondida: return Pergunta::Feita;
            case Chamada::Etapa::Cancelada: return Pergunta::Cancelada;
            case Chamada::Etapa::Esperando:
                if (semResposta(*estado)) {
                    chamada->etapa = Chamada::Etapa::Cancelada;
                    return Pergunta::Cancelada;
                }
                break;
            case Chamada::Etapa::Perguntando:
                break;  // the window is open: its answer comes
        }
        chamada->mudou.wait_for(l, kOlharDesistencia);
    }
}

bool confirmar(const std::shared_ptr<Estado>& estado, const crypt::CertificateContext& certificado) {
    const DadosConfirmacaoRaiz dados = lerDados(certificado);
    bool aceito = false;
    auto perguntar = [&] {
        const TextosHospedeiro& textos = estado->textos;
        DialogoConfirmaRaiz dialogo(dados, textos.confirmacaoRaiz ? textos.confirmacaoRaiz() : TextosConfirmacaoRaiz{},
                                    QApplication::activeWindow());
        aceito = executorModal().executar(dialogo) == QDialog::Accepted;
    };
    // Not asked, or no window: refused.
    return naThreadPrincipal(estado, perguntar) == Pergunta::Feita && aceito;
}

std::optional<crypt::Secret> pedirPIN(const std::shared_ptr<Estado>& estado, const crypt::PassphraseRequest& pedido) {
    DadosPIN dados;
    dados.token = q(pedido.tokenLabel);
    dados.serial = q(pedido.tokenSerial);
    dados.certificado = q(pedido.keyDescription);
    dados.respostaErrada = pedido.attempt > 1;
    if (pedido.triesState == crypt::PinTriesState::CountLow) dados.tentativas = DadosPIN::Tentativas::Poucas;
    if (pedido.triesState == crypt::PinTriesState::FinalTry) dados.tentativas = DadosPIN::Tentativas::Ultima;

    // Only an accepted, non-empty answer is a PIN; anything else (Cancel,
    // the question cancelled unasked) is a cancellation, never tried.
    std::optional<crypt::Secret> resposta;
    auto perguntar = [&] {
        const TextosHospedeiro& textos = estado->textos;
        DialogoPIN dialogo(dados, textos.pin ? textos.pin() : TextosPIN{}, QApplication::activeWindow());
        const bool aceito = executorModal().executar(dialogo) == QDialog::Accepted;
        QByteArray texto = dialogo.tomarResposta();
        if (aceito && !texto.isEmpty()) resposta.emplace(texto.constData(), static_cast<std::size_t>(texto.size()));
        std::memset(texto.data(), 0, static_cast<std::size_t>(texto.size()));
    };
    switch (naThreadPrincipal(estado, perguntar)) {
        case Pergunta::Feita: return resposta;
        case Pergunta::Cancelada: return std::nullopt;
        case Pergunta::SemJanela: break;
    }
    throw crypt::CryptError(crypt::CryptErrc::PromptUnavailable, "the program has no window to ask the PIN in");
}

}  // namespace

ChamadasHospedeiro::ChamadasHospedeiro(TextosHospedeiro textos) : estado_(std::make_shared<Estado>()) {
    estado_->textos = std::move(textos);
    // After its loop the program only tears down: a question then has nobody
    // to answer it.
    if (QCoreApplication* app = QCoreApplication::instance())
        estado_->fimDoLaco = QObject::connect(app, &QCoreApplication::aboutToQuit,
                                              [estado = estado_] { estado->encerrado = true; });
    crypt::TrustGate::setConfirmation([estado = estado_](const crypt::CertificateContext& certificado,
                                                         crypt::StoreScope) { return confirmar(estado, certificado); });
    crypt::KeyProvider::setPassphrasePrompt(
        [estado = estado_](const crypt::PassphraseRequest& pedido) { return pedirPIN(estado, pedido); });
}

ChamadasHospedeiro::~ChamadasHospedeiro() {
    crypt::KeyProvider::setPassphrasePrompt(nullptr);
    crypt::TrustGate::setConfirmation(nullptr);
    QObject::disconnect(estado_->fimDoLaco);
    // A question still waiting for the main thread ends now, cancelled.
    estado_->encerrado = true;
}

}  // namespace orv::ui
