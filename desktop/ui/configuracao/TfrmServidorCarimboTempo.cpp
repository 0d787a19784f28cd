/*
 * Edits the time-stamping server list held in an ini file. The grid is filled from the file at
 * each activation. The three edits feed adicionar, which checks for empty fields, then the list's
 * own validation, then duplicate hosts, then capacity, before appending a row. remover drops the
 * current row. Nothing reaches the file until confirmar writes the whole grid through gravar and
 * closes with 1; in selecting mode it also copies the current row into nome_, host_ and porta_. A
 * double-click copies a row's values back into the edits.
 */
#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "desktop/core/settings/TOrvConfiguracaoProtocolacao.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::q;
using cfg::s;
using cfg::t;
using cfg::marcarFaltando;

TfrmServidorCarimboTempo::TfrmServidorCarimboTempo(std::filesystem::path caminhoIni,
                                                   const DependenciasConfiguracao& deps, QWidget* dono)
    : QDialog(dono), caminhoIni_(std::move(caminhoIni)), deps_(deps) {
    setObjectName(QStringLiteral("frmServidorCarimboTempo"));
    auto* raiz = new QVBoxLayout(this);
    gbServidor = new QGroupBox(this);
    ORV_SET_OBJECT_NAME(gbServidor);
    auto* lGrupo = new QVBoxLayout(gbServidor);
    lista_.montar(false, gbServidor, lGrupo, {"grdServidorCarimboTempo", "lblHost", "edtHost", "btoAddSCT", "btoRemSCT"}, {160, 80});
    lista_.grade->setAlternatingRowColors(true);
    lista_.grade->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    lista_.grade->setMinimumHeight(160);
    raiz->addWidget(gbServidor, 1);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    btnOK = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnOK);
    btnCancelar = new QPushButton(this);
    ORV_SET_OBJECT_NAME(btnCancelar);
    rodape->addWidget(btnOK);
    rodape->addWidget(btnCancelar);
    raiz->addLayout(rodape);
    setMinimumSize(520, 380);

    connect(lista_.adicionar, &QPushButton::clicked, this, &TfrmServidorCarimboTempo::adicionar);
    connect(lista_.remover, &QPushButton::clicked, this, &TfrmServidorCarimboTempo::remover);
    connect(btnOK, &QPushButton::clicked, this, &TfrmServidorCarimboTempo::confirmar);
    // Cancel closes with 2, which exibir returns, and nothing is written; the next activation
    // reloads the grid from the file, so unsaved additions and removals are dropped.
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(2); });
    connect(lista_.grade, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) { copiarLinha(i.row()); });
    // Starts in edit mode (1), so the OK button reads "Ok" until setModoEdicao sets another mode.
    ativar();
}

void TfrmServidorCarimboTempo::setModoEdicao(int modo) {
    modoEdicao_ = modo;
    // Only 1 counts as editing; any other value gets the "Selecionar" caption and the selecting
    // branch of confirmar.
    btnOK->setText(modo == 1 ? t(txt::txtOk) : t(txt::txtSelecionar));
}

void TfrmServidorCarimboTempo::ativar() {
    carregarGrade();
    limparEdits();
    setWindowTitle(t(txt::txtServidorCarimboTempo));
    gbServidor->setTitle(t(txt::txtServidorCarimboTempo));
    lista_.mudaIdioma(txt::txtPorta);
    btnCancelar->setText(t(txt::txtCancelar));
    // Re-applies the current mode so the OK caption follows a language change.
    setModoEdicao(modoEdicao_);
}

int TfrmServidorCarimboTempo::exibir() {
    ativar();
    return orv::ui::executorModal().executar(*this);
}

void TfrmServidorCarimboTempo::carregarGrade() {
    // Cleared first, so a failed read never leaves earlier rows mixed with the file's.
    lista_.modelo->limpar();
    try {
        preencherServidores(*lista_.modelo, conf::TOrvConfiguracaoProtocolacao(caminhoIni_));
    } catch (const std::exception&) {
        // A damaged file shows what could be read.
    }
    selecionarPrimeiro(lista_.grade);
}

void TfrmServidorCarimboTempo::limparEdits() {
    lista_.limpar();
    for (QLineEdit* e : {lista_.edtNome, lista_.edtHost, lista_.edtPorta}) marcarFaltando(e, false);
}

void TfrmServidorCarimboTempo::adicionar() {
    auto& caixa = cfg::caixaOuPadrao(deps_.caixa, this);
    const QString nome = lista_.edtNome->text().trimmed();
    const QString host = lista_.edtHost->text().trimmed();
    const QString porta = lista_.edtPorta->text().trimmed();
    bool faltando = false;
    for (auto [e, v] : {std::pair{lista_.edtNome, nome}, std::pair{lista_.edtHost, host}, std::pair{lista_.edtPorta, porta}}) {
        marcarFaltando(e, v.isEmpty());
        faltando = faltando || v.isEmpty();
    }
    if (faltando) return;
    // validar gives the message and the edit at fault; that edit is marked and focused so the user
    // lands on it.
    if (auto erro = lista_.validar()) {
        auto [mensagem, culpado] = *erro;
        marcarFaltando(culpado, true);
        caixa.MessageDlg(mensagem, orv::ui::mtError, {orv::ui::mbOK});
        culpado->setFocus();
        return;
    }
    // Duplicates are judged by host alone, so an entry with another name but the same host is
    // refused.
    if (lista_.modelo->linhaDoHost(host) >= 0) {
        caixa.MessageDlg(t(txt::txtServidorJaExiste), orv::ui::mtInformation, {orv::ui::mbOK});
        return;
    }
    if (lista_.listaCheia()) {
        caixa.MessageDlg(t(txt::txtListaServidoresCheia), orv::ui::mtInformation, {orv::ui::mbOK});
        return;
    }
    // The port is stored normalized, e.g. "0443" becomes "443". The new row is selected and the
    // edits are cleared for the next entry.
    selecionarLinha(lista_.grade, lista_.modelo->adicionar({nome, host, QString::number(porta.toInt()), false}));
    limparEdits();
}

void TfrmServidorCarimboTempo::remover() {
    // Removal touches only the grid; the file changes only when confirmar writes.
    lista_.modelo->remover(linhaAtual(lista_.grade));
}

void TfrmServidorCarimboTempo::copiarLinha(int linha) {
    // Rejects rows outside the model, such as -1.
    if (linha < 0 || linha >= lista_.modelo->quantidade()) return;
    const ServidorCarimbo& sv = lista_.modelo->servidor(linha);
    lista_.edtNome->setText(sv.nome);
    lista_.edtHost->setText(sv.host);
    lista_.edtPorta->setText(sv.porta);
}

bool TfrmServidorCarimboTempo::gravar() {
    try {
        orv::ini::ProfileFile ini(cfg::iniGravavel(caminhoIni_));
        // Keeps the path actually written, so later reads and getCaminhoIni use that file.
        caminhoIni_ = ini.path();
        gravarServidores(ini, *lista_.modelo, false);
        return true;
    } catch (const std::exception&) {
        cfg::caixaOuPadrao(deps_.caixa, this)
            .MessageDlg(t(txt::txtErroGravarConfiguracao), orv::ui::mtError, {orv::ui::mbOK});
        // A failed write keeps the dialog open, so the edited list is not lost.
        return false;
    }
}

void TfrmServidorCarimboTempo::confirmar() {
    // Writing comes first in both modes, so even a selection persists rows added meanwhile.
    if (!gravar()) return;
    if (modoEdicao_ == 1) {
        done(1);
        return;
    }
    // With no current row, nome_, host_ and porta_ keep their earlier values. A Yes below still
    // closes with 1, so callers then read those earlier values.
    if (const int linha = linhaAtual(lista_.grade); linha >= 0) {
        const ServidorCarimbo& sv = lista_.modelo->servidor(linha);
        nome_ = sv.nome;
        host_ = sv.host;
        // A non-numeric port reads as 0.
        porta_ = sv.porta.toInt();
        done(1);
        return;
    }
    const int r = cfg::caixaOuPadrao(deps_.caixa, this)
                      .MessageDlg(t(txt::txtNaoSelecionouServidorCarimbo) + QStringLiteral("\n\r") +
                                      t(txt::txtDesejaContinuarMesmoAssim),
                                  orv::ui::mtWarning, {orv::ui::mbYes, orv::ui::mbNo});
    if (r == orv::ui::mrYes) done(1);
}

}  // namespace orv::desktop::ui
