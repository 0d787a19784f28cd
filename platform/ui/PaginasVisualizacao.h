#pragma once
// The pieces the certificate and CRL windows build their pages from: a
// two-column list, a read-only memo, the Field/Value list whose memo shows
// the selected field's whole value, and the Close button under the tabs.
// Internal to platform/ui.

#include <vector>

#include <QString>

#include "platform/ui/DadosVisualizacao.h"

class QBoxLayout;
class QDialog;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QWidget;

namespace orv::ui::paginas {

// A flat list with two titled columns, the first sized to its contents.
QTreeWidget* listaDuasColunas(QWidget* pagina, const QString& nome, const QString& coluna1, const QString& coluna2);

// A read-only text box.
QPlainTextEdit* memo(QWidget* pagina, const QString& nome);

// The list "lvCampos" of `campos` (values on one line) over the memo
// "mmValor" that shows the selected field's value in full, added to
// `layout` (list 3 parts, memo 2). `campos` must outlive the dialog.
struct ListaCampos {
    QTreeWidget* lista;
    QPlainTextEdit* valor;
};
ListaCampos listaCampos(QDialog* dialogo, QWidget* pagina, QBoxLayout* layout,
                        const std::vector<CampoVisualizacao>& campos, const TextosVisualizacao& textos);

// The Close button ("btnFechar", the dialog answers 1) below the tabs.
void fecharAbaixo(QDialog* dialogo, QTabWidget* abas, const QString& fechar);

}  // namespace orv::ui::paginas
