// A probe loaded into the real OrvSigner (LD_PRELOAD) by ChamadasProgramaTest:
// nothing of the program is replaced. When Qt builds the program's
// application object the probe arms a timer; at the program's first event
// loop it asks what any code of the process asks: it adds a root to "ROOT"
// and takes the key of a certificate whose key file is encrypted. The
// callbacks that answer are whatever the program's start registered; the
// probe drives the windows they open by objectName, as a person would, and
// writes what it saw to ORV_SONDA_SAIDA, then ends the process.

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CertificateStore.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/KeyProvider.h"

namespace {

std::string ambiente(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? v : "";
}

std::ofstream& saida() {
    static std::ofstream out(ambiente("ORV_SONDA_SAIDA"), std::ios::app);
    return out;
}

QString texto(QWidget& w, const char* nome) {
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(nome));
    return l ? l->text().replace(QLatin1Char('\n'), QLatin1Char(' ')) : QStringLiteral("-");
}

// Answers the program's modal windows while the probe's calls wait on them.
void conduzir() {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (d == nullptr || !d->isVisible() || d->property("orvSondaVisto").toBool()) return;
    d->setProperty("orvSondaVisto", true);
    const QString nome = d->objectName();
    if (nome == QLatin1String("frmConfirmaRaiz")) {
        saida() << "janela frmConfirmaRaiz " << texto(*d, "lblThumbprint").toStdString() << '\n';
        d->findChild<QAbstractButton*>(QStringLiteral("btnSim"))->click();
    } else if (nome == QLatin1String("frmPIN")) {
        saida() << "janela frmPIN " << texto(*d, "lblPedido").toStdString() << '\n';
        d->findChild<QLineEdit*>(QStringLiteral("edtPIN"))->setText(QString::fromStdString(ambiente("ORV_SONDA_SENHA")));
        d->findChild<QAbstractButton*>(QStringLiteral("btnOK"))->click();
    }
    // Anything else (the repair dialog of a build tree) waits: the probe ends
    // the process before it matters.
}

void sondar() {
    using namespace orv::crypt;
    auto* condutor = new QTimer(qApp);
    QObject::connect(condutor, &QTimer::timeout, &conduzir);
    condutor->start(20);
    try {
        CertificateStore::open(StoreScope::CurrentUser, "ROOT")
            .add(CertificateContext::fromFile(ambiente("ORV_SONDA_RAIZ")), AddDisposition::New);
        saida() << "raiz adicionada\n";
    } catch (const CryptError& e) {
        saida() << "raiz recusada " << static_cast<int>(e.code()) << '\n';
    }
    try {
        const auto certificado = CertificateStore::open(StoreScope::CurrentUser, "MY").certificates().at(0);
        const PrivateKey chave = KeyProvider::acquire(certificado);
        saida() << "chave " << (chave.matches(certificado) ? "aberta" : "errada") << '\n';
    } catch (const CryptError& e) {
        saida() << "chave recusada " << static_cast<int>(e.code()) << '\n';
    }
    saida() << "fim\n";
    saida().flush();
    std::_Exit(0);
}

void armar() {
    if (ambiente("ORV_SONDA_SAIDA").empty()) return;
    QTimer::singleShot(0, qApp, &sondar);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(armar)
