#pragma once
// A plain-text box a person types and pastes into.
//
// Qt 6.4's text control looks at the first format a pasted QMimeData offers
// without checking that it offers any; the clipboard of another program
// that has not answered yet, or an empty one, hands over exactly such an
// object, and the paste ends the program. This box inserts nothing from a
// source that offers no format (or none at all), and takes everything else
// the ordinary way: Ctrl+V, the context menu, middle-click and drops all
// come through insertFromMimeData.

#include <QPlainTextEdit>

class QMimeData;

namespace orv::ui {

class EditorTexto : public QPlainTextEdit {
public:
    explicit EditorTexto(QWidget* pai = nullptr) : QPlainTextEdit(pai) {}

    // Whether `fonte` can be inserted at all: something, with a format.
    static bool temConteudo(const QMimeData* fonte);

protected:
    bool canInsertFromMimeData(const QMimeData* fonte) const override;
    void insertFromMimeData(const QMimeData* fonte) override;
};

}  // namespace orv::ui
