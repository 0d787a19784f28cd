/*
 * Table model for the certificate lists: an icon column and four text columns per row, with header
 * titles given separately. setLinhas replaces all rows under a model reset, setTitulos replaces
 * the header texts, and data and headerData answer views from those two stores.
 */
#include "desktop/ui/configuracao/ModeloCertificados.h"

#include <utility>

#include "desktop/ui/configuracao/IconesCertificado.h"

namespace orv::desktop::ui {

ModeloCertificados::ModeloCertificados(QObject* parent) : QAbstractTableModel(parent) {}

// The table is flat: any valid parent index has no child rows.
int ModeloCertificados::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : quantidade(); }

int ModeloCertificados::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ModeloCertificados::data(const QModelIndex& index, int role) const {
    // A row at or past quantidade() returns an empty value instead of reading beyond linhas_.
    if (!index.isValid() || index.row() >= quantidade()) return {};
    const LinhaCertificado& l = linhas_[static_cast<std::size_t>(index.row())];
    // Only the Icone column has a picture, taken from the row's icon number through the shared
    // icon cache.
    if (role == Qt::DecorationRole && index.column() == Icone) return cfg::iconeCertificado(l.icone);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case EmitidoPara: return l.emitidoPara;
        case EmitidoPor: return l.emitidoPor;
        case ValidoAte: return l.validoAte;
        case Tipo: return l.tipo;
        default: return {};
    }
}

QVariant ModeloCertificados::headerData(int section, Qt::Orientation orientation, int role) const {
    // With fewer titles than columns, the later columns show no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titulos_.size()) return {};
    return titulos_.at(section);
}

void ModeloCertificados::setTitulos(const QStringList& titulos) {
    titulos_ = titulos;
    // The signal covers every column, whatever length the new title list has.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ModeloCertificados::setLinhas(std::vector<LinhaCertificado> linhas) {
    // The reset around the swap makes attached views drop the old rows and their selection before
    // the new ones appear.
    beginResetModel();
    linhas_ = std::move(linhas);
    endResetModel();
}

}  // namespace orv::desktop::ui
