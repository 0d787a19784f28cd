#pragma once
// TfrmDownloadLCR ("Atualização de lista de certificados revogados"): downloads
// and installs the CRL of one certificate while the user watches. Two seconds
// after it shows, it names the certificate; without a CRL distribution point
// it closes by itself (modal result 2); otherwise the signing server
// downloads and installs the CRL (TOrvCertificado::baixarCRL) and the window
// closes with 1 when it was installed. A failed download leaves the window
// open until "Cancelar".
//
// The download runs as a task (orv::ui::Tarefa) on a thread of its own, on a
// certificate object of its own (the same certificate opened again by
// thumbprint, with COM initialised on that thread), so the window keeps
// painting; the task's one queued `finished` ends it. "Cancelar" (or Escape,
// or closing the window) cancels the task and closes at once with modal
// result 2. The worker thread holds a network cancellation scope over the
// task's flag (platform/net/Cancellation.h), so the server's transfer ends
// within a moment of the cancel, no further request is sent and nothing is
// installed after it (an install under way when the window closes ends
// before the close returns); what it returns reaches nothing of the caller. No local event
// loop runs besides the modal one: nothing can close the caller's window
// under the work.
//
// The window's texts are fixed Portuguese.

#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/ui/Tarefa.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace orv::desktop {
class TOrvCertificado;
}

namespace orv::desktop::ui {

// The work of one download. `nome` and `pontos` run on the UI thread,
// `baixar` on a worker thread and must not touch the caller's objects; its
// network waits on that thread see the task's cancellation.
struct TrabalhoDownload {
    std::function<QString()> nome;    // the certificate's subject CN
    std::function<int()> pontos;      // its number of CRL distribution points
    std::function<int()> baixar;      // download and install: 1 when installed
};

// The work for `certificado`: the download runs on a new Certificado object
// opened from the same thumbprint with the same context.
TrabalhoDownload trabalhoDownload(TOrvCertificado& certificado);

class TfrmDownloadLCR final : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDownloadLCR(QWidget* dono = nullptr);
    ~TfrmDownloadLCR() override;

    void setCertificado(TOrvCertificado& certificado) { setTrabalho(trabalhoDownload(certificado)); }
    void setTrabalho(TrabalhoDownload trabalho) { trabalho_ = std::move(trabalho); }
    // The wait before the work starts (2000 ms).
    void setEspera(int ms) { Timer1.setInterval(ms); }

    bool emAndamento() const { return tarefa_ && tarefa_->emAndamento(); }
    // The download's task once it started (the tests watch its `finished`).
    orv::ui::Tarefa* tarefa() const { return tarefa_.get(); }
    QString status() const;
    QString certificado() const;

    void done(int resultado) override;
    // Escape and the window's close button cancel, as "Cancelar" does.
    void reject() override { done(2); }

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void Timer1Timer();
    void terminou(const orv::ui::ResultadoTarefa& resultado);

    TrabalhoDownload trabalho_;
    std::unique_ptr<orv::ui::Tarefa> tarefa_;
    QTimer Timer1;
    QLabel* lblCertificado;
    QLabel* lblStatus;
    QLabel* lblMax;
    QProgressBar* prgDownload;
    QPushButton* btnCancel;
};

}  // namespace orv::desktop::ui
