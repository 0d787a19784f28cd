#pragma once
// How the desktop reads the status a wrapper gave, and the few questions it
// asks of a code, each answered in one place by the servers' named codes.
// A status is never a cancellation: the user cancels by the
// ProcessoCancelado exception only, so -1 (a wrapper that caught a failure)
// is shown as a failure with its message.

#include "signing-server/interfaces/CodigosAssinador.h"
#include "timestamp-server/interfaces/CodigosTSPK.h"

namespace orv::desktop {

enum class Desfecho { Sucesso, Falha, Cancelado };

namespace codigos = orv::signing::status;
using CodigosCarimbo = orv::tspk::CodigosTSPK;

// Signing and co-signing succeeded.
constexpr bool isAssinaturaConcluida(int status) { return status == codigos::SUCESSO; }
// The time-stamp authority granted the stamp (with or without modifications).
constexpr bool isCarimboConcluido(int status) { return orv::tspk::isCarimboConcedido(status); }

constexpr Desfecho desfechoAssinatura(int status) {
    return isAssinaturaConcluida(status) ? Desfecho::Sucesso : Desfecho::Falha;
}
constexpr Desfecho desfechoCarimbo(int status) { return isCarimboConcluido(status) ? Desfecho::Sucesso : Desfecho::Falha; }

// The time-stamp token inside a signature verified (the signing server's
// Carimbo status).
constexpr bool isCarimboAssinaturaValido(int status) { return status == codigos::SUCESSO; }

// `existeCRL` says the issuer's CRL must be downloaded: none installed,
// expired, or not yet valid.
constexpr bool precisaBaixarLCR(int codigoExisteCRL) {
    return codigoExisteCRL == codigos::LCR_NAO_INSTALADA || codigoExisteCRL == codigos::LCR_EXPIRADA ||
           codigoExisteCRL == codigos::LCR_AINDA_NAO_VALIDA;
}

// A verification whose signatures are shown: verified, or verified with a
// document altered after signing (the signatures panel then shows it
// invalid). Any other status opens nothing.
constexpr bool isVeredictoAceito(int status) {
    return status == codigos::SUCESSO || status == codigos::ERRO_HASH_DIFERENTE;
}

}  // namespace orv::desktop
