/*
 * Builds the time-stamp details dialog. montarModeloCarimbo reads a stamp once into a
 * ModeloCarimbo, holding the validity flags, the ordered field list with pictures, the issuer's
 * parts and the General tab values, and the dialog only displays that model. Built from a live
 * stamp, the dialog also keeps the stamp so it can show the TSA's certificate. Both constructors
 * run construir, preencher and mudeIdioma in that order: filling needs the widgets, and
 * mudeIdioma's status-tree texts need the items preencher creates. OK closes with result 1 and
 * Escape with 2.
 */
#include "desktop/ui/verificacao/TfVerificaDetalhesTSPK.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/core/wrappers/Desfecho.h"
#include "desktop/core/verification/TOrvCarimboTempo.h"
#include "desktop/ui/verificacao/ChamadaSegura.h"
#include "desktop/ui/verificacao/Imagens.h"
#include "platform/ui/NomeObjeto.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui {

namespace {
namespace txt = orv::idioma;
QString q(const std::string& s) { return QString::fromStdString(s); }

QString legendaEmissor() { return t(txt::txtEmitidoPor) + QStringLiteral(": "); }

// Names the hash by the imprint's length in hex digits, two per byte: 40 digits (20 bytes) give
// SHA1 and 64 give SHA256. Any other length, "-1" included, gives an empty name.
QString nomeResumo(const QString& imprint) {
    switch (imprint.size()) {
        case 40: return QStringLiteral("SHA1");
        case 56: return QStringLiteral("SHA224");
        case 64: return QStringLiteral("SHA256");
        case 128: return QStringLiteral("SHA512");
        default: return {};
    }
}
}  // namespace

ModeloCarimbo montarModeloCarimbo(TOrvCarimboTempo& c) {
    ModeloCarimbo m;
    TOrvCertificado* tsa = c.getCertificadoCarimbadora();
    const QString utc = q(seguro([&] { return c.getDataUTC(); }));
    // The date is set before verificarValidade so the TSA certificate is judged at the stamp's UTC
    // time. Without a TSA certificate, certificadoValido keeps ModeloCarimbo's default.
    if (tsa != nullptr) {
        seguro([&] { return tsa->setDataVerifica(utc.toStdString()); }, 0);
        m.certificadoValido = seguro([&] { return tsa->verificarValidade(); }, false);
    }
    m.carimboValido = isCarimboAssinaturaValido(seguro([&] { return c.getStatus(); }, 0));

    // Passes -1 as the picture number when none is given.
    auto campo = [&](const QString& legenda, const QString& valor, int imagem = -1) {
        m.campos.push_back({legenda, valor, imagem});
    };
    const QString doisPontos = QStringLiteral(": ");
    // A field is skipped when its value is -1, whether the getter returned it, returned the string
    // "-1", or threw and hit the -1 fallback. The hash-type row is the exception and is always
    // added, even with an empty name.
    if (const int versao = seguro([&] { return c.getVersao(); }, -1); versao != -1)
        campo(t(txt::txtVersao) + doisPontos, QString::number(versao));
    if (const QString politica = q(seguro([&] { return c.getPolitica(); })); !politica.isEmpty())
        campo(t(txt::txtPoliticaDatacao) + doisPontos, politica, 1);
    const QString imprint = q(seguro([&] { return c.getTSAHash(); }));
    campo(t(txt::txtTipo) + QStringLiteral(" ") + t(txt::txtResumoCriptografico) + doisPontos, nomeResumo(imprint), 2);
    if (imprint != QStringLiteral("-1")) campo(t(txt::txtResumoCriptografico) + doisPontos, imprint, 3);
    const QString serial = q(seguro([&] { return c.getNumeroSerial(); }));
    if (serial != QStringLiteral("-1")) campo(t(txt::txtNumeroSerial) + doisPontos, serial, 4);
    const QString local = q(seguro([&] { return c.getDataCalculada(); }));
    if (local != QStringLiteral("-1")) campo(t(txt::txtDataHora) + QStringLiteral("(Local): "), local);
    if (utc != QStringLiteral("-1")) campo(t(txt::txtDataHora) + QStringLiteral("(UTC): "), utc);
    // Only the seconds value is tested for "-1". The three parts are joined as s.ms.us, so "1",
    // "500" and "0" read "1.500.0".
    if (const QString s = q(seguro([&] { return c.getAccuracySegundos(); })); s != QStringLiteral("-1"))
        campo(t(txt::txtPrecisao) + QStringLiteral(" (s.ms.us)") + doisPontos,
              s + QStringLiteral(".") + q(seguro([&] { return c.getAccuracyMilisegundos(); })) + QStringLiteral(".") +
                  q(seguro([&] { return c.getAccuracyMicrosegundos(); })));
    if (const int nonce = seguro([&] { return c.getNonce(); }, -1); nonce != -1)
        campo(QStringLiteral("Nonce") + doisPontos, QString::number(nonce));
    if (tsa != nullptr) {
        const QString cn = q(seguro([&] { return tsa->getAssuntoCN(); }));
        const QString o = q(seguro([&] { return tsa->getAssuntoO(); }));
        const QString ou = q(seguro([&] { return tsa->getAssuntoOU(); }));
        m.emissor = {cn, o, ou, q(seguro([&] { return tsa->getAssuntoL(); })),
                     q(seguro([&] { return tsa->getAssuntoS(); })), q(seguro([&] { return tsa->getAssuntoC(); })),
                     q(seguro([&] { return tsa->getAssuntoE(); }))};
        // The issuer row appears only when CN, O or OU is present. It joins the non-empty parts of
        // all seven with ", ", so CN "A" and O "B" give "A, B".
        if (!cn.isEmpty() || !o.isEmpty() || !ou.isEmpty()) {
            QStringList partes;
            for (const QString& p : m.emissor)
                if (!p.isEmpty()) partes << p;
            campo(legendaEmissor(), partes.join(QStringLiteral(", ")));
        }
        // Uses the OU unless it is empty or equals the Portuguese blank marker, in which case the
        // CN is used.
        m.emitidoPor = (ou.isEmpty() || ou == QString::fromUtf8(txt::txtEmBranco[txt::Portugues])) ? cn : ou;
    }
    // The General tab gets these values as they were read, "-1" included, unlike the field list.
    m.numeroSerial = serial;
    m.dataLocal = local;
    m.dataUTC = utc;
    return m;
}

// Keeps the stamp so ligarSinais and exibirCertificado can reach its TSA certificate later; the
// stamp must therefore outlive the dialog.
TfVerificaDetalhesTSPK::TfVerificaDetalhesTSPK(TOrvCarimboTempo& carimbo, QWidget* dono)
    : QDialog(dono), carimbo_(&carimbo), modelo_(montarModeloCarimbo(carimbo)) {
    construir();
    preencher();
    mudeIdioma();
}

// Shows the given model without reading any stamp.
TfVerificaDetalhesTSPK::TfVerificaDetalhesTSPK(ModeloCarimbo modelo, QWidget* dono)
    : QDialog(dono), modelo_(std::move(modelo)) {
    construir();
    preencher();
    mudeIdioma();
}

void TfVerificaDetalhesTSPK::construir() {
    setObjectName(QStringLiteral("fVerificaDetalhesTSPK"));
    setProperty("skin", QStringLiteral("interna"));
    // Wide enough for a token's whole serial number: 160 bits are up to 49
    // decimal digits.
    setMinimumSize(560, 440);

    // The tabs start untitled; mudeIdioma names them.
    bsDetalhes = new QTabWidget(this);
    lb_Geral1 = new QWidget;
    lb_detalhes = new QWidget;
    ORV_SET_OBJECT_NAME(bsDetalhes);
    ORV_SET_OBJECT_NAME(lb_Geral1);
    ORV_SET_OBJECT_NAME(lb_detalhes);
    bsDetalhes->addTab(lb_Geral1, QString());
    bsDetalhes->addTab(lb_detalhes, QString());

    criarAbaGeral();
    criarAbaDetalhes();
    criarRodape();
    ligarSinais();
}

void TfVerificaDetalhesTSPK::criarAbaGeral() {
    lbArqAssinado = new QLabel(lb_Geral1);
    QFont negrito = lbArqAssinado->font();
    negrito.setBold(true);
    // The heading is bold and 1.2 times the default point size.
    negrito.setPointSizeF(negrito.pointSizeF() * 1.2);
    lbArqAssinado->setFont(negrito);
    lbNroRecibo = new QLabel(lb_Geral1);
    lbDataUTC = new QLabel(lb_Geral1);
    lbDataLocal = new QLabel(lb_Geral1);
    lbEmitidoPor = new QLabel(lb_Geral1);
    edNumRecibo = new QLineEdit(lb_Geral1);
    edDataHora = new QLineEdit(lb_Geral1);
    edDataHoraLocal = new QLineEdit(lb_Geral1);
    edEmitidoPor = new QLineEdit(lb_Geral1);
    // Read-only, so the values can be selected and copied but not edited.
    for (QLineEdit* e : {edNumRecibo, edDataHora, edDataHoraLocal, edEmitidoPor}) e->setReadOnly(true);
    tvStatusAssinatura = new QTreeWidget(lb_Geral1);
    tvStatusAssinatura->setHeaderHidden(true);
    btExibirCert = new QPushButton(lb_Geral1);
    ORV_SET_OBJECT_NAME(lbArqAssinado);
    ORV_SET_OBJECT_NAME(lbNroRecibo);
    ORV_SET_OBJECT_NAME(lbDataUTC);
    ORV_SET_OBJECT_NAME(lbDataLocal);
    ORV_SET_OBJECT_NAME(lbEmitidoPor);
    ORV_SET_OBJECT_NAME(edNumRecibo);
    ORV_SET_OBJECT_NAME(edDataHora);
    ORV_SET_OBJECT_NAME(edDataHoraLocal);
    ORV_SET_OBJECT_NAME(edEmitidoPor);
    ORV_SET_OBJECT_NAME(tvStatusAssinatura);
    ORV_SET_OBJECT_NAME(btExibirCert);

    auto* geral = new QVBoxLayout(lb_Geral1);
    geral->addWidget(lbArqAssinado);
    auto* form = new QFormLayout;
    form->addRow(lbNroRecibo, edNumRecibo);
    form->addRow(lbDataUTC, edDataHora);
    form->addRow(lbDataLocal, edDataHoraLocal);
    form->addRow(lbEmitidoPor, edEmitidoPor);
    geral->addLayout(form);
    geral->addWidget(tvStatusAssinatura, 1);
    auto* linhaBotao = new QHBoxLayout;
    linhaBotao->addStretch(1);
    linhaBotao->addWidget(btExibirCert);
    geral->addLayout(linhaBotao);
}

void TfVerificaDetalhesTSPK::criarAbaDetalhes() {
    ls_detalhes1 = new QLabel(lb_detalhes);
    ListView = new QTreeWidget(lb_detalhes);
    // Two columns, field and value: the first fits its contents and the last takes the remaining
    // width.
    ListView->setColumnCount(2);
    ListView->setRootIsDecorated(false);
    ListView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ListView->header()->setStretchLastSection(true);
    pValores = new QPlainTextEdit(lb_detalhes);
    pValores->setReadOnly(true);
    // Caps the lower box at 110 pixels so the field list keeps most of the tab.
    pValores->setMaximumHeight(110);
    ORV_SET_OBJECT_NAME(ls_detalhes1);
    ls_detalhes1->setBuddy(ListView);  // "&Detalhes" is a mnemonic, not an ampersand
    ORV_SET_OBJECT_NAME(ListView);
    ORV_SET_OBJECT_NAME(pValores);
    auto* detalhes = new QVBoxLayout(lb_detalhes);
    detalhes->addWidget(ls_detalhes1);
    detalhes->addWidget(ListView, 1);
    detalhes->addWidget(pValores);
}

void TfVerificaDetalhesTSPK::criarRodape() {
    botao_ok = new QPushButton(this);
    ORV_SET_OBJECT_NAME(botao_ok);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(bsDetalhes, 1);
    auto* rodape = new QHBoxLayout;
    rodape->addStretch(1);
    rodape->addWidget(botao_ok);
    raiz->addLayout(rodape);
}

void TfVerificaDetalhesTSPK::ligarSinais() {
    // OK closes with 1; Escape, caught in eventFilter, closes with 2.
    connect(botao_ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(btExibirCert, &QPushButton::clicked, this, &TfVerificaDetalhesTSPK::exibirCertificado);
    // A click and the arrow keys both show the current field.
    connect(ListView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* i) { selecionarCampo(i ? ListView->indexOfTopLevelItem(i) : -1); });
    // Installed on every child that exists at this point, so Escape closes the dialog from
    // whichever widget has focus. This has to run after construir has created all the widgets.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // Enabled only with a live stamp that has a TSA certificate.
    btExibirCert->setEnabled(carimbo_ != nullptr && carimbo_->getCertificadoCarimbadora() != nullptr);
}

void TfVerificaDetalhesTSPK::preencher() {
    tvStatusAssinatura->clear();
    // The root reports the TSA certificate's validity and its child reports the stamp's.
    // Qt::UserRole + 1 holds 2 for pass and 1 for fail, and the texts are set later in mudeIdioma.
    auto* raiz = new QTreeWidgetItem(tvStatusAssinatura);
    raiz->setIcon(0, iconeSinal(modelo_.certificadoValido ? Sinal::Passou : Sinal::Falhou));
    raiz->setData(0, Qt::UserRole + 1, modelo_.certificadoValido ? 2 : 1);
    auto* filho = new QTreeWidgetItem(raiz);
    filho->setIcon(0, iconeSinal(modelo_.carimboValido ? Sinal::Passou : Sinal::Falhou));
    filho->setData(0, Qt::UserRole + 1, modelo_.carimboValido ? 2 : 1);
    tvStatusAssinatura->expandAll();

    ListView->clear();
    // One row per field in the model's order, so a row's index is also its index into campos, as
    // selecionarCampo relies on.
    for (const CampoCarimbo& c : modelo_.campos)
        (new QTreeWidgetItem(ListView, {c.legenda, c.valor}))->setIcon(0, iconeCampoCarimbo(c.imagem));
    edNumRecibo->setText(modelo_.numeroSerial);
    // A number longer than the field reads from its first digit.
    edNumRecibo->setCursorPosition(0);
    edDataHoraLocal->setText(modelo_.dataLocal);
    edDataHora->setText(modelo_.dataUTC);
    edEmitidoPor->setText(modelo_.emitidoPor);
}

void TfVerificaDetalhesTSPK::mudeIdioma() {
    setWindowTitle(t(txt::txtTituloCarimboTempo));
    bsDetalhes->setTabText(0, t(txt::txtGeral));
    bsDetalhes->setTabText(1, t(txt::txtDetalhes));
    ls_detalhes1->setText(t(txt::txtDetalhes));
    lbArqAssinado->setText(t(txt::txtCarimboDoTempo));
    lbNroRecibo->setText(t(txt::txtNumeroSerial));
    lbDataLocal->setText(t(txt::txtDataHora) + t(txt::txtSufixoLocal));
    lbDataUTC->setText(t(txt::txtDataHora) + t(txt::txtSufixoUTC));
    lbEmitidoPor->setText(t(txt::txtEmitidoPor));
    btExibirCert->setText(t(txt::txtExibirCertificado));
    btExibirCert->setToolTip(t(txt::txtExibeCertificadoSelecionado));
    ListView->setHeaderLabels({t(txt::txtCampo), t(txt::txtValor)});
    botao_ok->setText(t(txt::txtOk));
    // Guarded because the status tree is filled by preencher; when it is missing, the static
    // captions are still set.
    if (QTreeWidgetItem* raiz = tvStatusAssinatura->topLevelItem(0)) {
        // An invalid TSA certificate is labelled as expired.
        raiz->setText(0, modelo_.certificadoValido ? t(txt::txtCertificadoSignatarioValido) : t(txt::txtCertificadoExpirado));
        if (QTreeWidgetItem* filho = raiz->child(0))
            filho->setText(0, modelo_.carimboValido ? t(txt::txtCarimboValido) : t(txt::txtCarimboInvalido));
    }
}

// Fills the lower box with the field's legend followed by its value. The issuer row instead shows
// seven labelled lines, CN through E, but only when emissor holds seven entries, as
// montarModeloCarimbo fills it when a TSA certificate exists. An index out of range leaves the box
// empty.
void TfVerificaDetalhesTSPK::selecionarCampo(int indice) {
    pValores->clear();
    if (indice < 0 || indice >= static_cast<int>(modelo_.campos.size())) return;
    const CampoCarimbo& c = modelo_.campos[indice];
    QStringList linhas{c.legenda};
    // The issuer row is recognised by its legend in the current language.
    if (c.legenda == legendaEmissor() && modelo_.emissor.size() == 7) {
        const char* const rotulos[7] = {"CN: ", "O: ", "OU: ", "L: ", "S: ", "C: ", "E: "};
        for (int i = 0; i < 7; ++i) linhas << QString::fromLatin1(rotulos[i]) + modelo_.emissor[i];
    } else {
        linhas << c.valor;
    }
    pValores->setPlainText(linhas.join(QStringLiteral("\n")));
    // When called from currentItemChanged the item is already current, so nothing is set; a call
    // with another index moves the selection, which calls back once.
    if (ListView->currentItem() != ListView->topLevelItem(indice)) ListView->setCurrentItem(ListView->topLevelItem(indice));
}

void TfVerificaDetalhesTSPK::exibirCertificado() {
    // Any exception from showing the certificate is swallowed, and the dialog stays open.
    try {
        if (carimbo_ != nullptr)
            if (TOrvCertificado* tsa = carimbo_->getCertificadoCarimbadora()) tsa->mostrarCertificado();
    } catch (const std::exception&) {
    }
}

bool TfVerificaDetalhesTSPK::eventFilter(QObject* objeto, QEvent* evento) {
    // Escape from the dialog or any filtered child ends it with 2; every other event goes on to
    // QDialog.
    if (evento->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
        done(2);
        return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

}  // namespace orv::desktop::ui
