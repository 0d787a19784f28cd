/*
 * Builds the four synchronisation radio buttons and the minutes spin box, ties the buttons to mode
 * ids in one button group, and converts between the checked button and a mode number. montar must
 * run before setModo or modo, since both go through grupo.
 */
#include "desktop/ui/configuracao/GruposControles.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <utility>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/Controles.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::radio;
using cfg::t;

void CamposSincronismo::montar(QWidget* pai, QGridLayout* grade, const char* nomeMinutos) {
    // The first three choices span all three columns; the periodic one shares row 3 with the spin
    // box and the minutes label.
    grade->addWidget(radio(pai, radioNunca, "radioNunca"), 0, 0, 1, 3);
    grade->addWidget(radio(pai, radioIniciar, "radioIniciar"), 1, 0, 1, 3);
    grade->addWidget(radio(pai, radioDocumentos, "radioDocumentos"), 2, 0, 1, 3);
    grade->addWidget(radio(pai, radioPeriodico, "radioPeriodico"), 3, 0);
    edtPeriodo = new QSpinBox(pai);
    ORV_SET_OBJECT_NAME(edtPeriodo);
    // The range keeps 0 reachable, but the handler below turns it into 1, so 1 to 99 minutes can
    // actually be kept.
    edtPeriodo->setRange(0, 99);
    edtPeriodo->setValue(5);
    lblMinutos = new QLabel(pai);
    lblMinutos->setObjectName(QString::fromLatin1(nomeMinutos));
    grade->addWidget(edtPeriodo, 3, 1);
    grade->addWidget(lblMinutos, 3, 2);
    grade->setColumnStretch(2, 1);

    grupo = new QButtonGroup(pai);
    const std::pair<QRadioButton*, int> modos[] = {{radioNunca, 1}, {radioIniciar, 2}, {radioDocumentos, 3}, {radioPeriodico, 4}};
    // Ids 1 to 4 are the modes, so checkedId gives the mode directly.
    for (auto [r, m] : modos) grupo->addButton(r, m);
    QSpinBox* periodo = edtPeriodo;
    // The lambda holds the spin box pointer, not the struct, so it does not depend on where the
    // window keeps the group; pai is the connection's context.
    QObject::connect(edtPeriodo, &QSpinBox::valueChanged, pai, [periodo](int v) {
        // Stepping down from 1 reaches 0, which is set straight back to 1.
        if (v == 0) periodo->setValue(1);
    });
}

void CamposSincronismo::mudaIdioma() const {
    radioNunca->setText(t(txt::txtNuncaSincronizar));
    radioIniciar->setText(t(txt::txtSincronizarAoIniciar));
    radioDocumentos->setText(t(txt::txtSomenteAntesAssinar));
    radioPeriodico->setText(t(txt::txtPeriodicamente));
    lblMinutos->setText(t(txt::txtMinutos));
}

void CamposSincronismo::setModo(int modo) const {
    // Each button is checked only where its id equals modo; for example, setModo(3) checks
    // radioDocumentos.
    for (QAbstractButton* r : grupo->buttons()) r->setChecked(grupo->id(r) == modo);
}

// checkedId is -1 with no button checked, which maps to 0, "none chosen".
int CamposSincronismo::modo() const { return grupo->checkedId() > 0 ? grupo->checkedId() : 0; }

}  // namespace orv::desktop::ui
