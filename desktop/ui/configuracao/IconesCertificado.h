#pragma once
// The chooser's icon list, by the numbers its lists and tree use: 0 error,
// 1 warning, 2 a certificate (or a conforming one), 12 an ICP-Brasil
// certificate. Painted, so that they look the same on every desktop theme.
#include <QIcon>

namespace orv::desktop::ui::cfg {

enum IconeCertificado : int { icErro = 0, icAlerta = 1, icCertificado = 2, icICPBrasil = 12 };

QIcon iconeCertificado(int indice);

}  // namespace orv::desktop::ui::cfg
