// orv-signer-captura PNG: draws OrvSigner's main window as the installed
// program builds it, on the offscreen platform, into PNG. For machines
// without a display (the run command says where the picture is).
#include <cstdio>
#include <cstdlib>

#include <QString>

#include "desktop/ui/principal/ProgramaOrvSigner.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: orv-signer-captura OUT.png\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QString png = QString::fromLocal8Bit(argv[1]);
    int argcQt = 1;
    return orv::desktop::ui::capturarJanelaPrincipal(argcQt, argv, png);
}
