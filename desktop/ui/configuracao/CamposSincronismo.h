#pragma once
// The clock-synchronisation choices, as the configuration window's "Hora na
// Internet" page and the wizard's clock page both show them: never, at start,
// only before signing, or every so many minutes. Modes 1 to 4, the values of
// "Tipo Sincronismo" in OrvSincronizer.ini; 0 is none chosen. The controls
// keep their component names and their order (the tab order).

class QButtonGroup;
class QGridLayout;
class QLabel;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace orv::desktop::ui {

struct CamposSincronismo {
    QRadioButton* radioNunca = nullptr;
    QRadioButton* radioIniciar = nullptr;
    QRadioButton* radioDocumentos = nullptr;
    QRadioButton* radioPeriodico = nullptr;
    QSpinBox* edtPeriodo = nullptr;
    QLabel* lblMinutos = nullptr;
    QButtonGroup* grupo = nullptr;  // ids: the modes

    // Makes the controls in `pai` and lays them out in `grade`, the minutes
    // label under the component name `nomeMinutos`. A period of 0 minutes
    // becomes 1.
    void montar(QWidget* pai, QGridLayout* grade, const char* nomeMinutos);
    void mudaIdioma() const;

    void setModo(int modo) const;
    int modo() const;
};

}  // namespace orv::desktop::ui
