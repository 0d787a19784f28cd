// The folder tab offscreen: the selection rules that offer stamping and
// verifying only for signatures, the selected files in list order, the
// filter, the view modes, the relabelling, and the popup menu's commands.

#include "desktop/ui/comum/testing/FakesJanelas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTreeView>

#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/DataTexto.h"
#include "desktop/ui/pasta/FluxosPasta.h"
#include "desktop/ui/pasta/TfDiretorio.h"
#include "platform/os/testing/TempStateTree.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"

namespace orv::desktop::ui::testes {
namespace {

using namespace orv::desktop::ui::falsos;

namespace fs = std::filesystem;

// Polls the condition, handing the event loop 20 ms slices between checks, until it holds or
// limiteMs has passed; a timeout returns false. The folder view's rows appear only while events
// are processed, so tests wait with this instead of reading the model at once.
template <class F>
bool esperar(F condicao, int limiteMs = 5000) {
    QElapsedTimer relogio;
    relogio.start();
    while (!condicao()) {
        if (relogio.elapsed() > limiteMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Every test starts in Portuguese with docs/subpasta and six empty files, one of them with an
// upper-case extension. The fixture opens docs in a 900x500 tab and waits until all entries are
// listed. Tests that change the language set Portuguese back at their end.
class Aba : public ::testing::Test {
protected:
    void SetUp() override {
        idioma::IdiomaAtual = idioma::Portugues;
        docs = arvore.root() / "docs";
        fs::create_directories(docs / "subpasta");
        // The temporary QFile creates the empty file and closes it when the statement ends.
        for (const char* n : {"a.pdf", "b.p7s", "c.sig", "d.orvsig", "e.P7S", "f.txt"})
            QFile(QString::fromStdString((docs / n).string())).open(QIODevice::WriteOnly);
        aba = std::make_unique<TfDiretorio>(principal, caixa);
        aba->resize(900, 500);
        aba->abrirPasta(pasta());
        // Seven rows are the six files plus subpasta.
        ASSERT_TRUE(esperar([&] { return contarLinhas() >= 7; })) << contarLinhas();
    }

    QString pasta() const { return QString::fromStdString(docs.string()); }
    // Counts only the rows under the details view's root index, that is the entries of the opened
    // folder, not everything the model has loaded.
    int contarLinhas() const {
        auto* lista = aba->findChild<QTreeView*>(QStringLiteral("lvDetalhes"));
        return lista->model()->rowCount(lista->rootIndex());
    }
    // Looks up a child by object name; the result is null if no child has that name.
    template <class T>
    T* achar(const char* nome) const {
        return aba->findChild<T*>(QString::fromLatin1(nome));
    }

    orv::testing::TempStateTree arvore;
    fs::path docs;
    JanelaPrincipalFalsa principal;
    orv::ui::testing::CaixaMensagemRoteirizada caixa;
    std::unique_ptr<TfDiretorio> aba;
};

// The file names are relative to docs; soAssinaturas is the expected outcome of selecting all of
// them.
struct CasoSelecao {
    const char* nome;
    QStringList arquivos;
    bool soAssinaturas;
};

class AbaSelecao : public Aba, public ::testing::WithParamInterface<CasoSelecao> {};

// The main window's last selection report, the tab's own query, and the visibility and enabled
// state of stamp and verify must all agree.
TEST_P(AbaSelecao, StampAndVerifyOnlyForSignatures) {
    aba->selecionar(GetParam().arquivos);
    ASSERT_FALSE(principal.selecoes.empty());
    EXPECT_EQ(principal.selecoes.back(), GetParam().soAssinaturas);
    EXPECT_EQ(aba->selecaoComNaoAssinatura(), !GetParam().soAssinaturas);
    auto* carimbar = achar<QAction>("mnCarimbar");
    auto* verificar = achar<QAction>("Verificar1");
    EXPECT_EQ(carimbar->isVisible(), GetParam().soAssinaturas);
    EXPECT_EQ(carimbar->isEnabled(), GetParam().soAssinaturas);
    EXPECT_EQ(verificar->isVisible(), GetParam().soAssinaturas);
}

// An upper-case .P7S counts as a signature. A folder alone counts as only signatures, since it has
// no document.
INSTANTIATE_TEST_SUITE_P(
    Table, AbaSelecao,
    ::testing::Values(CasoSelecao{"Document", {"a.pdf"}, false},
                      CasoSelecao{"EverySignatureKind", {"b.p7s", "c.sig", "d.orvsig"}, true},
                      CasoSelecao{"UpperCaseExtensionIsASignatureHere", {"e.P7S"}, true},
                      CasoSelecao{"SignatureWithADocument", {"b.p7s", "f.txt"}, false},
                      CasoSelecao{"FolderAloneCountsAsNoDocument", {"subpasta"}, true}),
    [](const auto& info) { return std::string(info.param.nome); });

// The names are given out of list order with a folder among them. The result is full paths in list
// order with the folder dropped.
TEST_F(Aba, SelectedFilesInListOrderWithoutFolders) {
    aba->selecionar({"f.txt", "subpasta", "b.p7s", "a.pdf"});
    const QStringList esperado{pasta() + "/a.pdf", pasta() + "/b.p7s", pasta() + "/f.txt"};
    EXPECT_EQ(aba->arquivosSelecionados(), esperado);
    // The label shows one of the selected files; only its extension is checked.
    EXPECT_EQ(achar<QLabel>("edtArquivo")->text().endsWith(QStringLiteral(".pdf")) ||
                  achar<QLabel>("edtArquivo")->text().endsWith(QStringLiteral(".txt")) ||
                  achar<QLabel>("edtArquivo")->text().endsWith(QStringLiteral(".p7s")),
              true);
    EXPECT_EQ(aba->pastaAtual(), pasta());
    EXPECT_TRUE(aba->haSelecao());
}

// A selection made of many pieces (Ctrl+clicks one by one, a Shift+click
// range over some of them again) gives each file once, in list order.
TEST_F(Aba, ASelectionInPiecesGivesEachFileOnceInListOrder) {
    // Builds the list of regular files shown in the folder, as full paths.
    auto* lista = achar<QTreeView>("lvDetalhes");
    QItemSelectionModel* selecao = lista->selectionModel();
    const QAbstractItemModel* m = lista->model();
    const QModelIndex raiz = lista->rootIndex();
    QStringList todos;
    for (int linha = 0; linha < m->rowCount(raiz); ++linha) {
        const QString caminho = pasta() + QLatin1Char('/') + m->index(linha, 0, raiz).data().toString();
        if (QFileInfo(caminho).isFile()) todos << caminho;
    }
    // Sorting by full path gives name order within one folder, which is the list order the test
    // expects.
    std::sort(todos.begin(), todos.end());
    // Finds the row whose display text equals the file name. value(0) gives an invalid index when
    // nothing matches.
    const auto linhaDe = [&](const QString& caminho) {
        return m->match(m->index(0, 0, raiz), Qt::DisplayRole, QFileInfo(caminho).fileName(), 1, Qt::MatchExactly)
            .value(0);
    };
    const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // The pieces overlap on purpose: the last file first, then every file again (including the
    // last), then a range over the first three once more.
    selecao->select(linhaDe(todos.last()), flags);
    for (const QString& c : todos) selecao->select(linhaDe(c), flags);
    selecao->select(QItemSelection(linhaDe(todos[0]), linhaDe(todos[2])), flags);
    // More than one selection range proves the overlapping pieces were kept, so deduplication is
    // really exercised.
    ASSERT_GT(selecao->selection().size(), 1);
    EXPECT_EQ(aba->arquivosSelecionados(), todos);
    EXPECT_TRUE(aba->haSelecao());
}

// A folder alone is a selection that gives no file; an empty one none.
TEST_F(Aba, AFolderAloneIsASelectionWithoutFiles) {
    // The folder makes haSelecao true even though no file is returned.
    aba->selecionar({"subpasta"});
    EXPECT_TRUE(aba->haSelecao());
    EXPECT_TRUE(aba->arquivosSelecionados().isEmpty());
    achar<QTreeView>("lvDetalhes")->selectionModel()->clearSelection();
    EXPECT_FALSE(aba->haSelecao());
}

// The trailing semicolon leaves an empty pattern after the last one.
TEST_F(Aba, FilterShowsOnlyMatchingFilesAndItsLabel) {
    aba->setFiltro(QStringLiteral("*.p7s;*.sig;*.orvsig;"), QStringLiteral("Assinaturas"));
    // subpasta, b.p7s, c.sig, d.orvsig and e.P7S: patterns match without
    // regard to case, as the file dialogs of the desktop do.
    ASSERT_TRUE(esperar([&] { return contarLinhas() == 5; })) << contarLinhas();
    EXPECT_EQ(achar<QLabel>("edtFiltros")->text(), QStringLiteral("Assinaturas"));
    aba->setFiltro(QStringLiteral("*"), QStringLiteral("Todos"));
    // The pattern "*" brings back all seven entries.
    ASSERT_TRUE(esperar([&] { return contarLinhas() == 7; })) << contarLinhas();
}

// Details mode shows lvDetalhes and each icon mode shows lvIcones. The two-file selection must
// survive every switch.
TEST_F(Aba, ViewModesShareOneSelection) {
    aba->selecionar({"b.p7s", "c.sig"});
    auto* pilha = achar<QStackedWidget>("ShellListView");
    for (auto modo : {IAbaPasta::ModoExibicao::IconesGrandes, IAbaPasta::ModoExibicao::IconesPequenos,
                      IAbaPasta::ModoExibicao::Lista, IAbaPasta::ModoExibicao::Detalhes}) {
        aba->setModoExibicao(modo);
        EXPECT_EQ(pilha->currentWidget()->objectName(),
                  modo == IAbaPasta::ModoExibicao::Detalhes ? QStringLiteral("lvDetalhes") : QStringLiteral("lvIcones"));
        EXPECT_EQ(aba->arquivosSelecionados().size(), 2);
    }
    // After the loop ends in Detalhes, the icon view keeps the list layout last set by Lista, and
    // IconesGrandes switches it back to icon layout.
    EXPECT_EQ(achar<QListView>("lvIcones")->viewMode(), QListView::ListMode);
    aba->setModoExibicao(IAbaPasta::ModoExibicao::IconesGrandes);
    EXPECT_EQ(achar<QListView>("lvIcones")->viewMode(), QListView::IconMode);
}

// Every mode of the icon view lays out every entry of the folder, not only
// the selected one.
TEST_F(Aba, IconModesShowEveryEntry) {
    // Shown so the viewport has a real size and the items get laid out, which visualRect needs.
    aba->show();
    auto* lista = achar<QListView>("lvIcones");
    for (auto modo : {IAbaPasta::ModoExibicao::IconesGrandes, IAbaPasta::ModoExibicao::IconesPequenos,
                      IAbaPasta::ModoExibicao::Lista}) {
        aba->setModoExibicao(modo);
        aba->selecionar({"c.sig"});
        // Counts the entries whose rectangle touches the viewport. All seven must fit in the
        // 900x500 tab, not only the selected c.sig.
        auto visiveis = [&] {
            int n = 0;
            const QModelIndex raiz = lista->rootIndex();
            for (int i = 0; i < lista->model()->rowCount(raiz); ++i)
                if (lista->viewport()->rect().intersects(lista->visualRect(lista->model()->index(i, 0, raiz)))) ++n;
            return n;
        };
        EXPECT_TRUE(esperar([&] { return visiveis() == 7; })) << static_cast<int>(modo) << ": " << visiveis();
    }
}

TEST_F(Aba, PanelsHideAndShow) {
    // Hiding the explorer panel leaves the repository panel visible.
    aba->setPainelExplorarVisivel(false);
    EXPECT_FALSE(aba->isPainelExplorarVisivel());
    EXPECT_TRUE(aba->isPainelRepositorioVisivel());
    aba->setPainelExplorarVisivel(true);
    EXPECT_TRUE(aba->isPainelExplorarVisivel());
}

// Switches to English and then Spanish and reads the titles, action texts and the name column's
// header back.
TEST_F(Aba, RelabelsInTheLanguageInForce) {
    EXPECT_EQ(achar<QGroupBox>("PanelRepositorio")->title(), QStringLiteral("Documentos Assinados"));
    idioma::IdiomaAtual = idioma::Ingles;
    aba->mudeIdioma();
    EXPECT_EQ(achar<QGroupBox>("PanelRepositorio")->title(), QStringLiteral("Signed Documents"));
    EXPECT_EQ(achar<QGroupBox>("PanelExplorar")->title(), QStringLiteral("Folder"));
    EXPECT_EQ(achar<QAction>("mn_assinar2")->text(), QStringLiteral("Sign"));
    EXPECT_EQ(achar<QAction>("mn_correio1")->text(), QStringLiteral("&Mail recipient"));
    auto* lista = achar<QTreeView>("lvDetalhes");
    EXPECT_EQ(lista->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    idioma::IdiomaAtual = idioma::Espanhol;
    aba->mudeIdioma();
    EXPECT_EQ(achar<QAction>("mn_assinar2")->text(), QStringLiteral("Firmar"));
    // Portuguese is set back so later tests start from the fixture's language.
    idioma::IdiomaAtual = idioma::Portugues;
}

// The type column in the program's language, the modification date in the
// fourth column, and an icon on every row even without an icon theme.
struct CasoTipo {
    // Set as IdiomaAtual, and also used as the index into txtTipo for the type column's expected
    // header.
    int idioma;
    const char* pdf;
    const char* p7s;
    const char* txt;
    const char* pasta;
    // The expected header of column 3, the modification date.
    const char* quartaColuna;
};

class AbaTipos : public Aba, public ::testing::WithParamInterface<CasoTipo> {};

// Builds a map from name to type text, and each row must have an icon that gives a non-null 16x16
// pixmap. c.sig must carry the same type text as b.p7s.
TEST_P(AbaTipos, TypeColumnSpeaksTheProgramsLanguage) {
    const CasoTipo& c = GetParam();
    idioma::IdiomaAtual = c.idioma;
    aba->mudeIdioma();
    auto* lista = achar<QTreeView>("lvDetalhes");
    QAbstractItemModel* m = lista->model();
    std::map<QString, QString> tipos;
    for (int i = 0; i < m->rowCount(lista->rootIndex()); ++i) {
        const QModelIndex nome = m->index(i, 0, lista->rootIndex());
        tipos[nome.data().toString()] = m->index(i, 2, lista->rootIndex()).data().toString();
        EXPECT_FALSE(nome.data(Qt::DecorationRole).value<QIcon>().pixmap(QSize(16, 16)).isNull())
            << nome.data().toString().toStdString();
    }
    EXPECT_EQ(tipos[QStringLiteral("a.pdf")], QString::fromUtf8(c.pdf));
    EXPECT_EQ(tipos[QStringLiteral("b.p7s")], QString::fromUtf8(c.p7s));
    EXPECT_EQ(tipos[QStringLiteral("c.sig")], QString::fromUtf8(c.p7s));
    EXPECT_EQ(tipos[QStringLiteral("f.txt")], QString::fromUtf8(c.txt));
    EXPECT_EQ(tipos[QStringLiteral("subpasta")], QString::fromUtf8(c.pasta));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8(idioma::txtTipo[c.idioma]));
    EXPECT_EQ(m->headerData(3, Qt::Horizontal).toString(), QString::fromUtf8(c.quartaColuna));
    idioma::IdiomaAtual = idioma::Portugues;
}

INSTANTIATE_TEST_SUITE_P(
    Idiomas, AbaTipos,
    ::testing::Values(
        CasoTipo{1, "Documento PDF", "Assinatura digital", "Documento de texto", "Pasta de arquivos", "Modificado"},
        CasoTipo{2, "PDF document", "Digital signature", "Text document", "File folder", "Modified"},
        CasoTipo{3, "Documento PDF", "Firma digital", "Documento de texto", "Carpeta de archivos", "Modificado"}));

// local is a locale name handed to QLocale; idioma is the language set for the run.
struct CasoData {
    const char* local;
    int idioma;
};

class AbaData : public Aba, public ::testing::WithParamInterface<CasoData> {};

// The status bar's date and the signing messages' date and time have one
// form, the program's, whatever the language and the locale in force.
TEST_P(AbaData, DayMonthYearInEveryLanguageAndLocale) {
    // Copies the default locale so it can be restored at the end.
    const QLocale antes;
    QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().local)));
    idioma::IdiomaAtual = GetParam().idioma;
    // The form is always day/month/year. For en_US the locale's own short format would put the
    // month first, giving 12/14/2026, which the check rejects.
    aba->setDataAtual(QDate(2026, 12, 14));
    EXPECT_EQ(achar<QLabel>("edtDataHora")->text(), QStringLiteral("14/12/2026"));
    // agora() must have the form dd/MM/yyyy HH:mm:ss; only the shape is checked, since the clock
    // moves.
    FluxosPasta fluxos(principal, caixa);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(fluxos.agora())
                    .hasMatch())
        << fluxos.agora().toStdString();
    EXPECT_EQ(textoDataHora(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))), QStringLiteral("14/12/2026 09:05:07"));
    // The list's modified column in the same form.
    auto* lista = achar<QTreeView>("lvDetalhes");
    // Row 0, whether folder or file, has a modification date in column 3.
    const QString modificado = lista->model()->index(0, 3, lista->rootIndex()).data().toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(modificado)
                    .hasMatch())
        << modificado.toStdString();
    QLocale::setDefault(antes);
    idioma::IdiomaAtual = idioma::Portugues;
}

// The cases pair each locale, including C and ja_JP, with a program language that differs from it
// in some runs.
INSTANTIATE_TEST_SUITE_P(Locais, AbaData,
                         ::testing::Values(CasoData{"C", 1}, CasoData{"en_US", 2}, CasoData{"en_GB", 2},
                                           CasoData{"de_DE", 3}, CasoData{"pt_BR", 1}, CasoData{"es_ES", 3},
                                           CasoData{"ja_JP", 2}));

// Five popup actions are triggered on one signature. Only the first three reach operacoes, and
// verify and open each count one call.
TEST_F(Aba, PopupItemsRunTheMainWindowsCommands) {
    aba->selecionar({"b.p7s"});
    achar<QAction>("mn_assinar2")->trigger();
    achar<QAction>("mnCarimbar")->trigger();
    achar<QAction>("mn_assinar_carimbar")->trigger();
    achar<QAction>("Verificar1")->trigger();
    achar<QAction>("mn_AbrirVerificar2")->trigger();
    EXPECT_EQ(principal.operacoes, (std::vector<OperacaoArquivo>{OperacaoArquivo::Assinar, OperacaoArquivo::Carimbar,
                                                                 OperacaoArquivo::AssinarECarimbar}));
    EXPECT_EQ(principal.verificarVezes, 1);
    EXPECT_EQ(principal.abrirSelecionadoVezes, 1);

    // Without xdg-email, delivery falls back to opening the message file, which is recorded here.
    std::vector<std::string> abertos;
    EntregaEmail entrega;
    entrega.localizarXdgEmail = [] { return std::optional<std::string>(); };
    entrega.abrir = [&](const std::string& c) {
        abertos.push_back(c);
        return true;
    };
    aba->setEntregaEmail(entrega);
    aba->selecionar({"a.pdf", "b.p7s"});
    achar<QAction>("mn_correio1")->trigger();
    ASSERT_EQ(abertos.size(), 1u);
    // The message is named after the last selected file, b.p7s.
    EXPECT_TRUE(QString::fromStdString(abertos[0]).endsWith(QStringLiteral("/b.p7s.eml")));

    // A preset OK answer lets the properties box return. Its message must name the selected file.
    caixa.padrao = orv::ui::mrOk;
    achar<QAction>("mn_propriedades2")->trigger();
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_TRUE(caixa.chamadas[0].mensagem.contains(QStringLiteral("b.p7s")));
}

// The parameter is the language set as IdiomaAtual.
class AbaCorreio : public Aba, public ::testing::WithParamInterface<int> {};

// Without xdg-email and with nothing that opens the message, the mail
// recipient item says why nothing opened, in the language in force.
TEST_P(AbaCorreio, WithoutAMailProgramSaysWhy) {
    idioma::IdiomaAtual = GetParam();
    EntregaEmail entrega;
    entrega.localizarXdgEmail = [] { return std::optional<std::string>(); };
    // Opening fails too, so no program takes the message and the tab must explain why.
    entrega.abrir = [](const std::string&) { return false; };
    aba->setEntregaEmail(entrega);
    aba->selecionar({"a.pdf"});
    caixa.padrao = orv::ui::mrOk;
    achar<QAction>("mn_correio1")->trigger();
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    // The information box text is the language's txtSemProgramaCorreio, and it mentions xdg-email.
    EXPECT_EQ(caixa.chamadas[0].mensagem, QString::fromUtf8(idioma::texto(idioma::txtSemProgramaCorreio)));
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtInformation);
    EXPECT_TRUE(caixa.chamadas[0].mensagem.contains(QStringLiteral("xdg-email")));
    idioma::IdiomaAtual = idioma::Portugues;
}

INSTANTIATE_TEST_SUITE_P(Idiomas, AbaCorreio, ::testing::Values(1, 2, 3));

// Return on a file asks the main window to open it, and on a folder enters that folder. Backspace
// goes back to the parent folder.
TEST_F(Aba, EnterOpensAFileAndEntersAFolder) {
    auto* lista = achar<QTreeView>("lvDetalhes");
    aba->selecionar({"a.pdf"});
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(lista, &enter);
    EXPECT_EQ(principal.abrirSelecionadoVezes, 1);
    aba->selecionar({"subpasta"});
    QApplication::sendEvent(lista, &enter);
    EXPECT_EQ(aba->pastaAtual(), pasta() + QStringLiteral("/subpasta"));
    QKeyEvent voltar(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(lista, &voltar);
    EXPECT_EQ(aba->pastaAtual(), pasta());
}

}  // namespace
}  // namespace orv::desktop::ui::testes
