// A stand-in for OrvSigner in the menu's tests: writes the arguments it was
// started with (argv[1] on), each followed by a NUL byte, to the file named
// by ORV_FAKE_SAIDA, through a temporary name so the file appears whole.

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* saida = std::getenv("ORV_FAKE_SAIDA");
    if (!saida) return 2;
    const std::string temporario = std::string(saida) + ".tmp";
    std::FILE* f = std::fopen(temporario.c_str(), "wb");
    if (!f) return 1;
    for (int i = 1; i < argc; ++i) {
        std::fputs(argv[i], f);
        std::fputc('\0', f);
    }
    if (std::fclose(f) != 0) return 1;
    return std::rename(temporario.c_str(), saida) == 0 ? 0 : 1;
}
