/*
 * Both paste checks first require temConteudo: a null source, or one offering no formats, is
 * refused before QPlainTextEdit inspects it; anything else goes to the base class unchanged.
 */
#include "platform/ui/EditorTexto.h"

#include <QMimeData>

namespace orv::ui {

bool EditorTexto::temConteudo(const QMimeData* fonte) { return fonte && !fonte->formats().isEmpty(); }

bool EditorTexto::canInsertFromMimeData(const QMimeData* fonte) const {
    return temConteudo(fonte) && QPlainTextEdit::canInsertFromMimeData(fonte);
}

void EditorTexto::insertFromMimeData(const QMimeData* fonte) {
    if (!temConteudo(fonte)) return;
    QPlainTextEdit::insertFromMimeData(fonte);
}

}  // namespace orv::ui
