// libFuzzer target: CRL parsing and the CRL object over it, its issuer
// fields, dates, extensions and revocation lookups.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "certificate-library/OrvX509CRL.h"
#include "platform/crypt/CrlContext.h"
#include "platform/crypt/CryptError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::certlib;
    try {
        auto c = orv::crypt::CrlContext::fromEncoded(orv::crypt::ByteView(data, size));
        (void)c.revokedEntries();
        (void)c.crlNumber();
        (void)c.authorityKeyIdentifier();
    } catch (const orv::crypt::CryptError&) {
    }
    try {
        OrvX509CRL crl(std::span<const std::uint8_t>(data, size));
        (void)crl.getEmissorNome();
        (void)crl.getAlgoritmoAssinatura();
        if (crl.getDataInicio()) (void)crl.getDataInicio()->formatar();
        if (crl.getDataTermino()) (void)crl.getDataTermino()->formatar();
        if (auto n = crl.getNumeroLista()) (void)n->getNumero();
        // Look up the first bytes as a serial, and each listed serial.
        (void)crl.buscarRevogacao(std::span<const std::uint8_t>(data, size < 8 ? size : 8));
        if (!crl.vazia())
            for (const auto& e : crl.getContexto().revokedEntries()) (void)crl.buscarRevogacao(e.serialNumber);
    } catch (const OrvX509CRLCreateException&) {
    } catch (const OrvX509FileTimeToSystemTimeException&) {
    }
    return 0;
}
