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
        const char* base = std::getenv("TMPDIR");
        const QString pasta = QString::fromLocal8Bit(base != nullptr ? base : "/tmp");
        return t(idioma::txtPastaTemporariaIndisponivel) + QLatin1Char('\n') + pasta + QStringLiteral("\n\n") +
               t(idioma::txtPastaTemporariaCorrija);
    }
}

bool isExecucaoSemJanela(const QStringList& argumentos) {
    return argumentos.size() >= 2 && argumentos[1] != QLatin1String("0");
}

int executarInicio(const QStringList& argumentos, const PassosInicio& passos, std::ostream& erro) {
    bool splashAberto = false;
    auto fecharSplash = [&] {
        if (splashAberto && passos.fecharSplash) passos.fecharSplash();
        splashAberto = false;
    };
    try {
        // A command runs in this process whether or not a window is open:
        // handed to the window it would be lost, as the window runs none.
        if (!isExecucaoSemJanela(argumentos) && passos.primeiraInstancia && !passos.primeiraInstancia(argumentos))
            return 0;
        if (passos.criarSkins) passos.criarSkins();
        if (passos.prepararConfiguracao) {
            if (const int status = passos.prepararConfiguracao(erro); status != 0) return status;
        }
        if (passos.verificarInstalacao) passos.verificarInstalacao();
        if (passos.mostrarSplash) {
            passos.mostrarSplash();
            splashAberto = true;
        }
        if (isExecucaoSemJanela(argumentos)) {
            fecharSplash();
            if (!passos.executarSemJanela) {
                erro << "OrvSigner: this installation cannot sign or time-stamp from the command line; "
                        "open the file in the main window instead\n";
                return kStatusSemExecucaoLinhaComando;
            }
            return passos.executarSemJanela(argumentos);
        }
        if (passos.criarJanelaPrincipal) passos.criarJanelaPrincipal(argumentos);
        fecharSplash();
        const int status = passos.laco ? passos.laco() : 0;
        if (passos.liberarJanelaPrincipal) passos.liberarJanelaPrincipal();
        return status;
    } catch (const std::exception& e) {
        fecharSplash();
        erro << "OrvSigner: the program could not start: " << e.what() << '\n';
    } catch (...) {
        fecharSplash();
        erro << "OrvSigner: the program could not start\n";
    }
    return kStatusFalhaInicio;
}

}  // namespace orv::desktop::ui
