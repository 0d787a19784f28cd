#pragma once
// ModeloCertificados: the certificate chooser's list (icon, issued to, issued
// by, valid until, ICP-Brasil type), fed value rows: the chooser computes them
// from the wrappers, the gallery gives fixed ones. Row i is the chooser's i-th
// shown certificate.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace orv::desktop::ui {

struct LinhaCertificado {
    int icone = 2;  // cfg::IconeCertificado
    QString emitidoPara, emitidoPor, validoAte, tipo;
};

class ModeloCertificados final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Columns : int { Icone = 0, EmitidoPara, EmitidoPor, ValidoAte, Tipo, ColumnCount };

    explicit ModeloCertificados(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setTitulos(const QStringList& titulos);
    void setLinhas(std::vector<LinhaCertificado> linhas);
    const std::vector<LinhaCertificado>& linhas() const { return linhas_; }
    int quantidade() const { return static_cast<int>(linhas_.size()); }

private:
    QStringList titulos_;
    std::vector<LinhaCertificado> linhas_;
};

}  // namespace orv::desktop::ui
