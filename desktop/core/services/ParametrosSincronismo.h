#pragma once
// What the clock synchroniser reads from its settings file (OrvSincronizer.ini):
// the mode, the two intervals and the time servers. The synchroniser reads it
// through FonteParametrosSincronismo, so that it needs no file in tests and
// the settings reader stays the settings module's.

#include <string>
#include <vector>

namespace orv::desktop {

// `Tipo Sincronismo`.
enum TipoSincronismo : int {
    SincronismoNaoEscolhido = 0,
    SincronismoNunca = 1,
    SincronismoAoIniciar = 2,
    SincronismoAntesDeAssinar = 3,
    SincronismoPeriodico = 4,
};

struct ParametrosSincronismo {
    int tipo = SincronismoNaoEscolhido;
    int periodoMinutos = 60;    // `Periodo`
    int tentativaMinutos = 10;  // `Tentativa`
    std::vector<std::string> servidores;    // time server hosts, in order
    std::vector<std::string> localizacoes;  // parallel to servidores
};

class FonteParametrosSincronismo {
public:
    virtual ~FonteParametrosSincronismo() = default;
    // Reads the settings afresh. A value that is not a whole number raises,
    // as the settings reader's conversion does.
    virtual ParametrosSincronismo ler() = 0;
};

}  // namespace orv::desktop
