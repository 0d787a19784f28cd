/*
 * Keeps the time-stamping servers as a flat vector of value rows and shows them to Qt views as a
 * one-level table of name, host and port. Views read through data, flags and headerData. The
 * window changes rows only through setServidores, adicionar, remover and limpar, each wrapped in
 * the matching begin/end calls so attached views stay in step. With comMarca the name cell also
 * carries a check box, whose state lives in each row's marcado and changes through setData.
 */
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"

#include <utility>

namespace orv::desktop::ui {

ModeloServidoresCarimbo::ModeloServidoresCarimbo(bool comMarca, QObject* parent)
    : QAbstractTableModel(parent), comMarca_(comMarca) {}

int ModeloServidoresCarimbo::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a row; the table is flat, so only the root has rows.
    return parent.isValid() ? 0 : quantidade();
}

int ModeloServidoresCarimbo::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ModeloServidoresCarimbo::data(const QModelIndex& index, int role) const {
    // The row is checked against the vector so a stale index from a view never reaches servidor(),
    // whose at() would throw.
    if (!index.isValid() || index.row() >= quantidade()) return {};
    const ServidorCarimbo& s = servidor(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case Nome: return s.nome;
            case Host: return s.host;
            case Porta: return s.porta;
            default: return {};
        }
    }
    if (role == Qt::CheckStateRole && comMarca_ && index.column() == Nome)
        return s.marcado ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool ModeloServidoresCarimbo::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!comMarca_ || role != Qt::CheckStateRole || !index.isValid() || index.column() != Nome ||
        index.row() >= quantidade())
        return false;
    // Only Qt::Checked marks the row; Qt::PartiallyChecked (1) and Qt::Unchecked (0) both leave
    // marcado false.
    servidores_[static_cast<std::size_t>(index.row())].marcado = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ModeloServidoresCarimbo::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // No cell gets ItemIsEditable, so the name, host and port texts can't be edited from a view.
    if (comMarca_ && index.column() == Nome) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloServidoresCarimbo::headerData(int section, Qt::Orientation orientation, int role) const {
    // Sections past the titles given stay blank.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titulos_.size()) return {};
    return titulos_.at(section);
}

void ModeloServidoresCarimbo::setTitulos(const QStringList& titulos) {
    titulos_ = titulos;
    // Announces all ColumnCount sections, 0 to 2, whatever the length of the list given.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void ModeloServidoresCarimbo::setServidores(std::vector<ServidorCarimbo> servidores) {
    beginResetModel();
    servidores_ = std::move(servidores);
    endResetModel();
}

int ModeloServidoresCarimbo::adicionar(ServidorCarimbo servidor) {
    const int linha = quantidade();
    // The new row's number is the old count, e.g. 3 rows make the new one row 3.
    beginInsertRows({}, linha, linha);
    servidores_.push_back(std::move(servidor));
    endInsertRows();
    return linha;
}

void ModeloServidoresCarimbo::remover(int linha) {
    // Out-of-range rows are ignored without a signal; erasing shifts every later row up by one.
    if (linha < 0 || linha >= quantidade()) return;
    beginRemoveRows({}, linha, linha);
    servidores_.erase(servidores_.begin() + linha);
    endRemoveRows();
}

// Goes through the model reset, not row removal, so views rebuild at once.
void ModeloServidoresCarimbo::limpar() { setServidores({}); }

int ModeloServidoresCarimbo::linhaDoHost(const QString& host) const {
    for (int i = 0; i < quantidade(); ++i)
        if (servidor(i).host.compare(host, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace orv::desktop::ui
