#include "desktop/ui/comum/ArquivoRecebido.h"

#include <QFileInfo>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

QString problemaArquivoRecebido(const QString& caminho) {
    const QFileInfo info(caminho);
    if (info.isFile()) return {};
    const QString motivo = info.exists() ? t(idioma::txtNaoEArquivoComum) : t(idioma::txtArquivoInexistente);
    return motivo + QStringLiteral(":\n") + caminho;
}

}  // namespace orv::desktop::ui
