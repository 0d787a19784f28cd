// The servers' interface headers name a parameter "slots", which Qt's
// keyword macros would rewrite: they come before any Qt header.
#include "desktop/core/verification/TOrvVerificadora.h"
#include "desktop/core/wrappers/TOrvAssinadora.h"
#include "desktop/core/wrappers/TOrvCarimbadora.h"
#include "desktop/ui/principal/ProgramaOrvSigner.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QUrl>

#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/core/services/AjustadorRelogioSistema.h"
#include "desktop/core/services/ArquivoPerfilIni.h"
#include "desktop/core/services/ClienteSntp.h"
#include "desktop/core/services/FonteParametrosSincronismoIni.h"
#include "desktop/core/services/Ntp.h"
#include "desktop/core/services/Sincronizador.h"
#include "desktop/core/services/UnicaInstancia.h"
#include "desktop/core/services/Updater.h"
#include "desktop/core/services/VerificaComponentes.h"
#include "desktop/core/startup/ConfiguracaoInicial.h"
#include "desktop/core/startup/InstalacaoCertificadoRaiz.h"
#include "desktop/core/startup/RepositorioRaizCom.h"
#include "desktop/core/texts/TextoIdioma.h"
#include "desktop/ui/principal/ComposicaoJanelas.h"
#include "desktop/ui/principal/EstiloSemJanela.h"
#include "desktop/ui/principal/InicioPrograma.h"
#include "desktop/ui/principal/TextosHospedeiro.h"
#include "desktop/ui/principal/TfPrincipal.h"
#include "desktop/ui/principal/TfrmSplash.h"
#include "desktop/ui/principal/TfrmVerificaComponentesDialog.h"
#include "platform/com/Runtime.h"
#include "platform/os/StateLocations.h"
#include "platform/os/TempFolders.h"
#include "platform/ui/TraducoesQt.h"
#include "platform/ui/CaixaMensagem.h"
#include "platform/ui/EncerramentoPorSinal.h"
#include "platform/ui/ExecutorModal.h"
#include "platform/ui/RoteiroUI.h"
#include "platform/ui/TbsSkinMessage.h"
#include "platform/ui/TdmSkins.h"
#include "platform/ui/Tarefa.h"

namespace orv::desktop::ui {

namespace {

// TUpdater behind the main window's interface.
class AtualizadorReal final : public AtualizadorPrograma {
public:
    AtualizadorReal() : updater_(OpcoesUpdater{os::programDir(), os::settingsDir()}, perfil_) {}
    int getUpdateType() const override { return updater_.getUpdateType(); }
    int checkForUpdates() override { return updater_.checkForUpdates(); }
    bool isInstalado() const override { return updater_.isInstalado(); }
    void setLanguage(int idioma) override { updater_.setLanguage(idioma); }
    void setUpdateMode(int modo) override { updater_.setUpdateMode(modo); }
    void runUpdate() override { updater_.runUpdate(); }

private:
    ArquivoPerfilIni perfil_;
    TUpdater updater_;
};

// The synchroniser owns its SNTP client; the clock setter is one for the
// whole process.
AjustadorRelogioSistema& relogioDoSistema() {
    static AjustadorRelogioSistema relogio;
    return relogio;
}

std::vector<std::string> paraVetor(const QStringList& argumentos) {
    std::vector<std::string> v;
    for (const QString& a : argumentos) v.push_back(a.toStdString());
    return v;
}

void prepararAplicacao(QApplication& app) {
    app.setApplicationName(QStringLiteral("OrvSigner"));
    app.setApplicationDisplayName(QStringLiteral("Orv Signer"));
    app.setDesktopFileName(QStringLiteral("orvsigner"));
    app.setWindowIcon(QIcon::fromTheme(QStringLiteral("orvsigner"), QIcon(QStringLiteral(":/principal/orvsigner.png"))));
}

// The picture's message box: nobody is there to answer, so every message
// goes to standard error and is answered "No" (or OK when it is the only
// button).
class CaixaMensagemSaida final : public orv::ui::CaixaMensagem {
public:
    int MessageDlg(const QString& mensagem, orv::ui::TMsgDlgType, orv::ui::TMsgDlgButtons botoes) override {
        std::cerr << "orv-signer-captura: " << mensagem.toStdString() << '\n';
        return botoes.contem(orv::ui::mbNo) ? orv::ui::mrNo : orv::ui::mrOk;
    }
};

}  // namespace

TfrmComentario::CriadorSincronizador criadorSincronizadorDoPrograma() {
    return [](Temporizador& tentativa, Temporizador& periodo, PedidoRodada pedirRodada) {
        const std::filesystem::path executavel = QCoreApplication::applicationFilePath().toStdString();
        return std::make_unique<Sincronizador>(std::make_unique<FonteParametrosSincronismoIni>(executavel),
                                               std::make_unique<Ntp>(std::make_unique<ClienteSntpUdp>(),
                                                                     relogioDoSistema()),
                                               tentativa, periodo, std::move(pedirRodada));
    };
}

DependenciasPrincipal dependenciasDoPrograma(orv::ui::CaixaMensagem& caixa, const QStringList& argumentos,
                                             TUnicaInstancia* unicaInstancia) {
    DependenciasPrincipal d;
    d.fabricas = fabricasDoPrograma();
    d.caixa = &caixa;
    d.pastaPrograma = os::programDir();
    d.argumentos = argumentos;
    d.unicaInstancia = unicaInstancia;
    d.criarAssinadora = [] { return std::make_unique<TOrvAssinadora>(); };
    d.criarCarimbadora = [] { return std::make_unique<TOrvCarimbadora>(); };
    d.criarVerificadora = [] { return std::make_unique<TOrvVerificadora>(); };
    d.criarSincronizador = criadorSincronizadorDoPrograma();
    d.criarAtualizador = [] { return std::make_unique<AtualizadorReal>(); };
    d.instalarRaiz = [](bool icpBrasil) {
        inicio::RepositorioRaizCom repositorio;
        return icpBrasil ? inicio::instalarCertificadoRaizICPBrasil(repositorio)
                         : inicio::instalarCertificadoRaiz(repositorio);
    };
    d.abrirUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return d;
}

int executarOrvSigner(int argc, char** argv) {
    QApplication app(argc, argv);
    prepararAplicacao(app);
    // A log-out's SIGHUP or SIGTERM, or Ctrl+C, closes the program as its menu
    // does, so that the clean-up below runs.
    orv::ui::EncerramentoPorSinal encerramento;
    const auto roteiro = orv::ui::instalarRoteiroDoAmbiente(QStringLiteral("OrvSigner"));
    // The file is named against this process's working folder: made absolute
    // here, it means the same file to the windowless run, to the main window
    // and to a running instance it is handed to (whose folder is another).
    QStringList argumentos;
    {
        std::error_code ec;
        const std::filesystem::path pasta = std::filesystem::current_path(ec);
        std::vector<std::string> v = paraVetor(QApplication::arguments().mid(1));
        if (!ec) v = comArquivoAbsoluto(v, pasta);
        for (const std::string& a : v) argumentos << QString::fromStdString(a);
    }
    com::CoInitialize(nullptr);
    // A "ROOT" add asks the person and a token's PIN comes from our window,
    // for the windows and the command-line run alike, until the program ends.
    const orv::ui::ChamadasHospedeiro chamadas(textosHospedeiro());

    TOrvSignerUnicaInstancia unica;
    // A signal while this start waits for the running one ends the wait.
    unica.interromper = [&encerramento] { return encerramento.verificar() != 0; };
    std::unique_ptr<orv::ui::TdmSkins> skins;
    std::unique_ptr<TVerificaComponentes> verificador;
    std::unique_ptr<TfrmSplash> splash;
    std::unique_ptr<TfPrincipal> principal;

    PassosInicio passos;
    passos.primeiraInstancia = [&](const QStringList& args) {
        switch (unica.verificarInstancia(paraVetor(args))) {
            case TUnicaInstancia::Resultado::Entregue: return false;
            // A signal: the start's next check ends it with 128 + the signal.
            case TUnicaInstancia::Resultado::Interrompida: return false;
            case TUnicaInstancia::Resultado::SemResposta:
                // Never a second window on the same state beside a busy one.
                throw std::runtime_error("the running OrvSigner has not answered within " +
                                         std::to_string(TUnicaInstancia::kEsperaRespostaMs / 1000) +
                                         " s; the file was sent to it and no second window is opened");
            default: return true;
        }
    };
    passos.criarSkins = [&] { skins = std::make_unique<orv::ui::TdmSkins>(); };
    passos.prepararConfiguracao = [&skins](std::ostream& erro) {
        const int r = inicio::prepararConfiguracao(erro);
        // Qt's own dialogs (files, printing) in the language just read.
        orv::ui::aplicarTraducoesQt(orv::idioma::IdiomaAtual);
        // Without a temporary folder no signed document opens: said now,
        // not later as a document that looks damaged.
        if (const QString problema = problemaPastaTemporaria(); !problema.isEmpty()) {
            std::cerr << "OrvSigner: " << problema.toStdString() << '\n';
            skins->bsSkinMessage->MessageDlg(problema, orv::ui::mtError, {orv::ui::mbOK});
        }
        return r;
    };
    passos.verificarInstalacao = [&] {
        OpcoesVerificacao opcoes;
        opcoes.pastaPrograma = os::programDir();
        opcoes.pastaConfiguracao = os::settingsDir();
        verificador = std::make_unique<TVerificaComponentes>(opcoes, std::make_unique<CriadorComponentesCom>());
        if (verificador->verificar()) {
            TfrmVerificaComponentesDialog dialogo(*verificador, *skins->bsSkinMessage);
            skins->bsInternas->aplicar(dialogo);
            orv::ui::executorModal().executar(dialogo);
        }
    };
    passos.mostrarSplash = [&] {
        splash = std::make_unique<TfrmSplash>();
        splash->mostrar();
    };
    passos.fecharSplash = [&] {
        if (splash) splash->hide();
        splash.reset();
    };
    const FabricasJanelas& fabricas = fabricasDoPrograma();
    if (fabricas.execucaoSemJanela)
        passos.executarSemJanela = [&app, &skins, &encerramento,
                                    executar = fabricas.execucaoSemJanela](const QStringList& a) {
            EstiloSemJanela estilo(app, *skins->bsMain);
            const int status = executar(a);
            return encerramento.status(status);
        };
    passos.criarJanelaPrincipal = [&](const QStringList& args) {
        // Copies an earlier run handed to other programs: kept a day after
        // the run that made them ended, never while it runs.
        os::removeOldHandedOverDirs(std::chrono::hours(24));
        principal = std::make_unique<TfPrincipal>(dependenciasDoPrograma(*skins->bsSkinMessage, args, &unica));
        skins->bsMain->aplicar(*principal);
        principal->showMaximized();
    };
    passos.laco = [&] { return app.exec(); };
    // Asked between the steps: a signal that came during one (a start-up
    // dialog it closed, the wait for the running instance) ends the start
    // there, with 128 + the signal, after the clean-up below.
    passos.encerramento = [&encerramento] { return encerramento.verificar(); };
    passos.liberarJanelaPrincipal = [&] {
        principal.reset();
        verificador.reset();
    };
    const int status = executarInicio(argumentos, passos, std::cerr);
    principal.reset();
    // Work the windows gave up (a stamp cancelled while the authority was
    // awaited) ends here, before the servers go and while this process
    // still holds the single instance: a start meanwhile finds a running
    // program, never the room for a second window on the same state. Work
    // that was given up is cancelled, and its network waits end at once.
    orv::ui::aguardarTarefasPendentes();
    splash.reset();
    skins.reset();
    com::CoUninitialize();
    // Extractions, conversions and sign-then-stamp copies lived in the
    // process's private folder: a clean close leaves nothing in TMPDIR.
    os::removePrivateTempDirs();
    return status;
}

int capturarJanelaPrincipal(int argc, char** argv, const QString& png) {
    QApplication app(argc, argv);
    prepararAplicacao(app);
    com::CoInitialize(nullptr);
    int status = 0;
    {
        orv::ui::TdmSkins skins;
        if (inicio::prepararConfiguracao(std::cerr) != 0) {
            com::CoUninitialize();
            return kStatusFalhaInicio;
        }
        CaixaMensagemSaida caixa;
        DependenciasPrincipal d = dependenciasDoPrograma(caixa, {}, nullptr);
        // A picture, not a session: no updater, no clock setting, no dialog.
        d.criarAtualizador = nullptr;
        d.criarSincronizador = nullptr;
        TfPrincipal principal(std::move(d));
        skins.bsMain->aplicar(principal);
        principal.resize(1100, 680);
        principal.show();
        principal.primeiraAtivacao();
        QApplication::processEvents();
        const QImage imagem = principal.grab().toImage();
        if (imagem.isNull() || !imagem.save(png, "PNG")) {
            std::cerr << "orv-signer-captura: cannot write " << png.toStdString() << '\n';
            status = 1;
        }
    }
    com::CoUninitialize();
    return status;
}

}  // namespace orv::desktop::ui
