#pragma once
// TfrmDownloadLCR ("Atualização de lista de certificados revogados"): downloads
// and installs the CRL of one certificate while the user watches. Two seconds
// after it shows, it names the certificate; without a CRL distribution point
// it closes by itself (modal result 2); otherwise the signing server
// downloads and installs the CRL (TOrvCertificado::baixarCRL) and the window
// closes with 1 when it was installed. A failed download leaves the window
// open until "Cancelar".
//
// The download runs on a worker thread, on a certificate object of its own
// (the same certificate opened again by thumbprint), so the window keeps
// painting and "Cancelar" (or Escape, or closing the window) ends it at once
// with modal result 2. A cancelled download still runs to its end (the
// server's transfer deadline bounds it) and its result is dropped; nothing
// of the caller is touched after the window closed. No local event loop
// runs besides the modal one: nothing can close the caller's window under
// the work.
//
// The window's texts are fixed Portuguese.

#include <QDialog>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orv::desktop {
class TOrvCertificado;
}

namespace orv::desktop::ui {

// The work of one download. `nome` and `pontos` run on the UI thread,
// `baixar` on a worker thread and must not touch the caller's objects.
struct TrabalhoDownload {
    std::function<QString()> nome;    // the certificate's subject CN
    std::function<int()> pontos;      // its number of CRL distribution points
    std::function<int()> baixar;      // download and install: 1 when installed
};

// The work for `certificado`: the download runs on a new Certificado object
// opened from the same thumbprint with the same context.
TrabalhoDownload trabalhoDownload(TOrvCertificado& certificado);

// Waits for every cancelled download still running (the program's end, the tests).
void aguardarDownloadsPendentes();

class TfrmDownloadLCR final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownloadLCR(QWidget* dono = nullptr);
    ~TfrmDownloadLCR() override;

    void setCertificado(TOrvCertificado& certificado) { setTrabalho(trabalhoDownload(certificado)); }
    void setTrabalho(TrabalhoDownload trabalho) { trabalho_ = std::move(trabalho); }
    // The wait before the work starts (2000 ms).
    void setEspera(int ms) { Timer1.setInterval(ms); }

    bool emAndamento() const { return resultado_.valid(); }
    QString status() const;
    QString certificado() const;

    void done(int resultado) override;
    // Escape and the window's close button cancel, as "Cancelar" does.
    void reject() override { done(2); }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void Timer1Timer();
    void verificarTermino();

    TrabalhoDownload trabalho_;
    std::future<int> resultado_;
    QTimer Timer1;
    QTimer vigia_;
    QLabel* lblCertificado;
    QLabel* lblStatus;
    QLabel* lblMax;
    QProgressBar* prgDownload;
    QPushButton* btnCancel;
};

}  // namespace orv::desktop::ui
