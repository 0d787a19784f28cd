#pragma once
// The file panel: shown in place of a document the viewer cannot show. The
// file's icon and name, an optional line saying why it is not shown, and
// "Abrir o documento em programa associado"; a click on any of them asks
// first and then opens a private copy in the associated program.

#include <QWidget>

#include "desktop/ui/documento/ServicosDocumento.h"

class QLabel;
class QFrame;

namespace orv::desktop::ui {

class PainelArquivo final : public QWidget {
    Q_OBJECT
public:
    PainelArquivo(const ServicosDocumento& servicos, QWidget* pai = nullptr);
    void setArquivo(const QString& caminho);
    // Why the document is not shown (empty: no such line).
    void setMotivo(const QString& motivo);
    QString motivo() const;
    void mudeIdioma();
    // The click's work: the question, the copy and the opening.
    void abrirEmProgramaAssociado();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    const ServicosDocumento& servicos_;
    QString caminho_;
    QFrame* bsPanel2;
    QLabel* Image1;
    QLabel* bsNomeArquivo;
    QLabel* lblMotivo;
    QLabel* bsLabel;
};

}  // namespace orv::desktop::ui
