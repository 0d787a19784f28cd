// The main window with fakes of the other groups' windows, of the servers,
// of the updater and of the shell: every menu item, toolbar button and
// shortcut reaching its action, and the commands disabled without their
// window or server.

#include "CenarioPrincipal.h"  // first: the servers' fakes before Qt's headers

namespace orv::desktop::ui {
namespace {

// ---- every menu item and button reaches its action ------------------------------

struct CasoAcao {
    const char* objeto;  // a QAction or a QToolButton
    Eventos esperado;
};

// Each case builds its own Cenario, so the events compared come only from the one trigger below.
class AcoesPrincipal : public ::testing::TestWithParam<CasoAcao> {};

TEST_P(AcoesPrincipal, ItemChegaAAcao) {
    Cenario c;
    c.abrir();
    const QString nome = QString::fromLatin1(GetParam().objeto);
    // A null action is what sends the case to the tool-button path. A disabled item fails the
    // assertion instead of silently doing nothing when triggered.
    if (QAction* a = c.acao(GetParam().objeto)) {
        ASSERT_TRUE(a->isEnabled()) << GetParam().objeto;
        a->trigger();
    } else {
        QToolButton* b = c.botao(GetParam().objeto);
        // The assertion stops the case before a missing button would be dereferenced.
        ASSERT_NE(b, nullptr) << GetParam().objeto;
        ASSERT_TRUE(b->isEnabled()) << GetParam().objeto;
        b->click();
    }
    // The whole list is compared in order, so an extra or reordered event fails the case as surely
    // as a missing one.
    EXPECT_EQ(c.eventos, GetParam().esperado) << GetParam().objeto;
}

// The site command's expected event is "url:" followed by the address constant. It is built once
// as a std::string so the case list below can hold it.
const std::string kSite = std::string("url:") + kSiteFabricante;

// The name generator turns objeto into the test name, so every object name here must be unique and
// usable as a gtest name. mnAtualizacao expects three events in order: language, mode, then the
// run itself.
INSTANTIATE_TEST_SUITE_P(
    Menus, AcoesPrincipal,
    ::testing::Values(
        CasoAcao{"Certificados1", {"seletor:0"}}, CasoAcao{"mn_assinar1", {"operacao:1"}},
        CasoAcao{"btnAssina", {"operacao:1"}}, CasoAcao{"mnuCarimbar", {"operacao:2"}},
        CasoAcao{"btnCarimba", {"operacao:2"}}, CasoAcao{"mnassinarcarimbar1", {"operacao:3"}},
        CasoAcao{"btnAssinarCarimbar", {"operacao:3"}}, CasoAcao{"mnPrVerificar", {"verificar"}},
        CasoAcao{"btnVerificar", {"verificar"}},
        // The folder is no file: its default action (enter it).
        CasoAcao{"mn_AbrirVerificar1", {"padrao"}}, CasoAcao{"btnAbrirVerificar", {"padrao"}},
        CasoAcao{"mn_propriedades1", {"propriedades"}}, CasoAcao{"mn_configuracao1", {"configuracao:0"}},
        CasoAcao{"btn_Configuracao", {"configuracao:0"}}, CasoAcao{"mnConfigurador", {"assistente"}},
        CasoAcao{"mnAtualizacao", {"update:idioma:1", "update:modo:1", "update:run"}},
        CasoAcao{"mn_Instala_Certificado1", {"raiz:orv"}},
        CasoAcao{"mn_Instala_CertificadoICPBrasil1", {"raiz:icp"}}, CasoAcao{"mn_site_orv1", {kSite}},
        CasoAcao{"mn_sobre1", {"modal:fsobre"}}, CasoAcao{"mn_icones_grandes1", {"modo:0"}},
        CasoAcao{"mn_icones_pequenos2", {"modo:1"}}, CasoAcao{"mn_lista1", {"modo:2"}},
        CasoAcao{"mn_detalhes2", {"modo:3"}},
        CasoAcao{"btn_modos", {"modo:0"}},  // details, then round to large icons
        CasoAcao{"mn_todos", {"filtro:*.*|Todos os arquivos(*.*)"}},
        CasoAcao{"mn_assinados", {"filtro:*.p7s;*.sig;*.orvsig;|Assinados(.p7s; .sig; .orvsig;)"}},
        CasoAcao{"mn_documentos",
                 {"filtro:*.doc;*.dot;*.txt;*.rtf;*.xls;*.xlw;*.ppt;*.pps;*.pdf|Documento(s)(.doc; .txt; .rtf; .xls; "
                  ".ppt; .pdf;)"}},
        CasoAcao{"mn_executaveis", {"filtro:*.exe;*.bat;*.com;*.dll;*.ocx|Executáveis(.exe; .bat; .com; .dll;)"}},
        CasoAcao{"mn_imagens", {"filtro:*.gif;*.jpg;*.bmp;*.cdr;*.jpeg;*.tif|Imagens(.gif; .jpg; .bmp; .cdr;)"}},
        CasoAcao{"btn_Filtros", {"filtro:*.p7s;*.sig;*.orvsig;|Assinados(.p7s; .sig; .orvsig;)"}},
        CasoAcao{"mn_documentos_assinados1", {"repositorio:0"}}, CasoAcao{"mn_pastas1", {"explorar:0"}},
        CasoAcao{"mn_ingles1", {"pasta:idioma", "filtro:*.*|All files(*.*)"}}),
    [](const auto& info) { return std::string(info.param.objeto); });

// Exit must do both things: hide the window and leave paginas() with zero pages.
TEST(Principal, FecharEncerraAJanela) {
    Cenario c;
    c.abrir();
    c.acao("mn_sair1")->trigger();
    EXPECT_FALSE(c.janela->isVisible());
    EXPECT_EQ(c.janela->paginas()->count(), 0);
}

// On the first trigger there is no help file, and caixa.padrao answers the single not-installed
// message. After the file is written, the second trigger must open it.
TEST(Principal, AjudaAbreOArquivoDaPastaDoProgramaOuDizQueFalta) {
    Cenario c;
    c.abrir();
    c.caixa.padrao = orv::ui::mrOk;
    c.acao("mn_ajuda2")->trigger();
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_TRUE(c.caixa.chamadas[0].mensagem.startsWith(t(txt::txtAjudaNaoInstalada)));
    // Writing the file after abrir shows that the help command looks in the program folder at each
    // trigger, not once at startup.
    std::ofstream(c.arvore.root() / "programa" / kArquivoAjuda) << "help";
    c.acao("mn_ajuda2")->trigger();
    // Exactly one event means the first, failed trigger emitted none.
    ASSERT_EQ(c.eventos.size(), 1u);
    EXPECT_NE(c.eventos[0].find("OrvSigner.chm"), std::string::npos);
}

TEST(Principal, SiteSoComConfirmacao) {
    Cenario c;
    c.abrir();
    // The scripted No declines the confirmation, so no address may be opened.
    c.caixa.responder({orv::ui::mrNo});
    c.acao("mn_site_orv1")->trigger();
    EXPECT_TRUE(c.eventos.empty());
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    // The confirmation text is exact: the browser notice, a blank line, two tabs, then the
    // continue question.
    EXPECT_EQ(c.caixa.chamadas[0].mensagem, t(txt::txtNavegadorSeraAberto) + "\n\n\t\t" + t(txt::txtDesejaContinuar));
    EXPECT_EQ(c.caixa.chamadas[0].tipo, orv::ui::mtConfirmation);
}

struct CasoNadaAbre {
    const char* nome;
    const char* acao;
    bool comAjuda;      // the help file in the program folder
    bool updater;       // the updater installed
    bool urlAbre;       // a program on the machine opens addresses
    // Points at the text entry the last message must start with, resolved in the language set for
    // the case.
    const txt::TTextoIdioma* texto;
    // Left empty for SemUpdater, where QString::contains on an empty string is always true, so
    // only the opening text is checked.
    const char* detalhe;  // in the message after the text
};

// Each case is combined with each language 1, 2 and 3, giving twelve tests.
class NadaAbre : public ::testing::TestWithParam<std::tuple<CasoNadaAbre, int>> {};

// A help command that cannot open anything says why, in the language in
// force, through the message box.
TEST_P(NadaAbre, DizPorque) {
    const CasoNadaAbre& caso = std::get<0>(GetParam());
    const int idioma = std::get<1>(GetParam());
    Cenario c;
    // Both flags are set before abrir, so they shape the scenario as it is built.
    c.updaterInstalado = caso.updater;
    c.urlAbre = caso.urlAbre;
    c.abrir();
    // The language is changed after abrir. The test relies on the message being built when the
    // command runs.
    txt::IdiomaAtual = idioma;
    if (caso.comAjuda) std::ofstream(c.arvore.root() / "programa" / kArquivoAjuda) << "help";
    // The Yes lets the site case get past its confirmation to the failed open. padrao answers
    // every other box.
    c.caixa.responder({orv::ui::mrYes});  // the web site's confirmation
    c.caixa.padrao = orv::ui::mrOk;
    c.acao(caso.acao)->trigger();
    ASSERT_FALSE(c.caixa.chamadas.empty());
    // The last box is used because the site case shows its confirmation first and the failure
    // message after it.
    const auto& ultima = c.caixa.chamadas.back();
    EXPECT_TRUE(ultima.mensagem.startsWith(QString::fromUtf8(txt::texto(*caso.texto)))) << ultima.mensagem.toStdString();
    EXPECT_TRUE(ultima.mensagem.contains(QString::fromLatin1(caso.detalhe))) << ultima.mensagem.toStdString();
    EXPECT_EQ(ultima.tipo, orv::ui::mtInformation);
    // No failing case may run the updater, even in those where the updater is installed.
    for (const std::string& e : c.eventos) EXPECT_NE(e, "update:run");
}

// Instances are named case_language, such as SemAjuda_2.
INSTANTIATE_TEST_SUITE_P(
    Casos, NadaAbre,
    ::testing::Combine(
        ::testing::Values(CasoNadaAbre{"SemAjuda", "mn_ajuda2", false, true, true, &txt::txtAjudaNaoInstalada,
                                       "OrvSigner.chm"},
                          CasoNadaAbre{"AjudaSemQuemAbra", "mn_ajuda2", true, true, false, &txt::txtNenhumProgramaAbriu,
                                       "OrvSigner.chm"},
                          CasoNadaAbre{"SiteSemNavegador", "mn_site_orv1", false, true, false,
                                       &txt::txtNenhumProgramaAbriu, kSiteFabricante},
                          CasoNadaAbre{"SemUpdater", "mnAtualizacao", false, false, true,
                                       &txt::txtAtualizadorNaoInstalado, ""}),
        ::testing::Values(1, 2, 3)),
    [](const auto& i) { return std::string(std::get<0>(i.param).nome) + "_" + std::to_string(std::get<1>(i.param)); });

// With the updater installed, the menu item sends language, mode and run in that order and shows
// no message box.
TEST(Principal, AtualizacaoDoMenuComUpdaterInstalado) {
    Cenario c;
    c.abrir();
    c.acao("mnAtualizacao")->trigger();
    EXPECT_EQ(c.eventos, (Eventos{"update:idioma:1", "update:modo:1", "update:run"}));
    EXPECT_TRUE(c.caixa.chamadas.empty());
}

// ---- shortcuts --------------------------------------------------------------------

struct CasoAtalho {
    const char* nome;
    Qt::Key tecla;
    // Only the first entry is used, as a prefix of the first event.
    Eventos esperado;
};

class AtalhosPrincipal : public ::testing::TestWithParam<CasoAtalho> {};

// Each case writes the help file so that F1 has something to open.
TEST_P(AtalhosPrincipal, TeclaChegaAAcao) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    std::ofstream(c.arvore.root() / "programa" / kArquivoAjuda) << "help";
    // Window-context shortcuts only fire in the active window, so the case waits for activation
    // before sending the key.
    j.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&j));
    QTest::keyClick(&j, GetParam().tecla);
    // Delivers whatever work the key queued before the events are read.
    QApplication::processEvents();
    ASSERT_FALSE(c.eventos.empty()) << GetParam().nome;
    // F1's event carries the help file's address: its beginning is enough.
    EXPECT_EQ(c.eventos.front().rfind(GetParam().esperado.front(), 0), 0u) << c.eventos.front();
}

// F1 expects only the "url:" prefix, because its full event carries the help file's path.
INSTANTIATE_TEST_SUITE_P(Teclas, AtalhosPrincipal,
                         ::testing::Values(CasoAtalho{"F6", Qt::Key_F6, {"operacao:1"}},
                                           CasoAtalho{"F7", Qt::Key_F7, {"operacao:3"}},
                                           CasoAtalho{"F8", Qt::Key_F8, {"operacao:2"}},
                                           CasoAtalho{"F9", Qt::Key_F9, {"padrao"}},
                                           CasoAtalho{"F10", Qt::Key_F10, {"verificar"}},
                                           CasoAtalho{"F1", Qt::Key_F1, {"url:"}}),
                         [](const auto& info) { return std::string(info.param.nome); });

// F1's event names the help file's address: compare only its beginning.
TEST(Principal, AtalhosDosItens) {
    // Checks the binding on each action itself, apart from key delivery, so a failure here points
    // at the binding rather than at focus.
    Cenario c;
    c.abrir();
    const std::pair<const char*, QKeySequence> kAtalhos[] = {
        {"mn_assinar1", QKeySequence(Qt::Key_F6)},  {"mnassinarcarimbar1", QKeySequence(Qt::Key_F7)},
        {"mnuCarimbar", QKeySequence(Qt::Key_F8)},  {"mn_AbrirVerificar1", QKeySequence(Qt::Key_F9)},
        {"mnPrVerificar", QKeySequence(Qt::Key_F10)}, {"mn_ajuda2", QKeySequence(Qt::Key_F1)}};
    for (const auto& [nome, tecla] : kAtalhos) EXPECT_EQ(c.acao(nome)->shortcut(), tecla) << nome;
}

// ---- commands without their window or server --------------------------------------

TEST(Principal, SemJanelasOsComandosFicamDesativados) {
    Cenario c;
    // Turning off the folder, the document and the other windows before abrir builds a window with
    // none of the groups it drives.
    c.comPasta = c.comDocumento = c.comJanelas = false;
    c.abrir();
    // Every command that needs another window or a server must be disabled.
    for (const char* nome : {"Certificados1", "mn_assinar1", "mnuCarimbar", "mnassinarcarimbar1", "mn_AbrirVerificar1",
                             "mnPrVerificar", "mn_propriedades1", "mn_configuracao1", "mnConfigurador",
                             "mnAtualizacao", "mn_Instala_Certificado1", "mn_Instala_CertificadoICPBrasil1",
                             "mn_icones_grandes1", "mn_todos", "mn_documentos_assinados1", "mn_pastas1"})
        EXPECT_FALSE(c.acao(nome)->isEnabled()) << nome;
    for (const char* nome : {"btnAssina", "btnCarimba", "btnAssinarCarimbar", "btnAbrirVerificar", "btnVerificar",
                             "btn_Configuracao", "btn_modos", "btn_Filtros"})
        EXPECT_FALSE(c.botao(nome)->isEnabled()) << nome;
    // These commands need nothing else: exit, about, site, help and the Portuguese language.
    for (const char* nome : {"mn_sair1", "mn_sobre1", "mn_site_orv1", "mn_ajuda2", "mn_portugues1"})
        EXPECT_TRUE(c.acao(nome)->isEnabled()) << nome;
    // A disabled command reached anyway (a shortcut from elsewhere) does nothing.
    c.janela->executarOperacao(OperacaoArquivo::Assinar);
    c.janela->verificarSelecionado();
    EXPECT_TRUE(c.eventos.empty());
    // Without the folder window, a label named lblPastaIndisponivel takes its place.
    EXPECT_NE(c.janela->findChild<QLabel*>(QStringLiteral("lblPastaIndisponivel")), nullptr);
}

struct CasoServidor {
    const char* nome;
    orv::com::Guid clsid;
    const char* servidor;
    // Each name is looked up first as an action, then as a tool button.
    std::vector<const char*> desativados;
    std::vector<const char*> ativos;
};

class ServidorIndisponivel : public ::testing::TestWithParam<CasoServidor> {};

TEST_P(ServidorIndisponivel, ComandosDesativadosComUmAviso) {
    const CasoServidor& caso = GetParam();
    Cenario c;
    // Only this class fails to be created, with class-not-registered; every other server is still
    // created.
    c.mundo.criacaoFalha[caso.clsid] = orv::com::REGDB_E_CLASSNOTREG;
    c.caixa.padrao = orv::ui::mrOk;
    // The window is built by hand instead of through abrir, so the test can call primeiraAtivacao
    // itself, twice.
    c.janela = std::make_unique<TfPrincipal>(c.dependencias());
    c.janela->show();
    c.janela->primeiraAtivacao();
    c.janela->primeiraAtivacao();  // a second activation says nothing again
    QApplication::processEvents();
    // One warning despite two activations: the warning is given only on the first.
    ASSERT_EQ(c.caixa.chamadas.size(), 1u);
    EXPECT_EQ(c.caixa.chamadas[0].tipo, orv::ui::mtWarning);
    EXPECT_TRUE(c.caixa.chamadas[0].mensagem.startsWith(t(txt::txtServidoresIndisponiveis)));
    EXPECT_TRUE(c.caixa.chamadas[0].mensagem.contains(QString::fromLatin1(caso.servidor)));
    for (const char* n : caso.desativados) {
        QAction* a = c.acao(n);
        QToolButton* b = c.botao(n);
        EXPECT_FALSE(a ? a->isEnabled() : b->isEnabled()) << n;
    }
    for (const char* n : caso.ativos) {
        QAction* a = c.acao(n);
        QToolButton* b = c.botao(n);
        EXPECT_TRUE(a ? a->isEnabled() : b->isEnabled()) << n;
    }
    // Clearing keeps only the events from the direct call below.
    c.eventos.clear();
    c.janela->executarOperacao(OperacaoArquivo::AssinarECarimbar);
    // The expected outcome follows from the case list. For Verificador, mnassinarcarimbar1 is not
    // disabled, so the call must emit events. For Assinador and TSPK it is disabled, so it must
    // emit none.
    const bool assinarECarimbarDesativado =
        std::find_if(caso.desativados.begin(), caso.desativados.end(), [](const char* n) {
            return std::string(n) == "mnassinarcarimbar1";
        }) != caso.desativados.end();
    EXPECT_EQ(c.eventos.empty(), assinarECarimbarDesativado);
}

// Assinador takes away signing and sign-and-stamp, TSPK takes away stamping and sign-and-stamp,
// and Verificador takes away only verification.
INSTANTIATE_TEST_SUITE_P(
    Servidores, ServidorIndisponivel,
    ::testing::Values(
        CasoServidor{"Assinador", orv::signing::CLSID_Assinador, "OrvSignerCOM.Assinador",
                     {"mn_assinar1", "btnAssina", "mnassinarcarimbar1", "btnAssinarCarimbar"},
                     {"mnuCarimbar", "btnCarimba", "mnPrVerificar", "btnVerificar"}},
        CasoServidor{"TSPK", orv::tspk::CLSID_TSPK, "OrvTSPKCom.TSPK",
                     {"mnuCarimbar", "btnCarimba", "mnassinarcarimbar1", "btnAssinarCarimbar"},
                     {"mn_assinar1", "btnAssina", "mnPrVerificar"}},
        CasoServidor{"Verificador", orv::signing::CLSID_Verificador, "OrvSignerCOM.Verificador",
                     {"mnPrVerificar", "btnVerificar"},
                     {"mn_assinar1", "mnuCarimbar", "mn_AbrirVerificar1"}}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace orv::desktop::ui
