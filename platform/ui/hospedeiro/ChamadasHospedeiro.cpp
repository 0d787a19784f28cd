#include "platform/ui/hospedeiro/ChamadasHospedeiro.h"

#include <QApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <cstring>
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

// Runs `f` on the program's main thread and waits for it. False when there
// is no application to show a window in.
template <class F>
bool naThreadPrincipal(F&& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || qobject_cast<QApplication*>(app) == nullptr) return false;
    if (QThread::currentThread() == app->thread()) {
        f();
        return true;
    }
    return QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

bool confirmar(const TextosHospedeiro& textos, const crypt::CertificateContext& certificado) {
    const DadosConfirmacaoRaiz dados = lerDados(certificado);
    bool aceito = false;
    naThreadPrincipal([&] {
        DialogoConfirmaRaiz dialogo(dados, textos.confirmacaoRaiz ? textos.confirmacaoRaiz() : TextosConfirmacaoRaiz{},
                                    QApplication::activeWindow());
        aceito = executorModal().executar(dialogo) == QDialog::Accepted;
    });
    return aceito;
}

std::optional<crypt::Secret> pedirPIN(const TextosHospedeiro& textos, const crypt::PassphraseRequest& pedido) {
    DadosPIN dados;
    dados.token = q(pedido.tokenLabel);
    dados.serial = q(pedido.tokenSerial);
    dados.certificado = q(pedido.keyDescription);
    dados.respostaErrada = pedido.attempt > 1;
    if (pedido.triesState == crypt::PinTriesState::CountLow) dados.tentativas = DadosPIN::Tentativas::Poucas;
    if (pedido.triesState == crypt::PinTriesState::FinalTry) dados.tentativas = DadosPIN::Tentativas::Ultima;

    std::optional<crypt::Secret> resposta;
    const bool perguntou = naThreadPrincipal([&] {
        DialogoPIN dialogo(dados, textos.pin ? textos.pin() : TextosPIN{}, QApplication::activeWindow());
        const bool aceito = executorModal().executar(dialogo) == QDialog::Accepted;
        QByteArray texto = dialogo.tomarResposta();
        if (aceito && !texto.isEmpty()) resposta.emplace(texto.constData(), static_cast<std::size_t>(texto.size()));
        std::memset(texto.data(), 0, static_cast<std::size_t>(texto.size()));
    });
    if (!perguntou)
        throw crypt::CryptError(crypt::CryptErrc::PromptUnavailable, "the program has no window to ask the PIN in");
    return resposta;
}

}  // namespace

ChamadasHospedeiro::ChamadasHospedeiro(TextosHospedeiro textos) {
    crypt::TrustGate::setConfirmation(
        [textos](const crypt::CertificateContext& certificado, crypt::StoreScope) { return confirmar(textos, certificado); });
    crypt::KeyProvider::setPassphrasePrompt(
        [textos](const crypt::PassphraseRequest& pedido) { return pedirPIN(textos, pedido); });
}

ChamadasHospedeiro::~ChamadasHospedeiro() {
    crypt::KeyProvider::setPassphrasePrompt(nullptr);
    crypt::TrustGate::setConfirmation(nullptr);
}

}  // namespace orv::ui
