/*
 * These functions build the certificate controls of the configuration windows and set their
 * captions. CamposCertificadoAssinatura picks whether the signing certificate is chosen every time
 * or pre-selected. CamposAutenticacao picks one of three ways to authenticate to the time-stamp
 * authority and reports it as a mode from 0 to 2. montar must run before any other member, since
 * the others dereference the widgets it creates. Every widget is parented to pai, so Qt owns and
 * deletes them.
 */
#include "desktop/ui/configuracao/GruposControles.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/Controles.h"

namespace orv::desktop::ui {

using cfg::radio;
using cfg::t;

namespace {

QLineEdit* nomeCertificado(QWidget* pai) {
    auto* e = new QLineEdit(pai);
    // Read-only: the user cannot type a certificate name here.
    e->setReadOnly(true);
    return e;
}

QPushButton* botao(QWidget* pai, const char* nome) {
    auto* b = new QPushButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

}  // namespace

void CamposCertificadoAssinatura::montar(QWidget* pai, const Nomes& nomes) {
    radio(pai, escolherSempre, nomes.escolherSempre);
    radio(pai, preSelecionar, nomes.preSelecionar);
    edtNomeAmigavel = nomeCertificado(pai);
    edtNomeAmigavel->setObjectName(QStringLiteral("edtNomeAmigavel"));
    // Unlike CamposAutenticacao, no QButtonGroup is created for these two radio buttons.
    bt_selecionar2 = botao(pai, "bt_selecionar2");
}

void CamposCertificadoAssinatura::mudaIdioma() const {
    escolherSempre->setText(t(txt::txtEscolherSempreCertificado).trimmed());
    preSelecionar->setText(t(txt::txtPreSelecionarCertificadoAssinatura));
    bt_selecionar2->setText(t(txt::txtSelecionar));
}

bool CamposCertificadoAssinatura::fixo() const { return preSelecionar->isChecked(); }

void CamposAutenticacao::montar(QWidget* pai, const Nomes& nomes) {
    radio(pai, naoAutenticar, nomes.naoAutenticar);
    radio(pai, mesmoCertificado, nomes.mesmoCertificado);
    radio(pai, certificadoFixo, nomes.certificadoFixo);
    edtNomeCertAutenticacao = nomeCertificado(pai);
    edtNomeCertAutenticacao->setObjectName(QStringLiteral("edtNomeCertAutenticacao"));
    selecionar = botao(pai, nomes.selecionar);
    // The group's ids 0, 1 and 2 are the same numbers modo returns and setModo takes. The group
    // also keeps the three buttons mutually exclusive.
    grupo = new QButtonGroup(pai);
    grupo->addButton(naoAutenticar, 0);
    grupo->addButton(mesmoCertificado, 1);
    grupo->addButton(certificadoFixo, 2);
}

void CamposAutenticacao::mudaIdioma() const {
    naoAutenticar->setText(t(txt::txtNaoAutenticarACT));
    mesmoCertificado->setText(t(txt::txtMesmoCertificadoAutenticarACT));
    certificadoFixo->setText(t(txt::txtPreSelecionarCertificadoAssinatura));
    selecionar->setText(t(txt::txtSelecionar));
}

int CamposAutenticacao::modo() const {
    // certificadoFixo is tested first. When no button is checked, the result is 0.
    if (certificadoFixo->isChecked()) return 2;
    if (mesmoCertificado->isChecked()) return 1;
    return 0;
}

// Any value other than 0 or 2 checks mesmoCertificado. For example, setModo(5) selects that
// button, and modo() then returns 1.
void CamposAutenticacao::setModo(int modo) const {
    naoAutenticar->setChecked(modo == 0);
    certificadoFixo->setChecked(modo == 2);
    mesmoCertificado->setChecked(modo != 0 && modo != 2);
}

}  // namespace orv::desktop::ui
