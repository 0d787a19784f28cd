/*
 * Builds the certificate window from texts already prepared, in three tabs: general information,
 * details (a field list built by paginas::listaCampos), and the certification path as a chain of
 * nested tree items. Captions and icons come from TextosVisualizacao, and a close button is placed
 * below the tabs. In the path tab an item's depth in the tree equals its index in dados_.caminho,
 * and the selection handler uses that to show the element's status.
 */
#include "platform/ui/DialogoCertificado.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/NomeObjeto.h"
#include "platform/ui/PaginasVisualizacao.h"

namespace orv::ui {

namespace {
// Labels wrap and can be selected with the mouse; `negrito` bolds a copy of the label's own font.
QLabel* rotulo(const QString& texto, QWidget* pai, bool negrito = false) {
    auto* l = new QLabel(texto, pai);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (negrito) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}
}  // namespace

// Data and texts are held by value, so the path handler's lambda can still read them after
// construction.
DialogoCertificado::DialogoCertificado(DadosCertificadoVisualizacao dados, TextosVisualizacao textos, QWidget* pai)
    : QDialog(pai), dados_(std::move(dados)), textos_(std::move(textos)) {
    setObjectName(QStringLiteral("DialogoCertificado"));
    setWindowTitle(textos_.tituloCertificado);
    setMinimumSize(460, 520);
    tabs = new QTabWidget(this);
    ORV_SET_OBJECT_NAME(tabs);
    // Tabs appear in the order they are added: general, details, path.
    tabs->addTab(paginaGeral(), textos_.geral);
    tabs->addTab(paginaDetalhes(), textos_.detalhes);
    tabs->addTab(paginaCaminho(), textos_.caminho);
    paginas::fecharAbaixo(this, tabs, textos_.fechar);
}

// What the certificate is for, whom it was issued to and by, its validity.
QWidget* DialogoCertificado::paginaGeral() {
    auto* geral = new QWidget;
    geral->setObjectName(QStringLiteral("tabGeral"));
    auto* lg = new QVBoxLayout(geral);
    auto* quadro = new QFrame(geral);
    quadro->setFrameShape(QFrame::StyledPanel);
    auto* lq = new QVBoxLayout(quadro);
    QFont grande = font();
    grande.setBold(true);
    // 1.2 times the dialog's size: 10 points become 12.
    grande.setPointSizeF(grande.pointSizeF() * 1.2);
    auto* titulo = rotulo(textos_.informacoes, quadro);
    titulo->setFont(grande);
    lq->addWidget(titulo);
    auto* linha = new QFrame(quadro);
    linha->setFrameShape(QFrame::HLine);
    lq->addWidget(linha);
    // Bold only when the certificate is not valid, to make a problem stand out.
    auto* situacao = rotulo(dados_.situacao, quadro, !dados_.valido);
    situacao->setObjectName(QStringLiteral("lblSituacao"));
    lq->addWidget(situacao);
    if (!dados_.finalidades.isEmpty()) {
        lq->addWidget(rotulo(textos_.finalidades, quadro, true));
        // One bulleted line per purpose: {"A", "B"} becomes "  • A\n  • B".
        auto* fins = rotulo(QStringLiteral("  • ") + dados_.finalidades.join(QStringLiteral("\n  • ")), quadro);
        fins->setObjectName(QStringLiteral("lblFinalidades"));
        lq->addWidget(fins);
    }
    lq->addSpacing(12);
    lq->addWidget(rotulo(textos_.emitidoPara, quadro, true));
    auto* para = rotulo(QStringLiteral("    ") + dados_.emitidoPara, quadro);
    para->setObjectName(QStringLiteral("lblEmitidoPara"));
    lq->addWidget(para);
    lq->addWidget(rotulo(textos_.emitidoPor, quadro, true));
    auto* por = rotulo(QStringLiteral("    ") + dados_.emitidoPor, quadro);
    por->setObjectName(QStringLiteral("lblEmitidoPor"));
    lq->addWidget(por);
    lq->addSpacing(8);
    // The caption's %1 and %2 take the start and end dates, in that order.
    auto* validade = rotulo(textos_.validoDe.arg(dados_.validoDe, dados_.validoAte), quadro);
    validade->setObjectName(QStringLiteral("lblValidade"));
    lq->addWidget(validade);
    lq->addStretch(1);
    lg->addWidget(quadro, 1);
    return geral;
}

// Every field and extension; the selected value in full.
QWidget* DialogoCertificado::paginaDetalhes() {
    auto* detalhes = new QWidget;
    detalhes->setObjectName(QStringLiteral("tabDetalhes"));
    auto* ld = new QVBoxLayout(detalhes);
    const auto campos = paginas::listaCampos(this, detalhes, ld, dados_.campos, textos_);
    lvCampos = campos.lista;
    mmValor = campos.valor;
    return detalhes;
}

// An empty icon in the texts falls back to the style's standard one. Falha breaks out of the
// switch, so the final return serves it and any value outside the enum.
QIcon DialogoCertificado::iconeGravidade(GravidadeVisualizacao g) const {
    switch (g) {
        case GravidadeVisualizacao::Ok:
            return textos_.iconeOk.isNull() ? style()->standardIcon(QStyle::SP_DialogApplyButton) : textos_.iconeOk;
        case GravidadeVisualizacao::Alerta:
            return textos_.iconeAlerta.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxWarning)
                                                : textos_.iconeAlerta;
        case GravidadeVisualizacao::Falha: break;
    }
    return textos_.iconeFalha.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxCritical) : textos_.iconeFalha;
}

// The certification path, root first, with the selected certificate's status.
QWidget* DialogoCertificado::paginaCaminho() {
    auto* caminho = new QWidget;
    caminho->setObjectName(QStringLiteral("tabCaminho"));
    auto* lc = new QVBoxLayout(caminho);
    tvCaminho = new QTreeWidget(caminho);
    ORV_SET_OBJECT_NAME(tvCaminho);
    tvCaminho->setHeaderHidden(true);
    // Each element becomes a child of the previous one, so the root is at the top and depth 0
    // holds dados_.caminho[0].
    QTreeWidgetItem* pai_ = nullptr;
    QTreeWidgetItem* ultimo = nullptr;
    for (const ElementoCaminhoVisualizacao& e : dados_.caminho) {
        ultimo = pai_ ? new QTreeWidgetItem(pai_, {e.nome}) : new QTreeWidgetItem(tvCaminho, {e.nome});
        ultimo->setIcon(0, iconeGravidade(e.gravidade));
        pai_ = ultimo;
    }
    // Expanded so the whole chain is visible without clicking.
    tvCaminho->expandAll();
    mmStatusCaminho = new QPlainTextEdit(caminho);
    ORV_SET_OBJECT_NAME(mmStatusCaminho);
    mmStatusCaminho->setReadOnly(true);
    mmStatusCaminho->setMaximumHeight(90);
    lc->addWidget(tvCaminho, 1);
    lc->addWidget(rotulo(textos_.statusCertificado, caminho, true));
    lc->addWidget(mmStatusCaminho);
    connect(tvCaminho, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) {
        int profundidade = 0;
        // Depth is counted by walking up the parents: the root gives 0 and its child gives 1.
        for (QTreeWidgetItem* p = i; p != nullptr && p->parent() != nullptr; p = p->parent()) ++profundidade;
        // A null item, or a depth beyond the data, clears the box instead of indexing out of
        // range.
        mmStatusCaminho->setPlainText(i && profundidade < static_cast<int>(dados_.caminho.size())
                                          ? dados_.caminho[profundidade].status
                                          : QString());
    });
    // The handler is connected before this call, so selecting the last item shows the
    // certificate's own status as soon as the window opens.
    if (ultimo != nullptr) tvCaminho->setCurrentItem(ultimo);
    return caminho;
}

}  // namespace orv::ui
