#pragma once
// The hexadecimal texts this server takes from its callers (a response to
// verify, a PKCS#7 block to stamp, a digest to stamp, a token and its
// digest): hexadecimal digits of either case, blanks allowed between them,
// and nothing else. They all go through this one decoder, so that none of
// them takes a text whose tail is something else for the bytes before it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "certificate-library/Codificacao.h"
#include "timestamp-server/interfaces/CodigosTSPK.h"

namespace orv::tspk {

// The bytes of `texto` into `bytes`: 50001, or -50115 when some character of
// the text is neither a hexadecimal digit nor a blank (`bytes` is then empty).
inline int decodificarTextoHex(std::string_view texto, std::vector<std::uint8_t>& bytes) {
    if (orv::certlib::hexParaBinario(texto, bytes) < 0) {
        bytes.clear();
        return CodigosTSPK::NAO_HEXADECIMAL;
    }
    return CodigosTSPK::SUCESSO;
}

}  // namespace orv::tspk
