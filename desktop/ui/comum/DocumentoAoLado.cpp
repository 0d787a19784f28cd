#include "desktop/ui/comum/DocumentoAoLado.h"

#include <QFileInfo>

namespace orv::desktop::ui {

QString documentoAoLado(const QString& assinatura) {
    const QLatin1String extensao(".p7s");
    if (!assinatura.endsWith(extensao, Qt::CaseInsensitive)) return {};
    const QString documento = assinatura.left(assinatura.size() - extensao.size());
    const QFileInfo info(documento);
    if (info.fileName().isEmpty() || !info.isFile()) return {};
    return documento;
}

}  // namespace orv::desktop::ui
