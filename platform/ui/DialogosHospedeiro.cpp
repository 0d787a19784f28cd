/*
 * Builds the two host dialogs only from strings the caller supplies. valor makes every text label
 * plain, wrapped and selectable, and comIcone sets a 32-pixel standard icon beside the leading
 * sentence. The root confirmation lays out subject, issuer, thumbprint and validity in a form,
 * with refusal as the default. The PIN prompt picks token or passphrase wording, stacks any
 * warnings in red, and enables OK only while something is typed. tomarResposta hands the text over
 * once and blanks the field, and the destructor wipes whatever was left untaken.
 */
#include "platform/ui/DialogosHospedeiro.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include <cstring>

#include "platform/ui/NomeObjeto.h"

namespace orv::ui {

namespace {

// Plain text format: a certificate subject containing "<b>" is shown as typed, never rendered as
// markup.
QLabel* valor(QWidget* pai, const QString& texto) {
    auto* l = new QLabel(texto, pai);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The standard icon of a question or a lock, beside the sentence.
QHBoxLayout* comIcone(QWidget* pai, QStyle::StandardPixmap icone, QLabel* texto) {
    auto* linha = new QHBoxLayout;
    auto* imagem = new QLabel(pai);
    // The icon comes from the widget's own style; AlignTop keeps it level with the first line when
    // the sentence wraps onto several.
    imagem->setPixmap(pai->style()->standardIcon(icone, nullptr, pai).pixmap(32, 32));
    imagem->setAlignment(Qt::AlignTop);
    linha->addWidget(imagem);
    linha->addWidget(texto, 1);
    return linha;
}

}  // namespace

DialogoConfirmaRaiz::DialogoConfirmaRaiz(const DadosConfirmacaoRaiz& dados, const TextosConfirmacaoRaiz& textos,
                                         QWidget* pai)
    : QDialog(pai) {
    setObjectName(QStringLiteral("frmConfirmaRaiz"));
    setWindowTitle(textos.titulo);
    // Wide enough for the thumbprint's twenty pairs on one line, which the
    // person reads against the published one.
    setMinimumWidth(620);
    auto* raiz = new QVBoxLayout(this);

    lblPergunta = valor(this, textos.pergunta);
    ORV_SET_OBJECT_NAME(lblPergunta);
    raiz->addLayout(comIcone(this, QStyle::SP_MessageBoxWarning, lblPergunta));

    auto* campos = new QFormLayout;
    campos->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    lblAssunto = valor(this, dados.assunto);
    ORV_SET_OBJECT_NAME(lblAssunto);
    lblEmissor = valor(this, dados.emissor);
    ORV_SET_OBJECT_NAME(lblEmissor);
    lblThumbprint = valor(this, dados.thumbprint);
    ORV_SET_OBJECT_NAME(lblThumbprint);
    // A fixed-width font keeps the hexadecimal pairs in even columns for comparison character by
    // character.
    lblThumbprint->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // periodo's %1 and %2 take validoDe and validoAte in that order: "A" and "B" give "de A até
    // B".
    lblValidade = valor(this, textos.periodo.arg(dados.validoDe, dados.validoAte));
    ORV_SET_OBJECT_NAME(lblValidade);
    campos->addRow(textos.assunto, lblAssunto);
    campos->addRow(textos.emissor, lblEmissor);
    campos->addRow(textos.thumbprint, lblThumbprint);
    campos->addRow(textos.validade, lblValidade);
    raiz->addLayout(campos);

    lblConfirmacao = valor(this, textos.confirmacao);
    ORV_SET_OBJECT_NAME(lblConfirmacao);
    raiz->addWidget(lblConfirmacao);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnSim = new QPushButton(textos.sim, this);
    ORV_SET_OBJECT_NAME(btnSim);
    btnNao = new QPushButton(textos.nao, this);
    ORV_SET_OBJECT_NAME(btnNao);
    // Trusting a root is the choice that must be made on purpose: Enter refuses.
    btnSim->setAutoDefault(false);
    btnNao->setDefault(true);
    botoes->addWidget(btnSim);
    botoes->addWidget(btnNao);
    raiz->addLayout(botoes);
    connect(btnSim, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNao, &QPushButton::clicked, this, &QDialog::reject);
    // Keyboard focus also starts on the refusing button, so Space as well as Enter declines.
    btnNao->setFocus();
}

DialogoPIN::DialogoPIN(const DadosPIN& dados, const TextosPIN& textos, QWidget* pai) : QDialog(pai) {
    setObjectName(QStringLiteral("frmPIN"));
    // An empty token label selects the passphrase wording throughout: title, request, field label
    // and wrong-answer text.
    const bool token = !dados.token.isEmpty();
    setWindowTitle(token ? textos.titulo : textos.tituloSenha);
    setMinimumWidth(440);
    auto* raiz = new QVBoxLayout(this);

    // pedidoToken fills %1, %2, %3 with label, serial and certificate in order; pedidoSenha takes
    // only the certificate.
    lblPedido = valor(this, token ? textos.pedidoToken.arg(dados.token, dados.serial, dados.certificado)
                                  : textos.pedidoSenha.arg(dados.certificado));
    ORV_SET_OBJECT_NAME(lblPedido);
    raiz->addLayout(comIcone(this, QStyle::SP_MessageBoxQuestion, lblPedido));

    QStringList situacao;
    // Warnings stack one per line: a refused answer on the final try gives two lines. Poucas and
    // Ultima exclude each other, being one enum value.
    if (dados.respostaErrada) situacao << (token ? textos.pinErrado : textos.senhaErrada);
    if (dados.tentativas == DadosPIN::Tentativas::Poucas) situacao << textos.poucasTentativas;
    if (dados.tentativas == DadosPIN::Tentativas::Ultima) situacao << textos.ultimaTentativa;
    lblSituacao = valor(this, situacao.join(QLatin1Char('\n')));
    ORV_SET_OBJECT_NAME(lblSituacao);
    lblSituacao->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    // Hidden when there is no warning, so no empty red line takes up space.
    lblSituacao->setVisible(!situacao.isEmpty());
    raiz->addWidget(lblSituacao);

    auto* linha = new QHBoxLayout;
    lblPIN = new QLabel(token ? textos.rotuloPIN : textos.rotuloSenha, this);
    ORV_SET_OBJECT_NAME(lblPIN);
    edtPIN = new QLineEdit(this);
    ORV_SET_OBJECT_NAME(edtPIN);
    edtPIN->setEchoMode(QLineEdit::Password);
    // No completion, no drag out of the field, no input method keeping the text.
    edtPIN->setDragEnabled(false);
    edtPIN->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtPIN->setContextMenuPolicy(Qt::NoContextMenu);
    lblPIN->setBuddy(edtPIN);
    linha->addWidget(lblPIN);
    linha->addWidget(edtPIN, 1);
    raiz->addLayout(linha);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    btnOK = new QPushButton(textos.ok, this);
    ORV_SET_OBJECT_NAME(btnOK);
    btnOK->setDefault(true);
    // OK starts disabled and the textChanged handler below enables it only for non-empty text, so
    // the button can never accept an empty answer.
    btnOK->setEnabled(false);
    btnCancelar = new QPushButton(textos.cancelar, this);
    ORV_SET_OBJECT_NAME(btnCancelar);
    btnCancelar->setAutoDefault(false);
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    raiz->addLayout(botoes);
    connect(edtPIN, &QLineEdit::textChanged, this, [this](const QString& s) { btnOK->setEnabled(!s.isEmpty()); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    edtPIN->setFocus();
}

// If tomarResposta was already called the field is empty, and this wipes zero bytes.
DialogoPIN::~DialogoPIN() {
    // Whatever was typed and not taken does not outlive the window.
    QByteArray resto = tomarResposta();
    std::memset(resto.data(), 0, static_cast<std::size_t>(resto.size()));
}

// "1234" comes back as four UTF-8 bytes. The field is then set to four spaces and cleared, and the
// local copy is overwritten with zeros. A second call returns an empty array.
QByteArray DialogoPIN::tomarResposta() {
    QString texto = edtPIN->text();
    QByteArray resposta = texto.toUtf8();
    // Overwrite the field with as many blanks before emptying it, so the
    // characters do not linger in the buffer the field reuses.
    edtPIN->setText(QString(texto.size(), QLatin1Char(' ')));
    edtPIN->clear();
    texto.fill(QChar(0));
    return resposta;
}

}  // namespace orv::ui
