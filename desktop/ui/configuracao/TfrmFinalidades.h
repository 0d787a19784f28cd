#pragma once
// TfrmFinalidades: the ICP-Brasil nonconformities of the certificate about
// to be chosen, with the question whether to use it anyway: 1 for "&Sim",
// 7 for "&Não". The findings (one block per certificate of the signer and
// its path) sit in a panel that "&Detalhes" opens and closes, growing the
// window by its height.
#include <QDialog>

class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;

namespace orv::desktop {
class TVerificaICPBrasil;
}

namespace orv::desktop::ui {

class TfrmFinalidades final : public QDialog {
    Q_OBJECT
public:
    TfrmFinalidades(QWidget* dono, const TVerificaICPBrasil& verificador);
    // The findings already written out (the gallery's fixed text).
    TfrmFinalidades(QWidget* dono, const QString& achados);
    // The findings of the signer and of every path certificate, one block each.
    static QString achados(const TVerificaICPBrasil& verificador);

    QString textoDetalhes() const;
    bool detalhesVisiveis() const;
    void alternarDetalhes();

protected:
    void done(int r) override;

private:
    QLabel* lblAviso = nullptr;
    QLabel* lblPergunta = nullptr;
    QWidget* pnDetalhes = nullptr;
    QTextEdit* mmFinalidades = nullptr;
    QPushButton* btnSim = nullptr;
    QPushButton* btnNao = nullptr;
    QPushButton* btnDetalhes = nullptr;
};

}  // namespace orv::desktop::ui
