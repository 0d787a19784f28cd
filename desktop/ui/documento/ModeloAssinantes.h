#pragma once
// ModeloAssinantes: the signatures panel's tree as an item model, fed the
// value objects the panel worked out (ResumoAssinatura), never the servers.
// One column; under the root "Assinaturas" one node per signature ("Assinado
// por ..."), and under it, in this order, the holder data, the verdict node
// (integrity, signer's certificate, certification path) and the time node
// (the signer's clock or a valid time stamp). Under the certificate and path
// verdicts that are not conforming, the checker's findings, one per line. A signature that could not be
// read has no children and an error node after it, under the root.
//
// Every text is read from the translated table when the model is filled, so
// `retraduzir` rebuilds it in the language in force without the servers.
// Besides the text each node carries its kind (PapelTipo) and, where it has
// one, its state picture (PapelImagem: the image list's 9 passed, 8 failed,
// 7 with restrictions, 10 signer's clock, 11 time stamp, 4 ICP-Brasil).

#include <QStandardItemModel>

#include <vector>

#include "desktop/ui/documento/ResumoAssinatura.h"

namespace orv::desktop::ui {

class ModeloAssinantes final : public QStandardItemModel {
public:
    enum Columns { ColunaTexto = 0, NumColunas };
    enum Papeis { PapelImagem = Qt::UserRole + 1, PapelTipo };
    enum Imagem : int {
        ImgIcpBrasil = 4,
        ImgRestricao = 7,
        ImgReprovado = 8,
        ImgAprovado = 9,
        ImgRelogio = 10,
        ImgCarimbo = 11,
    };
    enum Tipo : int {
        TipoRaiz = 1,
        TipoAssinatura,
        TipoErro,
        TipoInformacoes,
        TipoGrupoDados,
        TipoDado,
        TipoVeredito,
        TipoIntegridade,
        TipoCertificado,
        TipoCaminho,
        TipoICPBrasil,
        TipoTempo,
        TipoDetalheTempo,
        TipoMotivo,  // a finding of the checker under the certificate or path verdict
    };

    explicit ModeloAssinantes(QObject* pai = nullptr);

    void setResumos(std::vector<ResumoAssinatura> resumos);
    const std::vector<ResumoAssinatura>& resumos() const { return resumos_; }
    // Fills the tree again in the language in force.
    void retraduzir();
    void limpar();

    // Where the parts are: invalid indexes when absent.
    QModelIndex raiz() const;
    QModelIndex assinatura(int i) const;
    // The child of `pai` of the given kind (the first one), or invalid.
    QModelIndex filho(const QModelIndex& pai, Tipo tipo) const;
    // Every child's text, in order.
    QStringList textosFilhos(const QModelIndex& pai) const;

private:
    void preencher();
    std::vector<ResumoAssinatura> resumos_;
};

}  // namespace orv::desktop::ui
