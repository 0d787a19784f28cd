// libFuzzer target over the response parser: the bytes as a whole
// TimeStampResp (or the fixed-layout form), as an output kind 2 detached
// signature over themselves, and as a bare TSTInfo. Nothing may crash, read
// outside the bytes, or call an unchecked answer a success.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "timestamp-server/engine/CodigosTSPK.h"
#include "timestamp-server/engine/Recibo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    orv::tspk::Recibo completo(1);
    const int r = completo.verificar(bytes, 1, {}, true);
    // A success needs a verified signer: nothing random gets that far.
    if (orv::tspk::CodigosTSPK::sucesso(r) && completo.certificado() == nullptr) std::abort();
    // A refusal is never a success, and a success never keeps a refusal status.
    if (orv::tspk::CodigosTSPK::sucesso(r) && completo.getStatus() != 0 && completo.getStatus() != 1) std::abort();

    orv::tspk::Recibo destacado(0);
    destacado.verificar(bytes, 2, bytes, false);

    orv::tspk::InfoRecibo info;
    orv::tspk::Recibo::decodificarTstInfo(bytes, info);
    if (info.imprint.size() > size || (info.politica && info.politica->size() > 4 * size + 8)) std::abort();
    return 0;
}
