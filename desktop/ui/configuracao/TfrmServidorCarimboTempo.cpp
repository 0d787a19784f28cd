#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/core/settings/TOrvConfiguracaoProtocolacao.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/Auxiliares.h"
#include "desktop/ui/configuracao/ValidacaoCampos.h"
#include "platform/ini/ProfileFile.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/NomeObjeto.h"

namespace orv::desktop::ui {

using cfg::q;
using cfg::s;
using cfg::t;
namespace txt = orv::idioma;
namespace conf = orv::configuracao;

namespace {

constexpr int kServidores = conf::TOrvConfiguracaoProtocolacao::kServidores;

void marcar(QLineEdit* e, bool faltando) {
    e->setStyleSheet(faltando ? QStringLiteral("background-color: #FFFF80;") : QString());
}

}  // namespace

TfrmServidorCarimboTempo::TfrmServidorCarimboTempo(std::filesystem::path caminhoIni,
                                                   const DependenciasConfiguracao& deps, QWidget* dono)
    : QDialog(dono), caminhoIni_(std::move(caminhoIni)), deps_(deps) {
    setObjectName(QStringLiteral("frmServidorCarimboTempo"));
    auto* raiz = new QVBoxLayout(this);
    gbServidor = new QGroupBox(this);
    ORV_SET_OBJECT_NAME(gbServidor);
    auto* lGrupo = new QVBoxLayout(gbServidor);
    grdServidorCarimboTempo = new QTreeWidget(gbServidor);
    ORV_SET_OBJECT_NAME(grdServidorCarimboTempo);
    grdServidorCarimboTempo->setColumnCount(3);
    grdServidorCarimboTempo->setRootIsDecorated(false);
    grdServidorCarimboTempo->setAlternatingRowColors(true);
    grdServidorCarimboTempo->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    grdServidorCarimboTempo->header()->resizeSection(0, 160);
    grdServidorCarimboTempo->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdServidorCarimboTempo->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    grdServidorCarimboTempo->header()->setStretchLastSection(false);
    grdServidorCarimboTempo->setMinimumHeight(160);
    lGrupo->addWidget(grdServidorCarimboTempo, 1);

    auto* campos = new QGridLayout;
    lblNome = new QLabel(gbServidor);
    ORV_SET_OBJECT_NAME(lblNome);
    lblHost = new QLabel(gbServidor);
    ORV_SET_OBJECT_NAME(lblHost);
    lblPorta = new QLabel(gbServidor);
    ORV_SET_OBJECT_NAME(lblPorta);
    edtNome = new QLineEdit(gbServidor);
    ORV_SET_OBJECT_NAME(edtNome);
    edtNome->setMaxLength(cfg::kMaxNome + 1);
    edtHost = new QLineEdit(gbServidor);
    ORV_SET_OBJECT_NAME(edtHost);
    edtHost->setMaxLength(cfg::kMaxHost + 1);
    edtPorta = new QLineEdit(gbServidor);
    ORV_SET_OBJECT_NAME(edtPorta);
    edtPorta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPorta));
    edtPorta->setMaximumWidth(80);
    campos->addWidget(lblNome, 0, 0);
    campos->addWidget(lblHost, 0, 1);
    campos->addWidget(lblPorta, 0, 2);
    campos->addWidget(edtNome, 1, 0);
    campos->addWidget(edtHost, 1, 1);
    campos->addWidget(edtPorta, 1, 2);
    campos->setColumnStretch(0, 2);
    campos->setColumnStretch(1, 3);
    lGrupo->addLayout(campos);
    auto* botoesLista = new QHBoxLayout;
    btoAddSCT = new QPushButton(gbServidor);
    ORV_SET_OBJECT_NAME(btoAddSCT);
    btoRemSCT = new QPushButton(gbServidor);
    ORV_SET_OBJECT_NAME(btoRemSCT);
    botoesLista->addStretch(1);
    botoesLista->addWidget(btoAddSCT);
    botoesLista->addWidget(btoRemSCT);
    lGrupo->addLayout(botoesLista);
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

    connect(btoAddSCT, &QPushButton::clicked, this, &TfrmServidorCarimboTempo::adicionar);
    connect(btoRemSCT, &QPushButton::clicked, this, &TfrmServidorCarimboTempo::remover);
    connect(btnOK, &QPushButton::clicked, this, &TfrmServidorCarimboTempo::confirmar);
    connect(btnCancelar, &QPushButton::clicked, this, [this] { done(2); });
    connect(grdServidorCarimboTempo, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        copiarLinha(grdServidorCarimboTempo->indexOfTopLevelItem(item));
    });
    ativar();
}

void TfrmServidorCarimboTempo::setModoEdicao(int modo) {
    modoEdicao_ = modo;
    btnOK->setText(modo == 1 ? t(txt::txtOk) : t(txt::txtSelecionar));
}

void TfrmServidorCarimboTempo::ativar() {
    carregarGrade();
    limparEdits();
    setWindowTitle(t(txt::txtServidorCarimboTempo));
    gbServidor->setTitle(t(txt::txtServidorCarimboTempo));
    btoAddSCT->setText(t(txt::txtAdicionarServidor));
    btoRemSCT->setText(t(txt::txtRemoverServidor));
    lblNome->setText(t(txt::txtNome));
    lblHost->setText(t(txt::txtURLServidor));
    lblPorta->setText(t(txt::txtPorta));
    grdServidorCarimboTempo->setHeaderLabels({t(txt::txtNome), t(txt::txtURLServidor), t(txt::txtPorta)});
    btnCancelar->setText(t(txt::txtCancelar));
    setModoEdicao(modoEdicao_);
}

int TfrmServidorCarimboTempo::exibir() {
    ativar();
    return orv::ui::executorModal().executar(*this);
}

void TfrmServidorCarimboTempo::carregarGrade() {
    grdServidorCarimboTempo->clear();
    try {
        const conf::TOrvConfiguracaoProtocolacao p(caminhoIni_);
        for (int i = 0; i < kServidores; ++i) {
            const auto sv = p.getServidor(i);
            if (sv.HostName.empty()) continue;
            new QTreeWidgetItem(grdServidorCarimboTempo,
                                {q(sv.Name), q(sv.HostName), QString::number(sv.PortNumber)});
        }
    } catch (const std::exception&) {
        // A damaged file shows what could be read.
    }
    if (grdServidorCarimboTempo->topLevelItemCount() > 0)
        grdServidorCarimboTempo->setCurrentItem(grdServidorCarimboTempo->topLevelItem(0));
}

void TfrmServidorCarimboTempo::limparEdits() {
    edtNome->clear();
    edtHost->clear();
    edtPorta->setText(QStringLiteral("318"));
    for (QLineEdit* e : {edtNome, edtHost, edtPorta}) marcar(e, false);
}

void TfrmServidorCarimboTempo::adicionar() {
    auto& caixa = cfg::caixaOuPadrao(deps_.caixa, this);
    const QString nome = edtNome->text().trimmed();
    const QString host = edtHost->text().trimmed();
    const QString porta = edtPorta->text().trimmed();
    bool faltando = false;
    for (auto [e, v] : {std::pair{edtNome, nome}, std::pair{edtHost, host}, std::pair{edtPorta, porta}}) {
        marcar(e, v.isEmpty());
        faltando = faltando || v.isEmpty();
    }
    if (faltando) return;
    std::optional<QString> erro = cfg::validarComprimento(nome, t(txt::txtNome), cfg::kMaxNome);
    QLineEdit* culpado = edtNome;
    if (!erro) {
        erro = cfg::validarComprimento(host, t(txt::txtURLServidor), cfg::kMaxHost);
        culpado = edtHost;
    }
    if (!erro) {
        erro = cfg::validarPorta(porta);
        culpado = edtPorta;
    }
    if (erro) {
        marcar(culpado, true);
        caixa.MessageDlg(*erro, orv::ui::mtError, {orv::ui::mbOK});
        culpado->setFocus();
        return;
    }
    for (int i = 0; i < grdServidorCarimboTempo->topLevelItemCount(); ++i) {
        if (grdServidorCarimboTempo->topLevelItem(i)->text(1).compare(host, Qt::CaseInsensitive) == 0) {
            caixa.MessageDlg(t(txt::txtServidorJaExiste), orv::ui::mtInformation, {orv::ui::mbOK});
            return;
        }
    }
    if (grdServidorCarimboTempo->topLevelItemCount() >= kServidores) {
        caixa.MessageDlg(t(txt::txtListaServidoresCheia), orv::ui::mtInformation, {orv::ui::mbOK});
        return;
    }
    auto* item = new QTreeWidgetItem(grdServidorCarimboTempo, {nome, host, QString::number(porta.toInt())});
    grdServidorCarimboTempo->setCurrentItem(item);
    limparEdits();
}

void TfrmServidorCarimboTempo::remover() {
    if (auto* item = grdServidorCarimboTempo->currentItem()) delete item;
}

void TfrmServidorCarimboTempo::copiarLinha(int linha) {
    auto* item = grdServidorCarimboTempo->topLevelItem(linha);
    if (!item) return;
    edtNome->setText(item->text(0));
    edtHost->setText(item->text(1));
    edtPorta->setText(item->text(2));
}

bool TfrmServidorCarimboTempo::gravar() {
    try {
        orv::ini::ProfileFile ini(cfg::iniGravavel(caminhoIni_));
        caminhoIni_ = ini.path();
        for (int i = 0; i < kServidores; ++i) {
            const std::string secao = "TSPK" + std::to_string(i + 1);
            const QTreeWidgetItem* item = grdServidorCarimboTempo->topLevelItem(i);
            ini.writeString(secao, "Name", item ? s(item->text(0)) : std::string());
            ini.writeString(secao, "HostName", item ? s(item->text(1)) : std::string());
            ini.writeString(secao, "PortNumber", item ? s(item->text(2)) : std::string());
        }
        return true;
    } catch (const std::exception&) {
        cfg::caixaOuPadrao(deps_.caixa, this)
            .MessageDlg(t(txt::txtErroGravarConfiguracao), orv::ui::mtError, {orv::ui::mbOK});
        return false;
    }
}

void TfrmServidorCarimboTempo::confirmar() {
    if (!gravar()) return;
    if (modoEdicao_ == 1) {
        done(1);
        return;
    }
    if (auto* item = grdServidorCarimboTempo->currentItem()) {
        nome_ = item->text(0);
        host_ = item->text(1);
        porta_ = item->text(2).toInt();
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
