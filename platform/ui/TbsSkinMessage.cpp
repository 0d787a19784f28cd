/*
 * Builds the skinned message box as a fixed-size QDialog and runs it through a modal executor,
 * returning the code of the button pressed. criarDialogo measures the buttons taken from
 * kBotoesMensagem, then lays out an icon, the message label and a centred row of buttons, and
 * sizes the form between the skin's limits and the screen's width. Captions and titles come from
 * tables with one column per language, picked by coluna. The object names it sets (bsMessageForm,
 * Message and each button's name) are what the scripted executor addresses.
 */
#include "platform/ui/TbsSkinMessage.h"

#include <QMetaMethod>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <vector>

#include "platform/ui/ExecutorModal.h"

namespace orv::ui {

// linha() reads a row at its button's own enum value, so each row must stay at that index; this
// order is also the order the buttons appear in. Help's mrNone is never used, since Help asks for
// help instead of closing.
const BotaoMensagem kBotoesMensagem[11] = {
    {mbYes, "Yes", {"&Sim", "&Yes", "S\xC3\xAD"}, mrYes},
    {mbNo, "No", {"&N\xC3\xA3o", "&No", "No"}, mrNo},
    {mbOK, "OK", {"OK", "OK", "Ok"}, mrOk},
    {mbCancel, "Cancel", {"Cancelar", "Cancel", "Cancelaci\xC3\xB3n"}, mrCancel},
    {mbAbort, "Abort", {"&Abortar", "&Abort", "Interrupci\xC3\xB3n"}, mrAbort},
    {mbRetry, "Retry", {"&Repetir", "&Retry", "Recomprobaci\xC3\xB3n"}, mrRetry},
    {mbIgnore, "Ignore", {"&Ignorar", "&Ignore", "No hace caso"}, mrIgnore},
    {mbAll, "All", {"&Todos", "&All", "Todos"}, mrAll},
    {mbNoToAll, "NoToAll", {"N\xC3\xA3o para todos", "N&oToAll", "No a todos "}, mrNoToAll},
    {mbYesToAll, "YesToAll", {"&Sim para todos", "&YesToAll", "S\xC3\xAD a todos"}, mrYesToAll},
    {mbHelp, "Help", {"&Ajuda", "&Help", "Ayuda"}, mrNone},
};

// tituloMensagem reads a row at the type's own value, so the rows follow the enum from mtWarning
// to mtConfirmation.
const TituloMensagem kTitulosMensagem[4] = {
    {mtWarning, {"Advert\xC3\xAAncia", "Warning", "Advirtiendo"}},
    {mtError, {"Erro", "Error", "Error"}},
    {mtInformation, {"Informa\xC3\xA7\xC3\xA3o", "Information", "Informaci\xC3\xB3n"}},
    {mtConfirmation, {"Confirma\xC3\xA7\xC3\xA3o", "Confirm", "Confirme"}},
};

namespace {

// The skins' button padding and border, both sides.
constexpr int kMargemLegenda = 18;

// 0-based column of the language; anything but 2 and 3 is Portuguese.
int coluna(int idioma) { return (idioma == 2 || idioma == 3) ? idioma - 1 : 0; }

// With coluna: idioma 3 takes column 2, idioma 2 takes column 1, and 0, 1 or 7 take column 0.
const BotaoMensagem& linha(TMsgDlgBtn b) { return kBotoesMensagem[static_cast<int>(b)]; }

// Shown messages may use CR LF or LF CR; a label wants LF alone.
QString textoParaRotulo(const QString& mensagem) {
    QString t = mensagem;
    // CR LF goes first: replacing lone CRs first would turn "a\r\nb" into two line breaks instead
    // of one.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QStyle::StandardPixmap iconeDoTipo(TMsgDlgType tipo) {
    switch (tipo) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
    }
}

// The dialog form: Escape presses the escape button (nothing without one);
// closing the window gives Cancel.
class TbsMessageForm final : public QDialog {
public:
    using QDialog::QDialog;
    QPushButton* botaoEscape = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Only a plain Escape is handled here, in place of QDialog's own; every other key, and
        // Escape with modifiers, goes to QDialog.
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            if (botaoEscape) botaoEscape->click();
            e->accept();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    // Any rejection, closing the window included, ends with mrCancel even when no Cancel button is
    // shown.
    void reject() override { done(mrCancel); }
};

}  // namespace

std::optional<TMsgDlgBtn> botaoPadrao(TMsgDlgButtons botoes) {
    // Example: Yes|No makes Yes the default and No the escape button; OK alone is both.
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (botoes.contem(b)) return b;
    return std::nullopt;
}

std::optional<TMsgDlgBtn> botaoEscape(TMsgDlgButtons botoes) {
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
        if (botoes.contem(b)) return b;
    return std::nullopt;
}

int larguraTotalBotoes(int quantidade) {
    // Example: 3 buttons take 3 button widths plus 2 gaps; 0 or fewer take 0.
    return quantidade <= 0 ? 0
                           : quantidade * TbsSkinMessage::kLarguraBotao + (quantidade - 1) * TbsSkinMessage::kIntervaloBotoes;
}

QString legendaBotao(TMsgDlgBtn botao, int idioma) { return QString::fromUtf8(linha(botao).legenda[coluna(idioma)]); }

QString tituloMensagem(TMsgDlgType tipo, int idioma) {
    // A type outside mtWarning..mtConfirmation gets the application's title.
    if (tipo < mtWarning || tipo > mtConfirmation) return QString::fromUtf8(kTituloAplicacao);
    return QString::fromUtf8(kTitulosMensagem[tipo].titulo[coluna(idioma)]);
}

TbsSkinMessage::TbsSkinMessage(QObject* owner, ExecutorModal* executor) : QObject(owner), executor_(executor) {
    defaultFont_ = QFont(QStringLiteral("Arial"));
    defaultFont_.setPixelSize(14);
    defaultButtonFont_ = defaultFont_;
}

int TbsSkinMessage::alturaBotao() const {
    // The skin's height is used only when skin data is loaded, not empty, and has a height for
    // ButtonSkinDataName; otherwise the default.
    if (CtrlSkinData && !CtrlSkinData->vazio())
        if (auto h = CtrlSkinData->alturaControle(ButtonSkinDataName)) return *h;
    return kAlturaBotaoPadrao;
}

namespace {

// The buttons shown, in order, each with its width, and their total width
// with the gaps. Buttons are 80 wide unless their caption needs more (a few
// Spanish captions do): a caption is never cut.
struct BotoesMedidos {
    std::vector<std::pair<const BotaoMensagem*, int>> mostrados;
    int largura = 0;
};

BotoesMedidos medirBotoes(TMsgDlgButtons botoes, const QFont& fonte, int idioma) {
    const QFontMetrics medidas(fonte);
    BotoesMedidos m;
    // Walking the table rather than the caller's set fixes the buttons' order; the '&' is dropped
    // before measuring because it is not drawn.
    for (const BotaoMensagem& b : kBotoesMensagem) {
        if (!botoes.contem(b.botao)) continue;
        QString legenda = QString::fromUtf8(b.legenda[coluna(idioma)]);
        legenda.remove(QLatin1Char('&'));
        const int largura = std::max(TbsSkinMessage::kLarguraBotao, medidas.horizontalAdvance(legenda) + kMargemLegenda);
        m.largura += (m.mostrados.empty() ? 0 : TbsSkinMessage::kIntervaloBotoes) + largura;
        m.mostrados.emplace_back(&b, largura);
    }
    return m;
}

// The message at (50, 10), sized to its text.
QLabel* criarRotuloMensagem(QWidget* form, const QString& mensagem, const QFont& fonte, int larguraMaxima) {
    auto* rotulo = new QLabel(form);
    rotulo->setObjectName(QStringLiteral("Message"));
    rotulo->setTextFormat(Qt::PlainText);  // file names are never markup
    rotulo->setFont(fonte);
    rotulo->setText(textoParaRotulo(mensagem));
    rotulo->move(50, 10);
    rotulo->adjustSize();
    // Beyond the form's limit the label wraps instead of being cut.
    const int larguraRotuloMaxima = larguraMaxima - 40 - 50;
    if (rotulo->width() > larguraRotuloMaxima) {
        rotulo->setWordWrap(true);
        rotulo->setFixedWidth(larguraRotuloMaxima);
        // The height is fixed from the wrapped text, so every line shows.
        rotulo->setFixedHeight(rotulo->heightForWidth(larguraRotuloMaxima));
    }
    return rotulo;
}

}  // namespace

std::unique_ptr<QDialog> TbsSkinMessage::criarDialogo(const QString& mensagem, TMsgDlgType tipo,
                                                      TMsgDlgButtons botoes) const {
    // The form has no parent and is owned by the returned pointer; every label and button is its
    // child and goes with it.
    auto form = std::make_unique<TbsMessageForm>(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                                              Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    form->setObjectName(QStringLiteral("bsMessageForm"));
    form->setModal(true);
    form->setWindowTitle(tituloMensagem(tipo, Idioma));
    if (SkinData) SkinData->aplicar(*form);
    // AlphaBlendValue runs 0 to 255 onto opacity 0 to 1: 204 gives 0.8.
    if (AlphaBlend) form->setWindowOpacity(AlphaBlendValue / 255.0);

    // Kept on the form so the Help button reads the context when clicked.
    form->setProperty("helpContext", HelpContext);
    // A help button nobody answers would be a dead button: it is shown only
    // while the program listens for help requests.
    if (botoes.contem(mbHelp) && !ajudaDisponivel()) {
        // The set is rebuilt button by button through com(), leaving out mbHelp.
        TMsgDlgButtons semAjuda;
        for (const BotaoMensagem& b : kBotoesMensagem)
            if (b.botao != mbHelp && botoes.contem(b.botao)) semAjuda = semAjuda.com(b.botao);
        botoes = semAjuda;
    }

    const int bh = alturaBotao();
    const auto [mostrados, larguraBotoes] = medirBotoes(botoes, defaultButtonFont_, Idioma);
    const int larguraMinima = SkinData ? SkinData->larguraMinimaForm : 150;
    int larguraMaxima = SkinData ? SkinData->larguraMaximaForm : 900;
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        larguraMaxima = std::min(larguraMaxima, tela->availableGeometry().width());

    if (tipo != mtCustom) {
        auto* imagem = new QLabel(form.get());
        imagem->setObjectName(QStringLiteral("Image"));
        imagem->setGeometry(5, 5, 32, 32);
        imagem->setPixmap(form->style()->standardIcon(iconeDoTipo(tipo)).pixmap(32, 32));
    }

    QLabel* rotulo = criarRotuloMensagem(form.get(), mensagem, defaultFont_, larguraMaxima);

    // Button, label and 45 pixels of margins: a 25-high button under a 17-high label gives 87.
    const int alturaCliente = bh + rotulo->height() + 45;
    int larguraCliente = std::max(rotulo->x() + rotulo->width(), larguraBotoes) + 40;
    // The limit never cuts a button off: a box with many buttons grows.
    larguraCliente = std::clamp(larguraCliente, larguraMinima, std::max({larguraMinima, larguraMaxima, larguraBotoes + 40}));
    form->setFixedSize(larguraCliente, alturaCliente);

    const auto padrao = botaoPadrao(botoes);
    const auto escape = botaoEscape(botoes);
    // Centres the row; topo leaves 10 pixels below it.
    int x = (larguraCliente - larguraBotoes) / 2;
    const int topo = alturaCliente - bh - 10;
    QPushButton* foco = nullptr;
    for (const auto& [linhaBotao, largura] : mostrados) {
        const BotaoMensagem& b = *linhaBotao;
        auto* botao = new QPushButton(QString::fromUtf8(b.legenda[coluna(Idioma)]), form.get());
        botao->setObjectName(QString::fromLatin1(b.nome));
        botao->setFont(defaultButtonFont_);
        botao->setGeometry(x, topo, largura, bh);
        botao->setFocusPolicy(Qt::StrongFocus);
        // With autoDefault off, moving focus among the buttons does not change which one Enter
        // presses.
        botao->setAutoDefault(false);
        x += largura + kIntervaloBotoes;
        if (padrao == b.botao) {
            botao->setDefault(true);
            // The default button takes the focus; without one, the first button shown keeps it
            // through the check at the loop's end.
            foco = botao;
        }
        if (escape == b.botao) static_cast<TbsMessageForm*>(form.get())->botaoEscape = botao;
        if (b.botao == mbHelp) {
            // Help leaves the box open and asks for help with the form's context.
            QObject::connect(botao, &QPushButton::clicked, this, [this, f = form.get()] { emit ajudaPedida(f->property("helpContext").toInt()); });
        } else {
            const int resultado = b.resultado;
            // Every other button ends the dialog with its row's result code.
            QObject::connect(botao, &QPushButton::clicked, form.get(), [f = form.get(), resultado] { f->done(resultado); });
        }
        if (!foco) foco = botao;
    }
    if (foco) foco->setFocus();
    return form;
}

bool TbsSkinMessage::ajudaDisponivel() const {
    // True only while some receiver is connected to ajudaPedida.
    return isSignalConnected(QMetaMethod::fromSignal(&TbsSkinMessage::ajudaPedida));
}

int TbsSkinMessage::MessageDlg(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes) {
    auto dialogo = criarDialogo(mensagem, tipo, botoes);
    // The dialog is destroyed when this returns; with no executor given, the one from
    // executorModal() runs it.
    return (executor_ ? *executor_ : executorModal()).executar(*dialogo);
}

}  // namespace orv::ui
