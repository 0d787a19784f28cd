#pragma once
// The certificate window standing in for the system's: a general page (what
// the certificate is for, whom it was issued to and by, its validity), the
// details (every field and extension, the selected value shown in full) and
// the certification path (root first, each certificate's status below).

#include <QDialog>

#include "platform/ui/DadosVisualizacao.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

namespace orv::ui {

class DialogoCertificado final : public QDialog {
    Q_OBJECT
public:
    DialogoCertificado(DadosCertificadoVisualizacao dados, TextosVisualizacao textos, QWidget* pai = nullptr);
    const DadosCertificadoVisualizacao& dados() const { return dados_; }

private:
    QWidget* paginaGeral();
    QWidget* paginaDetalhes();
    QWidget* paginaCaminho();
    QIcon iconeGravidade(GravidadeVisualizacao g) const;

    DadosCertificadoVisualizacao dados_;
    TextosVisualizacao textos_;
    QTabWidget* tabs;
    QTreeWidget* lvCampos;
    QPlainTextEdit* mmValor;
    QTreeWidget* tvCaminho;
    QPlainTextEdit* mmStatusCaminho;
};

}  // namespace orv::ui
