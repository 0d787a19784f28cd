#include "platform/ui/EditorTexto.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

namespace orv::ui {
namespace {

// What the clipboard holds before the paste: nothing offered at all (an
// empty clipboard, or another program's that has not answered), plain
// text, or markdown, whose format the text control looks at first.
struct CasoColar {
    const char* nome;
    const char* formato;  // nullptr: a QMimeData without any format
    const char* dados;
    const char* esperado;
};

void PrintTo(const CasoColar& c, std::ostream* os) { *os << c.nome; }

class ColarNoEditor : public ::testing::TestWithParam<CasoColar> {};

TEST_P(ColarNoEditor, CtrlVAndPasteInsertOnlyWhatTheClipboardOffers) {
    const CasoColar& c = GetParam();
    for (const bool porTecla : {false, true}) {
        auto* dados = new QMimeData;
        if (c.formato) dados->setData(QString::fromLatin1(c.formato), QByteArray(c.dados));
        QGuiApplication::clipboard()->setMimeData(dados);
        EditorTexto editor;
        editor.setPlainText(QStringLiteral("Contrato: "));
        editor.moveCursor(QTextCursor::End);
        if (porTecla) {
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            QApplication::sendEvent(&editor, &tecla);
        } else {
            editor.paste();
        }
        EXPECT_EQ(editor.toPlainText().toStdString(), std::string("Contrato: ") + c.esperado)
            << (porTecla ? "Ctrl+V" : "paste()");
    }
    QGuiApplication::clipboard()->clear();
}

INSTANTIATE_TEST_SUITE_P(
    Areas, ColarNoEditor,
    ::testing::Values(CasoColar{"SemFormato", nullptr, "", ""},
                      CasoColar{"TextoSimples", "text/plain", "aluguel de 2026", "aluguel de 2026"},
                      CasoColar{"Markdown", "text/markdown", "*nota*", "nota"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(EditorTexto, OnlyASourceWithAFormatHasContent) {
    QMimeData vazio;
    QMimeData texto;
    texto.setText(QStringLiteral("x"));
    EXPECT_FALSE(EditorTexto::temConteudo(nullptr));
    EXPECT_FALSE(EditorTexto::temConteudo(&vazio));
    EXPECT_TRUE(EditorTexto::temConteudo(&texto));
}

}  // namespace
}  // namespace orv::ui
