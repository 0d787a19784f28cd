#pragma once
// The CRL window's list of revoked certificates as a table model: one row
// per entry, in the list's own order, with the serial number, the revocation
// date and the reason. Rows are read from the CRL's entries when the view
// asks for them, so a list of tens of thousands opens at once.

#include <QAbstractTableModel>

#include <memory>

#include "platform/ui/DadosVisualizacao.h"

namespace orv::ui {

class ModeloRevogadosLCR final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columns { NumeroSerie, DataRevogacao, Motivo, NumColumns };

    // `revogados` may be null (no entries); `textos` gives the column
    // titles and the reasons' names.
    ModeloRevogadosLCR(std::shared_ptr<const RevogadosLCR> revogados, TextosVisualizacao textos,
                       QObject* pai = nullptr);

    int rowCount(const QModelIndex& pai = QModelIndex()) const override;
    int columnCount(const QModelIndex& pai = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int papel = Qt::DisplayRole) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel = Qt::DisplayRole) const override;

    // The whole entry of `linha` (0 <= linha < rowCount()).
    EntradaLCRVisualizacao entrada(int linha) const;
    // The reason's name in the window's language; empty for an entry
    // without one, the number for a code the list does not name.
    QString nomeMotivo(const EntradaLCRVisualizacao& e) const;

private:
    std::shared_ptr<const RevogadosLCR> revogados_;
    TextosVisualizacao textos_;
};

}  // namespace orv::ui
