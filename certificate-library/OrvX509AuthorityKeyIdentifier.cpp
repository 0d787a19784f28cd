#include "certificate-library/OrvX509AuthorityKeyIdentifier.h"

#include "certificate-library/Codificacao.h"
#include "platform/crypt/CryptError.h"
#include "platform/crypt/ExtensionDecoder.h"

namespace orv::certlib {

OrvX509AuthorityKeyIdentifier::OrvX509AuthorityKeyIdentifier(bool critica,
                                                             std::span<const std::uint8_t> valor)
    : OrvX509Extensao("2.5.29.35", critica, valor) {
    try {
        const auto aki = orv::crypt::ExtensionDecoder::authorityKeyIdentifier(getValor());
        if (aki.keyId) identificadorChave_ = binarioParaHex(*aki.keyId);
    } catch (const orv::crypt::CryptError&) {
        // A value that does not decode leaves the identifier empty, as a failed
        // decode of the extension does on Windows.
    }
}

OrvX509AuthorityKeyIdentifier::~OrvX509AuthorityKeyIdentifier() = default;

}  // namespace orv::certlib
