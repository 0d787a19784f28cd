/*
 * Defines the process-wide language number that the header declares.
 */
#include "desktop/core/texts/TextoIdioma.h"

namespace orv::idioma {

int IdiomaAtual = 0;

}  // namespace orv::idioma
