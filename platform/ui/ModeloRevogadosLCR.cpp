/*
 * Serves each cell on demand from the shared entry list: rowCount caps the count to an int, data
 * fetches the row's entry through entrada and picks the column's field, and nomeMotivo turns a
 * reason code into a name from the window's texts.
 */
#include "platform/ui/ModeloRevogadosLCR.h"

#include <limits>

namespace orv::ui {

ModeloRevogadosLCR::ModeloRevogadosLCR(std::shared_ptr<const RevogadosLCR> revogados, TextosVisualizacao textos,
                                       QObject* pai)
    : QAbstractTableModel(pai), revogados_(std::move(revogados)), textos_(std::move(textos)) {}

int ModeloRevogadosLCR::rowCount(const QModelIndex& pai) const {
    // A flat table: only the invisible root has rows, so any valid parent gets none.
    if (pai.isValid() || !revogados_) return 0;
    // A view counts rows in int: a list longer than that shows its first ones.
    const std::size_t n = revogados_->quantidade();
    return n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                         : static_cast<int>(n);
}

int ModeloRevogadosLCR::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : NumColumns; }

EntradaLCRVisualizacao ModeloRevogadosLCR::entrada(int linha) const {
    return revogados_->entrada(static_cast<std::size_t>(linha));
}

QString ModeloRevogadosLCR::nomeMotivo(const EntradaLCRVisualizacao& e) const {
    if (!e.motivo) return {};
    const int codigo = *e.motivo;
    // Example: code 1 with five names gives the second name; code 9, a negative code, or an empty
    // name at that index falls back to the digits, such as "9".
    if (codigo >= 0 && static_cast<std::size_t>(codigo) < textos_.nomesMotivos.size() &&
        !textos_.nomesMotivos[static_cast<std::size_t>(codigo)].isEmpty())
        return textos_.nomesMotivos[static_cast<std::size_t>(codigo)];
    return QString::number(codigo);
}

QVariant ModeloRevogadosLCR::data(const QModelIndex& indice, int papel) const {
    // Only display text is given; the row check keeps indexes beyond the capped count away from
    // entrada.
    if (!indice.isValid() || indice.row() >= rowCount() || papel != Qt::DisplayRole) return {};
    const EntradaLCRVisualizacao e = entrada(indice.row());
    switch (indice.column()) {
        case NumeroSerie: return e.numeroSerie;
        case DataRevogacao: return e.dataRevogacao;
        case Motivo: return nomeMotivo(e);
        default: return {};
    }
}

QVariant ModeloRevogadosLCR::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole) return {};
    switch (secao) {
        case NumeroSerie: return textos_.numeroSerie;
        case DataRevogacao: return textos_.dataRevogacao;
        case Motivo: return textos_.motivo;
        default: return {};
    }
}

}  // namespace orv::ui
