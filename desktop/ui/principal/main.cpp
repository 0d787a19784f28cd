// OrvSigner: the desktop program.
#include "desktop/ui/principal/ProgramaOrvSigner.h"

int main(int argc, char** argv) { return orv::desktop::ui::executarOrvSigner(argc, argv); }
