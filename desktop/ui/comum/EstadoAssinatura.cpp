#include "desktop/ui/comum/EstadoAssinatura.h"

#include <QStyle>

#include "desktop/core/texts/Textos.h"

namespace orv::desktop::ui {

namespace {

int dentro(int estado) { return estado >= EstadoNenhum && estado <= EstadoInvalido ? estado : EstadoInvalido; }

}  // namespace

QIcon iconeEstado(const QStyle& estilo, int estado) {
    static constexpr QStyle::StandardPixmap kIcones[] = {QStyle::SP_FileIcon, QStyle::SP_DialogApplyButton,
                                                         QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
    return estilo.standardIcon(kIcones[dentro(estado)]);
}

const orv::idioma::TTextoIdioma& textoEstado(int estado) {
    static const orv::idioma::TTextoIdioma* const kTextos[] = {&orv::idioma::txtNaoAssinado,
                                                               &orv::idioma::txtAssinaturasValidas,
                                                               &orv::idioma::txtAssinaturasComRestricoes,
                                                               &orv::idioma::txtAssinaturasInvalidas};
    return *kTextos[dentro(estado)];
}

}  // namespace orv::desktop::ui
