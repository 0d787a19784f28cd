#pragma once
// TfrmServidorCarimboTempo: the list of up to twenty time-stamping servers
// kept in the sections TSPK1..TSPK20 of OrvSigner.ini. In edit mode (1) it
// edits the list; in selecting mode (0) it also returns the row selected
// when "Selecionar" closed it.
//
// The list is written to the user's own OrvSigner.ini (settings folder), never
// to the program folder's, which is shared and may be read-only; from then on
// the window reads that file.

#include <QDialog>

#include <filesystem>

#include "desktop/ui/configuracao/DependenciasConfiguracao.h"
#include "desktop/ui/configuracao/ServidoresCarimbo.h"

class QGroupBox;
class QPushButton;

namespace orv::desktop::ui {

class TfrmServidorCarimboTempo final : public QDialog {
    Q_OBJECT
public:
    TfrmServidorCarimboTempo(std::filesystem::path caminhoIni, const DependenciasConfiguracao& deps,
                             QWidget* dono = nullptr);

    void setModoEdicao(int modo);
    int getModoEdicao() const { return modoEdicao_; }
    QString getNome() const { return nome_; }
    QString getHost() const { return host_; }
    int getPorta() const { return porta_; }
    // The file the window reads (the user's copy once it wrote).
    const std::filesystem::path& getCaminhoIni() const { return caminhoIni_; }

    // Activation: reload the grid, reset the edits, set the texts.
    void ativar();
    // Modal run after activation.
    int exibir();

    // The handlers, callable from tests.
    void adicionar();
    void remover();
    void copiarLinha(int linha);
    void confirmar();

private:
    void carregarGrade();
    void limparEdits();
    bool gravar();

    std::filesystem::path caminhoIni_;
    DependenciasConfiguracao deps_;
    int modoEdicao_ = 1;
    QString nome_;
    QString host_;
    int porta_ = 0;

    QGroupBox* gbServidor = nullptr;
    // grdServidorCarimboTempo, the name, host and port edits, btoAddSCT and
    // btoRemSCT.
    CamposServidoresCarimbo lista_;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancelar = nullptr;
};

}  // namespace orv::desktop::ui
