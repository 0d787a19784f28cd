// The main window's tabs: the tab rules, the folder tab's commands, and the
// view and filter cycles.

#include "CenarioPrincipal.h"  // first: the servers' fakes before Qt's headers

namespace orv::desktop::ui {
namespace {

// ---- tabs ---------------------------------------------------------------------------

TEST(Principal, DocumentoNaoAssinadoDuasVezesVoltaParaAAba) {
    // A second opening of an unsigned document must not add a tab. Instead the window goes back to
    // the document's first tab and shows one "already open" message.
    Cenario c;
    // The fake box answers OK to every message, so the repeat opening's notice returns at once.
    c.caixa.padrao = orv::ui::mrOk;
    TfPrincipal& j = c.abrir();
    const QString pdf = c.arquivo(QStringLiteral("contrato.pdf"));
    j.abrirArquivo(pdf);
    // Tab 0 is the folder tab. The document takes tab 1, captioned with its file name and the
    // unsigned marker.
    ASSERT_EQ(j.paginas()->count(), 2);
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("contrato.pdf (Não assinado)"));
    // Moving to the folder tab first shows that the second opening switches back to tab 1, rather
    // than simply staying on the tab in use.
    j.paginas()->setCurrentIndex(0);
    j.abrirArquivo(pdf);
    EXPECT_EQ(j.paginas()->count(), 2);
    EXPECT_EQ(j.paginas()->currentIndex(), 1);
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_EQ(c.caixa.chamadas[0].mensagem, t(txt::txtDocumentoJaAberto));
}

// Signature files behave the other way: each opening adds a tab, so two openings give three tabs
// when the folder tab is counted.
TEST(Principal, AssinaturaDuasVezesGanhaDuasAbasDeNomesDistintos) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    const QString p7s = c.arquivo(QStringLiteral("contrato.pdf.p7s"));
    j.abrirArquivo(p7s);
    j.abrirArquivo(p7s);
    ASSERT_EQ(j.paginas()->count(), 3);
    // Each tab's widget carries an object name starting with "aba". The two names must differ even
    // when case is ignored, and the document widget inside is found by "Doc" plus that name.
    const QString a1 = j.paginas()->widget(1)->objectName(), a2 = j.paginas()->widget(2)->objectName();
    EXPECT_TRUE(a1.startsWith(QStringLiteral("aba"))) << a1.toStdString();
    EXPECT_NE(a1.compare(a2, Qt::CaseInsensitive), 0);
    EXPECT_NE(j.paginas()->widget(1)->findChild<QWidget*>(QStringLiteral("Doc") + a1), nullptr);
    EXPECT_EQ(j.paginas()->tabText(2), QStringLiteral("contrato.pdf.p7s"));
    // No "doc:semIcone" event may appear in the log for either tab.
    EXPECT_EQ(std::count(c.eventos.begin(), c.eventos.end(), "doc:semIcone"), 0);
}

// An unsigned document signed from its tab: the tab becomes the signature's
// (caption, kind, path), and a language change keeps it so; opening the
// document again gives it a new unsigned tab.
TEST(Principal, AbaAssinadaPassaASerDaAssinatura) {
    Cenario c;
    c.caixa.padrao = orv::ui::mrOk;
    TfPrincipal& j = c.abrir();
    const QString pdf = c.arquivo(QStringLiteral("contrato.pdf"));
    const QString p7s = c.arquivo(QStringLiteral("contrato.pdf.p7s"));
    j.abrirArquivo(pdf);
    ASSERT_EQ(j.paginas()->count(), 2);
    IDocumento* doc = j.documentoAtivo();
    ASSERT_NE(doc, nullptr);
    // Signing the active document with its .p7s path retitles tab 1 to the signature's file name.
    j.documentoAssinado(*doc, p7s);
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("contrato.pdf.p7s"));
    // Switching to English and back relabels every tab. The signed tab keeps its file caption
    // instead of getting back a translated unsigned marker.
    c.acao("mn_ingles1")->trigger();
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("contrato.pdf.p7s"));
    c.acao("mn_portugues1")->trigger();
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("contrato.pdf.p7s"));
    // The PDF no longer counts as open, so opening it again adds tab 2 as a fresh unsigned tab.
    j.abrirArquivo(pdf);
    ASSERT_EQ(j.paginas()->count(), 3);
    EXPECT_EQ(j.paginas()->tabText(2), QStringLiteral("contrato.pdf (Não assinado)"));
}

// A signature's tab shows the document's verdict, as its status button does:
// a warning is never drawn as a pass.
TEST(Principal, AbaDeAssinaturaMostraOEstadoDoDocumento) {
    // States 1, 2 and 3 each run in a fresh scenario. The tab icon is compared pixel for pixel at
    // 16 pixels with iconeEstado for that state, and it must differ from the other two states'
    // icons.
    for (int estado : {1, 2, 3}) {
        Cenario c;
        c.estadoDocumento = estado;
        TfPrincipal& j = c.abrir();
        j.abrirArquivo(c.arquivo(QStringLiteral("contrato.pdf.p7s")));
        ASSERT_EQ(j.paginas()->count(), 2);
        const QImage mostrada = j.paginas()->tabIcon(1).pixmap(16).toImage();
        EXPECT_EQ(mostrada, iconeEstado(*j.style(), estado).pixmap(16).toImage()) << estado;
        for (int outro : {1, 2, 3})
            if (outro != estado) {
                EXPECT_NE(mostrada, iconeEstado(*j.style(), outro).pixmap(16).toImage()) << estado << " " << outro;
            }
    }
}

// Sixty openings of one signature give sixty tabs.
TEST(Principal, MuitasAbasNuncaRepetemONome) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    const QString p7s = c.arquivo(QStringLiteral("a.p7s"));
    for (int i = 0; i < 60; ++i) j.abrirArquivo(p7s);
    std::set<QString> nomes;
    // The loop starts at 1 to skip the folder tab. Names are lower-cased before they go into the
    // set, so two names that differ only in case count as one; the set must still hold 60.
    for (int i = 1; i < j.paginas()->count(); ++i) nomes.insert(j.paginas()->widget(i)->objectName().toLower());
    EXPECT_EQ(nomes.size(), 60u);
}

// One row of the table: the result code the fake document reports for the signature, and whether a
// tab should open for it.
struct CasoResultado {
    int resultado;
    bool abre;
};

class ResultadoAssinatura : public ::testing::TestWithParam<CasoResultado> {};

// When abre is true, the new tab opens and becomes current (index 1). Otherwise only the folder
// tab remains, and it stays current.
TEST_P(ResultadoAssinatura, AbaSoParaUmOuDocumentoAlterado) {
    Cenario c;
    c.resultadoDocumento = GetParam().resultado;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(c.arquivo(QStringLiteral("x.p7s")));
    EXPECT_EQ(j.paginas()->count(), GetParam().abre ? 2 : 1);
    EXPECT_EQ(j.paginas()->currentIndex(), GetParam().abre ? 1 : 0);
}

// Codes 1 and -30011 open a tab, while -30002 and -1 leave the window unchanged.
INSTANTIATE_TEST_SUITE_P(Resultados, ResultadoAssinatura,
                         ::testing::Values(CasoResultado{1, true}, CasoResultado{-30011, true},
                                           CasoResultado{-30002, false}, CasoResultado{-1, false}));

// A missing path opens no tab. Its single message is the missing-file text, then "\n\r", then the
// path exactly as given.
TEST(Principal, ArquivoInexistenteDizQueFalta) {
    Cenario c;
    c.caixa.padrao = orv::ui::mrOk;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(QStringLiteral("/nao/existe.pdf"));
    EXPECT_EQ(j.paginas()->count(), 1);
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_EQ(c.caixa.chamadas[0].mensagem, t(txt::txtArquivoInexistente) + "\n\r/nao/existe.pdf");
}

// With the folder view focused and two files selected, the open command opens only the first file.
TEST(Principal, AbrirSelecionadoAbreOArquivoFocado) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    c.pasta->comFoco = true;
    c.pasta->selecionados = {c.arquivo(QStringLiteral("nota.txt")), c.arquivo(QStringLiteral("outra.txt"))};
    c.acao("mn_AbrirVerificar1")->trigger();
    ASSERT_EQ(j.paginas()->count(), 2);
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("nota.txt (Não assinado)"));
}

// kAlternados holds the controls that act on the folder. They and the two menu items are off while
// a document tab is current, and come back on once tab 0 is selected again.
TEST(Principal, NaAbaDeDocumentoAbrirVerificarModosEFiltrosDesativados) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(c.arquivo(QStringLiteral("nota.txt")));
    const char* kAlternados[] = {"btnAbrirVerificar", "btnVerificar", "btn_modos", "btn_Filtros"};
    for (const char* n : kAlternados) EXPECT_FALSE(c.botao(n)->isEnabled()) << n;
    EXPECT_FALSE(c.acao("mn_AbrirVerificar1")->isEnabled());
    EXPECT_FALSE(c.acao("mnPrVerificar")->isEnabled());
    // Signing acts on the open document.
    c.eventos.clear();
    c.acao("mn_assinar1")->trigger();
    c.botao("btnCarimba")->click();
    c.acao("mnassinarcarimbar1")->trigger();
    EXPECT_EQ(c.eventos, (Eventos{"doc:assinar", "doc:carimbar", "doc:assinarECarimbar"}));
    j.paginas()->setCurrentIndex(0);
    for (const char* n : kAlternados) EXPECT_TRUE(c.botao(n)->isEnabled()) << n;
    EXPECT_TRUE(c.acao("mn_AbrirVerificar1")->isEnabled());
    EXPECT_TRUE(c.acao("mnPrVerificar")->isEnabled());
}

// selecaoPastaMudou(false) reports a selection that holds a non-signature. Stamping and verifying
// go off, while signing, sign-and-stamp and open stay on.
TEST(Principal, SelecaoComNaoAssinaturaDesativaCarimboEVerificacao) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.selecaoPastaMudou(false);
    for (const char* n : {"mnuCarimbar", "mnPrVerificar"}) EXPECT_FALSE(c.acao(n)->isEnabled()) << n;
    for (const char* n : {"btnCarimba", "btnVerificar"}) EXPECT_FALSE(c.botao(n)->isEnabled()) << n;
    for (const char* n : {"mn_assinar1", "mnassinarcarimbar1", "mn_AbrirVerificar1"})
        EXPECT_TRUE(c.acao(n)->isEnabled()) << n;
    // A document tab stamps its own document whatever the folder holds.
    j.abrirArquivo(c.arquivo(QStringLiteral("a.p7s")));
    // The stamp item follows the current tab: it is on for the signature tab, and off again on the
    // folder tab because the selection flag is still false.
    EXPECT_TRUE(c.acao("mnuCarimbar")->isEnabled());
    j.paginas()->setCurrentIndex(0);
    EXPECT_FALSE(c.acao("mnuCarimbar")->isEnabled());
    // A selection made only of signatures turns stamping and verifying back on.
    j.selecaoPastaMudou(true);
    for (const char* n : {"mnuCarimbar", "mnPrVerificar"}) EXPECT_TRUE(c.acao(n)->isEnabled()) << n;
}

// Closing the only document tab leaves the folder tab current, so the folder's verify button is
// enabled again.
TEST(Principal, FecharAbaVoltaParaAPasta) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(c.arquivo(QStringLiteral("nota.txt")));
    j.fecharAba();
    EXPECT_EQ(j.paginas()->count(), 1);
    EXPECT_TRUE(c.botao("btnVerificar")->isEnabled());
}

// ---- cycles -------------------------------------------------------------------------

TEST(Principal, FiltrosCincoVezesVoltamATodos) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    // All, signed, executables, documents, images, all.
    const TfPrincipal::Filtro kOrdem[] = {TfPrincipal::FiltroAssinados, TfPrincipal::FiltroExecutaveis,
                                          TfPrincipal::FiltroDocumentos, TfPrincipal::FiltroImagens,
                                          TfPrincipal::FiltroTodos};
    // Each click moves to the next filter in kOrdem, and the fifth click wraps back to
    // FiltroTodos. The menu item named in kFiltros for the new filter must be checked every time.
    for (TfPrincipal::Filtro f : kOrdem) {
        c.botao("btn_Filtros")->click();
        EXPECT_EQ(j.filtro(), f);
        EXPECT_TRUE(c.acao(TfPrincipal::kFiltros[f].nomeObjeto)->isChecked());
    }
}

// The cycle starts from whichever mode is checked. After picking list in the menu, one click gives
// details and the next gives large icons.
TEST(Principal, ModosEmCicloAPartirDoMarcado) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    c.acao("mn_lista1")->trigger();
    c.botao("btn_modos")->click();
    EXPECT_EQ(j.modoExibicao(), IAbaPasta::ModoExibicao::Detalhes);
    // Both menu copies of a mode share its checked state, so mn_detalhes1 and mn_detalhes2 must
    // both be ticked.
    EXPECT_TRUE(c.acao("mn_detalhes1")->isChecked());
    EXPECT_TRUE(c.acao("mn_detalhes2")->isChecked());
    c.botao("btn_modos")->click();
    EXPECT_EQ(j.modoExibicao(), IAbaPasta::ModoExibicao::IconesGrandes);
    EXPECT_TRUE(c.acao("mn_icones_grandes2")->isChecked());
}

}  // namespace
}  // namespace orv::desktop::ui
