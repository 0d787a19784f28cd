// OrvServicoLCR: keeps the CRLs of the user's certificates current from the
// notification area. Started by the desktop session (its XDG autostart
// entry) or by the user; it has no window.

#include <QApplication>

#include <cstdlib>

#include "crl-updater/LogLCR.h"
#include "crl-updater/PassagemLCR.h"
#include "crl-updater/TAtualizador.h"
#include "crl-updater/TextosHospedeiroLCR.h"
#include "platform/com/Runtime.h"
#include "platform/os/StateLocations.h"
#include "platform/ui/EncerramentoPorSinal.h"
#include "platform/ui/RoteiroUI.h"
#include "platform/ui/TdmSkins.h"
#include "platform/ui/hospedeiro/ChamadasHospedeiro.h"

#include <QMenu>

int main(int argc, char** argv) {
    // With no display at all the program still runs its passes and logs:
    // Qt then draws nowhere instead of refusing to start.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("OrvServicoLCR"));
    QApplication::setApplicationDisplayName(QStringLiteral("OrvServicoLCR"));
    // The tray menu is the only thing ever shown; closing it must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // A log-out ends it as its own menu does, so its clean-up runs.
    orv::ui::EncerramentoPorSinal encerramento;
    const auto roteiro = orv::ui::instalarRoteiroDoAmbiente(QStringLiteral("OrvServicoLCR"));

    orv::com::CoInitialize(nullptr);
    int resultado = 0;
    {
        // A root a path brings is trusted only when the person says so, and a
        // PIN is asked in a window, never by a terminal the tray has not got.
        const orv::ui::ChamadasHospedeiro chamadas(orv::lcr::textosHospedeiroLCR(orv::lcr::lerIdiomaLCR()));
        const orv::lcr::LogLCR log;
        orv::lcr::TAtualizador atualizador(log, {});
        orv::ui::TdmSkins skins;
        skins.bsMain->aplicar(*atualizador.menu());
        QObject::connect(&atualizador, &orv::lcr::TAtualizador::encerrar, &app, &QApplication::quit,
                         Qt::QueuedConnection);
        atualizador.FormCreate();
        resultado = QApplication::exec();
    }
    orv::com::CoUninitialize();
    // CRL downloads go through the process's private temporary folder.
    orv::os::removePrivateTempDirs();
    return resultado;
}
