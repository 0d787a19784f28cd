#pragma once
// The CRL window standing in for the system's: its fields and extensions on
// the general page, its revoked certificates (serial number and date, the
// selected entry's details below) on the second.

#include <QDialog>

#include "platform/ui/DadosVisualizacao.h"

class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;

namespace orv::ui {

class DialogoLCR final : public QDialog {
    Q_OBJECT
public:
    DialogoLCR(DadosLCRVisualizacao dados, TextosVisualizacao textos, QWidget* pai = nullptr);
    const DadosLCRVisualizacao& dados() const { return dados_; }

private:
    DadosLCRVisualizacao dados_;
    QTabWidget* tabs;
    QTreeWidget* lvCampos;
    QPlainTextEdit* mmValor;
    QTreeWidget* lvRevogados;
    QPlainTextEdit* mmEntrada;
};

}  // namespace orv::ui
