/*
 * Builds the CRL window's two tabs from the stored data. The general page puts a larger bold
 * caption above the field list and value box from paginas::listaCampos. The revoked page shows a
 * QTreeView over a ModeloRevogadosLCR. Selecting a row there fills the memo below with that
 * entry's serial number, revocation date and own fields, one "field: value" per line. A close
 * button goes beneath the tabs.
 */
#include "platform/ui/DialogoLCR.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/ModeloRevogadosLCR.h"
#include "platform/ui/NomeObjeto.h"
#include "platform/ui/PaginasVisualizacao.h"

namespace orv::ui {

namespace {
// One "campo: valor" line per field, joined by newlines with no trailing one; {"Número de
// série","01"},{"Motivo","x"} gives "Número de série: 01\nMotivo: x", and no fields give an empty
// string.
QString juntar(const std::vector<CampoVisualizacao>& campos) {
    QStringList linhas;
    for (const CampoVisualizacao& c : campos) linhas << c.campo + QStringLiteral(": ") + c.valor;
    return linhas.join(QLatin1Char('\n'));
}
}  // namespace

DialogoLCR::DialogoLCR(DadosLCRVisualizacao dados, TextosVisualizacao textos, QWidget* pai)
    : QDialog(pai), dados_(std::move(dados)) {
    setObjectName(QStringLiteral("DialogoLCR"));
    setWindowTitle(textos.tituloLCR);
    setMinimumSize(480, 480);
    tabs = new QTabWidget(this);
    ORV_SET_OBJECT_NAME(tabs);

    auto* geral = new QWidget;
    geral->setObjectName(QStringLiteral("tabGeral"));
    auto* lg = new QVBoxLayout(geral);
    auto* titulo = new QLabel(textos.informacoesLCR, geral);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    titulo->setFont(f);
    titulo->setWordWrap(true);
    lg->addWidget(titulo);
    // Reads dados_, not the parameter: `dados` was moved into the member and is empty by now.
    const auto campos = paginas::listaCampos(this, geral, lg, dados_.campos, textos);
    lvCampos = campos.lista;
    mmValor = campos.valor;
    tabs->addTab(geral, textos.geral);

    auto* lista = new QWidget;
    lista->setObjectName(QStringLiteral("tabRevogados"));
    auto* ll = new QVBoxLayout(lista);
    ll->addWidget(new QLabel(textos.certificadosRevogados, lista));
    // Parented to the dialog, so the model lives exactly as long as the window and the view that
    // shows it.
    modeloRevogados_ = new ModeloRevogadosLCR(dados_.revogados, textos, this);
    lvRevogados = new QTreeView(lista);
    ORV_SET_OBJECT_NAME(lvRevogados);
    lvRevogados->setModel(modeloRevogados_);
    lvRevogados->setRootIsDecorated(false);
    lvRevogados->setItemsExpandable(false);
    // Equal rows let the view lay out a list of any length without asking
    // each entry for its size.
    lvRevogados->setUniformRowHeights(true);
    lvRevogados->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRevogados->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRevogados->header()->setStretchLastSection(true);
    // Columns sized to the rows on screen only: sampling a thousand entries
    // of a long list on every layout would read them all over again.
    lvRevogados->header()->setResizeContentsPrecision(0);
    // Serial and date fit their text; with the last section stretching, the remaining column takes
    // whatever width is left.
    lvRevogados->header()->setSectionResizeMode(ModeloRevogadosLCR::NumeroSerie, QHeaderView::ResizeToContents);
    lvRevogados->header()->setSectionResizeMode(ModeloRevogadosLCR::DataRevogacao, QHeaderView::ResizeToContents);
    mmEntrada = paginas::memo(lista, QStringLiteral("mmEntrada"));
    // Stretch 3 against 2: the list gets three fifths of the extra height, the entry memo two
    // fifths.
    ll->addWidget(lvRevogados, 3);
    ll->addWidget(mmEntrada, 2);
    // Connected only after setModel, since the view's selection model is the one made for that
    // model. textos is captured by value because the constructor's copy is gone once it returns.
    connect(lvRevogados->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, textos](const QModelIndex& atual) {
                // An invalid index means no current row (for instance after the selection is
                // cleared), so the memo is emptied rather than left showing a stale entry.
                if (!atual.isValid()) {
                    mmEntrada->clear();
                    return;
                }
                const EntradaLCRVisualizacao e = modeloRevogados_->entrada(atual.row());
                // Serial number and date come first, then the entry's own fields in their given
                // order.
                std::vector<CampoVisualizacao> campos{{textos.numeroSerie, e.numeroSerie},
                                                      {textos.dataRevogacao, e.dataRevogacao}};
                campos.insert(campos.end(), e.campos.begin(), e.campos.end());
                mmEntrada->setPlainText(juntar(campos));
            });
    tabs->addTab(lista, textos.revogados);

    // Adds the close button under the tabs.
    paginas::fecharAbaixo(this, tabs, textos.fechar);
}

}  // namespace orv::ui
