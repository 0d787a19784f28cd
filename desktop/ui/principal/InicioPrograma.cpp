/*
 * Runs the start-up steps given in PassosInicio in their fixed order, asking encerramento after
 * each one. When a signal has come, the start stops and releases the splash and the main window if
 * they were made. The two flags record what exists, so each clean-up step runs at most once and
 * only for what was made. Any exception ends the start with kStatusFalhaInicio and its reason on
 * the error stream, unless a signal came first.
 */
#include "desktop/ui/principal/InicioPrograma.h"

#include <cstdlib>
#include <exception>
#include <ostream>

#include "desktop/core/texts/Textos.h"
#include "desktop/ui/comum/Texto.h"
#include "platform/os/StateLocations.h"

namespace orv::desktop::ui {

QString problemaPastaTemporaria() {
    try {
        os::privateTempDir();
        return {};
    } catch (const std::exception&) {
        // Used only to name the folder in the message: TMPDIR when it is set, else /tmp.
        const char* base = std::getenv("TMPDIR");
        const QString pasta = QString::fromLocal8Bit(base != nullptr ? base : "/tmp");
        return t(idioma::txtPastaTemporariaIndisponivel) + QLatin1Char('\n') + pasta + QStringLiteral("\n\n") +
               t(idioma::txtPastaTemporariaCorrija);
    }
}

bool isExecucaoSemJanela(const QStringList& argumentos) {
    // {"a.pdf", "1"} is a windowless run; {"a.pdf", "0"} and {"a.pdf"} are not.
    return argumentos.size() >= 2 && argumentos[1] != QLatin1String("0");
}

int executarInicio(const QStringList& argumentos, const PassosInicio& passos, std::ostream& erro) {
    bool splashAberto = false;
    bool janelaCriada = false;
    auto fecharSplash = [&] {
        if (splashAberto && passos.fecharSplash) passos.fecharSplash();
        splashAberto = false;
    };
    auto liberarJanela = [&] {
        if (janelaCriada && passos.liberarJanelaPrincipal) passos.liberarJanelaPrincipal();
        janelaCriada = false;
    };
    // 128 + a signal that came, else 0.
    auto sinal = [&] { return passos.encerramento ? passos.encerramento() : 0; };
    // A signal came: nothing more starts; what was made goes.
    auto encerrado = [&]() -> int {
        const int status = sinal();
        if (status != 0) {
            fecharSplash();
            liberarJanela();
        }
        return status;
    };
    try {
        // A command runs in this process whether or not a window is open:
        // handed to the window it would be lost, as the window runs none.
        // Another instance took the file, or a signal ended the wait for it.
        if (!isExecucaoSemJanela(argumentos) && passos.primeiraInstancia && !passos.primeiraInstancia(argumentos))
            return encerrado();
        if (const int s = encerrado()) return s;
        if (passos.criarSkins) passos.criarSkins();
        if (const int s = encerrado()) return s;
        if (passos.prepararConfiguracao) {
            const int status = passos.prepararConfiguracao(erro);
            // A signal during the settings step wins over that step's own status.
            if (const int s = encerrado()) return s;
            if (status != 0) return status;
        }
        if (passos.verificarInstalacao) passos.verificarInstalacao();
        if (const int s = encerrado()) return s;
        if (passos.mostrarSplash) {
            passos.mostrarSplash();
            splashAberto = true;
        }
        if (const int s = encerrado()) return s;
        if (isExecucaoSemJanela(argumentos)) {
            // The splash closes before the command runs, so it does not stay up during the
            // windowless run.
            fecharSplash();
            if (!passos.executarSemJanela) {
                erro << "OrvSigner: this installation cannot sign or time-stamp from the command line; "
                        "open the file in the main window instead\n";
                return kStatusSemExecucaoLinhaComando;
            }
            const int status = passos.executarSemJanela(argumentos);
            if (const int s = encerrado()) return s;
            return status;
        }
        if (passos.criarJanelaPrincipal) {
            passos.criarJanelaPrincipal(argumentos);
            janelaCriada = true;
        }
        // The splash stays up until the main window exists, and closes before the loop.
        fecharSplash();
        if (const int s = encerrado()) return s;
        const int status = passos.laco ? passos.laco() : 0;
        const int s = encerrado();
        // The window is released after the loop whether or not a signal came. encerrado may
        // already have released it; the cleared flag keeps this from running twice.
        liberarJanela();
        return s != 0 ? s : status;
    } catch (const std::exception& e) {
        fecharSplash();
        // A signal that cut the start short turns the failure into its own status, with no
        // message.
        if (const int s = sinal()) return s;
        erro << "OrvSigner: the program could not start: " << e.what() << '\n';
    } catch (...) {
        fecharSplash();
        if (const int s = sinal()) return s;
        erro << "OrvSigner: the program could not start\n";
    }
    return kStatusFalhaInicio;
}

}  // namespace orv::desktop::ui
