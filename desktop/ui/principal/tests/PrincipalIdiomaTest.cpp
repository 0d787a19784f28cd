// The main window's language switch, relabelling every control.

#include "CenarioPrincipal.h"  // first: the servers' fakes before Qt's headers

#include <QColor>
#include <QCoreApplication>
#include <QImage>

#include "platform/ui/TraducoesQt.h"

namespace orv::desktop::ui {
namespace {

// ---- language -----------------------------------------------------------------------

// Every control with a caption, and the text it must show.
struct Rotulo {
    const char* objeto;
    const txt::TTextoIdioma* texto;
};
const Rotulo kRotulos[] = {
    {"Certificados1", &txt::txtCertificado},
    {"mn_arquivo1", &txt::txtMenuArquivo},
    {"mn_sair1", &txt::txtMenuFechar},
    {"mn_exibir1", &txt::txtMenuExibir},
    {"mn_documentos_assinados1", &txt::txtDocumentosAssinados},
    {"mn_pastas1", &txt::txtDiretorio},
    {"mn_icones_grandes1", &txt::txtIconesGrandes},
    {"mn_icones_grandes2", &txt::txtIconesGrandes},
    {"mn_icones_pequenos1", &txt::txtIconesPequenos},
    {"mn_icones_pequenos2", &txt::txtIconesPequenos},
    {"mn_lista1", &txt::txtLista},
    {"mn_lista2", &txt::txtLista},
    {"mn_detalhes1", &txt::txtDetalhes},
    {"mn_detalhes2", &txt::txtDetalhes},
    {"mnConfigurador", &txt::txtAssistenteConfiguracao},
    {"mnAtualizacao", &txt::txtVerificarAtualizacoes},
    {"mn_signer1", &txt::txtMenuSigner},
    {"mn_assinar1", &txt::txtAssinar},
    {"mnuCarimbar", &txt::txtCarimbar},
    {"mn_AbrirVerificar1", &txt::txtAbrir},
    {"mnPrVerificar", &txt::txtVerificar},
    {"mn_propriedades1", &txt::txtPropriedades},
    {"mn_configuracao1", &txt::txtConfiguracao},
    {"mn_idioma1", &txt::txtIdioma},
    {"mn_portugues1", &txt::txtPortugues},
    {"mn_espanhol1", &txt::txtEspanhol},
    {"mn_ingles1", &txt::txtIngles},
    {"mn_ajuda1", &txt::txtMenuAjuda},
    {"mn_ajuda2", &txt::txtMenuAjuda},
    {"mn_site_orv1", &txt::txtSiteOrv},
    {"mn_sobre1", &txt::txtSobre},
    {"mn_Instala_Certificado1", &txt::txtInstalaCertificadoOrv},
    {"mn_Instala_CertificadoICPBrasil1", &txt::txtInstalaCertificadoICPBrasil},
    {"btnVerificar", &txt::txtVerificar},
    {"btn_Configuracao", &txt::txtConfiguracao},
    {"btnAssina", &txt::txtAssinar},
    {"btnCarimba", &txt::txtCarimbar},
    {"btnAbrirVerificar", &txt::txtAbrir},
};
// Captions built from a text: compared after the build.
const Rotulo kRotulosMontados[] = {
    {"btn_modos", &txt::txtModosExibicao},
    {"btn_Filtros", &txt::txtFiltrosExtensao},
    {"btnAssinarCarimbar", &txt::txtAssinarCarimbar},
    {"mnassinarcarimbar1", &txt::txtAssinarCarimbar},
};

QString textoDe(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
    if (auto* b = qobject_cast<QToolButton*>(o)) return b->text();
    return {};
}

QString umaLinha(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    return s;
}

class IdiomaPrincipal : public ::testing::TestWithParam<int> {};

TEST_P(IdiomaPrincipal, TrocaReescreveTodosOsControles) {
    Cenario c;
    TfPrincipal& j = c.abrir();
    j.abrirArquivo(c.arquivo(QStringLiteral("contrato (v2).pdf")));
    const int idioma = GetParam();
    // Through the menu item, as the user does.
    const char* itens[] = {"", "mn_portugues1", "mn_ingles1", "mn_espanhol1"};
    c.acao(itens[idioma])->trigger();
    EXPECT_EQ(txt::IdiomaAtual, idioma);

    std::set<QString> vistos;
    for (const Rotulo& r : kRotulos) {
        QObject* o = j.findChild<QObject*>(QString::fromLatin1(r.objeto));
        ASSERT_NE(o, nullptr) << r.objeto;
        EXPECT_EQ(textoDe(o), QString::fromUtf8((*r.texto)[idioma])) << r.objeto;
        vistos.insert(QString::fromLatin1(r.objeto));
    }
    for (const Rotulo& r : kRotulosMontados) {
        QObject* o = j.findChild<QObject*>(QString::fromLatin1(r.objeto));
        QString esperado = umaLinha(QString::fromUtf8((*r.texto)[idioma]));
        if (qobject_cast<QAction*>(o)) esperado.replace(QLatin1Char('\n'), QLatin1Char(' '));
        EXPECT_EQ(textoDe(o), esperado) << r.objeto;
        vistos.insert(QString::fromLatin1(r.objeto));
    }
    const txt::TTextoIdioma* filtros[] = {&txt::txtTodosArquivos, &txt::txtAssinados, &txt::txtDocumentos,
                                         &txt::txtExecutaveis, &txt::txtImagens};
    for (int i = 0; i < 5; ++i) {
        QAction* a = c.acao(TfPrincipal::kFiltros[i].nomeObjeto);
        EXPECT_EQ(a->text(), QString::fromUtf8((*filtros[i])[idioma]) +
                                 QString::fromLatin1(TfPrincipal::kFiltros[i].sufixoMenu));
        vistos.insert(a->objectName());
    }
    // Nothing with a caption was left out of the tables above.
    for (QAction* a : j.findChildren<QAction*>()) {
        if (a->isSeparator() || a->objectName().isEmpty() || a->objectName().endsWith(QStringLiteral("_acao")))
            continue;
        EXPECT_TRUE(vistos.count(a->objectName())) << a->objectName().toStdString();
    }
    for (QToolButton* b : c.janela->findChild<QToolBar*>(QStringLiteral("bsPanelBotao"))->findChildren<QToolButton*>())
        if (!b->objectName().isEmpty() && !b->objectName().startsWith(QStringLiteral("qt_"))) {
            EXPECT_TRUE(vistos.count(b->objectName())) << b->objectName().toStdString();
        }

    // The tabs, from what they were opened with (the "(" of the name kept).
    EXPECT_EQ(j.paginas()->tabText(0), QString::fromUtf8(txt::txtDiretorio[idioma]));
    EXPECT_EQ(j.paginas()->tabText(1), QStringLiteral("contrato (v2).pdf (") +
                                           QString::fromUtf8(txt::txtNaoAssinado[idioma]) + QLatin1Char(')'));
    EXPECT_TRUE(c.acao(itens[idioma])->isChecked());
    EXPECT_EQ(c.botao("btnAssina")->toolTip(), QString::fromUtf8(txt::txtHintAssinar[idioma]));
    EXPECT_EQ(c.botao("btn_modos")->toolTip(), QString::fromUtf8(txt::txtHintModos[idioma]));

    // Written to the settings file.
    std::ifstream in(inicio::CaminhoIniPrograma);
    std::string ini((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(ini.find("Idioma=" + std::to_string(idioma)), std::string::npos) << ini;
    // The document of the active tab relabelled too.
    EXPECT_NE(std::find(c.eventos.begin(), c.eventos.end(), "doc:idioma"), c.eventos.end());
    // The folder tab's filter label follows the language: the last one sent
    // is the filter in force, in the new language.
    std::string ultimoFiltro;
    for (const std::string& e : c.eventos)
        if (e.rfind("filtro:", 0) == 0) ultimoFiltro = e;
    EXPECT_EQ(ultimoFiltro, std::string("filtro:*.*|") + txt::txtTodosArquivos[idioma] + "(*.*)");
    // Each language item shows its flag: in colour when ticked, greyed when not.
    for (int i = 1; i <= 3; ++i) {
        const QImage imagem = c.acao(itens[i])->icon().pixmap(QSize(24, 16)).toImage();
        ASSERT_FALSE(imagem.isNull()) << itens[i];
        bool colorida = false;
        for (int y = 0; y < imagem.height() && !colorida; ++y)
            for (int x = 0; x < imagem.width() && !colorida; ++x)
                colorida = QColor(imagem.pixel(x, y)).hsvSaturation() > 80;
        EXPECT_EQ(colorida, i == idioma) << itens[i];
    }
    // Qt's own dialogs (files, printing, standard buttons) follow as well.
    const char* cancelar[] = {"", "Cancelar", "Cancel", "Cancelar"};
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(cancelar[idioma]));
    orv::ui::aplicarTraducoesQt(2);
}

TEST(IdiomaPrincipalTextos, OMenuArquivoEmInglesTemOAceleradorFIle) {
    EXPECT_STREQ(txt::txtMenuArquivo[txt::Ingles], "F&ile");
}

INSTANTIATE_TEST_SUITE_P(Idiomas, IdiomaPrincipal, ::testing::Values(1, 2, 3));

// The start and a relabelling leave the settings file alone (a file the
// person cannot write gives no message at start); only picking a language
// in the menu writes it.
TEST(IdiomaPrincipalGravacao, SoAEscolhaDaPessoaEscreveOIdioma) {
    Cenario c;
    const std::string antes = "[Geral]\nIdioma=7\n";
    std::ofstream(inicio::CaminhoIniPrograma) << antes;
    txt::IdiomaAtual = 1;
    auto conteudo = [] {
        std::ifstream in(inicio::CaminhoIniPrograma);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    TfPrincipal& j = c.abrir();
    j.mudeIdioma();
    EXPECT_EQ(conteudo(), antes);
    EXPECT_TRUE(c.caixa.chamadas.empty());
    c.acao("mn_espanhol1")->trigger();
    EXPECT_NE(conteudo().find("Idioma=3"), std::string::npos) << conteudo();
    c.acao("mn_portugues1")->trigger();
    EXPECT_NE(conteudo().find("Idioma=1"), std::string::npos) << conteudo();
}

}  // namespace
}  // namespace orv::desktop::ui
