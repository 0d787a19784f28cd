// A stand-in for the program's start, for the two-process tests: the
// single-instance test with this process's arguments. Prints "PRIMEIRA" and
// then each received argument and restore request, one line each, and ends
// after the first restore request (or after 30 s, so it never outlives a test);
// or prints "SEGUNDA" and ends when another instance took the hand-over.

#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "desktop/core/services/UnicaInstancia.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::string> argumentos(argv + 1, argv + argc);
    orv::desktop::TOrvSignerUnicaInstancia instancia;
    if (!instancia.isPrimeiraInstancia(argumentos)) {
        std::printf("SEGUNDA\n");
        return 0;
    }
    std::printf(instancia.isEscutando() ? "PRIMEIRA\n" : "PRIMEIRA-SEM-SOCKET\n");
    std::fflush(stdout);
    instancia.OnParametro = [](const std::string& p) {
        std::printf("PARAM %s\n", p.c_str());
        std::fflush(stdout);
    };
    QObject::connect(&instancia, &orv::desktop::TUnicaInstancia::restauracaoPedida, &app, [&app] {
        std::printf("RESTAURAR\n");
        std::fflush(stdout);
        app.quit();
    });
    instancia.liberarEntregas();
    QTimer::singleShot(30000, &app, [&app] { app.exit(3); });
    return app.exec();
}
