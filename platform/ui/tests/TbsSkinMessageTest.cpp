/*
 * Tests the skinned message box: which buttons each set shows, their left-to-right order, size and
 * default, and what a click, Escape, Return or closing the window returns. It also covers the
 * titles and captions for each language, how the message length and the skin data shape the
 * window, and the help button's signal. Real modal runs are driven by ConduzirModal, which acts on
 * the dialog once it appears and reports a dialog that stays open or never appears. criarDialogo
 * builds the dialog without running it, so its geometry can be read directly. A scripted
 * ExecutorModal and CaixaMensagemRoteirizada show that answers can come without any window at all.
 */
#include "platform/ui/TbsSkinMessage.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "platform/ui/ExecutorModal.h"
#include "platform/ui/TdmSkins.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "platform/ui/testing/ConduzirModal.h"

namespace orv::ui {
namespace {

using testing::ConduzirModal;

// One row of the button table: the set asked for, the expected objectNames in x order, the default
// button, and the results of Escape and Return.
struct CasoBotoes {
    const char* nome;
    TMsgDlgButtons botoes;
    std::vector<const char*> ordem;  // objectNames, left to right
    const char* padrao;              // default button, or ""
    int escape;                      // result of Escape; mrNone: Escape does nothing
    int enter;                       // result of Return (the default button's)
};

class MessageBoxButtons : public ::testing::TestWithParam<CasoBotoes> {};

// Every button of the set, pressed in a real modal dialog, gives its result.
TEST_P(MessageBoxButtons, EachButtonGivesItsModalResult) {
    const CasoBotoes& c = GetParam();
    TbsSkinMessage caixa;
    // One real modal run per button: each pass opens a fresh dialog and clicks only that button.
    for (const char* nome : c.ordem) {
        SCOPED_TRACE(nome);
        if (std::string(nome) == "Help") continue;  // help does not close the box
        // ConduzirModal is set up before MessageDlg, and its action clicks the named button in the
        // dialog that MessageDlg then opens and blocks on.
        ConduzirModal conduzir([nome](QWidget& d) { testing::clicar(d, QString::fromLatin1(nome)); });
        const int r = caixa.MessageDlg(QStringLiteral("Mensagem"), mtConfirmation, c.botoes);
        EXPECT_TRUE(conduzir.concluido()) << conduzir.erro().toStdString();
        // The expected result is looked up by objectName in kBotoesMensagem; it stays -1 if the
        // name is missing, which makes the check fail.
        int esperado = -1;
        for (const auto& b : kBotoesMensagem)
            if (std::string(b.nome) == nome) esperado = b.resultado;
        EXPECT_EQ(r, esperado);
    }
}

TEST_P(MessageBoxButtons, LayoutDefaultAndEscape) {
    const CasoBotoes& c = GetParam();
    TbsSkinMessage caixa;
    // A program that opens help: the help button is part of the layout.
    QObject::connect(&caixa, &TbsSkinMessage::ajudaPedida, [](int) {});
    // Built without running, so the positions and sizes can be read directly.
    auto d = caixa.criarDialogo(QStringLiteral("Mensagem"), mtConfirmation, c.botoes);
    const auto botoes = d->findChildren<QPushButton*>();
    // Exactly the listed buttons, with no extra ones.
    ASSERT_EQ(botoes.size(), static_cast<qsizetype>(c.ordem.size()));
    // Starts at -1 so that a first button at x 0 still passes the strict ordering check.
    int x = -1;
    for (const char* nome : c.ordem) {
        auto* b = d->findChild<QPushButton*>(QString::fromLatin1(nome));
        ASSERT_NE(b, nullptr) << nome;
        EXPECT_GT(b->x(), x) << nome << " out of order";
        x = b->x();
        // At least 80 wide, and wider when the caption, with its '&' mnemonic markers removed,
        // needs more room.
        EXPECT_GE(b->width(), 80);
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text().remove('&'))) << nome << " cut";
        // 25 high when no control skin is set; ButtonHeightComesFromTheControlSkin covers the
        // skinned height.
        EXPECT_EQ(b->height(), 25);
        // Only the case's padrao is default; with "" no button may be default.
        EXPECT_EQ(b->isDefault(), std::string(nome) == c.padrao) << nome;
    }
    // Centred: equal margins (within one pixel of rounding).
    if (!c.ordem.empty()) {
        const int esquerda = d->findChild<QPushButton*>(QString::fromLatin1(c.ordem.front()))->x();
        const auto* ultimo = d->findChild<QPushButton*>(QString::fromLatin1(c.ordem.back()));
        // The left margin equals the right margin within one pixel.
        EXPECT_NEAR(esquerda, d->width() - (ultimo->x() + ultimo->width()), 1);
        int soma = 0;
        for (const char* nome : c.ordem) soma += d->findChild<QPushButton*>(QString::fromLatin1(nome))->width();
        // The buttons sit 10 pixels apart with no other gap. For example, three buttons 80 wide
        // span 240 + 2 × 10 = 260.
        EXPECT_EQ(ultimo->x() + ultimo->width() - esquerda, soma + 10 * (static_cast<int>(c.ordem.size()) - 1));
    }

    // If the dialog is still visible after Escape, it is closed with -5, a value no button gives.
    // A set where Escape does nothing therefore returns -5 instead of hanging.
    ConduzirModal escape([](QWidget& w) {
        QTest::keyClick(&w, Qt::Key_Escape);
        if (w.isVisible()) static_cast<QDialog&>(w).done(-5);  // Escape did nothing
    });
    const int r = caixa.MessageDlg(QStringLiteral("Mensagem"), mtWarning, c.botoes);
    EXPECT_EQ(r, c.escape == mrNone ? -5 : c.escape);

    // Return is tried only when the set has a default button.
    if (c.enter != mrNone) {
        ConduzirModal enter([](QWidget& w) { QTest::keyClick(&w, Qt::Key_Return); });
        EXPECT_EQ(caixa.MessageDlg(QStringLiteral("Mensagem"), mtWarning, c.botoes), c.enter);
        EXPECT_TRUE(enter.concluido()) << enter.erro().toStdString();
    }
}

// RetryCancel expects Cancel before Retry, and YesToAllNoToAll expects NoToAll first, so the
// screen order is not the order asked for. AbortRetryIgnore has no Escape result, YesToAllNoToAll
// has neither a default nor an Escape result, and with every kind OK is the default and Escape
// gives Cancel.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxButtons,
    ::testing::Values(
        CasoBotoes{"Ok", {mbOK}, {"OK"}, "OK", mrOk, mrOk},
        CasoBotoes{"YesNo", {mbYes, mbNo}, {"Yes", "No"}, "Yes", mrNo, mrYes},
        CasoBotoes{"YesNoCancel", {mbYes, mbNo, mbCancel}, {"Yes", "No", "Cancel"}, "Yes", mrCancel, mrYes},
        CasoBotoes{"OkCancel", {mbOK, mbCancel}, {"OK", "Cancel"}, "OK", mrCancel, mrOk},
        CasoBotoes{"RetryCancel", {mbRetry, mbCancel}, {"Cancel", "Retry"}, "Retry", mrCancel, mrRetry},
        CasoBotoes{"AbortRetryIgnore", {mbAbort, mbRetry, mbIgnore}, {"Abort", "Retry", "Ignore"}, "Retry", mrNone, mrRetry},
        CasoBotoes{"AllKinds",
                   {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp},
                   {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"},
                   "OK", mrCancel, mrOk},
        CasoBotoes{"YesToAllNoToAll", {mbYesToAll, mbNoToAll}, {"NoToAll", "YesToAll"}, "", mrNone, mrNone}),
    [](const auto& info) { return std::string(info.param.nome); });

// One language row: the window titles of the four typed boxes and the captions of the Yes and
// Cancel buttons.
struct CasoIdioma {
    int idioma;
    // Indexed directly by the TMsgDlgType value, over the range mtWarning to mtConfirmation.
    const char* titulos[4];
    const char* sim;
    const char* cancelar;
};

class MessageBoxLanguage : public ::testing::TestWithParam<CasoIdioma> {};

TEST_P(MessageBoxLanguage, TitlesAndCaptionsFollowTheBoxsOwnLanguage) {
    const CasoIdioma& c = GetParam();
    TbsSkinMessage caixa;
    // Idioma on the box itself chooses the texts.
    caixa.Idioma = c.idioma;
    for (int tipo = mtWarning; tipo <= mtConfirmation; ++tipo) {
        auto d = caixa.criarDialogo(QStringLiteral("x"), static_cast<TMsgDlgType>(tipo), {mbYes, mbCancel});
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.titulos[tipo])) << tipo;
        EXPECT_EQ(d->findChild<QPushButton*>("Yes")->text(), QString::fromUtf8(c.sim));
        EXPECT_EQ(d->findChild<QPushButton*>("Cancel")->text(), QString::fromUtf8(c.cancelar));
        EXPECT_NE(d->findChild<QLabel*>("Image"), nullptr);
    }
    // mtCustom gets a fixed title and no Image label.
    auto custom = caixa.criarDialogo(QStringLiteral("x"), mtCustom, {mbOK});
    EXPECT_EQ(custom->windowTitle(), QStringLiteral("Orv Signer"));
    EXPECT_EQ(custom->findChild<QLabel*>("Image"), nullptr);
}

// Languages 0 and 9 expect the same texts as language 1, so a value outside 1 to 3 falls back to
// language 1's texts.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxLanguage,
    ::testing::Values(
        CasoIdioma{1, {"Advert\xC3\xAAncia", "Erro", "Informa\xC3\xA7\xC3\xA3o", "Confirma\xC3\xA7\xC3\xA3o"}, "&Sim", "Cancelar"},
        CasoIdioma{2, {"Warning", "Error", "Information", "Confirm"}, "&Yes", "Cancel"},
        CasoIdioma{3, {"Advirtiendo", "Error", "Informaci\xC3\xB3n", "Confirme"}, "S\xC3\xAD", "Cancelaci\xC3\xB3n"},
        CasoIdioma{0, {"Advert\xC3\xAAncia", "Erro", "Informa\xC3\xA7\xC3\xA3o", "Confirma\xC3\xA7\xC3\xA3o"}, "&Sim", "Cancelar"},
        CasoIdioma{9, {"Advert\xC3\xAAncia", "Erro", "Informa\xC3\xA7\xC3\xA3o", "Confirma\xC3\xA7\xC3\xA3o"}, "&Sim", "Cancelar"}));

TEST(MessageBox, ALongMessageWidensTheWindowToTheLabelPlus40) {
    TbsSkinMessage caixa;
    auto curta = caixa.criarDialogo(QStringLiteral("Ok"), mtInformation, {mbOK});
    // Seventy 'W's, wide enough to go past the width of the short box.
    const QString longo(70, QLatin1Char('W'));
    auto longa = caixa.criarDialogo(longo, mtInformation, {mbOK});
    const auto* rotulo = longa->findChild<QLabel*>("Message");
    // The label sits at (50, 10). The window is the label's right edge plus 40 wide, and the
    // label's height plus 70 (25 + 45) high.
    EXPECT_EQ(rotulo->pos(), QPoint(50, 10));
    EXPECT_EQ(longa->width(), rotulo->x() + rotulo->width() + 40);
    EXPECT_GT(longa->width(), curta->width());
    EXPECT_EQ(longa->height(), 25 + rotulo->height() + 45);
    // Beyond the skin form's limit the text wraps inside it.
    TdmSkins skins;
    caixa.SkinData = skins.bsMain;
    // Four hundred 'W's and a word. With bsMain as the skin data, the width is capped at
    // larguraMaximaForm, and the label plus its 40 margin must still fit inside.
    auto enorme = caixa.criarDialogo(QString(400, QLatin1Char('W')) + QStringLiteral(" fim"), mtInformation, {mbOK});
    EXPECT_LE(enorme->width(), skins.bsMain->larguraMaximaForm);
    const auto* r2 = enorme->findChild<QLabel*>("Message");
    EXPECT_LE(r2->x() + r2->width() + 40, enorme->width());
}

TEST(MessageBox, ButtonsAreNeverCutByTheFormsWidthLimit) {
    TdmSkins skins;
    TbsSkinMessage caixa;
    // The help signal is connected so that Help is among the eleven buttons; each one must lie
    // within the dialog under bsMain's width limit.
    QObject::connect(&caixa, &TbsSkinMessage::ajudaPedida, [](int) {});
    caixa.SkinData = skins.bsMain;
    auto d = caixa.criarDialogo(QStringLiteral("x"), mtCustom,
                                {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp});
    for (auto* b : d->findChildren<QPushButton*>()) {
        EXPECT_GE(b->x(), 0) << b->objectName().toStdString();
        EXPECT_LE(b->x() + b->width(), d->width()) << b->objectName().toStdString();
    }
}

TEST(MessageBox, LineBreaksOfEitherOrderShowAsLines) {
    TbsSkinMessage caixa;
    // Both "\r\n" and "\n\r" become a single "\n", and the markup stays literal because the label
    // uses plain text.
    auto d = caixa.criarDialogo(QStringLiteral("a\r\nb\n\rc<b>d</b>"), mtError, {mbOK});
    const auto* rotulo = d->findChild<QLabel*>("Message");
    EXPECT_EQ(rotulo->text(), QStringLiteral("a\nb\nc<b>d</b>"));
    EXPECT_EQ(rotulo->textFormat(), Qt::PlainText);
}

TEST(MessageBox, ButtonHeightComesFromTheControlSkin) {
    TdmSkins skins;
    TbsSkinMessage caixa;
    // 25 with no CtrlSkinData.
    EXPECT_EQ(caixa.criarDialogo("x", mtInformation, {mbOK})->findChild<QPushButton*>("OK")->height(), 25);
    caixa.CtrlSkinData = skins.bsMain;  // has a "button" picture 27 high
    EXPECT_EQ(caixa.criarDialogo("x", mtInformation, {mbOK})->findChild<QPushButton*>("OK")->height(), 27);
    caixa.CtrlSkinData = skins.bsProcessando;  // no button control
    EXPECT_EQ(caixa.criarDialogo("x", mtInformation, {mbOK})->findChild<QPushButton*>("OK")->height(), 25);
    caixa.CtrlSkinData = skins.bsMain;
    // A ButtonSkinDataName the skin lacks also falls back to 25.
    caixa.ButtonSkinDataName = QStringLiteral("nenhum");
    EXPECT_EQ(caixa.criarDialogo("x", mtInformation, {mbOK})->findChild<QPushButton*>("OK")->height(), 25);
}

TEST(MessageBox, ClosingTheWindowGivesCancel) {
    TbsSkinMessage caixa;
    // Closing the window without pressing a button gives mrCancel, even though this set has no
    // Cancel button.
    ConduzirModal fechar([](QWidget& w) { w.close(); });
    EXPECT_EQ(caixa.MessageDlg(QStringLiteral("x"), mtConfirmation, {mbYes, mbNo}), mrCancel);
    EXPECT_TRUE(fechar.concluido());
}

TEST(MessageBox, TheHelpButtonAsksForHelpAndKeepsTheBoxOpen) {
    TbsSkinMessage caixa;
    int pedidos = 0;
    QObject::connect(&caixa, &TbsSkinMessage::ajudaPedida, [&](int) { ++pedidos; });
    // Help must leave the box visible so that the OK click happens. The mrOk result and a single
    // request together show that Help neither closed the box nor fired twice.
    ConduzirModal conduzir([](QWidget& w) {
        testing::clicar(w, "Help");
        if (w.isVisible()) testing::clicar(w, "OK");
    });
    EXPECT_EQ(caixa.MessageDlg(QStringLiteral("x"), mtInformation, {mbOK, mbHelp}), mrOk);
    EXPECT_EQ(pedidos, 1);
}

TEST(MessageBox, TheHelpButtonNamesTheCallersHelpContext) {
    TbsSkinMessage caixa;
    // The box's HelpContext value comes out through ajudaPedida.
    caixa.HelpContext = 42;
    int contexto = 0;
    QObject::connect(&caixa, &TbsSkinMessage::ajudaPedida, [&](int c) { contexto = c; });
    ConduzirModal conduzir([](QWidget& w) {
        testing::clicar(w, "Help");
        if (w.isVisible()) testing::clicar(w, "OK");
    });
    caixa.MessageDlg(QStringLiteral("x"), mtInformation, {mbOK, mbHelp});
    EXPECT_EQ(contexto, 42);
}

// Nobody to open the help: no dead button, and the others centred as if it
// had never been asked for.
TEST(MessageBox, WithoutAHelpOpenerTheHelpButtonIsNotShown) {
    TbsSkinMessage caixa;
    // ajudaPedida is not connected here: the dialog asked for mbHelp must match the one without it
    // in the OK button's geometry and in the window's size.
    auto com = caixa.criarDialogo(QStringLiteral("x"), mtInformation, {mbOK, mbHelp});
    auto sem = caixa.criarDialogo(QStringLiteral("x"), mtInformation, {mbOK});
    EXPECT_EQ(com->findChild<QPushButton*>("Help"), nullptr);
    EXPECT_EQ(com->findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(com->findChild<QPushButton*>("OK")->geometry(), sem->findChild<QPushButton*>("OK")->geometry());
    EXPECT_EQ(com->size(), sem->size());
}

TEST(ConduzirModal, ADialogLeftOpenIsClosedAndReportedInsteadOfHanging) {
    TbsSkinMessage caixa;
    // The action does nothing, and the second argument sets the wait. ConduzirModal closes the
    // dialog itself and records the error.
    ConduzirModal nada([](QWidget&) {}, 300);
    // Closed without an answer of its own: the runner says Cancel.
    EXPECT_EQ(caixa.MessageDlg(QStringLiteral("x"), mtInformation, {mbOK}), mrCancel);
    EXPECT_FALSE(nada.concluido());
    EXPECT_EQ(nada.erro(), QStringLiteral("the dialog stayed open after the action"));
}

TEST(ConduzirModal, NoDialogAtAllIsReported) {
    // No dialog is opened at all. The error appears on its own after the wait, and qWaitFor spins
    // the event loop until then.
    ConduzirModal nada([](QWidget&) {}, 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !nada.erro().isEmpty(); }, 5000));
    EXPECT_FALSE(nada.concluido());
    EXPECT_EQ(nada.erro(), QStringLiteral("no modal dialog appeared"));
}

// A scripted runner: answers without showing and records the dialogs seen.
class ExecutorRoteirizado final : public ExecutorModal {
public:
    // Returned for every dialog, while each dialog's title is recorded in order.
    int resposta = mrYes;
    QStringList titulos;
    int executar(QDialog& d) override {
        titulos << d.windowTitle();
        return resposta;
    }
};

TEST(MessageBox, ARunnerCanAnswerWithoutShowing) {
    ExecutorRoteirizado executor;
    // The runner passed to the constructor takes the place of a real modal run. The recorded title
    // shows that the dialog was still built with its typed title.
    TbsSkinMessage caixa(nullptr, &executor);
    EXPECT_EQ(caixa.MessageDlg(QStringLiteral("x"), mtConfirmation, {mbYes, mbNo}), mrYes);
    EXPECT_EQ(executor.titulos, QStringList{QString::fromUtf8("Confirma\xC3\xA7\xC3\xA3o")});
    // definirExecutorModal sets a process-wide runner that a box built without one uses; it is
    // reset to nullptr so that later tests run real dialogs.
    definirExecutorModal(&executor);
    executor.resposta = mrNo;
    TbsSkinMessage global;
    EXPECT_EQ(global.MessageDlg(QStringLiteral("x"), mtConfirmation, {mbYes, mbNo}), mrNo);
    definirExecutorModal(nullptr);
}

TEST(CaixaMensagemRoteirizada, AnswersInOrderAndRefusesTheUnexpected) {
    testing::CaixaMensagemRoteirizada caixa;
    // Answers are queued in order. A call beyond them throws std::logic_error but is still
    // recorded in chamadas.
    caixa.responder({mrYes, mrNo});
    // Called through the CaixaMensagem base, so the scripted box stands in wherever code takes
    // that interface.
    CaixaMensagem& c = caixa;
    EXPECT_EQ(c.MessageDlg("a", mtConfirmation, {mbYes, mbNo}), mrYes);
    EXPECT_EQ(c.MessageDlg("b", mtConfirmation, {mbYes, mbNo}), mrNo);
    EXPECT_THROW(c.MessageDlg("c", mtInformation, {mbOK}), std::logic_error);
    ASSERT_EQ(caixa.chamadas.size(), 3u);
    EXPECT_EQ(caixa.chamadas[2].mensagem, "c");
    EXPECT_EQ(caixa.chamadas[2].tipo, mtInformation);
    EXPECT_EQ(caixa.chamadas[2].botoes, (TMsgDlgButtons{mbOK}));
}

}  // namespace
}  // namespace orv::ui
