#pragma once
// The start-up settings of OrvSigner: before any window exists the main
// block fills the user's settings folder with the default files of the
// program folder (copiarConfiguracaoPadrao) and reads OrvSigner.ini once into
// the process-wide values below (lerConfiguracaoInicial). Main thread only.

#include <filesystem>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace orv::inicio {

// The values several windows read later (the configuration window, the
// certificate chooser). Each has the default used when its key is missing.
struct TConfiguracaoInicial {
    int DeixarDocAssinadoDirCorrente = 0;
    std::string DirDocumentoAssinado;  // at most 200 characters
    int Filtro = 3;
    int EscolherCertificado = 1;
    std::string HashCertificado = "0";
    std::string NomeCertificado;
    int MostrarJanelaAbertura = 0;
    int SelecionarCertificado = 15;
    int InterfaceVerifica = 1;
    std::string Config = "1";
};

// The OrvSigner.ini every window reads and writes, chosen once at start-up.
// Kept whole: a path is never cut (a cut path names another file).
extern std::filesystem::path CaminhoIniPrograma;
extern TConfiguracaoInicial ConfiguracaoInicial;

// A failure that ends the program's start: a default file missing from the
// program folder, a settings folder that cannot be made, a whole-number key
// that is not one.
class ErroInicio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes the settings folder (0700) and copies into it each of OrvSigner.ini,
// OrvSincronizer.ini and settings.ini that it lacks, from the program folder
// (mode 0600). A file already there is never overwritten. Raises ErroInicio.
void copiarConfiguracaoPadrao();

// Chooses CaminhoIniPrograma (the settings folder's OrvSigner.ini when it
// exists, else the program folder's) and reads the start-up values and
// IdiomaAtual from it. Raises ErroInicio when a whole-number key is not one;
// the values stay as they were then. A language other than 1, 2 or 3 reads
// as Portuguese.
void lerConfiguracaoInicial();

// The main block's settings steps: both of the above. Returns 0, or writes
// the reason to `erro` and returns 1 (the program then ends with that status
// before any window exists).
int prepararConfiguracao(std::ostream& erro);

}  // namespace orv::inicio
