// libFuzzer target: certificate parsing (DER or PEM) and everything read
// from a parsed certificate, through the thumbprint-search decoder too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "certificate-library/BuscaCertificado.h"
#include "certificate-library/Codificacao.h"
#include "platform/crypt/CertificateContext.h"
#include "platform/crypt/CryptError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv::crypt;
    try {
        auto c = CertificateContext::fromEncoded(ByteView(data, size));
        (void)c.thumbprint();
        (void)c.serialNumber();
        (void)c.subject().toString(NameStringType::X500);
        (void)c.issuer().toString(NameStringType::Oid);
        (void)c.nameString(CertNameType::SimpleDisplay);
        (void)c.nameString(CertNameType::Email, true);
        (void)c.extensions();
        (void)c.subjectKeyId();
        (void)c.isSelfSigned();
    } catch (const CryptError&) {
    }
    // The same bytes as the Base64 text of a certificate.
    (void)orv::certlib::buscarCertificado(orv::certlib::codificarBase64({data, size}),
                                          orv::certlib::BUSCA_POR_BASE64);
    return 0;
}
