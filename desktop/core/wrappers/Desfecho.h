#pragma once
// How a flow reads the status a wrapper gave: succeeded, failed or
// cancelled, kept apart. A status is never a cancellation: the user cancels
// by the ProcessoCancelado exception only, so -1 (a wrapper that caught a
// failure) is shown as a failure with its message.

namespace orv::desktop {

enum class Desfecho { Sucesso, Falha, Cancelado };

// Signing and co-signing: 1 is success.
constexpr Desfecho desfechoAssinatura(int status) { return status == 1 ? Desfecho::Sucesso : Desfecho::Falha; }
// Time-stamping: any value above 0 is success (50001, 50002).
constexpr Desfecho desfechoCarimbo(int status) { return status > 0 ? Desfecho::Sucesso : Desfecho::Falha; }

}  // namespace orv::desktop
