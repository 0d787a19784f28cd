#pragma once
// The CRL window standing in for the system's: its fields and extensions on
// the general page, its revoked certificates (serial number, date and
// reason; the selected entry's details below) on the second.

#include <QDialog>

#include "platform/ui/DadosVisualizacao.h"

class QPlainTextEdit;
class QTabWidget;
class QTreeView;
class QTreeWidget;

namespace orv::ui {

class ModeloRevogadosLCR;

class DialogoLCR final : public QDialog {
    Q_OBJECT
public:
    DialogoLCR(DadosLCRVisualizacao dados, TextosVisualizacao textos, QWidget* pai = nullptr);
    const DadosLCRVisualizacao& dados() const { return dados_; }
    // The revoked list's model (also the view "lvRevogados"'s).
    const ModeloRevogadosLCR& modeloRevogados() const { return *modeloRevogados_; }

private:
    DadosLCRVisualizacao dados_;
    QTabWidget* tabs;
    QTreeWidget* lvCampos;
    QPlainTextEdit* mmValor;
    ModeloRevogadosLCR* modeloRevogados_;
    QTreeView* lvRevogados;
    QPlainTextEdit* mmEntrada;
};

}  // namespace orv::ui
