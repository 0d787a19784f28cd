// The time-stamp server list and the server selection window over the
// twenty TSPK sections: what is saved and read back, the refusals with their
// messages, and that the list is written to the user's settings file even
// when the program folder's is read-only.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <sys/stat.h>

#include "ApoioTestes.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/configuracao/ModeloServidoresCarimbo.h"
#include "desktop/ui/configuracao/ServidoresCarimbo.h"
#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"
#include "desktop/ui/configuracao/TfrmTelaSelecaoCarimbo.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/testing/CaixaMensagemRoteirizada.h"
#include "desktop/ui/comum/Texto.h"

namespace orv::desktop::ui::testes {
namespace {

using orv::ui::testing::CaixaMensagemRoteirizada;
namespace txt = orv::idioma;

// A temporary state tree holding the program folder. Settings written by the windows go to the
// user's settings file.
class ServidoresCarimbo : public ::testing::Test {
protected:
    orv::testing::TempStateTree arvore;
    ArquivosPrograma programa{arvore};
    CaixaMensagemRoteirizada caixa;
    // Only the scripted message box is supplied.
    DependenciasConfiguracao deps() { return DependenciasConfiguracao{&caixa}; }
    fs::path iniUsuario() const { return orv::os::settingsDir() / "OrvSigner.ini"; }

    // Types name, host and port into the edit window by object name.
    static void digitar(TfrmServidorCarimboTempo& w, const QString& nome, const QString& host, const QString& porta) {
        w.findChild<QLineEdit*>("edtNome")->setText(nome);
        w.findChild<QLineEdit*>("edtHost")->setText(host);
        w.findChild<QLineEdit*>("edtPorta")->setText(porta);
    }
    static QTreeView* grade(QWidget& w) { return w.findChild<QTreeView*>("grdServidorCarimboTempo"); }
    // The rows as the window holds them.
    static ModeloServidoresCarimbo& linhas(QWidget& w) {
        return *qobject_cast<ModeloServidoresCarimbo*>(grade(w)->model());
    }
};

TEST_F(ServidoresCarimbo, TwentyServersSavedAreReadBackAndATwentyFirstIsRefused) {
    TfrmServidorCarimboTempo w(programa.iniPrograma(), deps());
    for (int i = 1; i <= 20; ++i) {
        // Ports run from 3001 to 3020, so row i is read back with 3001 + i.
        digitar(w, QStringLiteral("ACT %1").arg(i), QStringLiteral("act%1.exemplo.com.br").arg(i), QStringLiteral("%1").arg(3000 + i));
        w.adicionar();
    }
    ASSERT_EQ(linhas(w).quantidade(), 20);
    digitar(w, QStringLiteral("ACT 21"), QStringLiteral("act21.exemplo.com.br"), QStringLiteral("318"));
    caixa.responder({orv::ui::mrOk});
    // The list is full at twenty: a twenty-first row is refused with the full-list message and the
    // count stays at 20.
    w.adicionar();
    ASSERT_EQ(caixa.chamadas.size(), 1u);
    EXPECT_EQ(caixa.chamadas[0].mensagem, t(txt::txtListaServidoresCheia));
    EXPECT_EQ(linhas(w).quantidade(), 20);
    w.confirmar();
    EXPECT_EQ(w.result(), 1);

    // Saved rows go to sections TSPK1 to TSPK20 of the user's file, and there is no twenty-first
    // section.
    EXPECT_EQ(ler(iniUsuario(), "TSPK20", "HostName"), "act20.exemplo.com.br");
    EXPECT_EQ(ler(iniUsuario(), "TSPK20", "PortNumber"), "3020");
    EXPECT_EQ(ler(iniUsuario(), "TSPK1", "Name"), "ACT 1");
    EXPECT_EQ(ler(iniUsuario(), "TSPK21", "Name"), "<none>");

    // After saving, getCaminhoIni is the user's file, so the reopened window reads the list just
    // written.
    TfrmServidorCarimboTempo reaberta(w.getCaminhoIni(), deps());
    ASSERT_EQ(linhas(reaberta).quantidade(), 20);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(linhas(reaberta).servidor(i).nome, QStringLiteral("ACT %1").arg(i + 1));
        EXPECT_EQ(linhas(reaberta).servidor(i).porta, QString::number(3001 + i));
        // What the grid shows is the model's row.
        EXPECT_EQ(linhas(reaberta).index(i, ModeloServidoresCarimbo::Porta).data().toString(), QString::number(3001 + i));
    }
}

TEST_F(ServidoresCarimbo, RemovingARowEmptiesTheLastSectionInUse) {
    TfrmServidorCarimboTempo w(programa.iniPrograma(), deps());
    for (int i = 1; i <= 3; ++i) {
        digitar(w, QStringLiteral("ACT %1").arg(i), QStringLiteral("act%1.br").arg(i), QStringLiteral("318"));
        w.adicionar();
    }
    w.confirmar();
    ASSERT_EQ(ler(iniUsuario(), "TSPK3", "HostName"), "act3.br");
    // Removing the first row shifts the others up. The next save writes two sections and empties
    // TSPK3's host and name instead of leaving the old third row there.
    selecionarLinha(grade(w), 0);
    w.remover();
    w.confirmar();
    EXPECT_EQ(ler(iniUsuario(), "TSPK1", "HostName"), "act2.br");
    EXPECT_EQ(ler(iniUsuario(), "TSPK2", "HostName"), "act3.br");
    EXPECT_EQ(ler(iniUsuario(), "TSPK3", "HostName"), "");
    EXPECT_EQ(ler(iniUsuario(), "TSPK3", "Name"), "");
}

// One invalid entry per row: the edits typed, the message expected (empty:
// no message, the edit only turns yellow), the edit marked.
struct EntradaInvalida {
    const char* caso;
    QString nome, host, porta;
    const txt::TTextoIdioma* mensagem;  // null: no message box
    // An empty string means no edit is checked for the mark.
    const char* editMarcado;
};
void PrintTo(const EntradaInvalida& e, std::ostream* os) { *os << e.caso; }

class EntradaServidor : public ServidoresCarimbo, public ::testing::WithParamInterface<EntradaInvalida> {};

// One valid server is added first, so the duplicate-host case has something to clash with and
// every refusal leaves exactly one row.
TEST_P(EntradaServidor, IsRefusedWithItsMessage) {
    const EntradaInvalida& e = GetParam();
    TfrmServidorCarimboTempo w(programa.iniPrograma(), deps());
    digitar(w, QStringLiteral("Existente"), QStringLiteral("act.existente.br"), QStringLiteral("318"));
    w.adicionar();
    digitar(w, e.nome, e.host, e.porta);
    caixa.padrao = orv::ui::mrOk;
    w.adicionar();
    EXPECT_EQ(linhas(w).quantidade(), 1);
    if (e.mensagem == nullptr) {
        EXPECT_TRUE(caixa.chamadas.empty());
    } else {
        ASSERT_EQ(caixa.chamadas.size(), 1u);
        // Only the first seven characters are compared with the expected text.
        EXPECT_EQ(caixa.chamadas[0].mensagem.left(7), t(*e.mensagem).left(7));
    }
    if (e.editMarcado[0] != '\0') {
        // A refused edit is marked by a style sheet containing the colour FFFF80.
        EXPECT_TRUE(w.findChild<QLineEdit*>(e.editMarcado)->styleSheet().contains("FFFF80")) << e.editMarcado;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, EntradaServidor,
    ::testing::Values(
        EntradaInvalida{"nome-vazio", "  ", "act.novo.br", "318", nullptr, "edtNome"},
        EntradaInvalida{"host-vazio", "Nova", "", "318", nullptr, "edtHost"},
        EntradaInvalida{"porta-vazia", "Nova", "act.novo.br", "", nullptr, "edtPorta"},
        EntradaInvalida{"porta-zero", "Nova", "act.novo.br", "0", &txt::txtPortaForaIntervalo, "edtPorta"},
        EntradaInvalida{"porta-65536", "Nova", "act.novo.br", "65536", &txt::txtPortaForaIntervalo, "edtPorta"},
        EntradaInvalida{"porta-99999", "Nova", "act.novo.br", "99999", &txt::txtPortaForaIntervalo, "edtPorta"},
        EntradaInvalida{"nome-longo", QString(101, 'n'), "act.novo.br", "318", &txt::txtCampoMuitoLongo, "edtNome"},
        EntradaInvalida{"host-longo", "Nova", QString(256, 'h'), "318", &txt::txtCampoMuitoLongo, "edtHost"},
        EntradaInvalida{"host-repetido-outra-caixa", "Nova", "ACT.Existente.BR", "318", &txt::txtServidorJaExiste, ""}),
    [](const auto& i) {
        // gtest parameter names may hold only letters, digits and underscores, so each '-' becomes
        // '_'.
        std::string n = i.param.caso;
        for (char& c : n)
            if (c == '-') c = '_';
        return n;
    });

TEST_F(ServidoresCarimbo, PortsAtTheEdgesAreAccepted) {
    TfrmServidorCarimboTempo w(programa.iniPrograma(), deps());
    // Ports 1 and 65535 are the inclusive limits and are accepted with no message.
    digitar(w, QStringLiteral("Um"), QStringLiteral("um.br"), QStringLiteral("1"));
    w.adicionar();
    digitar(w, QStringLiteral("Max"), QStringLiteral("max.br"), QStringLiteral("65535"));
    w.adicionar();
    ASSERT_EQ(linhas(w).quantidade(), 2);
    EXPECT_EQ(linhas(w).servidor(1).porta, QStringLiteral("65535"));
    EXPECT_TRUE(caixa.chamadas.empty());
}

TEST_F(ServidoresCarimbo, WritesTheUsersFileAndLeavesTheReadOnlyProgramFolderAlone) {
    const std::string antes = conteudo(programa.iniPrograma());
    ::chmod(programa.iniPrograma().c_str(), 0444);
    ::chmod(programa.programa().c_str(), 0555);
    TfrmServidorCarimboTempo w(programa.iniPrograma(), deps());
    digitar(w, QStringLiteral("ACT"), QStringLiteral("act.br"), QStringLiteral("318"));
    w.adicionar();
    w.confirmar();
    ::chmod(programa.programa().c_str(), 0755);
    EXPECT_EQ(w.result(), 1);
    EXPECT_TRUE(caixa.chamadas.empty());
    EXPECT_EQ(conteudo(programa.iniPrograma()), antes);
    EXPECT_EQ(ler(iniUsuario(), "TSPK1", "HostName"), "act.br");
    // The user's copy keeps every other key of the file it was made from.
    EXPECT_EQ(ler(iniUsuario(), "InterfaceAbertura", "SelecionarCertificado"), "15");
    struct stat st {};
    ASSERT_EQ(::stat(iniUsuario().c_str(), &st), 0);
    // The user's file is created readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(w.getCaminhoIni(), iniUsuario());
}

TEST_F(ServidoresCarimbo, SelectingModeGivesTheRowOrAsksWithoutOne) {
    TfrmServidorCarimboTempo w(programa.iniPrograma(), deps());
    // Mode 0 selects rather than edits: the OK button reads "Selecionar" and confirming returns
    // the row's host, port and name.
    w.setModoEdicao(0);
    EXPECT_EQ(w.findChild<QPushButton*>("btnOK")->text(), t(txt::txtSelecionar));
    digitar(w, QStringLiteral("ACT"), QStringLiteral("act.br"), QStringLiteral("3318"));
    w.adicionar();
    w.confirmar();
    EXPECT_EQ(w.result(), 1);
    EXPECT_EQ(w.getHost(), QStringLiteral("act.br"));
    EXPECT_EQ(w.getPorta(), 3318);
    EXPECT_EQ(w.getNome(), QStringLiteral("ACT"));

    TfrmServidorCarimboTempo vazia(programa.iniPrograma(), deps());
    vazia.setModoEdicao(0);
    linhas(vazia).limpar();
    // With an empty list, confirming asks a warning question. No keeps the window open with result
    // 0, and Yes closes it with result 1 and no host.
    caixa.responder({orv::ui::mrNo, orv::ui::mrYes});
    vazia.setResult(0);
    vazia.confirmar();
    EXPECT_EQ(vazia.result(), 0);
    vazia.confirmar();
    EXPECT_EQ(vazia.result(), 1);
    ASSERT_EQ(caixa.chamadas.size(), 2u);
    EXPECT_TRUE(caixa.chamadas[0].mensagem.startsWith(t(txt::txtNaoSelecionouServidorCarimbo)));
    EXPECT_EQ(caixa.chamadas[0].tipo, orv::ui::mtWarning);
    EXPECT_TRUE(vazia.getHost().isEmpty());
}

TEST_F(ServidoresCarimbo, SelectionWindowChoosesARowAndWarnsWithoutOne) {
    {
        orv::ini::ProfileFile ini(programa.iniPrograma());
        ini.writeString("TSPK1", "Name", "Primeira");
        ini.writeString("TSPK1", "HostName", "act1.br");
        ini.writeString("TSPK1", "PortNumber", "318");
        ini.writeString("TSPK3", "Name", "Terceira");
        ini.writeString("TSPK3", "HostName", "act3.br");
        ini.writeString("TSPK3", "PortNumber", "3180");
    }
    TfrmTelaSelecaoCarimbo w(programa.iniPrograma(), deps());
    w.ativar();
    QTreeView* g = grade(w);
    ASSERT_EQ(linhas(w).quantidade(), 2);
    EXPECT_EQ(linhas(w).servidor(1).nome, QStringLiteral("Terceira"));
    selecionarLinha(g, 1);
    w.selecionarServidor();
    EXPECT_EQ(w.result(), 1);
    EXPECT_EQ(w.getHost(), QStringLiteral("act3.br"));
    EXPECT_EQ(w.getPorta(), 3180);

    w.ativar();
    // With no row selected, selecting keeps the result at 0 and sets the "select a server"
    // warning.
    g->clearSelection();
    w.setResult(0);
    w.selecionarServidor();
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(w.mensagemAdvertencia(), t(txt::txtSelecioneServidorCarimbo));
}

TEST_F(ServidoresCarimbo, SelectionWindowForgetsTheAuthenticationOfAnEarlierShowing) {
    TfrmTelaSelecaoCarimbo w(programa.iniPrograma(), deps());
    ExecutorRoteirizado executor;
    // "Adicionar novo servidor a lista" edits the list; the grid reloads.
    executor.depois([](QDialog& d) {
        auto& lista = como<TfrmServidorCarimboTempo>(d);
        lista.findChild<QLineEdit*>("edtNome")->setText(QStringLiteral("Nova"));
        lista.findChild<QLineEdit*>("edtHost")->setText(QStringLiteral("nova.br"));
        lista.adicionar();
        lista.confirmar();
    });
    w.ativar();
    w.configurarServidores();
    EXPECT_TRUE(executor.esgotado());
    ASSERT_EQ(linhas(w).quantidade(), 1);
    EXPECT_EQ(linhas(w).servidor(0).host, QStringLiteral("nova.br"));
    EXPECT_EQ(ler(iniUsuario(), "TSPK1", "HostName"), "nova.br");

    // A fresh window starts unauthenticated with the certificate panel open, and each toggle flips
    // the panel.
    EXPECT_FALSE(w.isRequisicaoAutenticada());
    EXPECT_TRUE(w.painelCertificadoAberto());
    w.alternarPainelCertificado();
    EXPECT_FALSE(w.painelCertificadoAberto());
    w.alternarPainelCertificado();
    EXPECT_TRUE(w.painelCertificadoAberto());
}

// The model alone: its named columns, the wizard's marks and the host test
// that ignores case.
TEST(ModeloServidores, ColumnsMarksAndHosts) {
    // Built with marks on: the Nome column carries a check state taken from each server's marcado
    // flag.
    ModeloServidoresCarimbo comMarca(true);
    comMarca.setTitulos({QStringLiteral("Nome"), QStringLiteral("URL"), QStringLiteral("Porta")});
    comMarca.setServidores({{QStringLiteral("A"), QStringLiteral("a.br"), QStringLiteral("318"), true},
                            {QStringLiteral("B"), QStringLiteral("B.br"), QStringLiteral(""), false}});
    ASSERT_EQ(comMarca.columnCount(), ModeloServidoresCarimbo::ColumnCount);
    EXPECT_EQ(comMarca.headerData(ModeloServidoresCarimbo::Host, Qt::Horizontal).toString(), QStringLiteral("URL"));
    EXPECT_EQ(comMarca.index(0, ModeloServidoresCarimbo::Nome).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(comMarca.index(1, ModeloServidoresCarimbo::Porta).data().toString(), QString());
    // A check can be set on the Nome column only; setData on another column returns false.
    EXPECT_TRUE(comMarca.setData(comMarca.index(1, ModeloServidoresCarimbo::Nome), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(comMarca.servidor(1).marcado);
    EXPECT_FALSE(comMarca.setData(comMarca.index(1, ModeloServidoresCarimbo::Host), Qt::Checked, Qt::CheckStateRole));
    // Host lookup ignores case and gives -1 for an absent host.
    EXPECT_EQ(comMarca.linhaDoHost(QStringLiteral("b.BR")), 1);
    EXPECT_EQ(comMarca.linhaDoHost(QStringLiteral("c.br")), -1);
    comMarca.remover(0);
    // Removing past the end changes nothing, so only B remains.
    comMarca.remover(7);  // out of range: nothing
    ASSERT_EQ(comMarca.quantidade(), 1);
    EXPECT_EQ(comMarca.servidor(0).nome, QStringLiteral("B"));

    ModeloServidoresCarimbo semMarca;
    semMarca.adicionar({QStringLiteral("A"), QStringLiteral("a.br"), QStringLiteral("318"), true});
    // Without marks, no check state is reported and rows are not user-checkable.
    EXPECT_FALSE(semMarca.index(0, ModeloServidoresCarimbo::Nome).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(semMarca.flags(semMarca.index(0, 0)).testFlag(Qt::ItemIsUserCheckable));
}

}  // namespace
}  // namespace orv::desktop::ui::testes
