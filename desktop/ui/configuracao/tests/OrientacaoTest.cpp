// The configuration wizard walked offscreen: every page to "Concluir" and
// what it writes; the questions of its pages; cancelling; the server page's
// checks; going back.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeView>

#include "ApoioTestes.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/core/texts/Textos.h"
#include "platform/ini/ProfileFile.h"
#include "desktop/ui/configuracao/TfrmOrientacao.h"
#include "platform/os/StateLocations.h"

namespace orv::desktop::ui::testes {
namespace {


// Drives TfrmOrientacao offscreen through its avancar, voltar, cancelar, adicionarServidor and
// removerServidor calls, using members inherited from JanelaConfiguracaoTeste: deps() to build
// each wizard, caixa to answer and record message boxes, dialogos to answer folder pickers, and
// ler to read keys back from the user and sync files. Pages run in a fixed order from tbBemVindo
// through tbAssinatura, tbCarimboTempo, tbServidor, tbHorario, tbArquivos and tbRede to
// tbConcluir, and the loops rely on these values rising in that order. A question answered No
// keeps the wizard on its page and Yes moves it on. Finishing sets result 1 and cancelling sets
// result 2.
class Orientacao : public JanelaConfiguracaoTeste {
protected:
    // Fills the server page's three fields and presses "Adicionar". The wizard checks the entry
    // when it is added, so a bad entry only shows a message through caixa and adds no row.
    static void servidor(TfrmOrientacao& w, const QString& nome, const QString& url, const QString& porta) {
        achar<QLineEdit>(w, "edtNome")->setText(nome);
        achar<QLineEdit>(w, "edtURL")->setText(url);
        achar<QLineEdit>(w, "edtPorta")->setText(porta);
        w.adicionarServidor();
    }
};

// Every page is given complete input, so no question is asked on the way, which the empty
// caixa.chamadas checks at the end.
TEST_F(Orientacao, WalkedToTheEndWritesBothFilesAndReadsTheStartUpAgain) {
    // The folder must exist before it is chosen on the tbArquivos page; it is created inside the
    // test's scratch tree.
    const fs::path pasta = arvore.root() / "assinados";
    fs::create_directories(pasta);
    TfrmOrientacao w(deps());
    EXPECT_EQ(w.paginaAtual(), TfrmOrientacao::tbBemVindo);
    EXPECT_FALSE(achar<QPushButton>(w, "bt_selecionar2")->isEnabled());
    w.avancar();
    ASSERT_EQ(w.paginaAtual(), TfrmOrientacao::tbAssinatura);
    achar<QRadioButton>(w, "rbEscolherSempre")->setChecked(true);
    w.avancar();
    ASSERT_EQ(w.paginaAtual(), TfrmOrientacao::tbCarimboTempo);
    // Leaving tbAssinatura marks the first step in the wizard's step list; by tbConcluir steps 1
    // to 6 are all marked.
    EXPECT_TRUE(w.passoMarcado(1));
    achar<QRadioButton>(w, "rbNaoAutenticar")->click();
    w.avancar();
    ASSERT_EQ(w.paginaAtual(), TfrmOrientacao::tbServidor);
    servidor(w, QStringLiteral("ACT Um"), QStringLiteral("act1.br"), QStringLiteral("318"));
    servidor(w, QStringLiteral("ACT Dois"), QStringLiteral("act2.br"), QStringLiteral("3180"));
    // Two servers now sit in the model, so quantidade() - 1 is row 1. Only that row gets the check
    // mark.
    auto& lista = servidores(w);
    // The mark as a click on the check box gives it: through the model.
    lista.setData(lista.index(lista.quantidade() - 1, ModeloServidoresCarimbo::Nome), Qt::Checked, Qt::CheckStateRole);
    w.avancar();
    ASSERT_EQ(w.paginaAtual(), TfrmOrientacao::tbHorario);
    achar<QRadioButton>(w, "radioPeriodico")->setChecked(true);
    achar<QSpinBox>(w, "edtPeriodo")->setValue(10);
    w.avancar();
    ASSERT_EQ(w.paginaAtual(), TfrmOrientacao::tbArquivos);
    achar<QRadioButton>(w, "rbUsarPasta")->setChecked(true);
    // Queues the path that the stubbed folder dialog returns, so selecionarPasta fills the field
    // without a real dialog.
    dialogos.respostas.push_back(QStringList{QString::fromStdString(pasta.string())});
    w.selecionarPasta();
    w.avancar();
    ASSERT_EQ(w.paginaAtual(), TfrmOrientacao::tbRede);
    achar<QCheckBox>(w, "chkProxy")->setChecked(true);
    achar<QLineEdit>(w, "edServidorProxy")->setText(QStringLiteral("proxy.br"));
    achar<QLineEdit>(w, "edPortaProxy")->setText(QStringLiteral("8080"));
    achar<QLineEdit>(w, "edUsuarioProxy")->setText(QStringLiteral("jose"));
    achar<QLineEdit>(w, "edSenhaProxy")->setText(QStringLiteral("Pw-x"));
    // The proxy password field masks its text.
    EXPECT_EQ(achar<QLineEdit>(w, "edSenhaProxy")->echoMode(), QLineEdit::Password);
    w.avancar();
    ASSERT_EQ(w.paginaAtual(), TfrmOrientacao::tbConcluir);
    // On the last page the forward button reads "Concluir", and pressing it finishes rather than
    // moving on.
    EXPECT_EQ(achar<QPushButton>(w, "btnAvancar")->text(), QStringLiteral("Concluir"));
    for (int p = 1; p <= 6; ++p) EXPECT_TRUE(w.passoMarcado(p)) << p;
    w.avancar();
    EXPECT_EQ(w.result(), 1);
    EXPECT_TRUE(caixa.chamadas.empty());

    // The stored folder gains a trailing "/", so "<root>/assinados" is written as
    // "<root>/assinados/".
    const std::string pastaEsperada = pasta.string() + "/";
    EXPECT_EQ(ler(iniUsuario(), "Geral", "Config"), "1");
    EXPECT_EQ(ler(iniUsuario(), "Geral", "Idioma"), "1");
    EXPECT_EQ(ler(iniUsuario(), "Seguranca", "EscolherCertificado"), "1");
    EXPECT_EQ(ler(iniUsuario(), "Seguranca", "HashCertificado"), "");
    EXPECT_EQ(ler(iniUsuario(), "Autenticacao", "EscolherCertificado"), "0");
    // Servers are written as numbered sections TSPK1, TSPK2 and so on, one per server, each with
    // its checked flag. A number past the count, such as TSPK20, reads back empty.
    EXPECT_EQ(ler(iniUsuario(), "TSPK1", "Name"), "ACT Um");
    EXPECT_EQ(ler(iniUsuario(), "TSPK1", "checked"), "1");
    EXPECT_EQ(ler(iniUsuario(), "TSPK2", "HostName"), "act2.br");
    EXPECT_EQ(ler(iniUsuario(), "TSPK2", "PortNumber"), "3180");
    EXPECT_EQ(ler(iniUsuario(), "TSPK2", "checked"), "0");
    EXPECT_EQ(ler(iniUsuario(), "TSPK20", "Name"), "");
    EXPECT_EQ(ler(iniUsuario(), "Geral", "DeixarDocAssinadoDirCorrente"), "1");
    EXPECT_EQ(ler(iniUsuario(), "Geral", "DirDocumentoAssinado"), pastaEsperada);
    // A proxy that is on is written as "-1"; the saved-configuration cases below use "0" for off.
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "AtivarProxy"), "-1");
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "Senha"), "Pw-x");
    // The periodic mode is stored as 4 in the sync file, together with the period in minutes from
    // the spin box.
    EXPECT_EQ(ler(sincUsuario(), "Geral", "Tipo Sincronismo"), "4");
    EXPECT_EQ(ler(sincUsuario(), "Geral", "Periodo"), "10");
    // The program's INI must equal the shipped OrvSigner.ini byte for byte. Finishing writes only
    // to the user's files.
    EXPECT_EQ(conteudo(programa.iniPrograma()), conteudo(fs::path(ORV_PADRAO_DIR) / "OrvSigner.ini"));
    // After finishing, the start-up globals point at the user's INI and hold the values just
    // written, so they are read again.
    EXPECT_EQ(orv::inicio::CaminhoIniPrograma, iniUsuario());
    EXPECT_EQ(orv::inicio::ConfiguracaoInicial.DirDocumentoAssinado, pastaEsperada);
    EXPECT_EQ(orv::inicio::ConfiguracaoInicial.Config, "1");

    // A new wizard starts from what was saved.
    TfrmOrientacao r(deps());
    // The reopened wizard loads both servers, the mark on row 1, the periodic mode, the folder
    // with its slash, and the proxy user.
    ASSERT_EQ(servidores(r).quantidade(), 2);
    EXPECT_TRUE(servidores(r).servidor(1).marcado);
    EXPECT_FALSE(servidores(r).servidor(0).marcado);
    EXPECT_TRUE(achar<QRadioButton>(r, "radioPeriodico")->isChecked());
    EXPECT_EQ(achar<QSpinBox>(r, "edtPeriodo")->value(), 10);
    EXPECT_EQ(achar<QLineEdit>(r, "edtRepositorio")->text().toStdString(), pastaEsperada);
    EXPECT_EQ(achar<QLineEdit>(r, "edUsuarioProxy")->text(), QStringLiteral("jose"));
}

// Cancelling asks for confirmation. The first answer, No, keeps the wizard open and writes
// nothing. The second answer, Yes, closes it with result 2 and still writes Config=1.
TEST_F(Orientacao, CancelledOnTheFirstPageStillMarksItDone) {
    orv::idioma::IdiomaAtual = 3;
    TfrmOrientacao w(deps());
    caixa.responder({orv::ui::mrNo, orv::ui::mrYes});
    w.cancelar();
    EXPECT_FALSE(fs::exists(iniUsuario()));
    w.cancelar();
    EXPECT_EQ(w.result(), 2);
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtConfirmation);
    EXPECT_EQ(ler(iniUsuario(), "Geral", "Config"), "1");
    // The language in force is not the person's choice of one: the key keeps
    // the value it had.
    EXPECT_EQ(ler(iniUsuario(), "Geral", "Idioma"), "1");
}

// Six advances with Yes as the default answer lead from tbBemVindo to tbRede, accepting any
// question on the way.
TEST_F(Orientacao, AProxyWithoutPasswordIsAskedAboutAndYesKeepsItOn) {
    TfrmOrientacao w(deps());
    for (int i = 0; i < 6; ++i) {
        caixa.padrao = orv::ui::mrYes;
        w.avancar();
    }
    ASSERT_EQ(w.paginaAtual(), TfrmOrientacao::tbRede);
    caixa.chamadas.clear();
    // With the default reset to mrNone, only the answers queued below reply to the proxy question.
    caixa.padrao = orv::ui::mrNone;
    achar<QCheckBox>(w, "chkProxy")->setChecked(true);
    achar<QLineEdit>(w, "edServidorProxy")->setText(QStringLiteral("proxy.br"));
    achar<QLineEdit>(w, "edPortaProxy")->setText(QStringLiteral("8080"));
    achar<QLineEdit>(w, "edUsuarioProxy")->setText(QStringLiteral("jose"));
    caixa.responder({orv::ui::mrNo, orv::ui::mrYes});
    w.avancar();
    // A filled server, port and user with an empty password raise a question. No keeps tbRede; Yes
    // reaches tbConcluir and leaves the proxy on.
    EXPECT_EQ(w.paginaAtual(), TfrmOrientacao::tbRede);
    w.avancar();
    EXPECT_EQ(w.paginaAtual(), TfrmOrientacao::tbConcluir);
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_EQ(caixa.chamadas[0].mensagem,
              QStringLiteral("Você colocou uma senha de proxy vazia, mesmo assim deseja continuar?"));
    EXPECT_TRUE(achar<QCheckBox>(w, "chkProxy")->isChecked());
}

// The questions of the pages and what "yes" changes.
struct Pergunta {
    // Case name, used by PrintTo and as the test's name suffix.
    const char* caso;
    // Page on which the question is asked. The test also expects Yes to land on pagina + 1.
    int pagina;
    // Puts the page into the state that raises the question.
    std::function<void(TfrmOrientacao&)> preparar;
    // Exact text of the question, compared as UTF-8.
    std::string pergunta;
    // Checks what the page's choice became once the question was answered Yes.
    std::function<bool(TfrmOrientacao&)> depoisDoSim;
};
// Makes gtest print a parameter by its case name instead of by its raw bytes.
void PrintTo(const Pergunta& p, std::ostream* os) { *os << p.caso; }

class PerguntaDaPagina : public Orientacao, public ::testing::WithParamInterface<Pergunta> {};

// Reaches the page while accepting every earlier question, clears the record, then answers the
// page's own question twice: No must keep the page and Yes must leave it. Exactly those two
// message boxes must appear.
TEST_P(PerguntaDaPagina, NoStaysYesMovesOn) {
    const Pergunta& p = GetParam();
    TfrmOrientacao w(deps());
    caixa.padrao = orv::ui::mrYes;
    while (w.paginaAtual() < p.pagina) w.avancar();
    caixa.chamadas.clear();
    caixa.padrao = orv::ui::mrNone;
    p.preparar(w);
    caixa.responder({orv::ui::mrNo});
    w.avancar();
    EXPECT_EQ(w.paginaAtual(), p.pagina);
    caixa.responder({orv::ui::mrYes});
    w.avancar();
    EXPECT_EQ(w.paginaAtual(), p.pagina + 1);
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_EQ(caixa.chamadas[0].mensagem.toStdString(), p.pergunta);
    EXPECT_TRUE(p.depoisDoSim(w));
}

// Yes changes the page's choice. The signature page falls back to rbEscolherSempre, the
// authentication page to rbMesmoCertificado, and an empty folder to rbPastaCorrente. A missing
// proxy server or user turns the proxy off, while a missing port leaves it on.
INSTANTIATE_TEST_SUITE_P(
    Tabela, PerguntaDaPagina,
    ::testing::Values(
        Pergunta{"assinatura-sem-certificado", TfrmOrientacao::tbAssinatura,
                 [](auto& w) { achar<QRadioButton>(w, "rbPreSelecionar")->setChecked(true); },
                 "Você não selecionou um certificado, mesmo assim deseja continuar?",
                 [](auto& w) { return achar<QRadioButton>(w, "rbEscolherSempre")->isChecked(); }},
        Pergunta{"autenticacao-sem-certificado", TfrmOrientacao::tbCarimboTempo,
                 [](auto& w) { achar<QRadioButton>(w, "rbCertificadoFixo")->setChecked(true); },
                 "Você não selecionou um certificado, mesmo assim deseja continuar?",
                 [](auto& w) { return achar<QRadioButton>(w, "rbMesmoCertificado")->isChecked(); }},
        Pergunta{"pasta-vazia", TfrmOrientacao::tbArquivos,
                 [](auto& w) {
                     achar<QRadioButton>(w, "rbUsarPasta")->setChecked(true);
                     // Choosing a folder with an empty path field raises the question.
                     achar<QLineEdit>(w, "edtRepositorio")->clear();
                 },
                 "Você não selecionou um Diretório, mesmo assim deseja continuar?",
                 [](auto& w) { return achar<QRadioButton>(w, "rbPastaCorrente")->isChecked(); }},
        Pergunta{"proxy-sem-servidor", TfrmOrientacao::tbRede,
                 [](auto& w) { achar<QCheckBox>(w, "chkProxy")->setChecked(true); },
                 "Você colocou um servidor de proxy inválido, mesmo assim deseja continuar?",
                 [](auto& w) { return !achar<QCheckBox>(w, "chkProxy")->isChecked(); }},
        Pergunta{"proxy-sem-porta", TfrmOrientacao::tbRede,
                 [](auto& w) {
                     achar<QCheckBox>(w, "chkProxy")->setChecked(true);
                     // A server is given so that the port check is reached rather than the server
                     // check.
                     achar<QLineEdit>(w, "edServidorProxy")->setText(QStringLiteral("p.br"));
                     // The shipped file's port is shown: the person empties it.
                     achar<QLineEdit>(w, "edPortaProxy")->clear();
                 },
                 "Você colocou uma porta de proxy vazia, mesmo assim deseja continuar?",
                 [](auto& w) { return achar<QCheckBox>(w, "chkProxy")->isChecked(); }},
        Pergunta{"proxy-sem-usuario", TfrmOrientacao::tbRede,
                 [](auto& w) {
                     achar<QCheckBox>(w, "chkProxy")->setChecked(true);
                     achar<QLineEdit>(w, "edServidorProxy")->setText(QStringLiteral("p.br"));
                     achar<QLineEdit>(w, "edPortaProxy")->setText(QStringLiteral("3128"));
                     // Only the user is left empty, so the user question is the one asked, after
                     // the server and port checks pass.
                     achar<QLineEdit>(w, "edSenhaProxy")->setText(QStringLiteral("Pw-1"));
                 },
                 "Você colocou um usuário de proxy inválido, mesmo assim deseja continuar?",
                 [](auto& w) { return !achar<QCheckBox>(w, "chkProxy")->isChecked(); }}),
    [](const auto& i) {
        // gtest test names allow only letters, digits and underscores, so "pasta-vazia" becomes
        // "pasta_vazia".
        std::string n = i.param.caso;
        for (char& c : n)
            if (c == '-') c = '_';
        return n;
    });

// A port of 65536 is out of range. The wizard shows an error rather than a yes/no question, so the
// single OK keeps it on tbRede. Every other field is filled, so this is the only message.
TEST_F(Orientacao, ProxyPortAbove65535IsRefused) {
    TfrmOrientacao w(deps());
    caixa.padrao = orv::ui::mrYes;
    while (w.paginaAtual() < TfrmOrientacao::tbRede) w.avancar();
    caixa.chamadas.clear();
    caixa.padrao = orv::ui::mrNone;
    achar<QCheckBox>(w, "chkProxy")->setChecked(true);
    achar<QLineEdit>(w, "edServidorProxy")->setText(QStringLiteral("p.br"));
    achar<QLineEdit>(w, "edPortaProxy")->setText(QStringLiteral("65536"));
    achar<QLineEdit>(w, "edUsuarioProxy")->setText(QStringLiteral("u"));
    achar<QLineEdit>(w, "edSenhaProxy")->setText(QStringLiteral("Pw-1"));
    caixa.responder({orv::ui::mrOk});
    w.avancar();
    EXPECT_EQ(w.paginaAtual(), TfrmOrientacao::tbRede);
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_EQ(caixa.chamadas[0].mensagem, QStringLiteral("A porta deve ser um número entre 1 e 65535"));
    // The error text must not echo the proxy password.
    EXPECT_FALSE(caixa.chamadas[0].mensagem.contains(QStringLiteral("Pw-1")));
}

TEST_F(Orientacao, ServerPageChecksItsEntries) {
    TfrmOrientacao w(deps());
    // The port field starts with 318 before anything is typed.
    EXPECT_EQ(achar<QLineEdit>(w, "edtPorta")->text(), QStringLiteral("318"));
    caixa.padrao = orv::ui::mrOk;
    // Each of the five calls breaks one rule: empty name, empty URL, empty port, port 0 and port
    // 65536. Each gives exactly one message and adds no row.
    servidor(w, QString(), QStringLiteral("a.br"), QStringLiteral("318"));
    servidor(w, QStringLiteral("A"), QString(), QStringLiteral("318"));
    servidor(w, QStringLiteral("A"), QStringLiteral("a.br"), QString());
    servidor(w, QStringLiteral("A"), QStringLiteral("a.br"), QStringLiteral("0"));
    servidor(w, QStringLiteral("A"), QStringLiteral("a.br"), QStringLiteral("65536"));
    EXPECT_EQ(servidores(w).quantidade(), 0);
    ASSERT_EQ(caixa.chamadas.size(), 5u);
    EXPECT_EQ(caixa.chamadas[0].mensagem, QStringLiteral("Parâmetro inválido: Nome"));
    EXPECT_EQ(caixa.chamadas[1].mensagem, QStringLiteral("Parâmetro inválido: URL do servidor"));
    EXPECT_EQ(caixa.chamadas[2].mensagem, QStringLiteral("Parâmetro inválido: Número da porta"));
    EXPECT_EQ(caixa.chamadas[3].mensagem, QStringLiteral("A porta deve ser um número entre 1 e 65535"));
    EXPECT_EQ(caixa.chamadas[4].mensagem, QStringLiteral("A porta deve ser um número entre 1 e 65535"));
    // Row -1 leaves nothing selected, so removing only shows a message.
    selecionarLinha(achar<QTreeView>(w, "lstServidorCarimbo"), -1);
    w.removerServidor();
    EXPECT_EQ(caixa.chamadas.back().mensagem, QStringLiteral("Selecione o registro a ser removido"));
}

// Parameter is the language number, 1 to 3, set before the wizard is built.
class ExemplosServidor : public Orientacao, public ::testing::WithParamInterface<int> {};

// The name and host examples are greyed hints in each language: "Adicionar"
// pressed at once, and again, adds no server.
TEST_P(ExemplosServidor, AreHintsThatAreNeverAdded) {
    orv::idioma::IdiomaAtual = GetParam();
    TfrmOrientacao w(deps());
    auto* nome = achar<QLineEdit>(w, "edtNome");
    auto* url = achar<QLineEdit>(w, "edtURL");
    EXPECT_TRUE(nome->text().isEmpty());
    EXPECT_TRUE(url->text().isEmpty());
    // The field shows the example only as placeholder text in the current language, so text()
    // stays empty and the example is never taken as input.
    EXPECT_EQ(nome->placeholderText(), QString::fromUtf8(orv::idioma::texto(orv::idioma::txtApelido)));
    EXPECT_EQ(url->placeholderText(), QStringLiteral("act.exemplo.com.br"));
    caixa.padrao = orv::ui::mrOk;
    // Two presses with empty fields give two messages, each about the name, since the name is
    // checked before the URL.
    w.adicionarServidor();
    w.adicionarServidor();
    EXPECT_EQ(servidores(w).quantidade(), 0);
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_EQ(caixa.chamadas[0].mensagem, QString::fromUtf8(orv::idioma::texto(orv::idioma::txtParametroInvalido)) +
                                              QStringLiteral(": ") +
                                              QString::fromUtf8(orv::idioma::texto(orv::idioma::txtNome)));
    // Puts language 1 back so that tests run afterwards start in it.
    orv::idioma::IdiomaAtual = 1;
}

INSTANTIATE_TEST_SUITE_P(Idiomas, ExemplosServidor, ::testing::Values(1, 2, 3));

struct Salvos {
    // Case name used as the test's name suffix.
    const char* nome;
    // Value written to "Tipo Sincronismo": 4 periodic, 2 and 1 for the other two cases.
    const char* tipoSincronismo;
    // Value written to AtivarProxy: "-1" on, "0" off.
    const char* ativarProxy;
};

class ConfiguracaoSalva : public Orientacao, public ::testing::WithParamInterface<Salvos> {};

// The wizard opens on what is saved: the period whatever the mode, and the
// proxy's server, port and user also while the proxy is off; finishing
// without a change writes them back as they were.
TEST_P(ConfiguracaoSalva, IsShownAndKept) {
    // Seeds the user INI with a copy of the program INI, then overwrites the proxy and sync keys
    // under test.
    fs::create_directories(iniUsuario().parent_path());
    fs::copy_file(programa.iniPrograma(), iniUsuario());
    {
        // The block scope ends both ProfileFile objects before the wizard opens the same files.
        orv::ini::ProfileFile ini(iniUsuario());
        ini.writeString("ConfigProxy", "AtivarProxy", GetParam().ativarProxy);
        ini.writeString("ConfigProxy", "URLProxy", "proxy.salvo.br");
        ini.writeString("ConfigProxy", "Porta", "3128");
        ini.writeString("ConfigProxy", "Usuario", "ana");
        ini.writeString("ConfigProxy", "Senha", "pw");
        orv::ini::ProfileFile sinc(sincUsuario());
        sinc.writeString("GERAL", "Tipo Sincronismo", GetParam().tipoSincronismo);
        sinc.writeString("GERAL", "Periodo", "33");
    }
    TfrmOrientacao w(deps());
    EXPECT_EQ(achar<QSpinBox>(w, "edtPeriodo")->value(), 33);
    // The proxy box is checked for any stored value other than "0". The server, port and user
    // fields are filled either way.
    EXPECT_EQ(achar<QCheckBox>(w, "chkProxy")->isChecked(), std::string(GetParam().ativarProxy) != "0");
    EXPECT_EQ(achar<QLineEdit>(w, "edServidorProxy")->text(), QStringLiteral("proxy.salvo.br"));
    EXPECT_EQ(achar<QLineEdit>(w, "edPortaProxy")->text(), QStringLiteral("3128"));
    EXPECT_EQ(achar<QLineEdit>(w, "edUsuarioProxy")->text(), QStringLiteral("ana"));
    caixa.padrao = orv::ui::mrYes;
    while (w.paginaAtual() < TfrmOrientacao::tbConcluir) w.avancar();
    w.avancar();
    EXPECT_EQ(w.result(), 1);
    // The keys read back equal what was seeded, including "0" for a proxy that was off.
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "AtivarProxy"), GetParam().ativarProxy);
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "URLProxy"), "proxy.salvo.br");
    EXPECT_EQ(ler(iniUsuario(), "ConfigProxy", "Porta"), "3128");
    EXPECT_EQ(ler(sincUsuario(), "GERAL", "Periodo"), "33");
    EXPECT_EQ(ler(sincUsuario(), "GERAL", "Tipo Sincronismo"), GetParam().tipoSincronismo);
}

INSTANTIATE_TEST_SUITE_P(Casos, ConfiguracaoSalva,
                         ::testing::Values(Salvos{"PeriodicoProxyLigado", "4", "-1"},
                                           Salvos{"AoIniciarProxyDesligado", "2", "0"},
                                           Salvos{"NuncaProxyDesligado", "1", "0"}),
                         [](const auto& i) { return std::string(i.param.nome); });

// Adds S1 to S10, then removes row 0 twice, which removes S1 and S2 and leaves eight servers. They
// are written to TSPK1 (S3) through TSPK8 (S10), and TSPK9 and TSPK10 hold no keys.
TEST_F(Orientacao, TenServersTwoRemovedEmptiesSectionsNineAndTen) {
    TfrmOrientacao w(deps());
    for (int i = 1; i <= 10; ++i)
        servidor(w, QStringLiteral("S%1").arg(i), QStringLiteral("s%1.br").arg(i), QStringLiteral("318"));
    ASSERT_EQ(servidores(w).quantidade(), 10);
    for (int k = 0; k < 2; ++k) {
        selecionarLinha(achar<QTreeView>(w, "lstServidorCarimbo"), 0);
        w.removerServidor();
    }
    // The port field still reads 318 after the adds and removes.
    EXPECT_EQ(achar<QLineEdit>(w, "edtPorta")->text(), QStringLiteral("318"));
    caixa.padrao = orv::ui::mrYes;
    while (w.paginaAtual() < TfrmOrientacao::tbConcluir) w.avancar();
    w.avancar();
    EXPECT_EQ(ler(iniUsuario(), "TSPK1", "Name"), "S3");
    EXPECT_EQ(ler(iniUsuario(), "TSPK8", "Name"), "S10");
    for (const char* secao : {"TSPK9", "TSPK10"}) {
        EXPECT_EQ(ler(iniUsuario(), secao, "Name"), "") << secao;
        EXPECT_EQ(ler(iniUsuario(), secao, "HostName"), "") << secao;
        EXPECT_EQ(ler(iniUsuario(), secao, "checked"), "") << secao;
    }
}

// In language 2 the forward button reads "Next", and "Finish" on the last page.
TEST_F(Orientacao, GoingBackFromTheLastPageInEnglishShowsAvancar) {
    orv::idioma::IdiomaAtual = 2;
    TfrmOrientacao w(deps());
    EXPECT_EQ(achar<QPushButton>(w, "btnAvancar")->text(), QStringLiteral("Next"));
    caixa.padrao = orv::ui::mrYes;
    while (w.paginaAtual() < TfrmOrientacao::tbConcluir) w.avancar();
    EXPECT_EQ(achar<QPushButton>(w, "btnAvancar")->text(), QStringLiteral("Finish"));
    // One step back from tbConcluir reaches tbRede, where the test expects the button to read
    // "Avançar".
    w.voltar();
    EXPECT_EQ(w.paginaAtual(), TfrmOrientacao::tbRede);
    EXPECT_EQ(achar<QPushButton>(w, "btnAvancar")->text(), QStringLiteral("Avançar"));
    while (w.paginaAtual() > TfrmOrientacao::tbAssinatura) w.voltar();
    // Going back from tbAssinatura reaches tbBemVindo, and a further voltar stays there.
    w.voltar();
    EXPECT_EQ(w.paginaAtual(), TfrmOrientacao::tbBemVindo);
    w.voltar();
    EXPECT_EQ(w.paginaAtual(), TfrmOrientacao::tbBemVindo);
}

// The period spin box does not accept 0: QSpinBox clamps the value to its minimum of 1.
TEST_F(Orientacao, PeriodZeroBecomesOne) {
    TfrmOrientacao w(deps());
    achar<QSpinBox>(w, "edtPeriodo")->setValue(0);
    EXPECT_EQ(achar<QSpinBox>(w, "edtPeriodo")->value(), 1);
}

}  // namespace
}  // namespace orv::desktop::ui::testes
