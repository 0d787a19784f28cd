#pragma once
// The status codes the verification side of the server reports (Verifier,
// the attribute readers, the extraction, the time-stamp token model and the
// classes Verificador and Carimbo) are named with the signing side's in the
// server's interfaces (CodigosAssinador.h).

#include "signing-server/interfaces/CodigosAssinador.h"
