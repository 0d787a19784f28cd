#include "platform/ui/DialogoLCR.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/NomeObjeto.h"

namespace orv::ui {

namespace {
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
    lvCampos = new QTreeWidget(geral);
    ORV_SET_OBJECT_NAME(lvCampos);
    lvCampos->setColumnCount(2);
    lvCampos->setHeaderLabels({textos.campo, textos.valor});
    lvCampos->setRootIsDecorated(false);
    lvCampos->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (const CampoVisualizacao& c : dados_.campos) {
        QString curto = c.valor;
        curto.replace(QLatin1Char('\n'), QStringLiteral(", "));
        new QTreeWidgetItem(lvCampos, {c.campo, curto});
    }
    mmValor = new QPlainTextEdit(geral);
    ORV_SET_OBJECT_NAME(mmValor);
    mmValor->setReadOnly(true);
    lg->addWidget(titulo);
    lg->addWidget(lvCampos, 3);
    lg->addWidget(mmValor, 2);
    connect(lvCampos, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) {
        const int k = i ? lvCampos->indexOfTopLevelItem(i) : -1;
        mmValor->setPlainText(k >= 0 ? dados_.campos[k].valor : QString());
    });
    tabs->addTab(geral, textos.geral);

    auto* lista = new QWidget;
    lista->setObjectName(QStringLiteral("tabRevogados"));
    auto* ll = new QVBoxLayout(lista);
    ll->addWidget(new QLabel(textos.certificadosRevogados, lista));
    lvRevogados = new QTreeWidget(lista);
    ORV_SET_OBJECT_NAME(lvRevogados);
    lvRevogados->setColumnCount(2);
    lvRevogados->setHeaderLabels({textos.numeroSerie, textos.dataRevogacao});
    lvRevogados->setRootIsDecorated(false);
    lvRevogados->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (const EntradaLCRVisualizacao& e : dados_.entradas)
        new QTreeWidgetItem(lvRevogados, {e.numeroSerie, e.dataRevogacao});
    mmEntrada = new QPlainTextEdit(lista);
    ORV_SET_OBJECT_NAME(mmEntrada);
    mmEntrada->setReadOnly(true);
    ll->addWidget(lvRevogados, 3);
    ll->addWidget(mmEntrada, 2);
    connect(lvRevogados, &QTreeWidget::currentItemChanged, this, [this, textos](QTreeWidgetItem* i) {
        const int k = i ? lvRevogados->indexOfTopLevelItem(i) : -1;
        if (k < 0) {
            mmEntrada->clear();
            return;
        }
        const EntradaLCRVisualizacao& e = dados_.entradas[k];
        std::vector<CampoVisualizacao> campos{{textos.numeroSerie, e.numeroSerie}, {textos.dataRevogacao, e.dataRevogacao}};
        campos.insert(campos.end(), e.campos.begin(), e.campos.end());
        mmEntrada->setPlainText(juntar(campos));
    });
    tabs->addTab(lista, textos.revogados);

    auto* botoes = new QDialogButtonBox(this);
    QPushButton* fechar = botoes->addButton(textos.fechar, QDialogButtonBox::AcceptRole);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    connect(fechar, &QPushButton::clicked, this, [this] { done(1); });
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(tabs, 1);
    raiz->addWidget(botoes);
}

}  // namespace orv::ui
