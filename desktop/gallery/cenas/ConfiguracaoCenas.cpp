// The configuration group's windows: the certificate chooser (viewing and
// choosing), the nonconformity question, the time-stamp server list and
// selection, each page of the configuration window and its warning, each
// step of the wizard and the folder picker. Each scene reads a demo pair of
// settings files in a folder of its own, never the user's.

// The chooser's header reaches the wrappers' COM headers, which name a
// parameter `slots`: Qt's keyword macros stay off in this file.
#define QT_NO_KEYWORDS

#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/TfrmCarregando.h"
#include "desktop/ui/configuracao/IconesCertificado.h"
#include "desktop/ui/configuracao/TUConfiguracao.h"
#include "desktop/ui/configuracao/TfOpenDiretorio.h"
#include "desktop/ui/configuracao/TfrmFinalidades.h"
#include "desktop/ui/configuracao/TfrmOrientacao.h"
#include "desktop/ui/configuracao/TfrmSelCertificado.h"
#include "desktop/ui/configuracao/TfrmServidorCarimboTempo.h"
#include "desktop/ui/configuracao/TfrmTelaSelecaoCarimbo.h"

#include "RegistroCenas.h"
#include "platform/ui/TdmSkins.h"

#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace orv::desktop::ui;
using orv::galeria::ContextoCena;

// Demo contents of OrvSigner.ini, written once into the demo config folder; the time-stamp server
// list is kept as numbered sections from TSPK1 up, each with Name, HostName, PortNumber and
// checked, while ServidorTSPK holds the current selection.
constexpr const char* kOrvSigner =
    "[Geral]\nDeixarDocAssinadoDirCorrente=1\nDirDocumentoAssinado=/home/maria/Documentos/Assinados/\nIdioma=1\n"
    "Filtro=3\nConfig=1\n"
    "[Seguranca]\nEscolherCertificado=1\nHashCertificado=\nNomeCertificado=\n"
    "[Autenticacao]\nEscolherCertificado=1\nHashCertificadoAut=\nNomeCertificadoAut=\n"
    "[ConfigProxy]\nAtivarProxy=-1\nURLProxy=proxy.empresa.com.br\nPorta=3128\nUsuario=maria.silva\nSenha=demonstracao\n"
    "[LCR]\nDownload=-1\n[Atualizacao]\ntipo=0\n"
    "[ServidorTSPK]\nOpcaoSelecao=1\nServidor=ACT Orv Tecnologia\nHost=act.orv.com.br\nPorta=318\nAlgoritmoHash=256\n"
    "[TSPK1]\nName=ACT Orv Tecnologia\nHostName=act.orv.com.br\nPortNumber=318\nchecked=0\n"
    "[TSPK2]\nName=ACT Tribunal\nHostName=carimbo.tribunal.jus.br\nPortNumber=3318\nchecked=1\n"
    "[TSPK3]\nName=ACT Homologação\nHostName=act-homologacao.exemplo.com.br\nPortNumber=80\nchecked=1\n";
// Demo contents of OrvSincronizer.ini: the sync options under GERAL and the time servers numbered
// from ServidorTempo0, unlike the time-stamp list, which starts at 1.
constexpr const char* kOrvSincronizer =
    "[GERAL]\nTipo Sincronismo=4\nPeriodo=30\nTentativa=5\n"
    "[ServidorTempo0]\nURL=a.ntp.br\nLocation=NTP.br - São Paulo\n"
    "[ServidorTempo1]\nURL=b.ntp.br\nLocation=NTP.br - São Paulo\n"
    "[ServidorTempo2]\nURL=pool.ntp.org\nLocation=NTP Pool\n";

// Points the state locations at a demo folder while a scene is built, then
// puts them back; the start-up values likewise.
class Demonstracao {
public:
    // Each construction redirects the environment and the start-up values; only the first one also
    // writes the files, so every scene of this file shares one folder.
    Demonstracao() {
        // Function-local statics keep one temporary folder for the whole process; QTemporaryDir
        // removes it when the process ends, not when a scene ends.
        static QTemporaryDir pasta;
        static bool escrita = false;
        // The files are written on the first construction only; a file that fails to open is
        // skipped silently and is not retried, because escrita is set anyway.
        if (!escrita) {
            QDir(pasta.path()).mkpath(QStringLiteral("config"));
            // Each pair names a path relative to the demo folder and the text to write there; both
            // files land in the config subfolder made just above.
            for (auto [nome, texto] : {std::pair{"config/OrvSigner.ini", kOrvSigner},
                                       std::pair{"config/OrvSincronizer.ini", kOrvSincronizer}}) {
                QFile f(pasta.filePath(QString::fromLatin1(nome)));
                if (f.open(QIODevice::WriteOnly)) f.write(texto);
            }
            escrita = true;
        }
        // Both the config and the program folder point at the same config subfolder, so either
        // lookup finds the two demo files; the user and machine variables point at subfolders that
        // this code does not create.
        for (auto [var, sub] : {std::pair{"ORVSIGNER_CONFIG_DIR", "config"}, std::pair{"ORVSIGNER_PROGRAM_DIR", "config"},
                                std::pair{"ORVSIGNER_USER_DIR", "user"}, std::pair{"ORVSIGNER_MACHINE_DIR", "machine"}}) {
            // The previous value, or its absence, is saved before overwriting, so the destructor
            // can tell a variable that must be restored from one that must be unset.
            const char* antes = std::getenv(var);
            salvos_.push_back({var, antes ? std::optional<std::string>(antes) : std::nullopt});
            // The third argument 1 makes setenv overwrite any value already there; the folder path
            // is converted to the local 8-bit encoding the C environment expects.
            setenv(var, pasta.filePath(QString::fromLatin1(sub)).toLocal8Bit().constData(), 1);
        }
        // The whole start-up record is copied before any field changes, so the destructor puts
        // back every field, not just the six changed below.
        inicial_ = orv::inicio::ConfiguracaoInicial;
        auto& c = orv::inicio::ConfiguracaoInicial;
        c.DeixarDocAssinadoDirCorrente = 1;
        c.DirDocumentoAssinado = "/home/maria/Documentos/Assinados/";
        c.EscolherCertificado = 0;
        c.HashCertificado = '0';
        c.NomeCertificado = "MARIA DA SILVA:12345678909";
        c.Filtro = 3;
    }
    // Runs when the scene function returns, after the window is built: anything the window reads
    // later sees the user's environment again, not the demo folder.
    ~Demonstracao() {
        for (auto& [var, valor] : salvos_) {
            // A variable with a saved value is restored, and one that was absent before is unset,
            // leaving the environment as it was found.
            if (valor) setenv(var, valor->c_str(), 1);
            else unsetenv(var);
        }
        // Puts back the start-up values copied in the constructor, undoing the demo certificate,
        // folder and filter.
        orv::inicio::ConfiguracaoInicial = inicial_;
    }

private:
    // The variable names point at string literals, which live for the whole program, so storing
    // the raw pointers is enough.
    std::vector<std::pair<const char*, std::optional<std::string>>> salvos_;
    orv::inicio::TConfiguracaoInicial inicial_;
};

// ---- certificate chooser ----------------------------------------------------

std::unique_ptr<QWidget> seletor(int modo) {
    // The demo lives until this function returns, so the chooser is constructed and filled while
    // the environment points at the demo folder.
    Demonstracao demo;
    auto w = std::make_unique<TfrmSelCertificado>(DependenciasConfiguracao{}, nullptr, TfrmSelCertificado::SemRepositorio{});
    w->setModo(modo);
    w->mudaIdioma();
    w->aplicarModo();
    // The filter combo is set to ftQualquer before the rows are given, so the list it filters is
    // the one passed to exibirLinhas next.
    w->findChild<QComboBox*>(QStringLiteral("cboFiltroCertificado"))->setCurrentIndex(TfrmSelCertificado::ftQualquer);
    using L = TfrmSelCertificado::LinhaCertificado;
    w->exibirLinhas({
        L{orv::desktop::ui::cfg::icICPBrasil, QStringLiteral("MARIA DA SILVA:12345678909"), QStringLiteral("AC Orv Tecnologia v5"), QStringLiteral("14/03/2027 10:12:00"), QStringLiteral("A3")},
        L{orv::desktop::ui::cfg::icICPBrasil, QStringLiteral("EMPRESA EXEMPLO LTDA:11222333000181"), QStringLiteral("AC Orv Tecnologia v5"), QStringLiteral("02/09/2026 08:00:00"), QStringLiteral("A1")},
        L{orv::desktop::ui::cfg::icCertificado, QStringLiteral("Maria Silva"), QStringLiteral("AC Correio Seguro"), QStringLiteral("30/06/2026 23:59:59"), QString()},
        L{orv::desktop::ui::cfg::icCertificado, QStringLiteral("JOSE PEREIRA:98765432100"), QStringLiteral("AC Antiga"), QStringLiteral("01/01/2024 00:00:00"), QString()},
    });
    // Selecting the first row, the A3 certificate, through its second column makes the chooser
    // show that row as current when the picture is taken.
    auto* lista = w->findChild<QTreeView*>(QStringLiteral("lvCertificados"));
    lista->setCurrentIndex(lista->model()->index(0, 1));
    using N = TfrmSelCertificado::NoCaminho;
    // Three nodes from root to end certificate; only the last carries icAlerta and the one reason
    // string under it, the other two have no reasons.
    w->exibirCaminho({N{QStringLiteral("Autoridade Certificadora Raiz Brasileira v5"), orv::desktop::ui::cfg::icCertificado, {}},
                      N{QStringLiteral("AC Orv Tecnologia v5"), orv::desktop::ui::cfg::icCertificado, {}},
                      N{QStringLiteral("MARIA DA SILVA:12345678909"), orv::desktop::ui::cfg::icAlerta,
                        {QStringLiteral("Certificado possui atributos em seu \"Subject Alternative Name\" não permitidos pela ICP-Brasil")}}});
    // Translated label texts are HTML-escaped before they are spliced into the rich-text markup;
    // the fixed literals around them are written already as markup.
    const auto t = [](const orv::idioma::TTextoIdioma& e) { return QString::fromUtf8(orv::idioma::texto(e)).toHtmlEscaped(); };
    // Four non-breaking spaces, used as the indent before each detail line, since ordinary spaces
    // would collapse in rich text.
    const QString nb = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    w->exibirDetalhes(QStringLiteral("<span style=\"font-size:11pt; color:#0000FF;\">") + t(orv::idioma::txtICPBrasilTipo) +
                      QStringLiteral("A3</span><span style=\"font-size:8pt;\"><br>") + t(orv::idioma::txtUsosCertificado) +
                      QStringLiteral("<br>") + nb + QStringLiteral("Assinatura Digital<br>") + nb +
                      QStringLiteral("Não Repúdio<br><b>") + t(orv::idioma::txtDadosPessoais) + QStringLiteral("</b><br>") + nb +
                      t(orv::idioma::txtNome) + QStringLiteral(" = MARIA DA SILVA<br>") + nb +
                      QStringLiteral("E-mail = maria.silva@exemplo.com.br<br><br>") + nb + t(orv::idioma::txtDataNascimento) +
                      QStringLiteral(" = 15/03/1980<br>") + nb + QStringLiteral("CPF = 12345678909<br></span>"));
    w->resize(980, 600);
    return w;
}

// Mode 1 gives the chooser used for signing, mode 0 the one for viewing only; the scene data is
// otherwise the same.
ORV_CENA_GALERIA(seletorAssinatura, "seletor-certificado-assinatura", [](const ContextoCena&) { return seletor(1); });
ORV_CENA_GALERIA(seletorVisualizar, "seletor-certificado-visualizar", [](const ContextoCena&) { return seletor(0); });

// The notice every showing of the chooser gives while it reads the store.
ORV_CENA_GALERIA(seletorCarregando, "seletor-certificado-carregando", [](const ContextoCena&) {
    // The loading notice, labelled with the translated loading text; adjustSize then fits the
    // window to that text in each language.
    auto w = std::make_unique<orv::desktop::ui::TfrmCarregando>();
    w->setTexto(QString::fromUtf8(orv::idioma::texto(orv::idioma::txtCarregandoCertificados)));
    w->adjustSize();
    return w;
});

ORV_CENA_GALERIA(finalidades, "seletor-certificado-finalidades", [](const ContextoCena&) {
    // No parent, and the text lists each certificate followed by its verdict, separated by blank
    // lines.
    auto w = std::make_unique<TfrmFinalidades>(
        nullptr, QStringLiteral("Certificado MARIA DA SILVA:12345678909\nCertificados do tipo A1 só podem ter 1 ano de validade\n\n"
                                "Certificado AC Orv Tecnologia v5\nO Caminho de certificação é válido\n"));
    // Called once after construction, to switch the details part from the state the window opens
    // in.
    w->alternarDetalhes();
    return w;
});

// ---- time-stamp servers -----------------------------------------------------------

std::filesystem::path iniDemo() { return std::filesystem::path(std::getenv("ORVSIGNER_CONFIG_DIR")) / "OrvSigner.ini"; }

ORV_CENA_GALERIA(servidoresCarimbo, "servidores-carimbo-lista", [](const ContextoCena&) {
    Demonstracao demo;
    // iniDemo is evaluated after demo is made, so it reads the demo ORVSIGNER_CONFIG_DIR; called
    // before that, getenv could yield the user's folder or null.
    auto w = std::make_unique<TfrmServidorCarimboTempo>(iniDemo(), DependenciasConfiguracao{});
    w->setModoEdicao(1);
    w->resize(600, 420);
    return w;
});

ORV_CENA_GALERIA(selecaoCarimbo, "servidores-carimbo-selecao", [](const ContextoCena&) {
    Demonstracao demo;
    auto w = std::make_unique<TfrmTelaSelecaoCarimbo>(iniDemo(), DependenciasConfiguracao{});
    w->ativar();
    // Set after ativar, so the field shows the demo certificate name whatever ativar put there.
    w->findChild<QLineEdit*>(QStringLiteral("edtNomeCertAutenticacao"))->setText(QStringLiteral("MARIA DA SILVA:12345678909"));
    w->resize(600, 460);
    return w;
});

// ---- configuration window -----------------------------------------------------------

// The window inherits the main window's skin in the program (it is the main
// window's child): the gallery gives it the same.
std::unique_ptr<QWidget> configuracao(const ContextoCena& c, int pagina, int subpagina = 0) {
    Demonstracao demo;
    auto w = std::make_unique<TUConfiguracao>(DependenciasConfiguracao{});
    // The skin is applied before any page is chosen, giving the window the same look it inherits
    // from the main window in the program.
    c.skins.bsMain->aplicar(*w);
    w->findChild<QTabWidget*>(QStringLiteral("pcConfig"))->setCurrentIndex(pagina);
    // The sub-tab index is used only for the time-stamp and time pages; other pages ignore
    // subpagina, whose default is 0.
    if (pagina == TUConfiguracao::pgCarimbo) w->findChild<QTabWidget*>(QStringLiteral("pcTSPK"))->setCurrentIndex(subpagina);
    if (pagina == TUConfiguracao::pgHora) w->findChild<QTabWidget*>(QStringLiteral("pcSincronismo"))->setCurrentIndex(subpagina);
    w->resize(700, 560);
    return w;
}

ORV_CENA_GALERIA(cfgGeral, "configuracao-1-geral", [](const ContextoCena& c) { return configuracao(c, TUConfiguracao::pgGeral); });
ORV_CENA_GALERIA(cfgAssinatura, "configuracao-2-assinatura", [](const ContextoCena& c) { return configuracao(c, TUConfiguracao::pgAssinatura); });
ORV_CENA_GALERIA(cfgCarimboAut, "configuracao-3a-carimbo-autenticacao", [](const ContextoCena& c) { return configuracao(c, TUConfiguracao::pgCarimbo, 0); });
ORV_CENA_GALERIA(cfgCarimboSrv, "configuracao-3b-carimbo-servidores", [](const ContextoCena& c) { return configuracao(c, TUConfiguracao::pgCarimbo, 1); });
ORV_CENA_GALERIA(cfgCarimboHash, "configuracao-3c-carimbo-resumo", [](const ContextoCena& c) { return configuracao(c, TUConfiguracao::pgCarimbo, 2); });
ORV_CENA_GALERIA(cfgHoraOpcoes, "configuracao-4a-hora-opcoes", [](const ContextoCena& c) { return configuracao(c, TUConfiguracao::pgHora, 0); });
ORV_CENA_GALERIA(cfgHoraServidores, "configuracao-4b-hora-servidores", [](const ContextoCena& c) { return configuracao(c, TUConfiguracao::pgHora, 1); });
ORV_CENA_GALERIA(cfgAtualizacao, "configuracao-5-atualizacao", [](const ContextoCena& c) { return configuracao(c, TUConfiguracao::pgAtualizacao); });
// Builds the general page, then enters a bad proxy port and confirms, so the picture shows the
// window's warning about the port.
ORV_CENA_GALERIA(cfgAdvertencia, "configuracao-6-advertencia-porta", [](const ContextoCena& contexto) {
    auto w = configuracao(contexto, TUConfiguracao::pgGeral);
    // The cast holds because configuracao always builds a TUConfiguracao behind the QWidget
    // pointer.
    auto& c = static_cast<TUConfiguracao&>(*w);
    c.findChild<QRadioButton*>(QStringLiteral("lb_escolher_certificado1"))->click();
    // 65536 is one past 65535, the largest TCP port number, so confirmar meets a port out of
    // range.
    c.findChild<QLineEdit*>(QStringLiteral("edPortaProxy"))->setText(QStringLiteral("65536"));
    c.confirmar();
    return w;
});

// ---- wizard and folder picker -------------------------------------------------------

std::unique_ptr<QWidget> passo(int pagina) {
    Demonstracao demo;
    auto w = std::make_unique<TfrmOrientacao>(DependenciasConfiguracao{});
    // irPara selects the wizard step; each scene below passes one of the eight step constants,
    // from tbBemVindo to tbConcluir.
    w->irPara(pagina);
    // Only the last step relabels the advance button, using the translated finish text.
    if (pagina == TfrmOrientacao::tbConcluir)
        w->findChild<QPushButton*>(QStringLiteral("btnAvancar"))->setText(QString::fromUtf8(orv::idioma::texto(orv::idioma::txtConcluir)));
    w->resize(760, 480);
    return w;
}

ORV_CENA_GALERIA(assistente1, "assistente-1-bem-vindo", [](const ContextoCena&) { return passo(TfrmOrientacao::tbBemVindo); });
ORV_CENA_GALERIA(assistente2, "assistente-2-assinatura", [](const ContextoCena&) { return passo(TfrmOrientacao::tbAssinatura); });
ORV_CENA_GALERIA(assistente3, "assistente-3-carimbo", [](const ContextoCena&) { return passo(TfrmOrientacao::tbCarimboTempo); });
ORV_CENA_GALERIA(assistente4, "assistente-4-servidores", [](const ContextoCena&) { return passo(TfrmOrientacao::tbServidor); });
ORV_CENA_GALERIA(assistente5, "assistente-5-horario", [](const ContextoCena&) { return passo(TfrmOrientacao::tbHorario); });
ORV_CENA_GALERIA(assistente6, "assistente-6-arquivos", [](const ContextoCena&) { return passo(TfrmOrientacao::tbArquivos); });
ORV_CENA_GALERIA(assistente7, "assistente-7-rede", [](const ContextoCena&) { return passo(TfrmOrientacao::tbRede); });
ORV_CENA_GALERIA(assistente8, "assistente-8-concluir", [](const ContextoCena&) { return passo(TfrmOrientacao::tbConcluir); });

ORV_CENA_GALERIA(pasta, "selecao-pasta", [](const ContextoCena&) {
    auto w = std::make_unique<TfOpenDiretorio>();
    // The picker starts at /usr/share, a system folder, so its tree has content without listing
    // the user's own folders.
    w->ativar(QStringLiteral("/usr/share"));
    w->resize(380, 440);
    return w;
});

}  // namespace
