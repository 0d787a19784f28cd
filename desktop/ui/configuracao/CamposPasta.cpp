/*
 * These functions lay out and caption the folder choice: keep the current folder, or use a folder
 * typed in or picked with the select button. escolher opens the folder dialog at the folder
 * already typed and, when a folder is picked, selects the "use this folder" option.
 */
#include "desktop/ui/configuracao/GruposControles.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/Controles.h"
#include "desktop/ui/configuracao/TfOpenDiretorio.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::radio;
using cfg::t;

void CamposPasta::montar(QWidget* pai, QGridLayout* grade, const char* nomeCorrente, const char* nomeUsar) {
    // The grid gets the first radio button across all three columns of row 0. Row 1 holds the
    // second radio button, the edit field and the button. Column 1 stretches, so the edit field
    // takes the spare width.
    grade->addWidget(radio(pai, pastaCorrente, nomeCorrente), 0, 0, 1, 3);
    grade->addWidget(radio(pai, usarPasta, nomeUsar), 1, 0);
    edtRepositorio = new QLineEdit(pai);
    ORV_SET_OBJECT_NAME(edtRepositorio);
    bt_selecionar1 = new QPushButton(pai);
    ORV_SET_OBJECT_NAME(bt_selecionar1);
    grade->addWidget(edtRepositorio, 1, 1);
    grade->addWidget(bt_selecionar1, 1, 2);
    grade->setColumnStretch(1, 1);
}

void CamposPasta::mudaIdioma() const {
    pastaCorrente->setText(t(txt::txtDeixarNaPastaCorrenteGrupo).trimmed());
    usarPasta->setText(t(txt::txtUsarEstaPasta));
    bt_selecionar1->setText(t(txt::txtSelecionar));
}

void CamposPasta::escolher(QWidget* dono, orv::ui::DialogosArquivo* dialogos) const {
    const auto pasta = escolherPasta(dono, dialogos, edtRepositorio->text());
    // A cancelled dialog or an empty answer leaves the field and the radio buttons unchanged.
    if (pasta && !pasta->isEmpty()) {
        QString texto = *pasta;
        // A trailing '/' is added when missing, e.g. "/home/a/docs" becomes "/home/a/docs/".
        // Checking usarPasta makes the picked folder the one in force.
        if (!texto.endsWith(QLatin1Char('/'))) texto += QLatin1Char('/');
        edtRepositorio->setText(texto);
        usarPasta->setChecked(true);
    }
}

}  // namespace orv::desktop::ui
