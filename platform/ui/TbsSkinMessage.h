#pragma once
// The skinned message box: one new dialog per call, built from the box's
// own tables of titles and button captions in its language `Idioma` (1
// Portuguese, 2 English, 3 Spanish; any other value reads as Portuguese),
// shown through the modal runner, freed, and its modal result returned.
//
// Layout (pixels): a 32 x 32 icon at (5, 5); the message label, auto-sized,
// at (50, 10); buttons 80 wide (wider when a caption needs it), 10 apart, as high as the control skin's
// "button" picture (25 without one), centred 10 above the bottom. Client
// height = button height + label height + 45; client width = the larger of
// the label's right edge and the buttons' total width, plus 40, within the
// skin form's limits (a message wider than the limit wraps).
//
// Default button: OK, else Yes, else Retry. Escape: Cancel, else No, else OK
// (nothing when none of them is shown). Closing the window gives Cancel (2).

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/TdmSkins.h"

class QDialog;

namespace orv::ui {

class ExecutorModal;

// One row of the button table.
struct BotaoMensagem {
    TMsgDlgBtn botao;
    const char* nome;        // objectName of the button
    const char* legenda[3];  // Portuguese, English, Spanish (UTF-8)
    int resultado;           // modal result
};
extern const BotaoMensagem kBotoesMensagem[11];

// One row of the title table (types 0-3; type 4 takes the application title).
struct TituloMensagem {
    TMsgDlgType tipo;
    const char* titulo[3];
};
extern const TituloMensagem kTitulosMensagem[4];

// The rules of the box, apart from any window.
std::optional<TMsgDlgBtn> botaoPadrao(TMsgDlgButtons botoes);
std::optional<TMsgDlgBtn> botaoEscape(TMsgDlgButtons botoes);
int larguraTotalBotoes(int quantidade);  // n * 80 + (n - 1) * 10, 0 for none
QString legendaBotao(TMsgDlgBtn botao, int idioma);
QString tituloMensagem(TMsgDlgType tipo, int idioma);

// The application's title, shown by the custom type.
inline constexpr const char* kTituloAplicacao = "Orv Signer";

class TbsSkinMessage final : public QObject, public CaixaMensagem {
    Q_OBJECT
public:
    static constexpr int kLarguraBotao = 80;
    static constexpr int kIntervaloBotoes = 10;
    static constexpr int kAlturaBotaoPadrao = 25;

    // The defaults of a box created in code; `executor` runs the dialogs
    // (the process's runner when null).
    explicit TbsSkinMessage(QObject* owner = nullptr, ExecutorModal* executor = nullptr);

    // Not owned; cleared when the skin-data object is destroyed.
    QPointer<TbsSkinData> SkinData;
    QPointer<TbsSkinData> CtrlSkinData;
    bool AlphaBlend = false;
    bool AlphaBlendAnimation = false;
    int AlphaBlendValue = 200;
    QString ButtonSkinDataName = QStringLiteral("button");
    QString MessageLabelSkinDataName = QStringLiteral("stdlabel");
    bool UseSkinFont = true;
    int Idioma = 1;
    // The help topic the next boxes name; handed to ajudaPedida.
    int HelpContext = 0;

    const QFont& DefaultFont() const { return defaultFont_; }
    const QFont& DefaultButtonFont() const { return defaultButtonFont_; }
    void setDefaultFont(const QFont& f) { defaultFont_ = f; }
    void setDefaultButtonFont(const QFont& f) { defaultButtonFont_ = f; }

    int MessageDlg(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes) override;

    // The dialog MessageDlg would show, not yet shown (the gallery renders it).
    std::unique_ptr<QDialog> criarDialogo(const QString& mensagem, TMsgDlgType tipo, TMsgDlgButtons botoes) const;

signals:
    // The help button was pressed with the dialog's help context. The button
    // is shown only while something is connected here to open that help.
    void ajudaPedida(int contexto) const;

private:
    int alturaBotao() const;
    bool ajudaDisponivel() const;

    QFont defaultFont_;
    QFont defaultButtonFont_;
    ExecutorModal* executor_;
};

}  // namespace orv::ui
