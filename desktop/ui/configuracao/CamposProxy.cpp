/*
 * Builds, labels, lays out, loads and saves the proxy control group. montar must run first,
 * because every other method dereferences the pointers it fills. dispor places the labelled fields
 * in the caller's grid, and mudaIdioma sets their texts. lerCampos fills the four edits from the
 * [ConfigProxy] section, and gravar writes them back along with the check box's state.
 */
#include "desktop/ui/configuracao/GruposControles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "platform/ini/Conversions.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::q;
using cfg::s;
using cfg::t;

void CamposProxy::montar(QWidget* pai) {
    chkProxy = new QCheckBox(pai);
    ORV_SET_OBJECT_NAME(chkProxy);
    lblServidorProxy = new QLabel(pai);
    ORV_SET_OBJECT_NAME(lblServidorProxy);
    lblPortaProxy = new QLabel(pai);
    ORV_SET_OBJECT_NAME(lblPortaProxy);
    lblUsuarioProxy = new QLabel(pai);
    ORV_SET_OBJECT_NAME(lblUsuarioProxy);
    lblSenhaProxy = new QLabel(pai);
    ORV_SET_OBJECT_NAME(lblSenhaProxy);
    edServidorProxy = new QLineEdit(pai);
    ORV_SET_OBJECT_NAME(edServidorProxy);
    edPortaProxy = new QLineEdit(pai);
    ORV_SET_OBJECT_NAME(edPortaProxy);
    // Only digits are accepted, at most five of them, and empty text is also accepted, so the port
    // can be saved blank.
    edPortaProxy->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edPortaProxy));
    edPortaProxy->setMaximumWidth(90);
    edUsuarioProxy = new QLineEdit(pai);
    ORV_SET_OBJECT_NAME(edUsuarioProxy);
    edSenhaProxy = new QLineEdit(pai);
    ORV_SET_OBJECT_NAME(edSenhaProxy);
    // Never shown, never copied out of the edit.
    edSenhaProxy->setEchoMode(QLineEdit::Password);
    edSenhaProxy->setContextMenuPolicy(Qt::NoContextMenu);
}

// The port edit's 90-pixel cap keeps column 3 narrow, while column 1 takes the grid's spare width.
void CamposProxy::dispor(QGridLayout* grade, int linha) const {
    grade->addWidget(lblServidorProxy, linha, 0);
    grade->addWidget(edServidorProxy, linha, 1);
    grade->addWidget(lblPortaProxy, linha, 2);
    grade->addWidget(edPortaProxy, linha, 3);
    grade->addWidget(lblUsuarioProxy, linha + 1, 0);
    grade->addWidget(edUsuarioProxy, linha + 1, 1);
    grade->addWidget(lblSenhaProxy, linha + 2, 0);
    grade->addWidget(edSenhaProxy, linha + 2, 1);
    // The stretch goes to the server, user and password edits; without it the grid would split
    // extra width among all columns.
    grade->setColumnStretch(1, 1);
}

void CamposProxy::mudaIdioma() const {
    chkProxy->setText(t(txt::txtUsarProxy));
    lblServidorProxy->setText(t(txt::txtServidor));
    lblPortaProxy->setText(t(txt::txtPorta));
    lblUsuarioProxy->setText(t(txt::txtUsuario));
    lblSenhaProxy->setText(t(txt::txtSenha));
}

void CamposProxy::lerCampos(const orv::ini::ProfileFile& ini) const {
    // A key missing from the file reads as the "" default, so its edit comes up empty rather than
    // keeping an old text.
    edServidorProxy->setText(q(ini.readString("ConfigProxy", "URLProxy", "")));
    edPortaProxy->setText(q(ini.readString("ConfigProxy", "Porta", "")));
    edUsuarioProxy->setText(q(ini.readString("ConfigProxy", "Usuario", "")));
    edSenhaProxy->setText(q(ini.readString("ConfigProxy", "Senha", "")));
}

void CamposProxy::gravar(orv::ini::ProfileFile& ini) const {
    // The check box is written here but not read by lerCampos, so each window sets it from the
    // file itself.
    ini.writeString("ConfigProxy", "AtivarProxy", orv::ini::boolToStr(chkProxy->isChecked()));
    ini.writeString("ConfigProxy", "URLProxy", s(edServidorProxy->text()));
    // The port is stored as the edit's text, so an empty edit writes an empty value, not 0.
    ini.writeString("ConfigProxy", "Porta", s(edPortaProxy->text()));
    ini.writeString("ConfigProxy", "Usuario", s(edUsuarioProxy->text()));
    ini.writeString("ConfigProxy", "Senha", s(edSenhaProxy->text()));
}

}  // namespace orv::desktop::ui
