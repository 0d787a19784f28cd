/*
 * Builds widgets parented to the page or the dialog, so Qt's parent ownership deletes them along
 * with it. listaCampos wires the list's current-item signal to fill the memo, and fecharAbaixo
 * lays out the tabs over a button box as the dialog's root layout.
 */
#include "platform/ui/PaginasVisualizacao.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace orv::ui::paginas {

QTreeWidget* listaDuasColunas(QWidget* pagina, const QString& nome, const QString& coluna1, const QString& coluna2) {
    auto* lista = new QTreeWidget(pagina);
    lista->setObjectName(nome);
    lista->setColumnCount(2);
    lista->setHeaderLabels({coluna1, coluna2});
    lista->setRootIsDecorated(false);
    lista->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    return lista;
}

QPlainTextEdit* memo(QWidget* pagina, const QString& nome) {
    auto* m = new QPlainTextEdit(pagina);
    m->setObjectName(nome);
    m->setReadOnly(true);
    return m;
}

ListaCampos listaCampos(QDialog* dialogo, QWidget* pagina, QBoxLayout* layout,
                        const std::vector<CampoVisualizacao>& campos, const TextosVisualizacao& textos) {
    ListaCampos l;
    l.lista = listaDuasColunas(pagina, QStringLiteral("lvCampos"), textos.campo, textos.valor);
    for (const CampoVisualizacao& c : campos) {
        QString curto = c.valor;
        // The list shows each value on one line, so "a\nb" appears as "a, b"; the memo keeps the
        // original text.
        curto.replace(QLatin1Char('\n'), QStringLiteral(", "));
        new QTreeWidgetItem(l.lista, {c.campo, curto});
    }
    l.valor = memo(pagina, QStringLiteral("mmValor"));
    layout->addWidget(l.lista, 3);
    layout->addWidget(l.valor, 2);
    // The lambda copies the two pointers but holds campos by reference, which is why campos must
    // outlive the dialog; with dialogo as context the connection ends when the dialog is
    // destroyed.
    QObject::connect(l.lista, &QTreeWidget::currentItemChanged, dialogo, [l, &campos](QTreeWidgetItem* i) {
        // Row k indexes campos because items were added in the same order; no current item (null)
        // clears the memo.
        const int k = i ? l.lista->indexOfTopLevelItem(i) : -1;
        l.valor->setPlainText(k >= 0 ? campos[k].valor : QString());
    });
    return l;
}

void fecharAbaixo(QDialog* dialogo, QTabWidget* abas, const QString& fechar) {
    auto* botoes = new QDialogButtonBox(dialogo);
    QPushButton* botao = botoes->addButton(fechar, QDialogButtonBox::AcceptRole);
    botao->setObjectName(QStringLiteral("btnFechar"));
    QObject::connect(botao, &QPushButton::clicked, dialogo, [dialogo] { dialogo->done(1); });
    auto* raiz = new QVBoxLayout(dialogo);
    raiz->addWidget(abas, 1);
    raiz->addWidget(botoes);
}

}  // namespace orv::ui::paginas
