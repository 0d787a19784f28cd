// The configuration window over the settings files of a fresh state tree:
// every field written through "Ok" and read back by a new window, each
// invalid entry refused with its message on its page (nothing written),
// the proxy handed to the main window and its password kept out of sight,
// and "Cancelar" discarding the edits.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <sys/stat.h>

#include "ApoioTestes.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/ui/configuracao/TUConfiguracao.h"
#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"
#include "platform/ini/ProfileFile.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/TdmSkins.h"

namespace orv::desktop::ui::testes {
namespace {


// Adds a fake main window to the shared window fixture so each test can count proxy hand-offs,
// applies and clock reloads after confirmar().
class Configuracao : public JanelaConfiguracaoTeste {
protected:
    FakeJanelaPrincipal principal;

    // Hides the base fixture's deps() rather than overriding it, so every call made in these tests
    // also gets the fake main window in principal.
    DependenciasConfiguracao deps() {
        DependenciasConfiguracao d = JanelaConfiguracaoTeste::deps();
        d.principal = &principal;
        return d;
    }
    // Calling this more than once is harmless, because create_directories does nothing when the
    // folder already exists, and each call returns the same path under the state tree.
    fs::path pastaDocs() const {
        const fs::path p = arvore.root() / "assinados";
        fs::create_directories(p);
        return p;
    }
};

// An "Ok" that leaves the clock settings alone leaves the clock alone: in
// the "at start" mode a reload would set the clock again.
TEST_F(Configuracao, OnlyChangedClockSettingsReloadTheSynchronisation) {
    {
        // Each window lives in its own block, so it is destroyed before the counters are checked;
        // this first one flips only the CRL box.
        TUConfiguracao w(deps());
        achar<QCheckBox>(w, "chkLCR")->setChecked(!achar<QCheckBox>(w, "chkLCR")->isChecked());
        ASSERT_TRUE(w.confirmar()) << w.mensagemAdvertencia().toStdString();
    }
    EXPECT_EQ(principal.aplicacoes, 0);
    EXPECT_EQ(principal.comentario.recargas, 0);
    {
        TUConfiguracao w(deps());
        // Clicking a clock-mode radio counts as a clock change, so the second confirmation both
        // applies the settings and reloads the synchronisation once.
        achar<QRadioButton>(w, "radioIniciar")->click();
        ASSERT_TRUE(w.confirmar()) << w.mensagemAdvertencia().toStdString();
    }
    EXPECT_EQ(principal.aplicacoes, 1);
    EXPECT_EQ(principal.comentario.recargas, 1);
}

// A showing given up with "Cancelar" or Escape: the options the signing
// commands read are the saved ones again, not the edits given up.
TEST_F(Configuracao, ACancelledShowingLeavesTheSavedOptionsInForce) {
    // The saved options are read before the loop, so each showing is compared with what the files
    // held and not with an earlier showing's edits.
    TUConfiguracao w(deps());
    const bool lcr = w.isAtualizarLCR();
    const bool pasta = w.isDiretorioDocumento();
    const bool fixo = w.isCertificadoFixo();
    // The result 2 is what "Cancelar" ends with, and 0 is QDialog's Rejected, which is what Escape
    // gives.
    for (const int fim : {2, 0}) {
        executor.depois([&](QDialog& d) {
            achar<QCheckBox>(d, "chkLCR")->setChecked(!lcr);
            // Each scripted action checks the radio opposite to the saved choice, so any leak of
            // the edits would flip the matching getter.
            achar<QRadioButton>(d, pasta ? "gp_box1_lb11" : "gp_box1_lb21")->setChecked(true);
            achar<QRadioButton>(d, fixo ? "lb_escolher_certificado1" : "lb_utilizar_sempre1")->setChecked(true);
            d.done(fim);
        });
        // The scripted runner returns the dialog's result after the action calls done(fim), so
        // exibir has to pass that result on unchanged.
        EXPECT_EQ(w.exibir(0), fim);
        EXPECT_EQ(w.isAtualizarLCR(), lcr) << fim;
        EXPECT_EQ(w.isDiretorioDocumento(), pasta) << fim;
        EXPECT_EQ(w.isCertificadoFixo(), fixo) << fim;
    }
    EXPECT_FALSE(fs::exists(iniUsuario()));
}

TEST_F(Configuracao, EveryFieldIsWrittenAndReadBack) {
    // Held in a unique_ptr so it can be destroyed with reset() before the read-back window is
    // built from the files.
    auto w = std::make_unique<TUConfiguracao>(deps());
    // General page: the folder through the picker, the proxy, no CRL update.
    dialogos.respostas.push_back(QStringList{QString::fromStdString(pastaDocs().string())});
    w->selecionarPasta();
    // The window stores the chosen folder with a trailing '/', and the ini and the start-up values
    // are expected to carry it too.
    const QString pasta = QString::fromStdString(pastaDocs().string()) + QLatin1Char('/');
    EXPECT_EQ(achar<QLineEdit>(*w, "edtRepositorio")->text(), pasta);
    EXPECT_TRUE(w->isDiretorioDocumento());
    achar<QCheckBox>(*w, "chkProxy")->setChecked(true);
    achar<QLineEdit>(*w, "edServidorProxy")->setText(QStringLiteral("proxy.empresa.br"));
    achar<QLineEdit>(*w, "edPortaProxy")->setText(QStringLiteral("3128"));
    achar<QLineEdit>(*w, "edUsuarioProxy")->setText(QStringLiteral("maria"));
    achar<QLineEdit>(*w, "edSenhaProxy")->setText(QStringLiteral("s3gr3d0!"));
    achar<QCheckBox>(*w, "chkLCR")->setChecked(false);
    // Signing certificate chosen each time; no authentication; the server
    // pre-selected through the server list in its selecting mode.
    achar<QRadioButton>(*w, "lb_escolher_certificado1")->click();
    achar<QRadioButton>(*w, "lb_nao_autenticar")->setChecked(true);
    achar<QRadioButton>(*w, "chkUtilizarSempreServidorCarimbo")->setChecked(true);
    // The list dialog's action fills the three fields, adds the row and confirms it, so "ACT
    // Teste" becomes the pre-selected server.
    executor.depois([](QDialog& d) {
        auto& lista = como<TfrmServidorCarimboTempo>(d);
        lista.findChild<QLineEdit*>("edtNome")->setText(QStringLiteral("ACT Teste"));
        lista.findChild<QLineEdit*>("edtHost")->setText(QStringLiteral("act.teste.br"));
        lista.findChild<QLineEdit*>("edtPorta")->setText(QStringLiteral("3318"));
        lista.adicionar();
        lista.confirmar();
    });
    w->selecionarServidor();
    // The runner must be empty afterwards, which proves exactly one modal list ran.
    EXPECT_TRUE(executor.esgotado());
    // Combo index 2 is expected to read back through getAlgoritmoHash() as 512.
    achar<QComboBox>(*w, "cmbHash")->setCurrentIndex(2);
    // Clock: periodic every 7 minutes, retry in 3, two servers reordered.
    achar<QRadioButton>(*w, "radioPeriodico")->click();
    achar<QSpinBox>(*w, "edtPeriodo")->setValue(7);
    achar<QSpinBox>(*w, "edtTentativa")->setValue(3);
    achar<QLineEdit>(*w, "urlEdit")->setText(QStringLiteral("x1.ntp.teste"));
    achar<QLineEdit>(*w, "localEdit")->setText(QStringLiteral("Primeiro"));
    w->adicionarServidorTempo();
    achar<QLineEdit>(*w, "urlEdit")->setText(QStringLiteral("x2.ntp.teste"));
    achar<QLineEdit>(*w, "localEdit")->setText(QStringLiteral("Segundo"));
    w->adicionarServidorTempo();
    // Worked order: the three shipped servers sit at 0 to 2, x1 is added at 3 and x2 at 4; moving
    // the current row (x2) by -1 swaps them, so the files hold x2 at 3 and x1 at 4.
    w->moverServidorTempo(-1);
    achar<QRadioButton>(*w, "rbNotificar")->click();

    // The getters are checked before confirmar(), so they reflect the live controls and not only
    // the saved file.
    EXPECT_EQ(w->getAlgoritmoHash(), 512);
    EXPECT_EQ(w->getHostServidorPadrao(), QStringLiteral("act.teste.br"));
    EXPECT_EQ(w->getPortaServidorPadrao(), 3318);
    ASSERT_TRUE(w->confirmar()) << w->mensagemAdvertencia().toStdString();

    EXPECT_EQ(ler(iniUsuario(), "Geral", "DeixarDocAssinadoDirCorrente"), "1");
    EXPECT_EQ(ler(iniUsuario(), "Geral", "DirDocumentoAssinado"), pasta.toStdString());
    EXPECT_EQ(ler(iniUsuario(), "Seguranca", "EscolherCertificado"), "1");
    EXPECT_EQ(ler(iniUsuario(), "Seguranca", "HashCertificado"), "");
    EXPECT_EQ(ler(iniUsuario(), "Autenticacao", "EscolherCertificado"), "0");
    EXPECT_EQ(ler(iniUsuario(), "InterfaceAbertura", "MostrarJanelaAbertura"), "1");
    EXPECT_EQ(ler(iniUsuario(), "InterfaceAbertura", "SelecionarCertificado"), "15");
    // A checked proxy box is written as "-1", not "1".
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "AtivarProxy"), "-1");
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "URLProxy"), "proxy.empresa.br");
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "Porta"), "3128");
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "Usuario"), "maria");
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "Senha"), "s3gr3d0!");
    EXPECT_EQ(ler(iniUsuario(), "LCR", "Download"), "0");
    EXPECT_EQ(ler(iniUsuario(), "Atualizacao", "tipo"), "1");
    EXPECT_EQ(ler(iniUsuario(), "ServidorTSPK", "OpcaoSelecao"), "1");
    EXPECT_EQ(ler(iniUsuario(), "ServidorTSPK", "Servidor"), "ACT Teste");
    EXPECT_EQ(ler(iniUsuario(), "ServidorTSPK", "Host"), "act.teste.br");
    EXPECT_EQ(ler(iniUsuario(), "ServidorTSPK", "Porta"), "3318");
    // The digest in the time-stamp server's numbering.
    EXPECT_EQ(ler(iniUsuario(), "ServidorTSPK", "AlgoritmoHash"), "512");
    EXPECT_EQ(ler(sincUsuario(), "GERAL", "Tipo Sincronismo"), "4");
    EXPECT_EQ(ler(sincUsuario(), "GERAL", "Periodo"), "7");
    EXPECT_EQ(ler(sincUsuario(), "GERAL", "Tentativa"), "3");
    // The shipped list (three servers) then the two added, reordered.
    EXPECT_EQ(ler(sincUsuario(), "ServidorTempo0", "URL"), "a.ntp.br");
    EXPECT_EQ(ler(sincUsuario(), "ServidorTempo3", "URL"), "x2.ntp.teste");
    EXPECT_EQ(ler(sincUsuario(), "ServidorTempo4", "URL"), "x1.ntp.teste");
    EXPECT_EQ(ler(sincUsuario(), "ServidorTempo4", "Location"), "Primeiro");
    // The program folder's files stay as shipped.
    EXPECT_EQ(conteudo(programa.iniPrograma()), conteudo(fs::path(ORV_PADRAO_DIR) / "OrvSigner.ini"));

    // The main window got the proxy (port as a number) and applied it all.
    EXPECT_EQ(principal.proxies, 1);
    EXPECT_TRUE(principal.proxy.ativo);
    EXPECT_EQ(principal.proxy.servidor, "proxy.empresa.br");
    EXPECT_EQ(principal.proxy.porta, 3128);
    EXPECT_EQ(principal.proxy.usuario, "maria");
    EXPECT_EQ(principal.proxy.senha, "s3gr3d0!");
    EXPECT_EQ(principal.aplicacoes, 1);
    EXPECT_EQ(principal.comentario.recargas, 1);
    // The start-up values follow at once.
    EXPECT_EQ(orv::inicio::ConfiguracaoInicial.DeixarDocAssinadoDirCorrente, 1);
    EXPECT_EQ(orv::inicio::ConfiguracaoInicial.DirDocumentoAssinado, pasta.toStdString());

    // A new window reads every field back.
    w.reset();
    TUConfiguracao r(deps());
    EXPECT_EQ(r.getDiretorioDocumento(), pasta);
    EXPECT_TRUE(r.isDiretorioDocumento());
    EXPECT_FALSE(r.isCertificadoFixo());
    EXPECT_FALSE(r.isAtualizarLCR());
    EXPECT_EQ(r.getModoAutenticacao(), 0);
    EXPECT_EQ(r.getCertificadoAutenticacao(), nullptr);
    EXPECT_TRUE(r.isServidorPadrao());
    EXPECT_EQ(r.getHostServidorPadrao(), QStringLiteral("act.teste.br"));
    EXPECT_EQ(r.getPortaServidorPadrao(), 3318);
    EXPECT_EQ(r.getAlgoritmoHash(), 512) << "the saved digest, not SHA1";
    EXPECT_TRUE(achar<QCheckBox>(r, "chkProxy")->isChecked());
    EXPECT_EQ(achar<QLineEdit>(r, "edServidorProxy")->text(), QStringLiteral("proxy.empresa.br"));
    EXPECT_EQ(achar<QLineEdit>(r, "edPortaProxy")->text(), QStringLiteral("3128"));
    EXPECT_EQ(achar<QLineEdit>(r, "edUsuarioProxy")->text(), QStringLiteral("maria"));
    EXPECT_EQ(achar<QLineEdit>(r, "edSenhaProxy")->text(), QStringLiteral("s3gr3d0!"));
    EXPECT_TRUE(achar<QRadioButton>(r, "radioPeriodico")->isChecked());
    EXPECT_EQ(achar<QSpinBox>(r, "edtPeriodo")->value(), 7);
    EXPECT_EQ(achar<QSpinBox>(r, "edtTentativa")->value(), 3);
    auto* lista = achar<QTreeWidget>(r, "ListaServidores");
    // Five rows means the three shipped servers plus the two added.
    ASSERT_EQ(lista->topLevelItemCount(), 5);
    EXPECT_EQ(lista->topLevelItem(3)->text(0), QStringLiteral("x2.ntp.teste"));
    EXPECT_EQ(lista->topLevelItem(4)->text(1), QStringLiteral("Primeiro"));
    EXPECT_TRUE(achar<QRadioButton>(r, "rbNotificar")->isChecked());
    // The whole valid flow never opens a message box.
    EXPECT_TRUE(caixa.chamadas.empty());
}

// One invalid entry per row: what is done to a fresh window, the message of
// the warning panel and the page it shows.
struct Invalido {
    const char* caso;
    // Gets the window and the folder made read-only for this test, and puts the window into one
    // invalid state.
    std::function<void(TUConfiguracao&, const fs::path& pastaSemEscrita)> preparar;
    std::string mensagem;
    int pagina;
};
// Lets gtest print the case name instead of a byte dump of the struct.
void PrintTo(const Invalido& i, std::ostream* os) { *os << i.caso; }

class CampoInvalido : public Configuracao, public ::testing::WithParamInterface<Invalido> {};

// Chooses the "use this folder" radio first, because the folder is only checked in that mode.
void usarPasta(TUConfiguracao& w, const QString& pasta) {
    achar<QRadioButton>(w, "gp_box1_lb21")->setChecked(true);
    achar<QLineEdit>(w, "edtRepositorio")->setText(pasta);
}
// Switches the proxy on before filling the fields, so the proxy checks run.
void proxy(TUConfiguracao& w, const QString& servidor, const QString& porta, const QString& usuario,
           const QString& senha) {
    achar<QCheckBox>(w, "chkProxy")->setChecked(true);
    achar<QLineEdit>(w, "edServidorProxy")->setText(servidor);
    achar<QLineEdit>(w, "edPortaProxy")->setText(porta);
    achar<QLineEdit>(w, "edUsuarioProxy")->setText(usuario);
    achar<QLineEdit>(w, "edSenhaProxy")->setText(senha);
}

TEST_P(CampoInvalido, IsRefusedWithItsMessageOnItsPageAndNothingIsWritten) {
    const Invalido& caso = GetParam();
    // The folder gets mode 0555, with no write bit at all, so validarPasta's mode-bit check
    // refuses it even when the tests run as root, whom access() would let through; it is put back
    // to 0755 at the end.
    const fs::path semEscrita = arvore.root() / "somente-leitura";
    fs::create_directories(semEscrita);
    ::chmod(semEscrita.c_str(), 0555);
    TUConfiguracao w(deps());
    caso.preparar(w, semEscrita);
    // A refused confirmation must leave no user ini behind and must make no proxy hand-off and no
    // apply.
    EXPECT_FALSE(w.confirmar());
    EXPECT_EQ(w.mensagemAdvertencia().toStdString(), caso.mensagem);
    EXPECT_EQ(w.paginaAtual(), caso.pagina);
    EXPECT_FALSE(fs::exists(iniUsuario()));
    EXPECT_EQ(principal.proxies, 0);
    EXPECT_EQ(principal.aplicacoes, 0);
    // The password typed is never part of what the window says.
    EXPECT_FALSE(w.mensagemAdvertencia().contains(QStringLiteral("Pw-")));
    ::chmod(semEscrita.c_str(), 0755);
}

// The shared opening of the three "select first" messages.
const std::string kClique = "Clique em \"Selecionar\"";
// Worked limits: "/" plus 200 characters makes 201, over kMaxPasta's 200; a server or user of 256
// characters, or "Pw-" plus 253 characters (256), is over 255; ports 0 and 65536 fall outside
// validarPorta's range of 1 to 65535.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CampoInvalido,
    ::testing::Values(
        Invalido{"pasta-vazia", [](auto& w, auto&) { usarPasta(w, QString()); },
                 kClique + " e selecione a pasta", TUConfiguracao::pgGeral},
        Invalido{"pasta-inexistente", [](auto& w, auto&) { usarPasta(w, QStringLiteral("/nao/existe/pasta")); },
                 "A pasta selecionada não existe", TUConfiguracao::pgGeral},
        Invalido{"pasta-sem-escrita",
                 [](auto& w, const fs::path& p) { usarPasta(w, QString::fromStdString(p.string())); },
                 "Não é possível gravar na pasta selecionada", TUConfiguracao::pgGeral},
        Invalido{"pasta-longa", [](auto& w, auto&) { usarPasta(w, QStringLiteral("/") + QString(200, 'p')); },
                 "O campo \"Usar esta pasta\" aceita no máximo 200 caracteres", TUConfiguracao::pgGeral},
        Invalido{"proxy-tudo-vazio", [](auto& w, auto&) { proxy(w, {}, {}, {}, {}); },
                 "Verifique o seu servidor de Proxy", TUConfiguracao::pgGeral},
        Invalido{"proxy-usuario-vazio",
                 [](auto& w, auto&) { proxy(w, QStringLiteral("p.br"), QStringLiteral("8080"), {}, QStringLiteral("Pw-1")); },
                 "Verifique o \"Usuário\" utilizada pelo seu Proxy", TUConfiguracao::pgGeral},
        Invalido{"proxy-porta-vazia",
                 [](auto& w, auto&) { proxy(w, QStringLiteral("p.br"), {}, QStringLiteral("u"), QStringLiteral("Pw-1")); },
                 "Verifique a \"Porta\" utilizada pelo seu Proxy", TUConfiguracao::pgGeral},
        Invalido{"proxy-porta-0",
                 [](auto& w, auto&) { proxy(w, QStringLiteral("p.br"), QStringLiteral("0"), QStringLiteral("u"), QStringLiteral("Pw-1")); },
                 "A porta deve ser um número entre 1 e 65535", TUConfiguracao::pgGeral},
        Invalido{"proxy-porta-65536",
                 [](auto& w, auto&) { proxy(w, QStringLiteral("p.br"), QStringLiteral("65536"), QStringLiteral("u"), QStringLiteral("Pw-1")); },
                 "A porta deve ser um número entre 1 e 65535", TUConfiguracao::pgGeral},
        Invalido{"proxy-servidor-longo",
                 [](auto& w, auto&) { proxy(w, QString(256, 's'), QStringLiteral("8080"), QStringLiteral("u"), QStringLiteral("Pw-1")); },
                 "O campo \"Servidor\" aceita no máximo 255 caracteres", TUConfiguracao::pgGeral},
        Invalido{"proxy-usuario-longo",
                 [](auto& w, auto&) { proxy(w, QStringLiteral("p.br"), QStringLiteral("8080"), QString(256, 'u'), QStringLiteral("Pw-1")); },
                 "O campo \"Usuário\" aceita no máximo 255 caracteres", TUConfiguracao::pgGeral},
        Invalido{"proxy-senha-longa",
                 [](auto& w, auto&) { proxy(w, QStringLiteral("p.br"), QStringLiteral("8080"), QStringLiteral("u"), QStringLiteral("Pw-") + QString(253, 'x')); },
                 "O campo \"Senha\" aceita no máximo 255 caracteres", TUConfiguracao::pgGeral},
        Invalido{"certificado-fixo-sem-certificado",
                 [](auto& w, auto&) { achar<QRadioButton>(w, "lb_utilizar_sempre1")->setChecked(true); },
                 kClique + " e selecione o certificado", TUConfiguracao::pgAssinatura},
        Invalido{"autenticacao-fixa-sem-certificado",
                 [](auto& w, auto&) { achar<QRadioButton>(w, "chkUtilizarCertCarimbar")->setChecked(true); },
                 kClique + " e selecione o certificado", TUConfiguracao::pgCarimbo},
        Invalido{"servidor-pre-selecionado-sem-linha",
                 [](auto& w, auto&) { achar<QRadioButton>(w, "chkUtilizarSempreServidorCarimbo")->setChecked(true); },
                 kClique + " e selecione o servidor", TUConfiguracao::pgCarimbo},
        // Every check runs; the last failing one is shown.
        Invalido{"pasta-e-servidor",
                 [](auto& w, auto&) {
                     // Both the folder and the server checks fail here; the expectation is the
                     // server's message on the time-stamp page.
                     usarPasta(w, QString());
                     achar<QRadioButton>(w, "chkUtilizarSempreServidorCarimbo")->setChecked(true);
                 },
                 kClique + " e selecione o servidor", TUConfiguracao::pgCarimbo}),
    [](const auto& i) {
        // gtest accepts only letters, digits and underscores in parameter names, so each '-' in
        // the case name becomes '_'.
        std::string n = i.param.caso;
        for (char& c : n)
            if (c == '-') c = '_';
        return n;
    });

// Whole tab captions in every language ("Atualização Automática" was cut).
class ConfiguracaoIdiomas : public Configuracao, public ::testing::WithParamInterface<int> {};

TEST_P(ConfiguracaoIdiomas, TabCaptionsAreNeverCut) {
    // The language is set before the window is built, so the captions are created in it.
    idioma::IdiomaAtual = GetParam();
    auto w = std::make_unique<TUConfiguracao>(deps());
    // The window is shown so the tab bar lays out and tabRect gives real widths.
    w->show();
    auto* abas = achar<QTabWidget>(*w, "pcConfig");
    QTabBar* barra = abas->tabBar();
    for (int i = 0; i < abas->count(); ++i) {
        const QString legenda = abas->tabText(i);
        EXPECT_FALSE(legenda.isEmpty());
        // Each tab must be at least as wide as its caption's advance, and its right edge must stay
        // inside the bar, so no tab is pushed out of sight.
        EXPECT_GE(barra->tabRect(i).width(), barra->fontMetrics().horizontalAdvance(legenda)) << legenda.toStdString();
        EXPECT_LE(barra->tabRect(i).right(), barra->width()) << legenda.toStdString();
    }
    // Back to Portuguese so later tests in the process start in it.
    idioma::IdiomaAtual = idioma::Portugues;
}

INSTANTIATE_TEST_SUITE_P(Idiomas, ConfiguracaoIdiomas, ::testing::Values(1, 2, 3));

TEST_F(Configuracao, ProxyPasswordIsMaskedAndNeverCopiedOut) {
    TUConfiguracao w(deps());
    auto* senha = achar<QLineEdit>(w, "edSenhaProxy");
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    // With no context menu, the field offers no copy entry for its text.
    EXPECT_EQ(senha->contextMenuPolicy(), Qt::NoContextMenu);
    senha->setText(QStringLiteral("Pw-segredo"));
    // The visible text is the mask, never the typed password.
    EXPECT_NE(senha->displayText(), senha->text());
    EXPECT_FALSE(senha->displayText().contains(QStringLiteral("segredo")));
}

TEST_F(Configuracao, ProxyOffSwitchesTheMainWindowsProxyOff) {
    TUConfiguracao w(deps());
    achar<QCheckBox>(w, "chkProxy")->setChecked(false);
    // An out-of-range port is ignored while the proxy is off, so the confirmation still succeeds.
    achar<QLineEdit>(w, "edPortaProxy")->setText(QStringLiteral("99999"));
    ASSERT_TRUE(w.confirmar());
    EXPECT_EQ(principal.proxies, 1);
    EXPECT_FALSE(principal.proxy.ativo);
    // The switched-off proxy handed to the main window carries port 0 and an empty password, not
    // the values typed in the fields.
    EXPECT_EQ(principal.proxy.porta, 0);
    EXPECT_TRUE(principal.proxy.senha.empty());
    EXPECT_EQ(principal.comentario.recargas, 0) << "no clock setting changed";
}

struct DigestoSalvo {
    // When not null, this is written as the saved value; when null, no user file exists, so the
    // shipped program ini is read.
    const char* valor;  // nullptr: no key
    int algoritmo;
};

class DigestoCarimbo : public Configuracao, public ::testing::WithParamInterface<DigestoSalvo> {};

// The digest saved with the time-stamp settings is the one in force after a
// restart; a value the window does not know reads as SHA1.
TEST_P(DigestoCarimbo, TheSavedDigestIsInForceAtTheNextStart) {
    // The program ini is copied into the user folder first, so the other shipped keys stay as they
    // are and only the digest key is overwritten.
    if (GetParam().valor != nullptr) {
        fs::create_directories(iniUsuario().parent_path());
        fs::copy_file(programa.iniPrograma(), iniUsuario(), fs::copy_options::overwrite_existing);
        orv::ini::ProfileFile(iniUsuario()).writeString("ServidorTSPK", "AlgoritmoHash", GetParam().valor);
    }
    TUConfiguracao w(deps());
    EXPECT_EQ(w.getAlgoritmoHash(), GetParam().algoritmo);
    // A cancelled showing after another choice leaves the saved one.
    executor.depois([](QDialog& d) {
        // Picks another digest and then ends with 2, the cancelling result, so the getter must
        // fall back to the saved value.
        achar<QComboBox>(d, "cmbHash")->setCurrentIndex(1);
        d.done(2);
    });
    w.exibir(2);
    EXPECT_EQ(w.getAlgoritmoHash(), GetParam().algoritmo);
}

// " 512 " is expected to read as 512, so the value is trimmed; an empty value, "SHA256" and "224"
// all read as 1.
INSTANTIATE_TEST_SUITE_P(Valores, DigestoCarimbo,
                         ::testing::Values(DigestoSalvo{nullptr, 1}, DigestoSalvo{"1", 1}, DigestoSalvo{"256", 256},
                                           DigestoSalvo{"512", 512}, DigestoSalvo{" 512 ", 512},
                                           DigestoSalvo{"", 1}, DigestoSalvo{"SHA256", 1},
                                           DigestoSalvo{"224", 1}));

// The digest box and its list show every item whole, in each language and
// under each skin the window may be drawn with (its own look, the main
// window's it inherits in the program, the dialogs'): the text field the
// style leaves beside the arrow holds the widest item, and so does each row
// of the open list.
struct CasoComboDigesto {
    int idioma;
    // An empty string means no skin is applied, which the name generator and PrintTo show as
    // "sem".
    const char* skin;  // "" none, else "main" or "interna"
};

void PrintTo(const CasoComboDigesto& c, std::ostream* os) { *os << c.idioma << '_' << (*c.skin ? c.skin : "sem"); }

class ComboDigesto : public Configuracao, public ::testing::WithParamInterface<CasoComboDigesto> {
protected:
    // TearDown also runs after a failed assertion, so the language is restored even when the test
    // stops early.
    void TearDown() override { orv::idioma::IdiomaAtual = orv::idioma::Portugues; }
};

TEST_P(ComboDigesto, EveryItemShowsWholeInTheBoxAndInItsList) {
    const CasoComboDigesto& caso = GetParam();
    orv::idioma::IdiomaAtual = caso.idioma;
    // The skins object is local, so the skin applied is only in force during this test.
    orv::ui::TdmSkins skins;
    TUConfiguracao w(deps());
    if (std::string(caso.skin) == "main") skins.bsMain->aplicar(w);
    if (std::string(caso.skin) == "interna") skins.bsInternas->aplicar(w);
    // The outer and inner tab pages holding cmbHash are selected before show(); the visibility
    // assertion below confirms the combo is on screen.
    achar<QTabWidget>(w, "pcConfig")->setCurrentIndex(TUConfiguracao::pgCarimbo);
    achar<QTabWidget>(w, "pcTSPK")->setCurrentIndex(2);
    w.show();
    // Lets the show and the layout settle before any geometry is measured.
    QApplication::processEvents();
    auto* combo = achar<QComboBox>(w, "cmbHash");
    ASSERT_EQ(combo->count(), 3);
    ASSERT_TRUE(combo->isVisible());
    const QFontMetrics fm(combo->font());

    int maisLargo = 0;
    // Each item is made current in turn and the style is asked for the edit field it leaves beside
    // the arrow for that text; maisLargo keeps the widest advance for the size check below.
    for (int i = 0; i < combo->count(); ++i) {
        combo->setCurrentIndex(i);
        const QString texto = combo->itemText(i);
        maisLargo = std::max(maisLargo, fm.horizontalAdvance(texto));
        QStyleOptionComboBox opcao;
        opcao.initFrom(combo);
        opcao.editable = false;
        opcao.frame = combo->hasFrame();
        opcao.currentText = texto;
        opcao.subControls = QStyle::SC_All;
        const QRect campo =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, combo);
        // The styles draw the label a pixel in from each side of the field.
        EXPECT_GE(campo.width() - 2, fm.horizontalAdvance(texto))
            << texto.toStdString() << ": field " << campo.width() << " in a box of " << combo->width();
    }
    // At least what the style asks for the widest text beside the arrow.
    QStyleOptionComboBox opcao;
    opcao.initFrom(combo);
    opcao.frame = combo->hasFrame();
    // The size the style asks for a combo whose content is the widest text; the real width must
    // reach it.
    const QSize pedido = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opcao,
                                                          QSize(maisLargo, fm.height()), combo);
    EXPECT_GE(combo->width(), pedido.width());

    // The popup list is opened so its viewport and row rectangles have real sizes; each row must
    // be as wide as its size hint.
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* lista = combo->view();
    EXPECT_TRUE(lista->isVisible());
    EXPECT_GE(lista->viewport()->width(), maisLargo);
    for (int i = 0; i < combo->count(); ++i) {
        const QModelIndex indice = lista->model()->index(i, 0);
        EXPECT_GE(lista->visualRect(indice).width(), lista->sizeHintForIndex(indice).width())
            << combo->itemText(i).toStdString();
    }
    // Closed again so no popup is left open when the window is destroyed.
    combo->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(IdiomasESkins, ComboDigesto,
                         ::testing::Values(CasoComboDigesto{orv::idioma::Portugues, ""},
                                           CasoComboDigesto{orv::idioma::Ingles, ""},
                                           CasoComboDigesto{orv::idioma::Espanhol, ""},
                                           CasoComboDigesto{orv::idioma::Portugues, "main"},
                                           CasoComboDigesto{orv::idioma::Ingles, "main"},
                                           CasoComboDigesto{orv::idioma::Espanhol, "main"},
                                           CasoComboDigesto{orv::idioma::Portugues, "interna"},
                                           CasoComboDigesto{orv::idioma::Ingles, "interna"},
                                           CasoComboDigesto{orv::idioma::Espanhol, "interna"}),
                         [](const auto& i) {
                             // Builds names such as "1_sem" or "2_main" from the language and the
                             // skin.
                             return std::to_string(i.param.idioma) + "_" +
                                    (*i.param.skin ? std::string(i.param.skin) : std::string("sem"));
                         });

TEST_F(Configuracao, PeriodZeroBecomesOne) {
    TUConfiguracao w(deps());
    // A QSpinBox clamps setValue to its range, so reading back 1 shows that its minimum is 1.
    achar<QSpinBox>(w, "edtPeriodo")->setValue(0);
    EXPECT_EQ(achar<QSpinBox>(w, "edtPeriodo")->value(), 1);
}

TEST_F(Configuracao, TimeServerEntriesAreCheckedBeforeTheyJoinTheList) {
    TUConfiguracao w(deps());
    auto* lista = achar<QTreeWidget>(w, "ListaServidores");
    const int antes = lista->topLevelItemCount();
    achar<QLineEdit>(w, "localEdit")->setText(QStringLiteral("Local"));
    // Adding with an empty URL is refused with a message and marks the URL field with a yellow
    // (FFFF80) background.
    w.adicionarServidorTempo();
    EXPECT_EQ(w.mensagemAdvertencia(), QStringLiteral("Verifique o endereço ou URL do servidor."));
    EXPECT_TRUE(achar<QLineEdit>(w, "urlEdit")->styleSheet().contains(QStringLiteral("FFFF80")));
    achar<QLineEdit>(w, "urlEdit")->setText(QStringLiteral("c.ntp.br"));
    achar<QLineEdit>(w, "localEdit")->clear();
    w.adicionarServidorTempo();
    EXPECT_EQ(w.mensagemAdvertencia(), QStringLiteral("Verifique o apelido ou local do servidor."));
    // Neither refused entry joined the list.
    EXPECT_EQ(lista->topLevelItemCount(), antes);
    lista->setCurrentItem(nullptr);
    // One scripted answer is queued, and removing with no current row has to use it for a single
    // error box.
    caixa.responder({orv::ui::mrOk});
    w.removerServidorTempo();
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_EQ(caixa.chamadas[0].mensagem, QStringLiteral("Nenhum Selecionado"));
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtError);
}

TEST_F(Configuracao, CancellingDiscardsTheEditsAndTheFilesStay) {
    TUConfiguracao w(deps());
    const std::string sincAntes = conteudo(programa.programa() / "OrvSincronizer.ini");
    executor.depois([](QDialog& d) {
        auto& c = como<TUConfiguracao>(d);
        c.findChild<QLineEdit*>("urlEdit")->setText(QStringLiteral("novo.ntp.br"));
        c.findChild<QLineEdit*>("localEdit")->setText(QStringLiteral("Novo"));
        c.adicionarServidorTempo();
        c.findChild<QCheckBox*>("chkProxy")->setChecked(true);
        // The cancel button is clicked inside the modal run, so exibir returns 2 and nothing may
        // be written.
        c.findChild<QPushButton*>("botao_cancelar")->click();
    });
    EXPECT_EQ(w.exibir(TUConfiguracao::pgHora), 2);
    EXPECT_EQ(conteudo(programa.programa() / "OrvSincronizer.ini"), sincAntes);
    EXPECT_FALSE(fs::exists(sincUsuario()));
    // ativar() reloads the controls from the files, which shows that the added server and the
    // proxy switch were never saved.
    w.ativar();
    for (int i = 0; i < achar<QTreeWidget>(w, "ListaServidores")->topLevelItemCount(); ++i)
        EXPECT_NE(achar<QTreeWidget>(w, "ListaServidores")->topLevelItem(i)->text(0), QStringLiteral("novo.ntp.br"));
    EXPECT_FALSE(achar<QCheckBox>(w, "chkProxy")->isChecked());
    EXPECT_EQ(principal.proxies, 0);
}

}  // namespace
}  // namespace orv::desktop::ui::testes
