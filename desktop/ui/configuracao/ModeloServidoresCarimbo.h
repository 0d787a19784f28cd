#pragma once
// ModeloServidoresCarimbo: the time-stamping servers as every window of the
// group lists them (name, host, port; in the wizard also a mark per row),
// fed value rows. The windows show it in a view and read and change the rows
// here, never through the view's items.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace orv::desktop::ui {

struct ServidorCarimbo {
    QString nome;
    QString host;
    QString porta;  // as the file or the edit holds it
    bool marcado = false;  // the wizard's mark ("checked" "0")
};

class ModeloServidoresCarimbo final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columns : int { Nome = 0, Host, Porta, ColumnCount };

    // `comMarca`: the name column carries a check box (the wizard).
    explicit ModeloServidoresCarimbo(bool comMarca = false, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The column titles, in column order.
    void setTitulos(const QStringList& titulos);
    void setServidores(std::vector<ServidorCarimbo> servidores);
    const std::vector<ServidorCarimbo>& servidores() const { return servidores_; }
    int quantidade() const { return static_cast<int>(servidores_.size()); }
    // Row `linha`; linha must be in range.
    const ServidorCarimbo& servidor(int linha) const { return servidores_.at(static_cast<std::size_t>(linha)); }
    // Appends a row; gives its number.
    int adicionar(ServidorCarimbo servidor);
    void remover(int linha);
    void limpar();
    // The row whose host equals `host` ignoring case, -1 when none.
    int linhaDoHost(const QString& host) const;

private:
    bool comMarca_;
    QStringList titulos_;
    std::vector<ServidorCarimbo> servidores_;
};

}  // namespace orv::desktop::ui
